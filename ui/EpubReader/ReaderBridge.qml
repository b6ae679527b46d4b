import QtQuick
import QtWebChannel

// The one way the reader page calls back into the view. The page sees only
// `page`, published on the view's channel as "jsBridge": its two flags and
// the calls its scripts make. Each call is passed on here as a signal of
// this object, which the channel does not publish, so that the page can
// reach nothing of the view beyond these calls.
QtObject {
    id: bridge

    // What a chapter's scripts take at their start; given by the view.
    property var chapterProperties: function () { return ({}) }

    readonly property bool htmlPageInitialized: page.htmlPageInitialized
    readonly property bool pagesSliding: page.pagesSliding

    signal pageUnloaded()
    // The page came up; `page`, the number it gives its words on its scroll.
    signal pageReady(real page)
    // `stamp`: the number the page gave this word on its scroll (0 where
    // none), and `page` the page's.
    signal scrolled(real x, real y, bool skipReadingPosition, real stamp, real page)
    signal painted()
    signal documentLoaded(var report)
    signal chapterWithoutScripts(string name)
    signal textSettingsApplied()
    signal textSelected(var selection)
    signal highlightSelected(var report)
    signal selectionCleared()
    signal linkClicked(string url, bool external)

    // The page is gone: nothing runs in it until the next one says it is up.
    // What the page told of itself went with it: a slide it had under way
    // ends with it.
    function pageLost() {
        page.htmlPageInitialized = false
        page.pagesSliding = false
    }

    readonly property QtObject page: QtObject {
        objectName: "jsBridge"
        WebChannel.id: "jsBridge"

        property bool htmlPageInitialized: false
        property bool pagesSliding: false

        function rootHtmlReady(page) {
            htmlPageInitialized = true
            bridge.pageReady(Number(page) || 0)
        }
        function rootHtmlUnloaded() { bridge.pageUnloaded() }
        function rootHtmlUpdateScroll(scrollX, scrollY, skipReadingPositionUpdate, stamp, page) {
            bridge.scrolled(Number(scrollX), Number(scrollY), !!skipReadingPositionUpdate, Number(stamp) || 0,
                            Number(page) || 0)
        }
        function rootHtmlPainted() { bridge.painted() }
        function rootHtmlPagesSliding(sliding) { pagesSliding = !!sliding }
        function rootHtmlChapterWithoutScripts(name) { bridge.chapterWithoutScripts(String(name)) }
        function initChapterProperties() { return bridge.chapterProperties() }
        function didLoadDocument(obj) {
            if (!obj || !obj.name) {
                console.error("didLoadDocument: obj.name is empty, cannot find iframe")
                return
            }
            bridge.documentLoaded(obj)
        }
        function didApplyTextSettings(obj) { bridge.textSettingsApplied() }
        function didFinishSelectText(obj) { bridge.textSelected(obj) }
        function didSelectHighlight(obj) { bridge.highlightSelected(obj) }
        function didClearSelection() { bridge.selectionCleared() }
        function didClickLink(obj) {
            if (obj)
                bridge.linkClicked(String(obj.url), !!obj.external)
        }
        function didSelectImage(obj) { console.log("didSelectImage: obj: " + JSON.stringify(obj)) }
        function didClickStaticElement(obj) { console.log("didClickStaticElement: obj: " + JSON.stringify(obj)) }
        function didClickImage(obj) { console.log("didClickImage: obj: " + JSON.stringify(obj)) }
        function error(obj) { console.log("error: obj: " + JSON.stringify(obj)) }
        function log(obj) { console.log("log: " + JSON.stringify(obj)) }
    }
}
