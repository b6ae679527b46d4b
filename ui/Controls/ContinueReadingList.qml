import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes

// The "Currently Reading" strip: one row of equally wide cards with an arrow
// at each end that pages by whole cards. Each arrow stands on the page's
// background and fades the cards under it toward the strip's middle. The
// row reaches into the page's left margin and down into the gap below, where
// the covers' shadows fall.
Item {
    id: root

    property alias model: list.model
    property alias delegate: list.delegate
    readonly property alias count: list.count

    implicitHeight: Theme.size.readingStrip

    // Gives the keyboard to the card of the book of that local id (to what
    // on it takes the keyboard, its `keyboardStop`), brought into sight;
    // answers whether the strip holds that book. The card is made the list's
    // current one, which the list keeps as rows move.
    function focusBook(localId) {
        const model = list.model
        const row = model && typeof model.rowForLocalId === "function" ? model.rowForLocalId(localId) : -1
        if (row < 0)
            return false
        list.positionViewAtIndex(row, ListView.Contain)
        const card = list.itemAtIndex(row)
        const stop = card ? card.keyboardStop : null
        if (!stop)
            return false
        list.currentIndex = row
        // Shown as the keyboard's place, as the cards of the shelf show it.
        stop.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    // The list gives the keyboard to its current card whenever its current
    // row changes: as rows come in before it or move (the strip fetched
    // again brings the book read last to the front), and by the arrow keys.
    // So the card holding the keyboard is kept the current one, and a card
    // given the keyboard as a whole hands it on to what of it had it last,
    // or to its keyboard stop; otherwise a fetch would move the keyboard to
    // another book's card while the person's own card slides away. Heard as
    // a signal: handing the keyboard on changes it again from within.
    property Item _keyboardIn: null
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root._keyboardMoved(root.Window.activeFocusItem) }
    }
    function _keyboardMoved(focused) {
        const card = _cardOf(focused)
        if (!card)
            return
        if (focused === card) {
            const back = _keyboardIn && _cardOf(_keyboardIn) === card && _keyboardIn.visible ? _keyboardIn
                                                                                           : card.keyboardStop
            if (back && back.visible) {
                back.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        _keyboardIn = focused
        if (list.currentItem !== card) {
            for (let row = 0; row < list.count; ++row) {
                if (list.itemAtIndex(row) === card) {
                    list.currentIndex = row
                    break
                }
            }
        }
        // A card that the keyboard reaches (Tab stops on its Continue) may
        // lie past the strip's ends: it is brought into sight.
        list.bringIntoView(card)
    }
    // The card of the list's that holds the item, or null.
    function _cardOf(item) {
        let card = item
        while (card && card.parent !== list.contentItem)
            card = card.parent
        return card
    }

    PagedListView {
        id: list
        objectName: "continueReadingList"
        x: -Theme.spacing.l
        y: 0
        width: root.width + Theme.spacing.l
        height: root.height + Theme.size.readingStripGap
        leftMargin: Theme.spacing.l
        spacing: Theme.spacing.xl
        itemWidth: Theme.size.heroCard
        leadingOffset: Theme.size.scrollerFade
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Currently Reading")

        // A book that comes in among cards already shown waits for the
        // others to slide away; a first filling fades in at once.
        add: Transition {
            id: addTransition
            SequentialAnimation {
                PropertyAction { property: "opacity"; value: 0 }
                PauseAnimation {
                    duration: list.count > addTransition.ViewTransition.targetIndexes.length ? Theme.duration.slow : 0
                }
                NumberAnimation { property: "opacity"; to: 1; duration: Theme.duration.normal }
            }
        }
        move: Transition {
            NumberAnimation { property: "x"; duration: Theme.duration.slow; easing.type: Easing.InOutQuad }
        }
        displaced: Transition {
            NumberAnimation { property: "x"; duration: Theme.duration.slow; easing.type: Easing.InOutQuad }
            NumberAnimation { property: "opacity"; to: 1; duration: Theme.duration.slow }
        }
    }

    component ScrollerButton: T.AbstractButton {
        id: arrow
        property bool leading: false
        width: Theme.size.scrollerButton
        height: root.height
        y: 0
        focusPolicy: Qt.NoFocus
        Accessible.name: leading ? qsTr("Previous books") : qsTr("Next books")

        background: Item {
            Rectangle {
                x: arrow.leading ? 0 : arrow.width - width
                width: Theme.size.scrollerFade
                height: arrow.height + Theme.size.scrollerButton
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: arrow.leading ? arrow.ThemeScope.color.background : "transparent" }
                    GradientStop {
                        position: arrow.leading ? Theme.size.scrollerButton / Theme.size.scrollerFade
                                                : 1 - Theme.size.scrollerButton / Theme.size.scrollerFade
                        color: arrow.ThemeScope.color.background
                    }
                    GradientStop { position: 1; color: arrow.leading ? "transparent" : arrow.ThemeScope.color.background }
                }
            }
            Rectangle {
                objectName: "marginCover"
                visible: arrow.leading
                x: -width
                width: Theme.spacing.l
                height: arrow.height + Theme.size.scrollerButton
                color: arrow.ThemeScope.color.background
            }
        }
        contentItem: Item {
            ColorImage {
                anchors.centerIn: parent
                source: arrow.leading ? "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
                                      : "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
                sourceSize.height: Theme.size.icon
                color: arrow.ThemeScope.color.accent
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    ScrollerButton {
        objectName: "previousBooks"
        leading: true
        x: 0
        visible: !list.atStart
        onClicked: list.back()
        onDoubleClicked: list.toStart()
    }
    ScrollerButton {
        objectName: "nextBooks"
        x: root.width - width
        visible: !list.atEnd
        onClicked: list.forward()
        onDoubleClicked: list.toEnd()
    }
}
