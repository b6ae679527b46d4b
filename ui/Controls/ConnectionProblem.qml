import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// Shown in place of content that only the service can give, when it did not
// come: why (no connection, or the service answered wrongly) and a button to
// ask again. Which case it is, and what asking again does, are the caller's.
ColumnLayout {
    id: root

    property bool offline: true
    // What needs the connection, one translated sentence; opens the offline
    // line.
    property string detail: qsTr("Libraries need an internet connection.")
    property bool busy: false

    signal retryRequested()

    spacing: 0

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title.text

    ColorImage {
        objectName: "connectionProblemIcon"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.spacing.l
        Layout.bottomMargin: Theme.spacing.m
        Layout.preferredWidth: Theme.size.emptyStateIcon
        Layout.preferredHeight: Theme.size.emptyStateIcon
        sourceSize.width: Theme.size.emptyStateIcon
        sourceSize.height: Theme.size.emptyStateIcon
        color: root.ThemeScope.color.textFaint
        source: root.offline ? "qrc:/qt/qml/PaperloomStyle/resources/icons/wifi-slash-solid-full.svg"
                             : "qrc:/qt/qml/PaperloomStyle/resources/icons/exclamation-circle-light.svg"
    }

    Label {
        id: title
        objectName: "connectionProblemTitle"
        Layout.fillWidth: true
        textStyle: Theme.typography.subheading
        color: root.ThemeScope.color.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: root.offline ? qsTr("You're offline") : qsTr("Something went wrong")
    }

    Label {
        objectName: "connectionProblemDetail"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        textStyle: Theme.typography.bodyLarge
        color: root.ThemeScope.color.textFaint
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        // Translated first, then filled in once: a marker inside `detail`
        // stays as it is.
        text: root.offline ? qsTr("%1 Check your connection and try again.").arg(root.detail)
                           : qsTr("Paperloom didn't answer as it should. Try again in a moment.")
    }

    Button {
        objectName: "retryButton"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Theme.size.emptyStateAction
        Layout.topMargin: Theme.spacing.l
        Layout.bottomMargin: Theme.spacing.l
        enabled: !root.busy
        text: root.busy ? qsTr("Trying Again...") : qsTr("Try Again")
        onClicked: root.retryRequested()
    }
}
