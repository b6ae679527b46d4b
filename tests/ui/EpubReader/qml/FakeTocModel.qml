import QtQml

QtObject {
    property var labels: ({})
    function pageLabelForFragmentId(chapterIndex, fragmentId) { return fragmentId ? "label:" + chapterIndex + ":" + fragmentId : "" }
    function navigationLabelsForChapterIndex(index) { return labels[index] !== undefined ? labels[index] : [] }
}
