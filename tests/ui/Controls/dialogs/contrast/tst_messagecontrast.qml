import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import SortFilterProxyModel
import PaperloomDesktop
import Themes
import Tts
import EpubReader

// The sentences that say what went wrong and the labels of fields, read from
// the pixels they are drawn in, on every reading theme's paper: each reaches
// 4.5:1 against the surface it lies on, measured by the colour of its glyphs'
// cores.
TestCase {
    id: testCase
    name: "MessageContrast"
    width: 900
    height: 800
    visible: true
    when: windowShown

    RemoteTtsVoicesModel { id: voices }
    SortFilterProxyModel {
        id: noRemote
        sourceModel: voices
        filters: ExpressionFilter { expression: false }
    }
    SortFilterProxyModel {
        id: noLocal
        Component.onCompleted: sourceModel = LocalTtsModelsController.metaDataModel
        filters: ExpressionFilter { expression: false }
    }

    function papers() {
        return Theme.readingThemes.map(t => Theme.readingTheme(t.name, {}))
    }

    // What is drawn on a reading theme's paper, in its colours.
    Component {
        id: paperComponent
        Rectangle {
            id: paper
            property var readingTheme
            property color textColour: ThemeScope.color.text
            property color mutedColour: ThemeScope.color.textMuted
            width: testCase.width
            height: testCase.height
            ThemeScope.color: Colors {
                dark: paper.readingTheme.dark
                text: paper.readingTheme.text
                link: paper.readingTheme.link
                surface: paper.readingTheme.paper
                background: paper.readingTheme.paper
            }
            color: ThemeScope.color.surface

            Column {
                x: 40
                y: 40
                width: 400
                spacing: 20
                // The known pair: the main text and the muted text, in the
                // labels' style.
                Label {
                    objectName: "mainSample"
                    textStyle: Theme.typography.label
                    color: paper.ThemeScope.color.text
                    text: "Password Email Name"
                }
                Label {
                    objectName: "mutedSample"
                    textStyle: Theme.typography.label
                    color: paper.ThemeScope.color.textMuted
                    text: "Password Email Name"
                }
                FormField {
                    objectName: "field"
                    width: 300
                    label: "Password"
                    TextField { }
                }
            }
        }
    }

    Component {
        id: errorComponent
        BookErrorMessage {
            bookTitle: "Moby-Dick"
        }
    }

    Component {
        id: pickerComponent
        TtsVoicesPopup {
            filteredRemoteVoicesModel: noRemote
            filteredLocalVoicesMetadataModel: noLocal
            langCode: "fr"
        }
    }

    // The modal tabs and the shelf's list tabs on a paper, every tab's name
    // (the chosen one and those not chosen) and the bars' colours.
    Component {
        id: tabsComponent
        Column {
            id: tabsColumn
            x: 40
            y: 40
            spacing: 30
            ModalTabs {
                objectName: "modalTabs"
                width: 400
                names: ["Basic", "Advanced", "Other"]
                currentIndex: 0
            }
            ListTabs {
                objectName: "listTabs"
                lists: [{ value: "", text: "All" }, { value: "favorites", text: "Favorites" },
                        { value: "completed", text: "Completed" }]
                currentValue: ""
            }
        }
    }

    // The papers, and the application's own light and dark colours.
    function grounds() {
        return papers().map(t => ({ tag: t.name, theme: t }))
                .concat([{ tag: "light", theme: { name: "light", dark: false, text: "#191d44", link: "#2c7aff", paper: "#ffffff" } },
                         { tag: "dark", theme: { name: "dark", dark: true, text: "#ffffff", link: "#2c7aff", paper: "#242425" } }])
    }

    function test_tabNames_data() {
        return grounds()
    }

    function test_tabNames(data) {
        const paper = createTemporaryObject(paperComponent, testCase, { readingTheme: data.theme })
        const column = createTemporaryObject(tabsComponent, paper)
        waitForRendering(paper)
        const low = []
        let count = 0
        const walk = item => {
            if (!item.visible)
                return
            if (item instanceof Text && item.text !== "" && item.width > 0) {
                const drawn = drawnOn(item, data.theme.paper, "\u201c" + item.text + "\u201d")
                count++
                if (drawn.core < 4.5)
                    low.push("\u201c" + item.text + "\u201d in " + item.color + ": " + report(drawn))
            }
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(column)
        verify(count >= 6, "tab names measured: " + count)
        verify(low.length === 0, low.join("\n"))
    }

    function drawnOn(item, paperColour, what) {
        tryVerify(() => item.visible && item.width > 0 && item.height > 0, 3000, what)
        waitForRendering(item)
        const drawn = DrawnContrast.measure(item)
        verify(drawn.ink > 20, what + " draws its text: " + JSON.stringify(drawn))
        if (paperColour !== null)
            verify(DrawnContrast.ratio(drawn.ground, paperColour) < 1.1,
                   what + " lies on " + paperColour + ": " + drawn.ground)
        return drawn
    }

    function report(drawn) {
        return "core " + drawn.core.toFixed(2) + ", median " + drawn.median.toFixed(2) + ", darkest "
                + drawn.darkest.toFixed(2) + " over " + drawn.ink + " ink pixels on " + drawn.ground
    }

    function test_measureOfAKnownPair() {
        const paper = createTemporaryObject(paperComponent, testCase, { readingTheme: Theme.readingTheme("white", {}) })
        const main = drawnOn(findChild(paper, "mainSample"), "#ffffff", "the main text")
        const muted = drawnOn(findChild(paper, "mutedSample"), "#ffffff", "the muted text")
        const mainOwn = DrawnContrast.ratio(paper.textColour, "#ffffff")
        const mutedOwn = DrawnContrast.ratio(paper.mutedColour, "#ffffff")
        // The median of small text stays below its colour's own ratio; the
        // cores come near it.
        verify(main.median < mainOwn * 0.9, report(main))
        verify(main.core >= 4.5 && main.core > mainOwn * 0.85, "main text " + mainOwn.toFixed(2) + ": " + report(main))
        verify(muted.core < 4.5 && Math.abs(muted.core - mutedOwn) < 0.35,
               "muted text " + mutedOwn.toFixed(2) + ": " + report(muted))
    }

    function test_fieldLabel_data() {
        return papers().map(t => ({ tag: t.name, theme: t }))
    }

    function test_fieldLabel(data) {
        const paper = createTemporaryObject(paperComponent, testCase, { readingTheme: data.theme })
        const field = findChild(paper, "field")
        let label = null
        for (let i = 0; i < field.children.length; ++i) {
            if (field.children[i].text === "Password")
                label = field.children[i]
        }
        verify(label, "the field's label")
        const drawn = drawnOn(label, data.theme.paper, "the field's label")
        verify(drawn.core >= 4.5, "the label in " + label.color + ": " + report(drawn))
    }

    function test_errorSentence_data() {
        return papers().map(t => ({ tag: t.name, theme: t }))
    }

    function test_errorSentence(data) {
        const paper = createTemporaryObject(paperComponent, testCase, { readingTheme: data.theme })
        const box = createTemporaryObject(errorComponent, paper)
        box.ThemeScope.color = paper.ThemeScope.color
        box.failed = true
        tryVerify(() => box.opened, 3000)
        const sentence = findChild(box.contentItem, "epubErrorText")
        // On the box's own surface, which is what most of its box shows.
        const drawn = drawnOn(sentence, null, "the box's sentence")
        verify(drawn.core >= 4.5, "the sentence in " + sentence.color + ": " + report(drawn))
        // Told as the box's description, not only as a label inside it.
        compare(box.description, sentence.text)
    }

    function test_noVoices_data() {
        return papers().map(t => ({ tag: t.name, theme: t }))
    }

    function test_noVoices(data) {
        const paper = createTemporaryObject(paperComponent, testCase, { readingTheme: data.theme })
        const picker = createTemporaryObject(pickerComponent, paper)
        picker.ThemeScope.color = paper.ThemeScope.color
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        const surface = picker.background ? picker.background.color : data.theme.paper
        const tabs = findChild(picker.contentItem, "voiceTabs")
        const advanced = tabs.itemAt(1)
        compare(advanced.text, "Advanced")
        const tab = drawnOn(advanced, surface, "the Advanced tab")
        verify(tab.core >= 4.5, "Advanced in " + advanced.contentItem.color + ": " + report(tab))
        tabs.currentIndex = 1
        const page = findChild(picker.contentItem, "advancedVoices")
        const label = findChild(page, "noVoicesLabel")
        const drawn = drawnOn(label, surface, "No voices available")
        verify(drawn.core >= 4.5, "No voices available in " + label.color + ": " + report(drawn))
    }
}
