// Not declared `pragma ComponentBehavior: Bound`: this Qt's list view cannot
// make a highlight from a bound component (it makes none, silently), and the
// underline needs `control` from inside it.
import QtQuick
import QtQuick.Templates as T
import Themes

// A row of tabs at their natural widths, scrolling sideways when too wide,
// with a 2 px accent line under the current tab (over it in a footer). A tab
// that becomes current is pulled 48 px clear of the edges where the row allows.
T.TabBar {
    id: control

    property alias highlight: listView.highlight

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    contentItem: ListView {
        id: listView
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        snapMode: ListView.SnapToItem
        highlightFollowsCurrentItem: true
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: 48
        preferredHighlightEnd: width - 48
        highlight: Item {
            z: 2
            Rectangle {
                height: 2
                width: parent.width
                y: control.position === T.TabBar.Footer ? 0 : parent.height - height
                color: Theme.primary
            }
        }
    }

    background: null
}
