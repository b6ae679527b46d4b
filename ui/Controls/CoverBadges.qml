import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Core
import Themes

// The badge in a cover's top right corner: how the book's upload goes, that
// its loan has ended, that it can be downloaded, or how its download goes.
// At most one shows; `corner` names it, and the card shades its cover while
// one does. The badges keep no state: they read the card and act only
// through its signals. The three that act are buttons that never take the
// focus and keep their clicks from the cover; the clock only informs, so a
// click on it is a click on the cover.
Item {
    id: root

    required property BookItem book

    readonly property string corner: {
        // The loan's end is weighed again at each tick of the shared clock,
        // so that a loan ending while the card shows gets its clock.
        MinuteClock.now
        if (!book)
            return ""
        if (_uploadStatus !== "")
            return "upload"
        if (Utils.isDateExpired(book.expires_at))
            return "expired"
        if (book.downloading)
            return "downloading"
        if (book.remoteId > 0 && !book.isDownloaded)
            return "download"
        return ""
    }

    // Read null-safely: a view may drop the card before its badges.
    readonly property bool _uploading: book?.uploading ?? false
    readonly property real _uploadProgress: book?.uploadProgress ?? -1
    readonly property int _downloadSize: book?.downloadSize ?? 0
    readonly property int _progressBytes: book?.progressBytes ?? -1

    readonly property string _uploadStatus: {
        const shown = book ? book.uploadShown : null
        const status = shown ? shown.status : undefined
        return typeof status === "string" ? status : ""
    }

    // A whole percentage, halves rounding up. The fraction is rounded to a
    // few decimals first, so that 0.285 (stored as 0.28499...) gives 29.
    function _percent(fraction) {
        return Math.round(Number((fraction * 100).toFixed(6)))
    }

    T.AbstractButton {
        id: uploadBadge
        objectName: "uploadBadge"

        readonly property bool failed: root._uploadStatus === "failed" && !root._uploading
        readonly property bool canceled: root._uploadStatus === "canceled" && !root._uploading
        readonly property string status: root._uploading
                                         ? (root._uploadProgress >= 0
                                            ? qsTr("Uploading %1%").arg(root._percent(root._uploadProgress))
                                            : qsTr("Uploading"))
                                         : (failed || canceled ? qsTr("Not uploaded") : qsTr("Upload pending"))

        anchors.top: parent.top
        anchors.right: parent.right
        width: Theme.size.coverBadge
        height: Theme.size.coverBadge
        padding: 0
        visible: root.corner === "upload"
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        text: status
        background: null
        contentItem: Item {
            ColorImage {
                objectName: "uploadIcon"
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/upload.svg"
                sourceSize.height: Theme.size.coverBadgeIcon
                fillMode: Image.PreserveAspectFit
                color: root.ThemeScope.color.textOnAccent
            }
        }

        ToolTip.text: text
        ToolTip.visible: hovered
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("%1, upload details").arg(status)

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        onClicked: root.book?.showUploads()
    }

    Item {
        objectName: "expiredBadge"

        anchors.top: parent.top
        anchors.right: parent.right
        width: Theme.size.coverBadge
        height: Theme.size.coverBadge
        visible: root.corner === "expired"

        ColorImage {
            objectName: "expiredIcon"
            anchors.centerIn: parent
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/expired.svg"
            sourceSize.height: Theme.size.coverBadgeIcon
            fillMode: Image.PreserveAspectFit
            color: root.ThemeScope.color.textOnAccent
        }

        HoverHandler { id: expiredHover }

        ToolTip.text: Accessible.name
        ToolTip.visible: expiredHover.hovered
        Accessible.role: Accessible.Indicator
        Accessible.name: qsTr("Expired")
    }

    T.AbstractButton {
        id: downloadButton
        objectName: "coverDownloadButton"

        anchors.top: parent.top
        anchors.right: parent.right
        width: Theme.size.coverBadge
        height: Theme.size.coverBadge
        padding: 0
        visible: root.corner === "download"
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        text: root._downloadSize > 0
              ? qsTr("Download (%1)").arg(Qt.locale().formattedDataSize(root._downloadSize, 1,
                                                                       Locale.DataSizeTraditionalFormat))
              : qsTr("Download")
        background: null
        contentItem: Item {
            ColorImage {
                objectName: "downloadIcon"
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/download.svg"
                sourceSize.width: Theme.size.coverBadgeIcon
                fillMode: Image.PreserveAspectFit
                color: root.ThemeScope.color.textOnAccent
            }
        }

        ToolTip.text: text
        ToolTip.visible: hovered
        Accessible.role: Accessible.Button
        Accessible.name: text

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        onClicked: root.book?.downloadBook()
    }

    T.AbstractButton {
        id: downloadProgress
        objectName: "coverDownloadProgress"

        readonly property real fraction: root._downloadSize > 0 && root._progressBytes > 0
                                         ? Math.min(root._progressBytes / root._downloadSize, 1)
                                         : -1

        anchors.top: parent.top
        anchors.right: parent.right
        width: Theme.size.coverBadge
        height: Theme.size.coverBadge
        padding: 0
        visible: root.corner === "downloading"
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        text: qsTr("Cancel the download")
        background: null
        contentItem: Item {
            CircularProgressIndicator {
                objectName: "downloadRing"
                width: Theme.size.coverBadgeIcon
                height: Theme.size.coverBadgeIcon
                busyIndicator: downloadProgress.fraction < 0
                progress: Math.max(downloadProgress.fraction, 0)
                progressColor: root.ThemeScope.color.coverBadgeRing
                trackColor: root.ThemeScope.color.coverBadgeRingTrack
            }
        }

        ToolTip.text: text
        ToolTip.visible: hovered
        Accessible.role: Accessible.Button
        Accessible.name: fraction >= 0
                         ? qsTr("Downloading %1%, cancel").arg(root._percent(fraction))
                         : qsTr("Downloading, cancel")

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        onClicked: root.book?.cancelOrRemoveFromDevice()
    }
}
