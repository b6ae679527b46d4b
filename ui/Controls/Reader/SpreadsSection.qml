import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Themes

// How two pages side by side pair: from the first page (1 and 2) or from the
// second (2 and 3). Two pictured choices in an exclusive group; only the one
// the user checks reports. The owner writes `isOddSpread` back.
SettingsSection {
    id: root

    property bool isOddSpread: true

    signal oddSpreadSelected(bool odd)

    sectionTitle: qsTr("Spreads")

    content: Item {
        implicitHeight: spreadIndicators.implicitHeight + 2 * Theme.spacing.m
        implicitWidth: spreadIndicators.implicitWidth

        ButtonGroup {
            id: group
            exclusive: true
            buttons: [oddSpreads, evenSpreads]
        }

        RowLayout {
            id: spreadIndicators
            objectName: "spreadIndicators"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter

            Item { Layout.fillWidth: true }
            SpreadIndicator {
                id: oddSpreads
                objectName: "oddSpreads"
                isOdd: true
                checked: root.isOddSpread
                Accessible.name: qsTr("Pages 1 and 2 side by side")
                onToggled: {
                    if (checked)
                        root.oddSpreadSelected(true)
                }
            }
            Item { Layout.fillWidth: true }
            SpreadIndicator {
                id: evenSpreads
                objectName: "evenSpreads"
                isOdd: false
                checked: !root.isOddSpread
                Accessible.name: qsTr("Pages 2 and 3 side by side")
                onToggled: {
                    if (checked)
                        root.oddSpreadSelected(false)
                }
            }
            Item { Layout.fillWidth: true }
        }
    }
}
