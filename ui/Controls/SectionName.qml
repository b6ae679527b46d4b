import QtQuick
import Themes

// A small centred caption that heads a section of a list or a page.
Text {
    color: Theme.backgroundSecondaryColor
    font.pixelSize: Theme.smallFontSize
    font.weight: Font.Medium
    bottomPadding: 4
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap

    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Section name %1").arg(text)
}
