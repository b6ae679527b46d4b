import QtQuick
import QtTest
import Core

TestCase {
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
}
