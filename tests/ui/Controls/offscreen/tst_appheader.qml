import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "AppHeader"
    width: 1000
    height: 600
    visible: true
    when: windowShown

    Component {
        id: headerComponent
        AppHeader {
            width: 1000
            property alias shelf: shelf
            property alias settings: settings
            property alias first: first
            property alias hidden: hidden
            property alias last: last
            navigation: [
                AppHeader.NavItem { id: shelf; objectName: "shelfNav"; text: "Bookshelf"; active: true },
                AppHeader.NavItem { id: settings; objectName: "settingsNav"; text: "Settings" }
            ]
            Rectangle { id: first; implicitWidth: 40; implicitHeight: 20 }
            Rectangle { id: hidden; implicitWidth: 30; implicitHeight: 20; visible: false }
            Rectangle { id: last; implicitWidth: 50; implicitHeight: 30 }
        }
    }
    Component { id: bareComponent; AppHeader { width: 1000 } }
    Component { id: spyComponent; SignalSpy {} }

    function test_layout() {
        const header = createTemporaryObject(headerComponent, testCase)
        compare(header.implicitHeight, 64)
        compare(header.height, 64)
        verify(Qt.colorEqual(header.color, Theme.color.surface))
        const box = findChild(header, "logoBox")
        const boxPos = box.mapToItem(header, 0, 0)
        compare(boxPos.x, 24)
        compare(boxPos.y, 16)
        compare(box.width, 200)
        compare(box.height, 32)
        compare(header.shelf.mapToItem(header, 0, 0).x, 278)
        compare(header.shelf.mapToItem(header, 0, 0).y, 16)
        compare(header.shelf.height, 32)
        compare(header.settings.mapToItem(header, 0, 0).x, 278 + header.shelf.width + 48)
        // The aside ends at the right margin; a hidden item takes no room.
        const lastPos = header.last.mapToItem(header, 0, 0)
        compare(lastPos.x + header.last.width, 1000 - 24)
        compare(header.first.mapToItem(header, 0, 0).x + 40 + 24, lastPos.x)
        compare(lastPos.y, 17)
    }

    function test_logo() {
        const header = createTemporaryObject(headerComponent, testCase)
        const logo = findChild(header, "logo")
        const box = findChild(header, "logoBox")
        const spy = createTemporaryObject(spyComponent, testCase, { target: header, signalName: "logoClicked" })
        compare(String(logo.source), "qrc:/qt/qml/PaperloomDesktop/icons/splash_dark.svg")
        compare(logo.height, 32)
        compare(logo.sourceSize.height, 32)
        compare(logo.fillMode, Image.PreserveAspectFit)
        compare(logo.Accessible.role, Accessible.Graphic)
        compare(logo.Accessible.name, "Paperloom")
        Theme.appearance = "dark"
        compare(String(logo.source), "qrc:/qt/qml/PaperloomDesktop/icons/splash_light.svg")
        verify(Qt.colorEqual(header.color, "#242425"))
        Theme.appearance = "light"
        verify(Qt.colorEqual(header.color, "#ffffff"))
        // The application's pictures are not in this runner: a picture that
        // does not load leaves no logo and nothing to click, and the box
        // keeps its place.
        tryCompare(logo, "status", Image.Error)
        compare(logo.width, 0)
        mouseClick(box, 2, 5)
        compare(spy.count, 0)
        compare(box.width, 200)
        compare(header.shelf.mapToItem(header, 0, 0).x, 278)
        // A picture that loads is as wide as it is at 32 px high; only the
        // picture takes the click, not the rest of the box.
        logo.source = "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
        tryCompare(logo, "status", Image.Ready)
        compare(logo.implicitHeight, 32)
        compare(logo.width, logo.implicitWidth * 32 / logo.implicitHeight)
        mouseClick(logo, 5, 5)
        compare(spy.count, 1)
        mouseClick(box, box.width - 2, 5)
        compare(spy.count, 1)
    }

    function test_entries() {
        const header = createTemporaryObject(headerComponent, testCase)
        const shelf = header.shelf
        const settings = header.settings
        compare(shelf.Accessible.role, Accessible.PageTab)
        compare(shelf.Accessible.name, "Bookshelf")
        compare(shelf.Accessible.selected, true)
        compare(settings.Accessible.selected, false)
        verify(Qt.colorEqual(shelf.contentItem.color, Theme.color.accentReadable))
        verify(Qt.colorEqual(settings.contentItem.color, Theme.color.textMutedReadable))
        compare(shelf.implicitWidth, shelf.contentItem.implicitWidth)
        const clicked = createTemporaryObject(spyComponent, testCase, { target: settings, signalName: "clicked" })
        mouseClick(settings)
        compare(clicked.count, 1)
        // A click neither gives focus nor makes it active: that is the page's.
        verify(!settings.activeFocus)
        compare(settings.contentItem.font.underline, false)
        compare(shelf.active, true)
        compare(settings.active, false)
        settings.forceActiveFocus(Qt.TabFocusReason)
        verify(Qt.colorEqual(settings.contentItem.color, Theme.color.accentReadable))
        compare(settings.contentItem.font.underline, true)
        shelf.forceActiveFocus(Qt.TabFocusReason)
        verify(Qt.colorEqual(settings.contentItem.color, Theme.color.textMutedReadable))
        compare(settings.contentItem.font.underline, false)
    }

    function test_empty() {
        const header = createTemporaryObject(bareComponent, testCase)
        compare(header.navigation.length, 0)
        compare(header.aside.length, 0)
        compare(header.height, 64)
    }
}
