import QtQuick
import Controls
import EpubReader

// What a screen reader is told of the reader page: the page is named after
// the book and speaks its language, and while an assistive technology reads
// the program, what the reader does not show (the chapters beside the one
// shown, the rest of a chapter on other pages or scrolled away) is hidden
// from it; the page keeps that in step as pages turn and scroll. A new page
// (the first one, or one brought back after it ended) is told again.
//
// Interface: `controller` (posts the page's scripts), `pageUp` (the page
// said it is there), `title` and `language` of the book.
QtObject {
    id: accessibility

    required property var controller
    property bool pageUp: false
    property string title: ""
    property string language: ""
    readonly property bool assistiveTechnology: AssistiveTechnology.active

    onPageUpChanged: {
        describe()
        showWhatIsShown()
    }
    onTitleChanged: describe()
    onLanguageChanged: describe()
    onAssistiveTechnologyChanged: showWhatIsShown()

    function describe() {
        if (pageUp)
            controller.postJsJob("", controller.scriptCall("describeForAssistiveTechnology",
                                                           [{ title: title, language: language }]))
    }
    function showWhatIsShown() {
        if (pageUp)
            controller.postJsJob("", controller.scriptCall("showToAssistiveTechnology", [assistiveTechnology]))
    }
}
