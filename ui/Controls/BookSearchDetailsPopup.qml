import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle as Style
import Themes
import Core
import "bookdetails.js" as Details

// One book of the shelf in a wide modal: the head row (cover, category,
// authors, title, the one button that reads, downloads, borrows again or
// opens the library, how the loan and the upload stand), then the
// description, the details grid, series, tags and the actions. It reads and
// changes nothing itself: every action leaves as a signal, and cards create
// it on demand and drop it after `closed`.
Modal {
    id: control

    // Named, as a dialog, by the book it tells of.
    dialogTitle: title

    property int remoteId: 0
    property int localId: 0
    property string title
    property string authorName
    property string summary
    property string publishedAt
    property string publisherName
    property string language
    property string format
    property string contentType
    property string coverUrl
    property string blurhash
    property bool isArticle: false
    property string sourceUrl
    property var categories
    property var tags
    property var series: []
    property bool isForExport: false
    property bool isDownloaded: false
    property string expires_at
    property int downloadSize: 0
    property var loanSource: ({})
    property bool returnable: false
    property int progressBytes: -1
    property bool downloading: false
    property var upload: ({})
    property bool uploading: false
    property real uploadProgress: -1
    property bool borrowing: false

    signal deleteBook()
    signal downloadBook()
    signal cancelOrRemoveFromDevice()
    signal startReading()
    signal retryUpload()
    signal cancelUpload()
    signal editBook()
    signal reviewBook()
    signal returnBook()
    signal openInLibrary(int lendingBookId)
    signal borrowAgain(int lendingBookId)

    // Worked out when the popup is made and again when the loan's end
    // changes, not as time passes.
    readonly property bool expired: Utils.isDateExpired(expires_at)
    readonly property var _state: Details.derived({ expired: expired, loanSource: loanSource, remoteId: remoteId,
                                                     upload: upload, uploading: uploading })
    readonly property bool inLibrary: _state.inLibrary
    readonly property bool borrowable: _state.borrowable
    readonly property bool notUploaded: _state.notUploaded
    readonly property bool uploadFailed: _state.uploadFailed
    readonly property bool uploadCanceled: _state.uploadCanceled
    readonly property string _button: Details.shownButton({ expired: expired, isDownloaded: isDownloaded,
                                                            loanSource: loanSource })
    readonly property int _lendingBookId: loanSource && loanSource.book_id > 0 ? loanSource.book_id : 0

    // While a confirmation shows, the popup is see-through but still open
    // under it. Its content takes no input then (a click where Read lies
    // must not read the book), and a press outside the confirmation or
    // Escape closes the confirmation alone, so the popup shows again as it
    // was.
    readonly property bool _confirming: confirmDeleteDialog.visible || confirmReturnDialog.visible

    size: "wide"
    opacity: confirmDeleteDialog.visible ? 0 : confirmReturnDialog.visible ? 0 : 1
    closePolicy: _confirming ? T.Popup.NoAutoClose : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    // The popup's own item: the content and the close icon alike.
    Binding {
        target: control.contentItem ? control.contentItem.parent : null
        property: "enabled"
        value: !control._confirming
    }

    // Once a confirmation has gone without being accepted, the popup takes
    // the keyboard back, with the focus on the button it had.
    function _confirmationClosed() {
        Qt.callLater(() => {
            if (control.visible && !control._confirming)
                control.forceActiveFocus(Qt.PopupFocusReason)
        })
    }

    // A book whose loan is over can't be read, so its downloaded copy goes.
    function removeIfExpired() {
        if (opened && isDownloaded && expired)
            cancelOrRemoveFromDevice()
    }
    onOpened: removeIfExpired()
    onIsDownloadedChanged: removeIfExpired()
    onExpiredChanged: removeIfExpired()

    // Every change of the list shows the first batch again.
    onTagsChanged: tagsSection.shownCount = tagsSection.batch

    // The host of an address for the Website field; the address itself
    // when it names none.
    function _host(url) {
        return Details.host(url)
    }

    // A caption over a value; with a link the value reads as one, takes the
    // keyboard focus and opens the link in the browser.
    component DetailsField: ColumnLayout {
        id: field

        property alias label: caption.text
        property alias value: valueLabel.text
        property string link
        readonly property bool _isLink: link !== ""

        function _open() {
            if (field._isLink)
                Utils.openUrlInBrowser(field.link)
        }

        spacing: Theme.spacing.xxs

        Style.Label {
            id: caption
            Layout.fillWidth: true
            textStyle: Theme.typography.caption
            color: field.ThemeScope.color.textSubtle
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Style.Label {
            id: valueLabel
            objectName: "detailsValue"
            Layout.fillWidth: true
            textStyle: Theme.typography.value
            color: field._isLink ? field.ThemeScope.color.link : field.ThemeScope.color.text
            elide: Text.ElideRight
            maximumLineCount: 1
            activeFocusOnTab: field._isLink
            font.underline: field._isLink && activeFocus

            Accessible.role: field._isLink ? Accessible.Link : Accessible.StaticText
            Accessible.onPressAction: field._open()

            Keys.onReturnPressed: field._open()
            Keys.onEnterPressed: field._open()

            TapHandler {
                enabled: field._isLink
                onTapped: field._open()
            }
            HoverHandler {
                enabled: field._isLink
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    // The head row: the cover beside the category, the authors, the title,
    // the one button and the loan and upload lines.
    RowLayout {
        id: headRow
        objectName: "headRow"
        Layout.fillWidth: true
        spacing: 0

        BookCoverImage {
            objectName: "detailsCover"
            Layout.preferredWidth: Theme.size.detailsCover
            Layout.preferredHeight: implicitHeight
            Layout.rightMargin: Theme.spacing.l
            Layout.alignment: Qt.AlignTop
            coverUrl: control.coverUrl
            blurhash: control.blurhash
            article: control.isArticle
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Keeps its height with or without a tag, and the tag stops
            // short of the modal's close icon.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.typography.tag.lineHeight

                TextTag {
                    objectName: "detailsCategory"
                    readonly property var first: Array.isArray(control.categories) && control.categories.length > 0
                                                 ? control.categories[0] : null
                    text: first && first.name ? String(first.name) : ""
                    visible: text.length > 0
                    horizontalPadding: Theme.size.detailsCategoryPadding
                    width: Math.min(implicitWidth, parent.width - Theme.size.icon - Theme.spacing.m)
                }
            }

            // Authors and title, centred in whatever height the row leaves.
            Item {
                id: headBlock
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: headColumn.implicitHeight

                ColumnLayout {
                    id: headColumn
                    width: headBlock.width
                    y: Math.floor((headBlock.height - height) / 2 + 0.5)
                    spacing: 0

                    Style.Label {
                        objectName: "detailsAuthors"
                        Layout.fillWidth: true
                        Layout.bottomMargin: Theme.spacing.xs
                        visible: text.length > 0
                        textStyle: Theme.typography.value
                        color: control.ThemeScope.color.text
                        text: control.authorName
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Style.Label {
                        objectName: "detailsTitle"
                        Layout.fillWidth: true
                        textStyle: Theme.typography.title
                        color: control.ThemeScope.color.text
                        text: control.title
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }

            // One button at most; the one shown holds the focus, so no key
            // ever acts on a hidden one.
            RowLayout {
                id: buttons
                Layout.fillWidth: true
                spacing: Theme.spacing.xs

                Style.Button {
                    id: readButton
                    objectName: "readButton"
                    Layout.fillWidth: true
                    size: "small"
                    visible: control._button === "read"
                    focus: visible
                    text: qsTr("Read")
                    onClicked: {
                        console.debug("Read button clicked")
                        control.startReading()
                        enabled = false
                        control.close()
                    }
                }
                DownloadProgressButton {
                    objectName: "downloadButton"
                    Layout.fillWidth: true
                    size: "small"
                    visible: control._button === "download"
                    focus: visible
                    progress: Details.downloadProgress(control.progressBytes, control.downloadSize)
                    text: Details.downloadText(control, size => Qt.locale().formattedDataSize(size, 1, Locale.DataSizeTraditionalFormat))
                    onClicked: {
                        console.debug("DownLoad button clicked, progressBytes: ", control.progressBytes,
                                      " downloadSize: ", control.downloadSize)
                        if (Details.downloadCancels(control))
                            control.cancelOrRemoveFromDevice()
                        else
                            control.downloadBook()
                    }
                }
                Style.Button {
                    objectName: "borrowAgainButton"
                    Layout.fillWidth: true
                    size: "small"
                    visible: control._button === "borrow"
                    focus: visible
                    enabled: !control.borrowing
                    loading: control.borrowing
                    text: Details.borrowText(control.loanSource)
                    onClicked: control.borrowAgain(control._lendingBookId)
                }
                Style.Button {
                    objectName: "openInLibraryButton"
                    Layout.fillWidth: true
                    size: "small"
                    visible: control._button === "openInLibrary"
                    focus: visible
                    text: qsTr("Open in Library")
                    onClicked: {
                        control.openInLibrary(control._lendingBookId)
                        control.close()
                    }
                }
            }

            Style.Label {
                objectName: "loanEnded"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xs
                visible: control.expired
                textStyle: Theme.typography.caption
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: control.ThemeScope.color.textSubtle
                text: Details.loanEndedText(control)
            }

            RowLayout {
                objectName: "uploadStatus"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xs
                spacing: Theme.spacing.xs
                visible: control.notUploaded

                Style.Label {
                    objectName: "uploadStatusText"
                    Layout.fillWidth: true
                    textStyle: Theme.typography.caption
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: control.uploadFailed ? control.ThemeScope.color.textDanger : control.ThemeScope.color.textSubtle
                    text: Details.uploadStatusText(control)
                }
                Style.Button {
                    id: retryUpload
                    objectName: "retryUploadButton"
                    variant: "link"
                    visible: control.uploadFailed || control.uploadCanceled
                    text: control.uploadCanceled ? qsTr("Upload") : qsTr("Try Again")
                    onClicked: control.retryUpload()
                }
                Style.Button {
                    objectName: "cancelUploadButton"
                    variant: "link"
                    visible: !retryUpload.visible
                    text: qsTr("Cancel")
                    onClicked: control.cancelUpload()
                }
            }
        }
    }

    // The description, shown only while it holds text once its markup is
    // gone. Its links leave only for the web.
    ColumnLayout {
        objectName: "descriptionSection"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        spacing: Theme.spacing.xs
        visible: Details.hasDescription(control.summary)

        Style.Label {
            Layout.fillWidth: true
            textStyle: Theme.typography.caption
            color: control.ThemeScope.color.textSubtle
            text: qsTr("Description")
        }
        ExpandableText {
            objectName: "description"
            Layout.fillWidth: true
            text: control.summary
            onLinkActivated: link => Utils.openUrlInBrowser(link)
        }
    }

    GridLayout {
        objectName: "detailsGrid"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        columns: 2
        columnSpacing: 0
        rowSpacing: Theme.spacing.l

        DetailsField {
            objectName: "publicationDate"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: control.isArticle ? qsTr("Publication Time") : qsTr("Publication Date")
            value: control.publishedAt !== "" ? control.publishedAt : qsTr("Unknown")
        }
        DetailsField {
            objectName: "languageField"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: qsTr("Language")
            value: control.language !== "" ? control.language : qsTr("Unknown")
        }
        DetailsField {
            objectName: control.isArticle ? "website" : "format"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: control.isArticle ? qsTr("Website") : qsTr("Format")
            value: !control.isArticle ? control.format.toUpperCase()
                 : control.sourceUrl !== "" ? control._host(control.sourceUrl) : "-"
            link: control.isArticle ? control.sourceUrl : ""
        }
        DetailsField {
            objectName: "publisher"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: qsTr("Publisher")
            value: control.publisherName !== "" ? control.publisherName : "-"
        }
    }

    ColumnLayout {
        objectName: "series"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        spacing: Theme.spacing.xxs
        visible: Array.isArray(control.series) && control.series.length > 0

        Style.Label {
            Layout.fillWidth: true
            textStyle: Theme.typography.caption
            color: control.ThemeScope.color.textSubtle
            text: qsTr("Series")
        }
        Flow {
            id: seriesFlow
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            spacing: Theme.spacing.xxs

            Repeater {
                model: Array.isArray(control.series) ? control.series : []
                delegate: TextTag {
                    required property var modelData
                    width: Math.min(implicitWidth, seriesFlow.width)
                    text: Details.seriesTagText(modelData)
                }
            }
        }
    }

    // Only the tags shown exist as items: a book with hundreds of tags
    // makes ten until more are asked for.
    ColumnLayout {
        id: tagsSection
        objectName: "tagsSection"

        readonly property int batch: 10
        property int shownCount: batch
        readonly property int _total: Array.isArray(control.tags) ? control.tags.length : 0

        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        spacing: Theme.spacing.xxs
        visible: _total > 0

        Style.Label {
            Layout.fillWidth: true
            textStyle: Theme.typography.caption
            color: control.ThemeScope.color.textSubtle
            text: qsTr("Tags")
        }
        Flow {
            id: tagsFlow
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            spacing: Theme.spacing.xxs

            Repeater {
                objectName: "tagsRepeater"
                model: Array.isArray(control.tags) ? control.tags.slice(0, tagsSection.shownCount) : []
                delegate: TextTag {
                    required property var modelData
                    objectName: "tag:" + text
                    width: Math.min(implicitWidth, tagsFlow.width)
                    text: String(modelData)
                    textColor: Theme.tagColor(text)
                }
            }
            TextTag {
                objectName: "moreTags"
                readonly property int hiddenCount: tagsSection._total - tagsSection.shownCount
                visible: hiddenCount > 0
                clickable: true
                text: "+%1".arg(hiddenCount)
                textColor: control.ThemeScope.color.accent
                Accessible.name: qsTr("Show %n more tag(s)", "", hiddenCount)
                onClicked: tagsSection.shownCount += tagsSection.batch
            }
        }
    }

    RowLayout {
        id: actions
        objectName: "actions"

        // How far the last button's round background reaches past the row,
        // so that its icon ends on the content's right edge.
        readonly property real overhang: (Theme.size.controlSmall - Theme.size.icon) / 2

        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xxl
        spacing: 0

        Item { Layout.fillWidth: true }

        IconButton {
            objectName: "reviewButton"
            flat: true
            text: qsTr("Review")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/review.svg"
            onClicked: {
                control.reviewBook()
                control.close()
            }
        }
        IconButton {
            objectName: "editButton"
            flat: true
            text: qsTr("Edit")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-edit-solid.svg"
            onClicked: control.editBook()
        }
        IconButton {
            id: ellipsisButton
            objectName: "moreActionsButton"
            // The button's own width less the overhang; taken from its
            // size and paddings, since the negative inset below would
            // shrink its implicit width as well.
            Layout.preferredWidth: Math.max(Theme.size.controlSmall, Theme.size.icon + leftPadding + rightPadding)
                                   - actions.overhang
            flat: true
            leftPadding: actions.overhang
            rightInset: -actions.overhang
            text: qsTr("More actions")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
            onClicked: ellipsisMenu.open()

            Style.Menu {
                id: ellipsisMenu
                objectName: "moreActionsMenu"

                // Under the button while it fits in the window, else above.
                function place() {
                    const overlay = T.Overlay.overlay
                    const below = overlay ? ellipsisButton.mapToItem(overlay, 0, ellipsisButton.height).y : 0
                    y = overlay && below + implicitHeight > overlay.height ? -implicitHeight : ellipsisButton.height
                }

                x: ellipsisButton.width + actions.overhang - width
                onAboutToShow: place()

                Style.MenuItem {
                    objectName: "deleteMenuItem"
                    text: qsTr("Delete")
                    actionIconName: "icon-trash-alt-solid"
                    onClicked: confirmDeleteDialog.open()
                }
                Style.MenuItem {
                    objectName: "removeMenuItem"
                    readonly property bool shown: control.isDownloaded && !control.notUploaded
                    visible: shown
                    height: shown ? implicitHeight : 0
                    text: qsTr("Remove from device")
                    actionIconName: "file-xmark-solid-2"
                    onClicked: {
                        console.debug("Remove from device book id:", control.remoteId)
                        control.cancelOrRemoveFromDevice()
                    }
                }
                Style.MenuItem {
                    objectName: "returnMenuItem"
                    readonly property bool shown: control.returnable && !control.expired
                    visible: shown
                    height: shown ? implicitHeight : 0
                    text: qsTr("Return Book")
                    actionIconName: "icon-return"
                    onClicked: confirmReturnDialog.open()
                }
            }
        }
    }

    // The confirmations lie on the window's overlay, over the see-through
    // popup; the book's title goes into their rich text escaped.
    ConfirmationDialog {
        id: confirmDeleteDialog
        objectName: "confirmDeleteDialog"
        focus: true
        mainText: control.notUploaded
                  ? qsTr("Are you sure you want to remove the book \"%1\" from this computer? It isn't uploaded to your library yet.<br><br>This action cannot be undone.")
                    .arg(escaped(control.title))
                  : qsTr("Are you sure you want to delete the book \"%1\"? <br><br>This action cannot be undone.")
                    .arg(escaped(control.title))
        onAccepted: {
            control.deleteBook()
            control.close()
        }
        onClosed: control._confirmationClosed()
    }

    ConfirmationDialog {
        id: confirmReturnDialog
        objectName: "confirmReturnDialog"
        focus: true
        title: qsTr("Return Book")
        mainText: qsTr("Are you sure you want to return the book “%1”?<br><br>This action cannot be undone.")
                  .arg(escaped(control.title))
        acceptButtonText: qsTr("Return")
        rejectButtonText: qsTr("Cancel")
        onAccepted: {
            control.returnBook()
            control.close()
        }
        onClosed: control._confirmationClosed()
    }
}
