import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Themes

// The filters set on a list: for categories, authors and tags, a row of the
// chosen values as removable tags with a "Remove All" action. It changes
// nothing itself; the page hands it new filters after each removal.
ColumnLayout {
    id: root

    property var filters: ({})

    signal removed(string kind, var value)
    signal removedAll(string kind)

    spacing: 0

    Repeater {
        model: [
            { kind: "categories", title: qsTr("Categories") },
            { kind: "authors", title: qsTr("Authors") },
            { kind: "tags", title: qsTr("Tags") }
        ]
        delegate: Item {
            id: filterRow
            required property var modelData
            readonly property var values: {
                const v = root.filters ? root.filters[modelData.kind] : undefined
                return v !== undefined && v !== null ? v : []
            }

            objectName: "filterRow:" + modelData.kind
            visible: values.length > 0
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 2 * Theme.spacing.m + Theme.size.border

            RowLayout {
                id: content
                y: Theme.spacing.m
                width: parent.width
                spacing: Theme.spacing.xl

                Label {
                    Layout.alignment: Qt.AlignTop
                    textStyle: Theme.typography.filterLabel
                    color: root.ThemeScope.color.text
                    text: filterRow.modelData.title
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.xxs
                    Repeater {
                        model: filterRow.values
                        delegate: TextTag {
                            id: tag
                            required property var modelData
                            readonly property string name: modelData !== null && modelData !== undefined
                                                           && modelData.name !== undefined && modelData.name !== null
                                                           ? String(modelData.name) : String(modelData)
                            objectName: "filterTag:" + name
                            text: name
                            removable: true
                            textColor: filterRow.modelData.kind === "tags" ? Theme.tagColor(name)
                                                                           : root.ThemeScope.color.textMuted
                            onRemoved: root.removed(filterRow.modelData.kind, tag.modelData)
                        }
                    }
                }
                T.AbstractButton {
                    id: removeAll
                    objectName: "removeAll:" + filterRow.modelData.kind
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: implicitContentWidth
                    implicitHeight: implicitContentHeight
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    text: qsTr("Remove All")
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Remove all %1").arg(filterRow.modelData.title)
                    contentItem: Label {
                        text: removeAll.text
                        textStyle: Theme.typography.textAction
                        color: root.ThemeScope.color.accent
                        font.underline: removeAll.visualFocus || removeAll.hovered
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    onClicked: root.removedAll(filterRow.modelData.kind)
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: Theme.size.border
                color: root.ThemeScope.color.border
            }
        }
    }
}
