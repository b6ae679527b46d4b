import QtQuick
import QtTest
import Core

TestCase {
    id: testCase
    name: "CoreFromQml"

    function test_singletons() {
        compare(Utils.Synced, 0)
        compare(Utils.LocallyRemoved, 2)
        compare(Utils.EpubFixedLayout, 2)
        compare(Utils.code128("1").length, 46)
        compare(Utils.userFriendlyFileSize(1536), "1.50 KB")
        compare(AppCapabilities.supportedDocumentMimeTypes.length, 4)
        compare(AppCapabilities.apiUrl.toString().indexOf("https://"), 0)
        verify(AppCapabilities.networkAccessManager !== null)
        const rect = WindowPlacement.newWindowGeometry(Qt.size(400, 300))
        compare(rect.width, 400)
        compare(rect.height, 300)
    }

    function test_timers() {
        const timer = Utils.createTimer()
        verify(timer !== null)
        timer.interval = 5
        Utils.destroyObject(timer)
    }

    Component {
        id: dynamicComponent
        Item {
            Component.onDestruction: testCase.destroyed += 1
        }
    }

    property int destroyed: 0

    function test_destroyObjectOfQmlObjects_data() {
        return [
            { tag: "created with a parent", make: () => dynamicComponent.createObject(testCase) },
            { tag: "created without a parent", make: () => dynamicComponent.createObject(null) },
            { tag: "created from text", make: () => Qt.createQmlObject("import QtQuick; Item { Component.onDestruction: testCase.destroyed += 1 }", testCase, "dynamic") },
        ]
    }

    function test_destroyObjectOfQmlObjects(data) {
        const before = destroyed
        Utils.destroyObject(data.make())
        tryCompare(testCase, "destroyed", before + 1)
    }

    function test_destroyObjectSparesNativeObjects() {
        ignoreWarning(/^destroyObject: refusing/)
        Utils.destroyObject(AppCapabilities.networkAccessManager)
        wait(20)
        verify(AppCapabilities.networkAccessManager !== null)
        compare(AppCapabilities.supportedDocumentMimeTypes.length, 4)
    }
}
