import QtQuick
import QtQuick.Controls
import QtTest
import PaperloomStyle as Style

// Menus and popups made and destroyed while work they put off to a turn of
// the event loop is still pending: a list of rows rebuilt at every key as a
// query is typed fast, each row with a menu whose items come from a model
// (and a popup beside it, one of them open), and a scrolling menu destroyed
// while it is about to centre on its current item. Nothing pending reaches
// a menu that is gone; the menus left behind still measure themselves.
TestCase {
    id: testCase
    name: "DestroyedMenus"
    width: 600
    height: 600
    visible: true
    when: windowShown

    property int dueCount: 0

    // A row per word of the text, as a query's filter rows: a pill whose
    // menu holds the conditions, made by an Instantiator as the row is.
    Component {
        id: rowsComponent
        Column {
            property var words: []
            property alias rows: rows
            Repeater {
                id: rows
                model: parent.words
                delegate: Row {
                    required property var modelData
                    property alias menu: pillMenu
                    property alias popup: popup
                    Button {
                        id: pill
                        text: modelData
                        onClicked: pillMenu.open()
                        Style.Menu {
                            id: pillMenu
                            y: pill.height
                            Instantiator {
                                model: ["Contains", "Is", "Starts with", "Ends with"]
                                delegate: Style.MenuItem { required property var modelData; text: modelData }
                                onObjectAdded: (index, object) => pillMenu.insertItem(index, object)
                                onObjectRemoved: (index, object) => pillMenu.removeItem(object)
                            }
                        }
                    }
                    Style.Popup {
                        id: popup
                        width: 120
                        height: 60
                        Button { text: "Inside" }
                    }
                }
            }
        }
    }

    Component {
        id: longMenuComponent
        Item {
            property alias menu: menu
            Style.Menu {
                id: menu
                height: 300
                Repeater {
                    model: 40
                    Style.MenuItem { required property int index; text: "Entry " + index }
                }
            }
        }
    }

    Component {
        id: laterComponent
        QtObject {
            id: owner
            property bool askAsItGoes: false
            readonly property Style.LaterCall later: Style.LaterCall {
                onDue: testCase.dueCount++
            }
            Component.onDestruction: {
                if (owner.askAsItGoes)
                    owner.later.ask()
            }
        }
    }

    function init() {
        dueCount = 0
    }

    // Typed fast: every key rebuilds the rows, the loop turning after every
    // other key or every third, with a row's popup or menu open meanwhile.
    function test_rowsRebuiltAsTyped_data() {
        return [
            { tag: "a turn every other key", every: 2, open: "" },
            { tag: "a turn every third key", every: 3, open: "" },
            { tag: "a popup open", every: 2, open: "popup" },
            { tag: "a menu open", every: 2, open: "menu" },
        ]
    }

    function test_rowsRebuiltAsTyped(data) {
        const made = createTemporaryObject(rowsComponent, testCase)
        verify(made)
        const text = "format:pdf authors:Melville title:Long"
        for (let round = 0; round < 4; ++round) {
            for (let i = 1; i <= text.length; ++i) {
                made.words = text.slice(0, i).split(" ")
                if (data.open !== "" && made.rows.count > 0)
                    made.rows.itemAt(made.rows.count - 1)[data.open].open()
                if (i % data.every === 0)
                    wait(0)
            }
            made.words = []
            wait(0)
        }
        // The rows made last still work: the menu opens, measured to fit.
        made.words = text.split(" ")
        wait(0)
        const menu = made.rows.itemAt(2).menu
        menu.open()
        tryCompare(menu, "opened", true)
        tryCompare(menu, "count", 4)
        compare(menu._scrolls, false)
        compare(menu.height, 4 * 36 + 32)
    }

    // Destroyed just as it turned out to scroll, while it is about to centre
    // on its current item again.
    function test_scrollingMenuDestroyedWhileCentring() {
        for (let round = 0; round < 10; ++round) {
            const made = createTemporaryObject(longMenuComponent, testCase)
            made.menu.currentIndex = 20
            made.menu.open()
            made.menu.contentItem.positionViewAtIndex(20, ListView.Center)
            made.menu.height = 40 * 36 + 32
            made.menu.height = 300
            made.destroy()
            wait(0)
        }
        wait(20)
    }

    // Asked many times, done once; cancelled, not done; asked as its owner
    // is destroyed, never done.
    function test_laterCall() {
        const first = createTemporaryObject(laterComponent, testCase)
        first.later.ask()
        first.later.ask()
        verify(first.later.pending)
        compare(dueCount, 0, "not before the loop turns")
        tryCompare(testCase, "dueCount", 1)
        verify(!first.later.pending)
        wait(20)
        compare(dueCount, 1)

        first.later.ask()
        first.later.cancel()
        verify(!first.later.pending)
        first.later.ask()
        tryCompare(testCase, "dueCount", 2)
        wait(20)
        compare(dueCount, 2, "once for the asking after the cancel")

        first.later.ask()
        first.later.cancel()
        wait(20)
        compare(dueCount, 2)

        // Asked as its owner goes (as a menu's items go with it): the call
        // goes too.
        const second = createTemporaryObject(laterComponent, testCase, { askAsItGoes: true })
        second.destroy()
        wait(20)
        compare(dueCount, 2)
    }
}
