import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import Themes

// Who a library of the service is for: a pill in the colour of its access
// kind with the kind's icon and label, and what the kind means in a tool tip.
Control {
    id: root

    property string type: "public"

    readonly property color tint: {
        const map = ThemeScope.color.libraryAccess
        const c = map ? map[type] : undefined
        return c !== undefined && c !== null ? c : ThemeScope.color.danger
    }
    readonly property string label: type === "public" ? qsTr("Public")
                                  : type === "invitation" ? qsTr("Invitation")
                                  : type === "subscription" ? qsTr("Subscription")
                                  : qsTr("Private")
    readonly property string explanation: type === "public"
        ? qsTr("Public library: open to everyone, no special access required.")
        : type === "invitation" ? qsTr("Private library: you have been invited to join it.")
        : type === "subscription"
        ? qsTr("Private library: only for its members and paid subscribers. Subscribe on the web, or ask your organization's administrator for access.")
        : qsTr("Private library: only for the organization's members. Ask your organization's administrator for access.")

    implicitHeight: Theme.size.libraryAccess
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: Theme.spacing.xs
    rightPadding: Theme.spacing.xs
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: explanation

    ToolTip.visible: hovered
    ToolTip.delay: Theme.duration.slow
    ToolTip.text: explanation

    background: Rectangle {
        radius: Theme.radius.pill
        color: Qt.alpha(root.tint, 0.1)
    }

    contentItem: RowLayout {
        spacing: Theme.spacing.xs
        ColorImage {
            objectName: "libraryAccessIcon"
            source: root.type === "public" ? "qrc:/qt/qml/PaperloomStyle/resources/icons/user-solid.svg"
                  : root.type === "invitation" ? "qrc:/qt/qml/PaperloomStyle/resources/icons/sign-in-alt-solid.svg"
                  : "qrc:/qt/qml/PaperloomStyle/resources/icons/lock-alt-solid.svg"
            sourceSize: Qt.size(Theme.size.libraryAccessIcon, Theme.size.libraryAccessIcon)
            color: root.tint
        }
        Label {
            textStyle: Theme.typography.caption
            color: root.tint
            text: root.label
        }
    }
}
