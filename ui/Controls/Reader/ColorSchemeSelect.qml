import QtQuick
import QtQuick.Layouts
import Themes

// The row of round swatches from which the reading colour scheme is picked:
// Auto first (the light scheme with the dark one over half), then every
// scheme, justified over the width. It reports a click and changes nothing.
Item {
    id: root

    property string currentValue: ""
    readonly property var labels: ({
        "system": qsTr("Auto"),
        "white": qsTr("White"),
        "sepia": qsTr("Sepia"),
        "night": qsTr("Night"),
        "darkGrey": qsTr("Dark grey"),
        "lightGrey": qsTr("Light grey")
    })

    // With no scheme chosen yet the reader draws the first one: that one
    // shows as chosen.
    readonly property string _shownValue: currentValue === "" && Theme.readingThemes.length > 0
                                          ? Theme.readingThemes[0].name : currentValue

    signal chosen(string name)

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Color scheme")

    Row {
        id: row
        width: root.width
        spacing: (width - repeater.count * Theme.size.colorSwatch) / Math.max(1, repeater.count - 1)

        Repeater {
            id: repeater
            model: ["system"].concat(Theme.readingThemes.map(theme => theme.name))

            delegate: ColorSwatch {
                required property string modelData
                readonly property var own: Theme.readingTheme(modelData === "system" ? Theme.systemReadingThemes.light
                                                                                     : modelData, {})
                readonly property var dark: Theme.readingTheme(Theme.systemReadingThemes.dark, {})

                objectName: "colorScheme_" + modelData
                text: root.labels[modelData] ?? ""
                split: modelData === "system"
                paper: own.paper
                ink: own.text
                secondPaper: dark.paper
                secondInk: dark.text
                selected: modelData === root._shownValue
                onClicked: root.chosen(modelData)
            }
        }
    }
}
