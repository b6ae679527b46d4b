import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The page-turn arrows at the comic's edges, beside the panels, shown in
// pages (not scrolled) once the comic is read; in a comic read right to
// left the arrow on the left turns on. Hidden in full screen until the
// pointer is over them.
//
// Interface: `turnRequested(step)`, a step on (1) or back (-1).
Item {
    id: arrows

    required property FixedSpreads spreads
    required property ReaderPanels panels
    // The page shown, and whether the arrows show at all.
    required property int page
    required property bool shown
    required property bool isRtl
    property real bottomInset: 0
    property bool fullScreen: false

    signal turnRequested(int step)

    readonly property real leftNavX: Theme.toolBarLeftMargin + panels.insetLeft
    function rightNavX(width) {
        return arrows.width - width - Theme.toolBarLeftMargin - panels.insetRight
    }

    PageTurnArrow {
        id: prevPageButton
        objectName: "prevPageButton"
        visible: arrows.shown
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !arrows.panels.bookCovered
        enabled: arrows.spreads.neighbor(arrows.page, -1) !== -1
        fullScreen: arrows.fullScreen
        x: arrows.isRtl ? arrows.rightNavX(width) : arrows.leftNavX
        // Only the arrow turns: a turned button would be reported to
        // assistive technology from its turned corner, below the window.
        contentItem.rotation: arrows.isRtl ? 0 : 180
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        Accessible.name: qsTr("Previous Page")
        onClicked: arrows.turnRequested(-1)
    }
    PageTurnArrow {
        id: nextPageButton
        objectName: "nextPageButton"
        visible: arrows.shown
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !arrows.panels.bookCovered
        enabled: arrows.spreads.neighbor(arrows.page, 1) !== -1
        fullScreen: arrows.fullScreen
        x: arrows.isRtl ? arrows.leftNavX : arrows.rightNavX(width)
        contentItem.rotation: arrows.isRtl ? 180 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        Accessible.name: qsTr("Next Page")
        onClicked: arrows.turnRequested(1)
    }
}
