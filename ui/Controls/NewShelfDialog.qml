import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import Themes

// The dialog in which the user creates a shelf: two tiles, a regular shelf
// (then its name) or a smart shelf, which is made in another dialog. It
// creates nothing itself: the holder hears `created(name)` and
// `smartShelfChosen()`. A holder that hands the shelf to the library
// makes `waiter` wait for the library's word from its `created` handler:
// the dialog then stays open until the library has kept the shelf, and
// says a refusal with the name still there to try again.
Modal {
    id: root

    property string page: "choice"
    property string _nameError: ""
    property bool _smartShelfChosen: false
    property bool _resetting: false

    signal created(string name)
    signal smartShelfChosen()

    size: "wide"

    readonly property ChangeWaiter waiter: ChangeWaiter {
        onKept: root.close()
    }

    function _chooseShelf() {
        page = "shelf"
        nameField.forceActiveFocus()
    }

    function _chooseSmartShelf() {
        _smartShelfChosen = true
        close()
    }

    function _confirm() {
        const name = nameField.text.trim()
        _nameError = name === "" ? qsTr("Type a name.") : ""
        if (_nameError !== "") {
            nameField.forceActiveFocus()
            return
        }
        created(name)
        if (!root.waiter.waiting)
            close()
    }

    onAboutToShow: {
        _resetting = true
        page = "choice"
        nameField.text = ""
        _nameError = ""
        _smartShelfChosen = false
        _resetting = false
        root.waiter.stop()
        root.waiter.notice = ""
    }

    // The smart shelf's dialog opens only once this one has given the focus
    // back, or the returning focus would leave that dialog without it.
    onClosed: {
        if (_smartShelfChosen) {
            _smartShelfChosen = false
            smartShelfChosen()
        }
    }

    component ShelfOption: T.AbstractButton {
        id: tile
        property url iconSource
        property string description

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.fillHeight: true
        padding: Theme.spacing.m
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.description: description

        background: Rectangle {
            radius: Theme.radius.popover
            color: "transparent"
            border.width: Theme.size.border
            border.color: tile.hovered || tile.pressed || tile.visualFocus
                          ? tile.ThemeScope.color.accent : tile.ThemeScope.color.border
        }

        contentItem: ColumnLayout {
            spacing: 0
            ColorImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacing.m
                Layout.bottomMargin: Theme.spacing.m
                source: tile.iconSource
                sourceSize.height: Theme.size.shelfOptionIcon
                color: tile.ThemeScope.color.accent
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xs
                Layout.bottomMargin: Theme.spacing.xs
                horizontalAlignment: Text.AlignHCenter
                textStyle: Theme.typography.optionTitle
                color: tile.ThemeScope.color.text
                wrapMode: Text.WordWrap
                text: tile.text
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textStyle: Theme.typography.optionDescription
                color: tile.ThemeScope.color.textMuted
                wrapMode: Text.WordWrap
                text: tile.description
            }
            Item { Layout.fillHeight: true }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        text: qsTr("Create Shelf")
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        wrapMode: Text.WordWrap
    }

    RowLayout {
        objectName: "shelfOptions"
        Layout.fillWidth: true
        spacing: Theme.spacing.m
        visible: root.page === "choice"

        ShelfOption {
            objectName: "regularShelfOption"
            iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/books-stack-vertical.svg"
            text: qsTr("Create Shelf")
            description: qsTr("A shelf to which you can add content yourself")
            onClicked: root._chooseShelf()
        }
        ShelfOption {
            objectName: "smartShelfOption"
            iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/books-stack-perspective.svg"
            text: qsTr("Create Smart Shelf")
            description: qsTr("A shelf on which materials will fall according to the criteria you select")
            onClicked: root._chooseSmartShelf()
        }
    }

    FormField {
        Layout.fillWidth: true
        visible: root.page === "shelf"
        errorText: root._nameError

        TextField {
            id: nameField
            objectName: "shelfName"
            placeholderText: qsTr("Type a name…")
            maximumLength: 255
            Accessible.name: qsTr("Name")
            // Every edit of the user's clears the error; the reset does not
            // count as one.
            onTextEdited: root._nameError = ""
            Keys.onReturnPressed: event => { event.accepted = true; if (!root.waiter.waiting) root._confirm() }
            Keys.onEnterPressed: event => { event.accepted = true; if (!root.waiter.waiting) root._confirm() }
        }
    }

    ErrorMessage {
        objectName: "shelfNotKept"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        textStyle: Theme.typography.caption
        text: root.page === "shelf" ? root.waiter.notice : ""
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs
        visible: root.page === "shelf"

        Button {
            objectName: "createShelf"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Create")
            enabled: !root.waiter.waiting
            onClicked: root._confirm()
        }
        Button {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }
}
