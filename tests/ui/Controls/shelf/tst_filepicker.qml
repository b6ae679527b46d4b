import QtQuick
import QtTest
import Controls
import PaperloomTest

// "Select Files" of the add-books dialog where the platform has no file
// dialog of its own (as offscreen): many files are picked by Shift-click,
// Ctrl-click, Ctrl+A and the keyboard, only books are listed, folders are
// entered by a click, the keyboard or a typed location, and a typed file
// is taken as it is.
TestCase {
    id: testCase
    name: "FilePicker"
    width: 900
    height: 900
    visible: true
    when: windowShown

    Component { id: dialogComponent; AddBooksDialog {} }
    Component { id: spyComponent; SignalSpy {} }

    property string folder
    property int _made: 0
    readonly property var books: ["a.epub", "b.pdf", "c.cbz", "d.cbr", "E.EPUB"]

    // A fresh folder per test: five books, a note that is no book, and a
    // folder inside holding one more book.
    function init() {
        folder = TestPdf.temporaryPath("picker-" + (++_made))
        verify(TestPdf.makeFolder(folder + "/Inner"))
        for (const name of books.concat(["notes.txt", "Inner/z.epub"]))
            verify(String(TestPdf.write(folder + "/" + name, [Qt.size(200, 300)])) !== "")
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    // The add-books dialog open, its picker opened by "Select Files" in
    // `where`, listing it.
    function openPicker(where) {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        const picker = dialog._fileDialog
        compare(picker.objectName, "addBooksFilePicker")
        picker.currentFolder = "file://" + where
        mouseClick(findChild(dialog.contentItem, "selectFilesButton"))
        tryCompare(picker, "opened", true)
        tryVerify(() => shownNames(picker).length > 0)
        return { dialog: dialog, picker: picker, chosen: spy(dialog, "filesChosen") }
    }

    function entry(picker, name) {
        return findChild(picker._list, "filePickerEntry:" + name)
    }
    function shownNames(picker) {
        const model = picker._model
        const names = []
        for (let i = 0; i < model.count; ++i)
            names.push(model.get(i, "fileName"))
        return names
    }
    function click(picker, name, modifiers) {
        const item = entry(picker, name)
        verify(item, name)
        mouseClick(item, item.width / 2, item.height / 2, Qt.LeftButton, modifiers || Qt.NoModifier)
    }
    function openButton(picker) { return findChild(picker.contentItem, "filePickerOpen") }
    function chosenNames(chosen) {
        compare(chosen.count, 1)
        return Array.from(chosen.signalArguments[0][0]).map(u => String(u))
    }
    function urls(names) {
        return names.map(n => "file://" + folder + "/" + n)
    }

    function test_picksMany_data() {
        return [
            { tag: "shift-click", steps: [["click", "b.pdf"], ["click", "E.EPUB", Qt.ShiftModifier]],
              chosen: ["b.pdf", "c.cbz", "d.cbr", "E.EPUB"] },
            { tag: "shift-click upwards", steps: [["click", "d.cbr"], ["click", "a.epub", Qt.ShiftModifier]],
              chosen: ["a.epub", "b.pdf", "c.cbz", "d.cbr"] },
            { tag: "ctrl-click", steps: [["click", "a.epub"], ["click", "c.cbz", Qt.ControlModifier],
                                         ["click", "E.EPUB", Qt.ControlModifier], ["click", "a.epub", Qt.ControlModifier]],
              chosen: ["c.cbz", "E.EPUB"] },
            { tag: "ctrl+a", steps: [["key", Qt.Key_A, Qt.ControlModifier]],
              chosen: ["a.epub", "b.pdf", "c.cbz", "d.cbr", "E.EPUB"] },
            { tag: "a click after ctrl+a", steps: [["key", Qt.Key_A, Qt.ControlModifier], ["click", "c.cbz"]],
              chosen: ["c.cbz"] },
            { tag: "shift+down", steps: [["click", "b.pdf"], ["key", Qt.Key_Down, Qt.ShiftModifier],
                                         ["key", Qt.Key_Down, Qt.ShiftModifier]],
              chosen: ["b.pdf", "c.cbz", "d.cbr"] },
            { tag: "ctrl+down and space", steps: [["click", "a.epub"], ["key", Qt.Key_Down, Qt.ControlModifier],
                                                   ["key", Qt.Key_Down, Qt.ControlModifier], ["key", Qt.Key_Space]],
              chosen: ["a.epub", "c.cbz"] },
            { tag: "arrows alone", steps: [["key", Qt.Key_Down], ["key", Qt.Key_Down], ["key", Qt.Key_Down]],
              chosen: ["b.pdf"] },
        ]
    }

    function test_picksMany(data) {
        const opened = openPicker(folder)
        const picker = opened.picker
        for (const step of data.steps) {
            if (step[0] === "click")
                click(picker, step[1], step[2])
            else
                keyClick(step[1], step[2] || Qt.NoModifier)
        }
        verify(openButton(picker).enabled)
        mouseClick(openButton(picker))
        tryCompare(picker, "visible", false)
        compare(chosenNames(opened.chosen), urls(data.chosen))
        // The add-books dialog stays open for the uploads.
        verify(opened.dialog.opened)
    }

    function test_returnTakesWhatIsPicked() {
        const opened = openPicker(folder)
        click(opened.picker, "a.epub")
        click(opened.picker, "d.cbr", Qt.ShiftModifier)
        keyClick(Qt.Key_Return)
        tryCompare(opened.picker, "visible", false)
        compare(chosenNames(opened.chosen), urls(["a.epub", "b.pdf", "c.cbz", "d.cbr"]))
    }

    function test_onlyBooksAndFoldersAreListed() {
        const opened = openPicker(folder)
        compare(shownNames(opened.picker), ["Inner"].concat(books))
        compare(findChild(opened.picker.contentItem, "filePickerFilter").text,
                "EPUB, PDF, CBZ and CBR books (*.epub *.pdf *.cbz *.cbr)")
        // Ctrl+A never picks a folder.
        keyClick(Qt.Key_A, Qt.ControlModifier)
        compare(Object.keys(opened.picker._picked).length, books.length)
    }

    function test_entersFolders() {
        const opened = openPicker(folder)
        const picker = opened.picker
        const inner = entry(picker, "Inner")
        mouseDoubleClickSequence(inner, inner.width / 2, inner.height / 2)
        tryVerify(() => String(picker.currentFolder) === "file://" + folder + "/Inner")
        tryVerify(() => shownNames(picker).join() === "z.epub")
        compare(picker._location.text, folder + "/Inner")
        // Backspace goes back up; Return on a folder goes in.
        keyClick(Qt.Key_Backspace)
        tryVerify(() => String(picker.currentFolder) === "file://" + folder)
        tryVerify(() => shownNames(picker).length === books.length + 1)
        keyClick(Qt.Key_Home)
        keyClick(Qt.Key_Return)
        tryVerify(() => String(picker.currentFolder) === "file://" + folder + "/Inner")
        tryVerify(() => shownNames(picker).join() === "z.epub")
        keyClick(Qt.Key_Up, Qt.AltModifier)
        tryVerify(() => String(picker.currentFolder) === "file://" + folder)
        verify(picker.opened)
        compare(opened.chosen.count, 0)
    }

    function test_keyboardReachesTheList() {
        const opened = openPicker(folder)
        const picker = opened.picker
        verify(picker._list.activeFocus)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(picker._location.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(picker._list.activeFocus)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        keyClick(Qt.Key_Down)
        verify(picker._list.activeFocus)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        keyClick(Qt.Key_Enter)
        tryCompare(picker, "visible", false)
        compare(chosenNames(opened.chosen), urls(["d.cbr", "E.EPUB"]))
    }

    function test_typedLocation() {
        const opened = openPicker(folder)
        const picker = opened.picker
        const field = picker._location
        // Ctrl+L: the field holds the folder's path, all of it selected, so
        // that what is typed replaces it.
        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(field.activeFocus)
        compare(field.text, folder)
        compare(field.selectedText, folder)
        for (const c of "Inner")
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryVerify(() => String(picker.currentFolder) === "file://" + folder + "/Inner")
        compare(field.text, folder + "/Inner")
        // A missing place says so and leaves the picker open.
        field.text = ""
        for (const c of "missing.epub")
            keyClick(c)
        keyClick(Qt.Key_Return)
        compare(findChild(picker.contentItem, "filePickerLocationError").text, "Nothing is at this location.")
        verify(picker.opened)
        // A full path to a file takes that file, whatever the filter says.
        field.selectAll()
        for (const c of folder + "/notes.txt")
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(picker, "visible", false)
        compare(chosenNames(opened.chosen), urls(["notes.txt"]))
    }

    function test_escapeChoosesNothing() {
        const opened = openPicker(folder)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Escape)
        tryCompare(opened.picker, "visible", false)
        compare(opened.chosen.count, 0)
        verify(opened.dialog.opened)
        // Opened again, nothing is picked from before.
        mouseClick(findChild(opened.dialog.contentItem, "selectFilesButton"))
        tryCompare(opened.picker, "opened", true)
        compare(Object.keys(opened.picker._picked).length, 0)
        verify(!openButton(opened.picker).enabled)
    }

    // The line naming the kinds of file listed reads by 4.5:1 where it is
    // drawn, measured by the colour of its glyphs' cores.
    function test_filterLineReads() {
        const opened = openPicker(folder)
        const line = findChild(opened.picker.contentItem, "filePickerFilter")
        verify(line, "the filter line")
        tryVerify(() => line.visible && line.width > 0 && line.height > 0, 3000, "the filter line shown")
        compare(line.text, "EPUB, PDF, CBZ and CBR books (*.epub *.pdf *.cbz *.cbr)")
        waitForRendering(line)
        const drawn = DrawnContrast.measure(line)
        verify(drawn.ink > 20, "the line draws its text: " + JSON.stringify(drawn))
        verify(drawn.core >= 4.5, "the filter line in " + line.color + ": core " + drawn.core.toFixed(2)
               + " over " + drawn.ink + " ink pixels on " + drawn.ground)
    }
}
