import QtQuick
import QtTest

TestCase {
    name: "QmlModules"

    // Each plug-in is imported on its own, so a failure names the module.
    function test_import_data() {
        return [
            { tag: "Core", uri: "Core" },
            { tag: "Controls", uri: "Controls" },
            { tag: "Themes", uri: "Themes" },
            { tag: "PaperloomStyle", uri: "PaperloomStyle" },
            { tag: "Leafwork", uri: "Leafwork" },
            { tag: "SortFilterProxyModel", uri: "SortFilterProxyModel" },
        ]
    }

    function test_import(data) {
        const item = Qt.createQmlObject("import QtQuick; import " + data.uri + "; Item {}", this, data.tag)
        verify(item !== null, data.uri + " did not load")
        item.destroy()
    }
}
