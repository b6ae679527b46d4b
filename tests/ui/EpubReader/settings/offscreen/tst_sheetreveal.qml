import QtQuick
import QtTest
import Controls
import EpubReader
import PaperloomDesktop
import Themes

// The EPUB view's real settings sheet at the window sizes people read in: a
// section opened near the sheet's bottom edge is scrolled into view once its
// content has been laid out, and stays there.
TestCase {
    id: testCase
    name: "SheetReveal"
    width: 1400
    height: 800
    visible: true
    when: windowShown

    // The reader below its header, as the reader page places the EPUB view.
    Component {
        id: hostComponent
        Item {
            id: host
            property alias panels: panels
            property alias loader: loader

            ReaderPanels {
                id: panels
                viewportWidth: host.width
                top: Theme.size.header
            }

            EpubSettingsLoader {
                id: loader
                panels: panels
                localId: 42
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: panels.top
                anchors.bottom: parent.bottom
                textSettings: Object.assign({}, DataStore.settings.defaultEpubReflowableSettings,
                                            DataStore.settings.epubReflowableSettings)
                defaultReaderSettings: DataStore.settings.defaultEpubReflowableSettings
                combinedReaderSettings: Object.assign({}, defaultReaderSettings,
                                                      DataStore.settings.epubReflowableSettings)
            }
        }
    }

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
    }

    function sectionTitled(item, title) {
        if (!item)
            return null
        if (item.sectionTitle === title && item.expanded !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = sectionTitled(item.children[i], title)
            if (found)
                return found
        }
        return null
    }

    function test_openedLowSectionIsShown_data() {
        const rows = []
        for (const size of [[1375, 790], [1024, 640]]) {
            for (const title of ["Margins", "Colors", "Paragraph Spacing"])
                rows.push({ tag: title + " at " + size[0] + "x" + size[1], width: size[0], height: size[1],
                            title: title })
        }
        return rows
    }

    function test_openedLowSectionIsShown(data) {
        const host = createTemporaryObject(hostComponent, testCase, { width: data.width, height: data.height })
        host.panels.open("settings")
        const sheet = host.loader.item
        verify(sheet)
        tryCompare(sheet, "opened", true)
        waitForRendering(sheet.contentItem)
        const view = sheet.contentItem
        verify(view.height > 0 && view.height < data.height)
        const section = sectionTitled(view.contentItem, data.title)
        verify(section, data.title)
        verify(!section.expanded)
        const header = findChild(section, "sectionHeader")

        // Scrolled as far as a reader would: the header just above the edge.
        const at = header.mapToItem(view.contentItem, 0, 0).y
        view.contentY = Math.max(0, Math.min(at + header.height - view.height + 2, view.contentHeight - view.height))
        waitForRendering(view)
        const onScreen = header.mapToItem(view, 0, 0).y
        verify(onScreen + header.height <= view.height && onScreen >= 0, "the header is in sight before it opens")
        mouseClick(header)
        verify(section.expanded)

        // The whole section in sight, or its header at the top when it is
        // taller than the sheet.
        const shown = () => {
            const top = section.mapToItem(view, 0, 0).y
            return section.height > view.height ? Math.abs(top) <= 1
                                                : top >= -1 && top + section.height <= view.height + 1
        }
        tryVerify(shown, 3000, "the opened section is scrolled into view")
        // Settled there: the later layout passes did not push it out again.
        wait(300)
        verify(shown(), "still in view once laid out")
        verify(section.height > header.height + Theme.spacing.m, "the content is made")
    }
}
