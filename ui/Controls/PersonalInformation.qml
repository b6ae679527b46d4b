import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import PaperloomStyle
import Themes

// The account's personal information: the picture (chosen from a file or
// removed), name, username, e-mail, bio and date of birth, and a button that
// asks to save what changed. The form never talks to the service: its user
// hands in `profile`, turns `saveRequested` into a save and reports back
// through `saving`, `errors`, `message` and a new `profile`.
ColumnLayout {
    id: root

    property var profile: null
    property bool avatarGenerated: true
    property bool saving: false
    property var errors: ({})
    property string message

    readonly property bool changed: {
        if (!profile)
            return false
        return nameField.text !== _value("full_name")
            || usernameField.text !== _value("username")
            || emailField.text.trim() !== _value("email")
            || bioField.text !== _value("bio")
            || birthField.date !== _value("date_of_birth")
            || _avatar !== undefined
    }

    signal saveRequested(var changes)

    // The picture chosen: undefined keeps the profile's, "" removes it, a
    // file URL text uploads that file.
    property var _avatar: undefined
    readonly property string _avatarUrl: _avatar === undefined ? (profile?.avatar_url ?? "") : _avatar
    readonly property bool _avatarRemovable: _avatar === undefined ? !avatarGenerated : _avatar !== ""

    spacing: Theme.spacing.m

    // The profile's value of a key; a missing or null entry reads as "".
    function _value(key) {
        const value = profile ? profile[key] : undefined
        return value === undefined || value === null ? "" : value
    }

    function _error(key) {
        const value = errors ? errors[key] : undefined
        return value === undefined || value === null ? "" : value
    }

    function _edited(key) {
        message = ""
        if (_error(key) === "" && _error("") === "")
            return
        const copy = Object.assign({}, errors)
        delete copy[key]
        delete copy[""]
        errors = copy
    }

    function _changes() {
        const record = {}
        const values = [
            ["full_name", nameField.text],
            ["username", usernameField.text],
            ["email", emailField.text.trim()],
            ["bio", bioField.text],
            ["date_of_birth", birthField.date]
        ]
        for (const [key, value] of values) {
            if (value !== _value(key))
                record[key] = value
        }
        if (_avatar !== undefined)
            record.avatar = _avatar === "" ? null : { "url": _avatar }
        return record
    }

    function submit() {
        if (!changed || saving)
            return
        message = ""
        errors = {}
        saveRequested(_changes())
    }

    onProfileChanged: {
        if (!profile)
            return
        nameField.text = _value("full_name")
        usernameField.text = _value("username")
        emailField.text = _value("email")
        bioField.text = _value("bio")
        birthField.reset(_value("date_of_birth"))
        _avatar = undefined
    }

    // The picture: a circle that opens the file dialog, a bin at its lower
    // right that removes the picture. The box is a little larger than the
    // circle so that the bin, which overhangs it, lies wholly inside.
    Item {
        id: avatarBox
        objectName: "avatar"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: Theme.size.avatarChoice + Theme.size.coverClearOffset
        implicitHeight: Theme.size.avatarChoice + Theme.size.coverClearOffset

        T.AbstractButton {
            id: avatarButton
            objectName: "avatarButton"
            x: Theme.size.coverClearOffset / 2
            y: 0
            width: Theme.size.avatarChoice
            height: Theme.size.avatarChoice
            enabled: !root.saving
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            text: qsTr("Choose a picture")
            Accessible.name: text

            background: Rectangle {
                radius: width / 2
                color: ThemeScope.color.accentSoft
                border.width: avatarButton.visualFocus ? Theme.size.border : 0
                border.color: ThemeScope.color.accentBorder

                RectangularShadow {
                    objectName: "avatarShadow"
                    anchors.fill: parent
                    z: -1
                    offset: Qt.vector2d(0, 4)
                    blur: 15
                    radius: parent.radius
                    color: ThemeScope.color.cardShadow
                }
            }

            contentItem: Item {
                id: avatarContent

                readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

                function sourceSide(logical) {
                    const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                    const physical = Math.ceil(logical * ratio)
                    return Math.max(1, Math.ceil((physical - 0.5) / ratio))
                }

                Image {
                    id: avatarImage
                    objectName: "avatarImage"
                    anchors.fill: parent
                    source: root._avatarUrl
                    sourceSize: Qt.size(avatarContent.sourceSide(width), avatarContent.sourceSide(height))
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    smooth: true
                    // Hidden by its texture and drawn through the mask; on
                    // its own only where effects draw nothing.
                    visible: status === Image.Ready
                }
                ShaderEffectSource {
                    id: avatarTexture
                    sourceItem: avatarContent.software ? null : avatarImage
                    hideSource: true
                    smooth: true
                    visible: false
                }
                ShaderEffectSource {
                    id: avatarMaskTexture
                    sourceItem: avatarContent.software ? null : avatarMask
                    hideSource: true
                    smooth: true
                    visible: false
                }
                MaskEffect {
                    anchors.fill: parent
                    visible: avatarImage.status === Image.Ready && !avatarContent.software
                    source: avatarTexture
                    maskSource: avatarMaskTexture
                    maskThresholdMin: 0.5
                    maskSpreadAtMin: 1.0
                    smooth: true
                }
                Item {
                    id: avatarMask
                    anchors.fill: parent
                    visible: !avatarContent.software
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "white"
                    }
                }

                ColorImage {
                    objectName: "avatarPlaceholder"
                    anchors.centerIn: parent
                    visible: avatarImage.status !== Image.Ready
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/file-image-regular.svg"
                    sourceSize.height: Theme.size.coverChoiceIcon
                    color: ThemeScope.color.accent
                }

                Rectangle {
                    objectName: "avatarOverlay"
                    anchors.fill: parent
                    radius: width / 2
                    color: ThemeScope.color.coverChoose
                    visible: avatarButton.enabled && (avatarButton.hovered || avatarButton.visualFocus)
                    ColorImage {
                        anchors.centerIn: parent
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/file-image-regular.svg"
                        sourceSize.height: Theme.size.coverChoiceIcon
                        color: ThemeScope.color.textOnAccent
                    }
                }
            }

            HoverHandler {
                enabled: avatarButton.enabled
                cursorShape: Qt.PointingHandCursor
            }

            onClicked: avatarDialog.open()
        }

        T.AbstractButton {
            id: removeAvatarButton
            objectName: "removeAvatarButton"
            x: avatarBox.width - width
            y: avatarBox.height - height
            width: Theme.size.controlSmall
            height: Theme.size.controlSmall
            visible: root._avatarRemovable
            enabled: !root.saving
            focusPolicy: Qt.TabFocus
            text: qsTr("Remove avatar")
            Accessible.name: text

            background: Rectangle {
                radius: width / 2
                color: ThemeScope.color.surface
                border.width: removeAvatarButton.visualFocus ? Theme.size.border : 0
                border.color: ThemeScope.color.accentBorder

                RectangularShadow {
                    anchors.fill: parent
                    z: -1
                    offset: Qt.vector2d(0, 4)
                    blur: 15
                    radius: parent.radius
                    color: ThemeScope.color.cardShadow
                }
            }

            contentItem: Item {
                ColorImage {
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-trash-alt-solid.svg"
                    sourceSize.height: Theme.size.icon
                    color: ThemeScope.color.textMuted
                }
            }

            // The hand shows also while a save disables the bin.
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            onClicked: {
                root._avatar = ""
                root._edited("avatar")
            }
        }
    }

    Label {
        objectName: "avatarError"
        Layout.fillWidth: true
        text: root._error("avatar")
        textFormat: Text.PlainText
        visible: text !== ""
        textStyle: Theme.typography.small
        color: ThemeScope.color.textDanger
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
    }

    FileDialog {
        id: avatarDialog
        title: qsTr("Choose a Picture")
        nameFilters: [qsTr("Images (*.jpg *.jpeg *.png *.gif)")]
        onAccepted: {
            root._avatar = selectedFile.toString()
            root._edited("avatar")
        }
    }

    FormField {
        Layout.fillWidth: true
        label: qsTr("Full Name")
        errorText: root._error("full_name")
        TextField {
            id: nameField
            objectName: "fullNameField"
            enabled: !root.saving
            Accessible.name: qsTr("Full Name")
            onTextEdited: root._edited("full_name")
            onAccepted: root.submit()
        }
    }

    FormField {
        Layout.fillWidth: true
        label: qsTr("Username")
        errorText: root._error("username")
        TextField {
            id: usernameField
            objectName: "usernameField"
            enabled: !root.saving
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhLowercaseOnly
            Accessible.name: qsTr("Username")
            onTextEdited: root._edited("username")
            onAccepted: root.submit()
        }
    }

    FormField {
        Layout.fillWidth: true
        label: qsTr("Email")
        errorText: root._error("email")
        TextField {
            id: emailField
            objectName: "profileEmailField"
            enabled: !root.saving
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            Accessible.name: qsTr("Email")
            onTextEdited: root._edited("email")
            onAccepted: root.submit()
        }
    }

    FormField {
        Layout.fillWidth: true
        label: qsTr("Bio")
        errorText: root._error("bio")
        ScrollView {
            id: bioScroll
            implicitHeight: Theme.size.reviewRows * Theme.typography.fieldMultiline.lineHeight
                            + bioField.topPadding + bioField.bottomPadding
            // While the bio fits, the wheel scrolls the page around the form.
            wheelEnabled: bioField.implicitHeight > height
            TextArea {
                id: bioField
                objectName: "bioField"
                enabled: !root.saving
                wrapMode: TextEdit.Wrap
                error: root._error("bio") !== ""
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Bio")
                onTextChanged: {
                    if (activeFocus)
                        root._edited("bio")
                }
            }
        }
    }

    FormField {
        Layout.fillWidth: true
        label: qsTr("Date of Birth")
        errorText: root._error("date_of_birth")
        DateOfBirthField {
            id: birthField
            objectName: "profileBirthField"
            enabled: !root.saving
            onEdited: root._edited("date_of_birth")
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        implicitHeight: Theme.size.border
        color: ThemeScope.color.border
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing.m

        Button {
            objectName: "updateProfileButton"
            text: qsTr("Update Profile")
            enabled: root.changed
            loading: root.saving
            onClicked: root.submit()
        }

        Label {
            objectName: "profileMessage"
            Layout.fillWidth: true
            text: root._error("") !== "" ? root._error("") : root.message
            textFormat: Text.PlainText
            visible: text !== ""
            wrapMode: Text.Wrap
            textStyle: Theme.typography.small
            color: root._error("") !== "" ? ThemeScope.color.textDanger : ThemeScope.color.textMuted
            Accessible.role: Accessible.AlertMessage
        }
    }
}
