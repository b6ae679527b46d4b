import QtQuick

// The rubber band of a PDF text selection made with the mouse: the page
// table places it in its content item and writes the selection's two ends,
// in the content item's and in the page's own coordinates, with the pages
// they lie on; its page holders read them to ask for the text between and
// to keep the ends on the same text across zooms. It is never shown and
// checks nothing it is given.
Rectangle {
    color: "transparent"
    border.color: "blue"
    border.width: 1
    visible: false

    property point startPointInContentItem: Qt.point(0, 0)
    property point endPointInContentItem: Qt.point(0, 0)
    property int startPageIdx: -1
    property int endPageIdx: -1
    // Whether the start in page coordinates has been taken for this
    // selection: (0, 0) is a real place (a page's origin), so it cannot
    // stand for "not yet". False at first and after each release.
    property bool startTaken: false
    property point startPointInPageCoord: Qt.point(0, 0)
    property point endPointInPageCoord: Qt.point(0, 0)
}
