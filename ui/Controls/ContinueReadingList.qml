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
    // answers whether the strip holds that book.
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
        // Shown as the keyboard's place, as the cards of the shelf show it.
        stop.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    // A card that the keyboard reaches (Tab stops on its Continue) may lie
    // past the strip's ends: it is brought into sight.
    readonly property Item _focused: Window.activeFocusItem
    on_FocusedChanged: {
        for (let it = _focused; it; it = it.parent) {
            if (it.parent === list.contentItem) {
                list.bringIntoView(it)
                return
            }
        }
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
