import QtQuick
import QtQuick.Layouts
import PaperloomStyle as Style
import Themes

// One card of the settings: a titled column on the surface colour, as wide
// as the column that holds it.
Rectangle {
    id: card

    property string title
    default property alias content: cardColumn.data

    width: parent ? parent.width : implicitWidth
    implicitWidth: cardColumn.implicitWidth + 2 * Theme.spacing.l
    implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacing.l
    radius: Theme.radius.section
    color: ThemeScope.color.surface

    ColumnLayout {
        id: cardColumn

        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        spacing: Theme.spacing.m

        Style.Label {
            objectName: "settingsCardTitle"
            Layout.bottomMargin: Theme.spacing.l - Theme.spacing.m
            textStyle: Theme.typography.subheading
            color: card.ThemeScope.color.text
            text: card.title
        }
    }
}
