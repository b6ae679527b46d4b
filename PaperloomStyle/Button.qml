import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes
import "impl/warnings.js" as Warnings

// The button of every page and dialog: six variants, three sizes, a pill with
// a 1-px border, a 1-px shift while pressed, a focus ring for keyboard focus
// only, and a loading state that shows three dots in place of its content.
// Colours depend only on the variant and on whether the button is enabled.
T.Button {
    id: control

    property string variant: isOutline ? "outline" : "primary"
    property string size: "normal"
    // The older way to ask for "outline"; it only feeds the default variant.
    property bool isOutline: false

    property alias backgroundColor: buttonBackground.color
    property alias borderColor: buttonBackground.border.color
    property alias borderWidth: buttonBackground.border.width
    property alias radius: buttonBackground.radius
    property alias backgroundOutlineVisible: focusRing.visible
    property color textColor: d.foreground

    // Busy: the loading animation replaces the icon and the text. It neither
    // disables the button nor blocks its clicks; users guard against repeats.
    property bool loading: false
    property alias loadingComponent: loadingLoader
    property alias loadingAnimationWidth: loadingLoader.activeImplicitWidth
    property alias loadingAnimationHeight: loadingLoader.activeImplicitHeight

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: d.isLink ? 0 : Theme.size.controlPadding + Theme.size.border
    rightPadding: d.isLink ? 0 : Theme.size.controlPadding + Theme.size.border
    topPadding: 0
    bottomPadding: 0
    spacing: Theme.spacing.xs

    icon.width: Theme.size.icon
    icon.height: Theme.size.icon

    // Separate sub-properties, so that a caller may override one and keep the
    // rest. The weight is the style's own: the fonts ship as static weights.
    font.family: d.textStyle.family
    font.pixelSize: d.textStyle.size
    font.weight: d.textStyle.weight

    Accessible.role: Accessible.Button
    Accessible.name: text

    QtObject {
        id: d

        readonly property QtObject colors: control.ThemeScope.color
        readonly property bool isLink: control.variant === "link"
        readonly property bool isOutline: control.variant === "outline"
        readonly property bool filled: control.variant === "primary" || control.variant === "danger"
                                       || control.variant === "success"
        readonly property bool iconOnly: control.display === T.AbstractButton.IconOnly || control.text === ""
        readonly property var variantColors: ({
            // The accent's readable shades, where the set has them (a set
            // standing in a scope may give the accent alone).
            "primary": colors?.accentFill ?? colors?.accent,
            "secondary": colors?.accentReadable ?? colors?.accent,
            "outline": colors?.accentReadable ?? colors?.accent,
            "danger": colors?.danger,
            "success": colors?.success,
            "link": colors?.accentReadable ?? colors?.accent
        })
        readonly property bool knownVariant: Object.prototype.hasOwnProperty.call(variantColors, control.variant)
        readonly property color variantColor: knownVariant ? variantColors[control.variant] : (colors?.accent ?? "transparent")
        readonly property color foreground: !control.enabled
                                            ? (isOutline ? colors?.disabled : isLink ? colors?.textMuted : colors?.textOnAccent) ?? "transparent"
                                            : (filled ? colors?.textOnAccent ?? "transparent" : variantColor)
        readonly property color fill: isOutline || isLink ? "transparent"
                                      : !control.enabled ? colors?.disabled ?? "transparent"
                                      : filled ? variantColor : colors?.accentSoft ?? "transparent"
        readonly property color outline: !isOutline ? "transparent"
                                         : control.enabled ? variantColor : colors?.disabled ?? "transparent"
        readonly property TextStyle textStyle: isLink ? Theme.typography.link
                                               : control.size === "tiny" ? Theme.typography.buttonTiny
                                               : Theme.typography.button
        readonly property int height: control.size === "small" ? Theme.size.controlSmall
                                      : control.size === "tiny" ? Theme.size.controlTiny
                                      : Theme.size.control

        // A named icon is looked for two levels above the style's folder.
        function applyIcon(image, text) {
            for (const prefix of ["data:image/", "https://", "qrc:/", "file:/"]) {
                if (text.startsWith(prefix)) {
                    image.source = text
                    image.objectName = "custom-icon"
                    return
                }
            }
            if (text !== "") {
                image.source = Qt.resolvedUrl("../../assets/img/icons/" + text + ".svg")
                image.objectName = text + "-icon"
            }
        }
    }

    background: Rectangle {
        id: buttonBackground

        implicitHeight: d.isLink ? 0 : d.height
        // Never narrower than high.
        implicitWidth: d.isLink ? 0 : Math.max(control.implicitContentWidth + control.leftPadding + control.rightPadding,
                                               implicitHeight)
        radius: d.isLink ? Theme.radius.small : Theme.radius.pill
        color: d.fill
        border.width: Theme.size.border
        border.color: d.outline
        transform: Translate { y: control.down ? 1 : 0 }

        // Reaches 4 px beyond the face, behind it, only for keyboard focus.
        Rectangle {
            id: focusRing
            anchors.fill: parent
            anchors.margins: -Theme.size.focusRing
            z: -1
            radius: buttonBackground.radius + Theme.size.focusRing
            color: "transparent"
            border.width: Theme.size.focusRing
            border.color: d.colors?.focusRing ?? "transparent"
            visible: control.visualFocus
        }
    }

    contentItem: Item {
        implicitWidth: layout.implicitWidth
        implicitHeight: layout.implicitHeight
        clip: true
        transform: Translate { y: control.down ? 1 : 0 }

        RowLayout {
            id: layout
            anchors.centerIn: parent
            spacing: control.spacing

            Loader {
                id: loadingLoader
                property int activeImplicitWidth: 72
                property int activeImplicitHeight: 12
                readonly property int _w: active ? activeImplicitWidth : 0
                readonly property int _h: active ? activeImplicitHeight : 0
                active: control.loading
                visible: active
                Layout.minimumWidth: _w
                Layout.preferredWidth: _w
                Layout.maximumWidth: _w
                Layout.minimumHeight: _h
                Layout.preferredHeight: _h
                Layout.maximumHeight: _h
                sourceComponent: LoadingAnimation {
                    objectName: "buttonLoadingAnimation"
                    color: control.textColor
                }
            }

            Loader {
                id: iconLoader
                readonly property int _w: active ? control.icon.width : 0
                readonly property int _h: active ? control.icon.height : 0
                active: control.icon.source.toString() !== "" && !control.loading
                visible: active
                Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                Layout.minimumWidth: _w
                Layout.preferredWidth: _w
                Layout.maximumWidth: _w
                Layout.minimumHeight: _h
                Layout.preferredHeight: _h
                Layout.maximumHeight: _h
                sourceComponent: baseIcon
            }

            Loader {
                id: textLoader
                active: !d.iconOnly && !control.loading
                visible: active
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: textSubComponent
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    Component.onCompleted: {
        if (!d.knownVariant)
            Warnings.once("Button: unknown variant", variant)
    }

    Component {
        id: baseIcon

        ColorImage {
            // The icon rule runs on creation and whenever the source changes.
            property string icon: control.icon.source.toString()
            onIconChanged: d.applyIcon(this, icon)
            Component.onCompleted: d.applyIcon(this, icon)

            fillMode: Image.PreserveAspectFit
            // Rasterised at the size shown: an SVG scaled down loses its
            // antialiasing.
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            color: control.icon.color
            opacity: (control.icon.name !== "" || control.icon.source.toString() !== "")
                     && control.display !== T.AbstractButton.TextOnly ? 1 : 0
        }
    }

    Component {
        id: textSubComponent

        Text {
            // Button texts may carry outside names; markup would be rendered
            // and its images fetched.
            textFormat: Text.PlainText
            font: control.font
            text: control.text
            color: control.textColor
            linkColor: hoveredLink !== "" ? Qt.lighter(control.ThemeScope.color.link) : control.ThemeScope.color.link
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 1
        }
    }
}
