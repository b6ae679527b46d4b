import QtQuick
import QtTest
import PaperloomStyle

TestCase {
    id: testCase
    name: "Icons"

    Component { id: imageComponent; Image { sourceSize: Qt.size(16, 16); asynchronous: false } }

    readonly property var names: [
        "align-center-regular", "align-justify-regular", "align-left-regular", "align-right-regular",
        "area-highlight", "bookmark", "books-stack-perspective", "books-stack-vertical", "check",
        "chevron-down-regular", "chevron-left-regular", "chevron-right-regular", "circle-user-solid",
        "comment-lines-solid", "copy", "download", "exclamation-circle-light", "exclamation-triangle-solid",
        "expired", "export", "file-image-regular", "file-xmark-solid-2", "filter-solid", "fullscreen",
        "highlight-note", "highlights", "horizontal-margin", "icon-backward-solid", "icon-close",
        "icon-download", "icon-edit-solid", "icon-ellipsis", "icon-forward-solid", "icon-headphones",
        "icon-info", "icon-pause", "icon-play", "icon-return", "icon-sound-wave", "icon-trash-alt-solid",
        "icon-triangle", "link-solid", "lock-alt-solid", "logo-single-color", "minus", "navigation-arrow",
        "notice-info", "panel-beside", "panel-dock", "panel-expand", "panel-overlay",
        "playback-control-options", "plus", "question-solid", "reader-settings", "review",
        "rotate-right-solid", "search", "search-solid", "sign-in-alt-solid", "smart-query",
        "sparkles-solid", "star-solid", "tag", "text-dense", "text-regular", "text-sparse",
        "text-two-columns", "toc", "two-books", "upload", "user-solid", "wifi-slash-solid-full"
    ]

    function test_count() {
        compare(names.length, 73)
    }

    function test_icon_data() {
        return names.map(n => ({ tag: n, source: "qrc:/qt/qml/PaperloomStyle/resources/icons/" + n + ".svg" }))
            .concat([{ tag: "colorwheel", source: "qrc:/qt/qml/PaperloomStyle/resources/icons/colorwheel.png" }])
    }

    function test_icon(data) {
        const image = createTemporaryObject(imageComponent, testCase, { source: data.source })
        compare(image.status, Image.Ready)
        verify(image.implicitWidth > 0 && image.implicitHeight > 0)
    }
}
