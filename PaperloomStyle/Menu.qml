import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes
import PaperloomStyle

// A popup menu: a rounded panel in the popover colours over a soft shadow,
// as wide as its widest item, 24 px at the sides and 16 above and below the
// items. A menu taller than the room it gets scrolls its items inside
// itself; the items then run to its edges under two bands that fade them out.
T.Menu {
    id: control

    property alias orientation: contentListView.orientation
    readonly property real _verticalPadding: Theme.spacing.l - Theme.spacing.xs
    // The attached Window is only available on items, so it is read through
    // the list.
    // Whether the items and the room above and below them while the menu
    // fits (its paddings then, the style's or its user's) need more than
    // the menu's height. Measured from the items' own heights and that room
    // as last seen while fitting: the list's content height is estimated
    // anew as a long list lays itself out, and the default paddings follow
    // this very value, so reading either here looped through the popup's
    // positioning as soon as a long menu opened.
    //
    // Set by _measure() rather than bound: turning it changes the paddings,
    // and so the height it is measured against, within its own change. It
    // is measured again when the height changes, and a turn of the event
    // loop after the items' heights change, once the menu's height has
    // followed them: an item that grows in an open menu (a section opened
    // in place) must not make the menu scroll for the moment its height is
    // behind.
    property bool _scrolls: false
    readonly property var _window: contentListView.Window.window
    function _measure() {
        const scrolls = _window ? _itemsHeight + _fitTopPadding + _fitBottomPadding > height : false
        if (scrolls !== _scrolls)
            _scrolls = scrolls
    }
    onHeightChanged: _measure()
    on_WindowChanged: _measure()
    on_ItemsHeightChanged: _measureLater()
    on_FitTopPaddingChanged: _measureLater()
    on_FitBottomPaddingChanged: _measureLater()
    // The turn of the loop is waited for by an object of the menu's own, so
    // that a menu destroyed meanwhile (a row of a list rebuilt as its model
    // changes, the menu inside it) is never measured: what is pending goes
    // with it. Items come and go as the menu itself goes, too.
    function _measureLater() {
        if (_later)
            _later.ask()
    }
    readonly property LaterCall _later: LaterCall {
        onDue: control._measure()
    }
    readonly property real _itemsHeight: {
        let sum = 0
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            sum += item ? item.height : 0
        }
        return sum
    }
    property real _fitTopPadding: _verticalPadding
    property real _fitBottomPadding: _verticalPadding
    onTopPaddingChanged: {
        if (!_scrolls)
            _fitTopPadding = topPadding
    }
    onBottomPaddingChanged: {
        if (!_scrolls)
            _fitBottomPadding = bottomPadding
    }
    Component.onCompleted: {
        _fitTopPadding = topPadding
        _fitBottomPadding = bottomPadding
    }

    ThemeScope.popover: true

    // Named by its title, or by the control that opened it ("More
    // actions"). Opened by the keys, its first item takes them, as Down
    // would give them to it: the menu is heard as it opens, by that item
    // inside it. The keys go back as it closes (PopupAnnouncing).
    readonly property PopupAnnouncing announcing: PopupAnnouncing {
        popup: control
        title: control.title
        onlyByKeys: true
        entry: () => control._firstItem()
    }

    function _firstItem() {
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.visible && item.enabled && item.height > 0
                && !(item instanceof T.MenuSeparator)) {
                currentIndex = i
                return item
            }
        }
        return null
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    // The items and the room around them, scrolling or not (the list's
    // margins then hold that room), so that the height follows the items
    // at once, whatever the menu's paddings.
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             _itemsHeight + _fitTopPadding + _fitBottomPadding)

    topPadding: _scrolls ? 0 : _verticalPadding
    bottomPadding: _scrolls ? 0 : _verticalPadding
    leftPadding: Theme.spacing.l
    rightPadding: Theme.spacing.l

    overlap: 1

    delegate: MenuItem {}

    contentItem: ListView {
        id: contentListView

        // The widest item, hidden ones included (a closed menu's items all
        // read as hidden, and it must measure them all the same).
        implicitWidth: {
            let widest = 0
            for (let i = 0; i < control.count; ++i) {
                const item = control.itemAt(i)
                widest = Math.max(widest, item ? item.implicitWidth : 0)
            }
            return widest
        }
        implicitHeight: contentHeight + topMargin + bottomMargin
        model: control.contentModel
        interactive: control._scrolls
        topMargin: control._scrolls ? control._verticalPadding : 0
        bottomMargin: control._scrolls ? control._verticalPadding : 0
        currentIndex: control.currentIndex
        spacing: 0
        clip: interactive

        T.ScrollIndicator.vertical: T.ScrollIndicator {}

        // The margins change as the menu turns out to scroll or to fit, often
        // just as it opens: show the start again, or, for a menu that was
        // centred on its current item, centre on it again once the new
        // arrangement has settled.
        onTopMarginChanged: {
            const centred = control.visible && control.currentIndex >= 0 && _centredOnCurrent()
            contentY = originY - topMargin
            if (centred && centreLater)
                centreLater.ask()
        }

        // Gone with the list (see the menu's own measuring later).
        LaterCall {
            id: centreLater
            onDue: contentListView._centreOnCurrent()
        }

        function _centredOnCurrent() {
            const item = control.itemAt(control.currentIndex)
            if (!item)
                return false
            const middle = item.y + item.height / 2 - contentY
            return Math.abs(middle - height / 2) <= 1
        }

        function _centreOnCurrent() {
            if (control.visible && control.currentIndex >= 0)
                positionViewAtIndex(control.currentIndex, ListView.Center)
        }

        Rectangle {
            objectName: "menuTopFade"
            parent: contentListView
            visible: control._scrolls
            y: 0
            width: parent.width
            height: Theme.spacing.l
            gradient: Gradient {
                GradientStop { position: 0.5; color: control.ThemeScope.color.surface }
                GradientStop { position: 1.0; color: Qt.alpha(control.ThemeScope.color.surface, 0) }
            }
        }

        Rectangle {
            objectName: "menuBottomFade"
            parent: contentListView
            visible: control._scrolls
            y: parent.height - height
            width: parent.width
            height: Theme.spacing.l
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.alpha(control.ThemeScope.color.surface, 0) }
                GradientStop { position: 0.5; color: control.ThemeScope.color.surface }
            }
        }
    }

    background: Rectangle {
        radius: Theme.radius.popover
        color: control.ThemeScope.color.surface

        RectangularShadow {
            anchors.fill: parent
            z: -1
            offset.y: 6
            blur: 10
            radius: parent.radius
            color: control.ThemeScope.color.shadow
        }
    }

    T.Overlay.modal: Rectangle {
        color: control.ThemeScope.color.overlay
    }

    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
