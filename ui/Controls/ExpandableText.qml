import QtQuick
import QtQuick.Layouts
import Controls
import Themes

// A piece of HTML (a book's description) shown at most 90 px tall until
// expanded: the cut-off part fades into the background and a "Show more" /
// "Show less" link switches. Links are reported, never followed here.
//
// The HTML comes from outside, so it is rebuilt by HtmlSanitizer before it
// reaches the rich-text engine: paragraphs, line breaks, lists, bold, italic
// and links to the web survive; images and everything else do not, so
// nothing is fetched from wherever a description points.
ColumnLayout {
    id: root

    property string text
    property TextStyle textStyle: Theme.typography.summary
    property bool expanded: false
    property color backgroundColor: ThemeScope.color.surface
    readonly property bool collapsible: label.implicitHeight > Theme.size.collapsedText
    // A text style that goes away before the text (both torn down together)
    // falls back to the default rather than breaking every binding. A
    // function, so that each binding depends on textStyle itself.
    function _style() { return textStyle ?? Theme.typography.summary }

    signal linkActivated(string link)

    spacing: Theme.spacing.xs

    Item {
        id: textBox
        Layout.fillWidth: true
        implicitHeight: root.collapsible && !root.expanded ? Theme.size.collapsedText : label.implicitHeight
        clip: true

        Text {
            id: label
            objectName: "expandableLabel"
            // Line height and paragraph spacing come from this block alone:
            // with the item's own line height, rich text reports less height
            // than it draws and the last line would be cut.
            readonly property string styleSheet: "div, p, li { line-height: " + root._style().lineHeight
                                                 + "px } p { margin-top: " + Theme.size.paragraphSpacing
                                                 + "px; margin-bottom: " + Theme.size.paragraphSpacing + "px }"
            width: textBox.width
            textFormat: Text.RichText
            wrapMode: Text.Wrap
            font.family: root._style().family
            font.pixelSize: root._style().size
            // The fonts ship as static weights: the style's weight goes to the font.
            font.weight: root._style().weight
            color: ThemeScope.color.text
            linkColor: ThemeScope.color.link
            text: "<style>" + styleSheet + "</style><div>" + HtmlSanitizer.sanitize(root.text) + "</div>"
            onLinkActivated: link => root.linkActivated(link)

            HoverHandler {
                cursorShape: label.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        Rectangle {
            objectName: "expandFade"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Theme.spacing.m
            visible: root.collapsible && !root.expanded
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.alpha(root.backgroundColor, 0) }
                GradientStop { position: 1.0; color: root.backgroundColor }
            }
        }
    }

    TextLink {
        objectName: "expandToggle"
        Layout.alignment: Qt.AlignHCenter
        textStyle: Theme.typography.tab
        visible: root.collapsible
        text: root.expanded ? qsTr("Show less") : qsTr("Show more")
        onClicked: root.expanded = !root.expanded
    }
}
