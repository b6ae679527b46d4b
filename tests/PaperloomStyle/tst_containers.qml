import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Containers"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component { id: pageComponent; Page {} }
    Component { id: paneComponent; Pane {} }
    Component { id: toolBarComponent; ToolBar {} }
    Component { id: boxComponent; Item {} }
    Colors { id: reading; dark: false; surface: "#fbf5df"; text: "#684432"; popoverColor: Theme.lightColor }
    Component {
        id: scopedComponent
        Item {
            ThemeScope.color: reading
            Page {}
            Pane {}
            ToolBar {}
            SwipeView {}
        }
    }
    Component {
        id: swipeComponent
        // Sized once made, as a layout does: this Qt's swipe view sizes its
        // pages only when its own size changes after they were added.
        SwipeView {
            Item {}
            Item {}
            Item {}
        }
    }

    function box(w, h) {
        return createTemporaryObject(boxComponent, testCase, { implicitWidth: w, implicitHeight: h })
    }

    function test_pageSizes_data() {
        return [
            { tag: "content only", content: [200, 100], padding: 0, header: null, footer: null, spacing: 6, size: [200, 100] },
            { tag: "header of height 0", content: [200, 100], padding: 0, header: [50, 0], footer: null, spacing: 6, size: [200, 100] },
            { tag: "padded with header", content: [200, 100], padding: 10, header: [300, 40], footer: null, spacing: 6, size: [300, 166] },
            { tag: "header and footer", content: [200, 100], padding: 0, header: [40, 40], footer: [40, 40], spacing: 6, size: [200, 192] },
            { tag: "wide footer", content: [200, 100], padding: 0, header: [40, 40], footer: [500, 40], spacing: 6, size: [500, 192] },
        ]
    }

    function test_pageSizes(data) {
        const page = createTemporaryObject(pageComponent, testCase, { padding: data.padding, spacing: data.spacing })
        page.contentItem.implicitWidth = data.content[0]
        page.contentItem.implicitHeight = data.content[1]
        if (data.header)
            page.header = box(data.header[0], data.header[1])
        if (data.footer)
            page.footer = box(data.footer[0], data.footer[1])
        compare(page.implicitWidth, data.size[0])
        compare(page.implicitHeight, data.size[1])
    }

    function test_paneAndToolBar_data() {
        return [
            { tag: "pane", component: paneComponent, content: [100, 50], props: {}, size: [124, 74] },
            { tag: "pane unpadded", component: paneComponent, content: [100, 50], props: { padding: 0 }, size: [100, 50] },
            { tag: "tool bar", component: toolBarComponent, content: [100, 24], props: {}, size: [100, 40] },
            { tag: "tool bar tall", component: toolBarComponent, content: [100, 56], props: {}, size: [100, 56] },
            { tag: "tool bar inset", component: toolBarComponent, content: [100, 24], props: { topInset: 4 }, size: [100, 44] },
        ]
    }

    function test_paneAndToolBar(data) {
        const control = createTemporaryObject(data.component, testCase, data.props)
        control.contentItem.implicitWidth = data.content[0]
        control.contentItem.implicitHeight = data.content[1]
        compare(control.implicitWidth, data.size[0])
        compare(control.implicitHeight, data.size[1])
    }

    function test_surfaces() {
        const controls = [createTemporaryObject(pageComponent, testCase), createTemporaryObject(paneComponent, testCase),
                          createTemporaryObject(toolBarComponent, testCase), createTemporaryObject(swipeComponent, testCase)]
        for (const c of controls)
            verify(Qt.colorEqual(c.background.color, "#ffffff"))
        Theme.appearance = "dark"
        for (const c of controls)
            verify(Qt.colorEqual(c.background.color, "#242425"))
        Theme.appearance = "light"
        compare(controls[2].background.implicitHeight, 40)
        // Inside a part with its own colours: that set's surface.
        const scope = createTemporaryObject(scopedComponent, testCase)
        for (let i = 0; i < 4; ++i)
            verify(Qt.colorEqual(scope.children[i].background.color, reading.surface), scope.children[i])
    }

    function test_swipeView() {
        const view = createTemporaryObject(swipeComponent, testCase)
        view.width = 400
        view.height = 300
        const list = view.contentItem
        compare(list.maximumFlickVelocity, 1600)
        compare(list.snapMode, ListView.SnapOneItem)
        compare(list.highlightMoveDuration, 250)
        view.interactive = false
        verify(!list.interactive)
        view.currentIndex = 2
        tryCompare(list, "contentX", 800, 1000)
        view.orientation = Qt.Vertical
        compare(list.maximumFlickVelocity, 1200)
        view.height = 500
        compare(list.maximumFlickVelocity, 2000)
    }
}
