import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import PaperloomStyle
import Controls
import Themes

// Writes or changes the review of one book: its text, its rating, or both.
// The owner sets `bookTitle`, `text` and `rating`, then activates the
// loader; Submit hands the review back through `submitted` and nothing is
// stored here. Each opening makes a fresh dialog from the owner's values,
// so nothing typed in a cancelled dialog comes back.
//
// An owner that hands the review to the library makes the dialog's
// `waiter` wait for the library's word from its `submitted` handler: the
// dialog then stays open until the library has kept it, and a refusal is
// said in the dialog, with the review still there to send again.
// Otherwise Submit closes it at once.
//
// A text longer than `maximumLength` (counted in UTF-16 units, as the
// service counts) is never cut: Submit turns off and a message says why.
Loader {
    id: reviewDialog

    property string bookTitle: ""
    property string text: ""
    property real rating: 0
    readonly property int maximumLength: 5000

    signal submitted(string text, real rating)

    readonly property ChangeWaiter waiter: item ? item.waiter : null

    active: false
    asynchronous: false

    onLoaded: item.open()

    // The owner setting `active` to false discards the open dialog at
    // once: a popup destroyed while open hides itself and emits nothing.

    Connections {
        target: reviewDialog.item
        function onClosed() { reviewDialog.active = false }
    }

    sourceComponent: Modal {
        id: dialog

        readonly property bool _blank: reviewTextField.text.trim().length === 0
        readonly property bool _tooLong: reviewTextField.length > reviewDialog.maximumLength
        readonly property ChangeWaiter waiter: ChangeWaiter {
            onKept: dialog.close()
        }

        size: "wide"

        onOpened: {
            reviewTextField.forceActiveFocus()
            reviewTextField.cursorPosition = reviewTextField.length
        }

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.xl
            textStyle: Theme.typography.title
            color: dialog.ThemeScope.color.text
            wrapMode: Text.Wrap
            text: qsTr("Leave a Review")
            Accessible.role: Accessible.Heading
        }

        Label {
            objectName: "reviewDialogBookTitle"
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.spacing.m
            textStyle: Theme.typography.body
            color: dialog.ThemeScope.color.text
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
            text: "\u00ab" + reviewDialog.bookTitle + "\u00bb"
        }

        ScrollView {
            objectName: "reviewScroll"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.size.reviewRows * Theme.typography.fieldMultiline.lineHeight
                                    + reviewTextField.topPadding + reviewTextField.bottomPadding

            TextArea {
                id: reviewTextField
                objectName: "reviewTextField"
                placeholderText: qsTr("Write your review here...")
                text: reviewDialog.text
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Review")
            }
        }

        Label {
            objectName: "reviewTooLong"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            visible: dialog._tooLong
            textStyle: Theme.typography.caption
            color: dialog.ThemeScope.color.textDanger
            wrapMode: Text.Wrap
            text: qsTr("Review is too long (maximum is %L1 characters)").arg(reviewDialog.maximumLength)
        }

        RatingInput {
            id: ratingInput
            objectName: "reviewRatingInput"
            Layout.topMargin: Theme.spacing.l
            rating: reviewDialog.rating
        }

        ErrorMessage {
            objectName: "reviewNotKept"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.l
            textStyle: Theme.typography.caption
            text: dialog.waiter.notice
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs

            Button {
                objectName: "reviewSubmitButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Submit")
                enabled: (!dialog._blank || ratingInput.rating > 0) && !dialog._tooLong && !dialog.waiter.waiting
                onClicked: {
                    reviewDialog.submitted(dialog._blank ? "" : reviewTextField.text, ratingInput.rating)
                    if (!dialog.waiter.waiting)
                        dialog.close()
                }
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
        }
    }
}
