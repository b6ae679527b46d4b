import QtQuick
import QtTest
import Controls

// Back and Forward over opaque places.
TestCase {
    id: testCase
    name: "ReadingHistory"

    Component {
        id: historyComponent
        ReadingHistory {}
    }

    SignalSpy {
        id: backSpy
        signalName: "backPlacesChanged"
    }

    function make() {
        const history = createTemporaryObject(historyComponent, testCase)
        verify(history)
        backSpy.clear()
        backSpy.target = history
        return history
    }

    function test_empty_data() {
        return [
            { tag: "number", place: 3 },
            { tag: "null", place: null },
            { tag: "record", place: { chapterIndex: 1, positionInBook: 0.5, cfi: "/6/4" } }
        ]
    }
    function test_empty(data) {
        const h = make()
        verify(!h.canGoBack)
        verify(!h.canGoForward)
        compare(h.back(data.place), null)
        compare(h.forward(data.place), null)
        compare(h.backPlaces.length, 0)
        compare(h.forwardPlaces.length, 0)
        compare(backSpy.count, 0)
    }

    function test_leaveNothingKeepsForward() {
        const h = make()
        h.leave("A")
        compare(h.back("B"), "A")
        verify(h.canGoForward)
        h.leave(null)
        h.leave(undefined)
        verify(h.canGoForward)
        verify(!h.canGoBack)
        compare(h.forwardPlaces, ["B"])
    }

    function test_pageZeroIsAPlace() {
        const h = make()
        h.leave(0)
        verify(h.canGoBack)
        compare(h.back(5), 0)
        compare(h.forward(0), 5)
        compare(h.backPlaces, [0])
    }

    function test_backWithoutCurrent() {
        const h = make()
        h.leave("A")
        compare(h.back(null), "A")
        compare(h.forwardPlaces.length, 0)
        verify(!h.canGoBack)
        verify(!h.canGoForward)
    }

    function test_walk() {
        const h = make()
        h.leave("A")
        h.leave("B")
        h.leave("C")
        compare(h.back("D"), "C")
        compare(h.back("C"), "B")
        compare(h.back("B"), "A")
        compare(h.forwardPlaces, ["B", "C", "D"])
        compare(h.forward("A"), "B")
        compare(h.forward("B"), "C")
        compare(h.forward("C"), "D")
        compare(h.backPlaces, ["A", "B", "C"])
        verify(!h.canGoForward)
    }

    function test_repeatedPlaces() {
        const h = make()
        h.leave("A")
        h.leave("A")
        compare(h.back("X"), "A")
        compare(h.back("A"), "A")
        compare(h.back("A"), null)
    }

    function test_jumpForgetsForward() {
        const h = make()
        h.leave("A")
        h.leave("B")
        h.back("C")
        h.back("B")
        verify(h.canGoForward)
        h.leave("A")
        verify(!h.canGoForward)
        compare(h.backPlaces, ["A"])
    }

    // A place is handed back as given, records included.
    function test_recordsHandedBack() {
        const h = make()
        const place = { chapterIndex: 2, positionInBook: 0.25, cfi: "/6/8!/4" }
        h.leave(place)
        const got = h.back(null)
        compare(got.chapterIndex, 2)
        compare(got.cfi, "/6/8!/4")
    }

    // Each change assigns a new list: bindings are told.
    function test_changesNotify() {
        const h = make()
        const before = h.backPlaces
        h.leave("A")
        compare(backSpy.count, 1)
        compare(before.length, 0)
        h.back("B")
        compare(backSpy.count, 2)
    }
}
