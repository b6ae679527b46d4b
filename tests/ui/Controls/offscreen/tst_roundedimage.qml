import QtQuick
import QtTest
import Controls
import PaperloomTest

TestCase {
    id: testCase
    name: "RoundedImage"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: imageComponent
        RoundedImage { width: 140; height: 201 }
    }

    function pictures(root) {
        tryVerify(() => root.item !== null)
        return root.item.children[0]
    }
    // The image on show, if any.
    function shown(root) {
        const list = pictures(root).children
        for (let i = 0; i < list.length; ++i) {
            if (list[i].visible)
                return list[i]
        }
        return null
    }
    function requestsOf(id) {
        return ImageRequests.requests().filter(r => r.id === id)
    }

    function test_defaults() {
        const root = createTemporaryObject(imageComponent, testCase)
        compare(root.radius, 10)
        compare(root.implicitWidth, 0)
        compare(root.implicitHeight, 0)
        compare(root.Accessible.role, Accessible.Graphic)
        compare(root.Accessible.name, "Image")
        tryVerify(() => findChild(root, "image") !== null)
    }

    function test_insetGeometry() {
        const root = createTemporaryObject(imageComponent, testCase, { source: "image://recording/red/inset" })
        tryVerify(() => shown(root) !== null)
        const p = pictures(root)
        compare(p.x, 1)
        compare(p.y, 1)
        compare(p.width, 138)
        compare(p.height, 199)
        const image = findChild(root, "image")
        compare(image.fillMode, Image.PreserveAspectFit)
        compare(image.verticalAlignment, Image.AlignVCenter)
        verify(image.asynchronous)
    }

    function test_emptySourceRequestsNothing() {
        ImageRequests.clear()
        const root = createTemporaryObject(imageComponent, testCase)
        tryVerify(() => root.item !== null)
        wait(50)
        compare(ImageRequests.count, 0)
        compare(shown(root), null)
        compare(findChild(root, "image").source.toString(), "")
    }

    function test_noRequestUntilSized_data() {
        return [
            { tag: "2 px wide", width: 2, height: 100 },
            { tag: "2 px tall", width: 100, height: 2 },
            { tag: "nothing", width: 0, height: 0 },
        ]
    }
    function test_noRequestUntilSized(data) {
        const id = "blue/unsized/" + data.tag.replace(/ /g, "-")
        ImageRequests.clear()
        const root = createTemporaryObject(imageComponent, testCase,
                                           { width: data.width, height: data.height, source: "image://recording/" + id })
        tryVerify(() => root.item !== null)
        wait(50)
        compare(requestsOf(id).length, 0)
        compare(findChild(root, "image").source.toString(), "")
        root.width = 12
        root.height = 22
        tryVerify(() => requestsOf(id).length === 1)
        compare(requestsOf(id)[0].width, 10)
        compare(requestsOf(id)[0].height, 20)
        tryVerify(() => shown(root) !== null)
    }

    // A resize of a fraction of a pixel that keeps the rounded-up size asks
    // nothing again; one that changes it asks once, at the new size.
    function test_resizeRequestsAgain() {
        const id = "green/resize"
        ImageRequests.clear()
        const root = createTemporaryObject(imageComponent, testCase, { source: "image://recording/" + id })
        tryVerify(() => requestsOf(id).length === 1)
        tryVerify(() => shown(root) !== null)
        root.width = 139.6
        wait(50)
        compare(requestsOf(id).length, 1)
        root.width = 141
        root.height = 203
        tryVerify(() => requestsOf(id).length === 2)
        wait(50)
        compare(requestsOf(id).length, 2)
        compare(requestsOf(id)[1].width, 139)
        compare(requestsOf(id)[1].height, 201)
    }

    function test_oldPictureKeptUntilNewReady_data() {
        return [
            { tag: "new source", first: "image://recording/red/slow/a", source: "image://recording/blue/slow/b", width: 140 },
            { tag: "new size", first: "image://recording/red/slow/c", source: "image://recording/red/slow/c", width: 180 },
        ]
    }
    function test_oldPictureKeptUntilNewReady(data) {
        const root = createTemporaryObject(imageComponent, testCase,
                                           { source: data.first })
        // On the very first load nothing shows until the picture is ready.
        tryVerify(() => root.item !== null)
        compare(shown(root), null)
        tryVerify(() => shown(root) !== null, 2000)
        const first = shown(root)
        compare(first.source.toString(), data.first)
        compare(first.sourceSize.width, 138)

        root.source = data.source
        root.width = data.width
        tryVerify(() => findChild(root, "image") !== first)
        const next = findChild(root, "image")
        compare(next.source.toString(), data.source)
        compare(next.sourceSize.width, data.width - 2)
        // Loading (the answer is held back): the old picture stays.
        compare(next.status, Image.Loading)
        compare(shown(root), first)
        compare(first.status, Image.Ready)
        tryVerify(() => shown(root) === next, 2000)
        compare(next.status, Image.Ready)
        compare(first.source.toString(), "")
    }

    function test_emptySourceClearsAtOnce() {
        const root = createTemporaryObject(imageComponent, testCase, { source: "image://recording/red/clear" })
        tryVerify(() => shown(root) !== null)
        root.source = ""
        compare(shown(root), null)
        compare(findChild(root, "image").source.toString(), "")
    }

    function test_failedLoadDrawsNothing() {
        const root = createTemporaryObject(imageComponent, testCase, { source: "image://recording/red/before-failure" })
        tryVerify(() => shown(root) !== null)
        ignoreWarning(/Cannot open/)
        root.source = "file:///nonexistent/paperloom/cover.png"
        tryVerify(() => findChild(root, "image").status === Image.Error)
        compare(shown(root), null)
        // The next change asks again.
        root.source = "image://recording/red/after-failure"
        tryVerify(() => shown(root) !== null)
    }
}
