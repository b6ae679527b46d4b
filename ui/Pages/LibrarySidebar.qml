import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Core
import Themes

// The column beside a library's pages: its logo, Join Library or Leave
// Library, and its description with web addresses made links. Membership
// and the work of joining and leaving are the section's.
Rectangle {
    id: root

    // The LibrariesPage this sidebar is in; untyped, as that type holds the
    // pages that hold this one.
    required property var section
    property var library: null
    readonly property bool joined: section ? section.joined(library) : false

    // A library's description as styled text: markup characters written as
    // entities, lines kept, and http(s) addresses made links whose target
    // is the address as matched. Addresses are found before quotes become
    // entities, so a quote after an address ends it instead of its "&quot;"
    // running into it; a quote inside one is escaped in the attribute.
    function _linked(text) {
        const quoted = part => part.replace(/"/g, "&quot;")
        return String(text ?? "")
            .replace(/&/g, "&amp;")
            .replace(/</g, "&lt;")
            .replace(/>/g, "&gt;")
            .split(/(https?:\/\/[^\s<]+[^\s<.,;:!?)"])/)
            .map((part, i) => i % 2 === 1 ? "<a href=\"" + quoted(part) + "\">" + quoted(part) + "</a>" : quoted(part))
            .join("")
            .replace(/\n/g, "<br>")
    }

    // Styled text hands a link's target over as written in the markup:
    // undo the entities that _linked wrote so the address opens as it was
    // written in the description ("&amp;" last, so "&amp;lt;" stays "&lt;").
    function _decodedLink(link) {
        return String(link ?? "")
            .replace(/&lt;/g, "<")
            .replace(/&gt;/g, ">")
            .replace(/&quot;/g, "\"")
            .replace(/&amp;/g, "&")
    }

    implicitWidth: Theme.size.sidebar
    color: "transparent"

    Accessible.role: Accessible.Pane
    Accessible.name: library && library.name ? String(library.name) : ""

    // The surface with only its bottom-right corner rounded: a larger
    // rounded rectangle whose other corners lie outside the clip.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            x: -Theme.radius.section
            y: -Theme.radius.section
            width: parent.width + Theme.radius.section
            height: parent.height + Theme.radius.section
            radius: Theme.radius.section
            color: ThemeScope.color.surface
        }
    }

    // Rounds the page area beside the sidebar into the header and the
    // sidebar: the surface in the corner, the background curving over it.
    Rectangle {
        x: root.width
        y: 0
        width: Theme.radius.main
        height: Theme.radius.main
        color: ThemeScope.color.surface

        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width + Theme.radius.main
                height: parent.height + Theme.radius.main
                radius: Theme.radius.main
                color: ThemeScope.color.background
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 0

            LibraryLogo {
                objectName: "librarySidebarLogo"
                Layout.fillWidth: true
                Layout.preferredHeight: width
                source: root.library && root.library.logo_url ? String(root.library.logo_url) : ""
            }
            Button {
                objectName: "joinLibraryButton"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                visible: !!root.library && !root.joined && !!root.library.can_join
                text: qsTr("Join Library")
                onClicked: root.section.join(root.library, null)
            }
            Button {
                objectName: "leaveLibraryButton"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                visible: root.joined
                variant: "outline"
                text: qsTr("Leave Library")
                onClicked: root.section.leave(root.library)
            }
            Rectangle {
                objectName: "libraryDescriptionLine"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                Layout.preferredHeight: Theme.size.border
                visible: description.text !== ""
                color: ThemeScope.color.border
            }
            Label {
                id: description
                objectName: "libraryDescription"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                visible: text !== ""
                textStyle: Theme.typography.summary
                color: ThemeScope.color.text
                linkColor: ThemeScope.color.link
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                textFormat: Text.StyledText
                text: root.library && root.library.description ? root._linked(root.library.description) : ""
                onLinkActivated: link => Utils.openUrlInBrowser(root._decodedLink(link))

                HoverHandler {
                    cursorShape: description.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
    }
}
