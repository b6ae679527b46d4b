import QtQuick
import QtQuick.Templates as T
import PaperloomStyle as Style
import Themes
import Core
import "bookdetails.js" as Details

// The book's details as a modal over the whole window. This holds the
// popup's whole interface (the book's properties, the live download, upload
// and loan state, the actions as signals) with a plain body: the cover, the
// title and the authors, and a close button. Cards create it on demand and
// drop it after `closed`.
T.Popup {
    id: control

    property int remoteId: 0
    property int localId: 0
    property string title
    property string authorName
    property string summary
    property string publishedAt
    property string publisherName
    property string language
    property string format
    property string contentType
    property string coverUrl
    property string blurhash
    property bool isArticle: false
    property string sourceUrl
    property var categories
    property var tags
    property var series: []
    property bool isForExport: false
    property bool isDownloaded: false
    property string expires_at
    property int downloadSize: 0
    property var loanSource: ({})
    property bool returnable: false
    property int progressBytes: -1
    property bool downloading: false
    property var upload: ({})
    property bool uploading: false
    property real uploadProgress: -1
    property bool borrowing: false

    signal deleteBook()
    signal downloadBook()
    signal cancelOrRemoveFromDevice()
    signal startReading()
    signal retryUpload()
    signal cancelUpload()
    signal editBook()
    signal reviewBook()
    signal returnBook()
    signal openInLibrary(int lendingBookId)
    signal borrowAgain(int lendingBookId)

    // Worked out when the popup is made and again when the loan's end
    // changes, not as time passes.
    readonly property bool expired: Utils.isDateExpired(expires_at)
    readonly property var _state: Details.derived({ expired: expired, loanSource: loanSource, remoteId: remoteId,
                                                     upload: upload, uploading: uploading })
    readonly property bool inLibrary: _state.inLibrary
    readonly property bool borrowable: _state.borrowable
    readonly property bool notUploaded: _state.notUploaded
    readonly property bool uploadFailed: _state.uploadFailed
    readonly property bool uploadCanceled: _state.uploadCanceled
    readonly property string _button: Details.shownButton({ expired: expired, isDownloaded: isDownloaded,
                                                            loanSource: loanSource })
    readonly property int _lendingBookId: loanSource && loanSource.book_id > 0 ? loanSource.book_id : 0

    // A book whose loan is over can't be read, so its downloaded copy goes.
    function removeIfExpired() {
        if (opened && isDownloaded && expired)
            cancelOrRemoveFromDevice()
    }
    onOpened: removeIfExpired()
    onIsDownloadedChanged: removeIfExpired()
    onExpiredChanged: removeIfExpired()

    // Shown in the window's overlay wherever the card that made it lies.
    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: Theme.size.modalTop
    width: parent ? Math.min(Theme.size.modalWide, parent.width) : Theme.size.modalWide
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: Theme.spacing.l

    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    ThemeScope.popover: true

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100; easing.type: Easing.InQuad }
    }

    background: Rectangle {
        radius: Theme.radius.cover
        color: control.ThemeScope.color.surface
    }

    T.Overlay.modal: Rectangle {
        color: control.ThemeScope.color.overlay
    }

    contentItem: Item {
        implicitHeight: Math.max(details.implicitHeight, closeButton.height)

        Row {
            id: details
            width: parent.width
            spacing: Theme.spacing.l

            BookCoverImage {
                objectName: "detailsCover"
                width: Theme.size.detailsCover
                coverUrl: control.coverUrl
                blurhash: control.blurhash
                article: control.isArticle
            }

            Column {
                width: details.width - Theme.size.detailsCover - Theme.spacing.l - closeButton.width
                spacing: Theme.spacing.xs

                // Keeps its height with or without a tag, and the tag stops
                // short of the close icon.
                Item {
                    width: parent.width
                    height: Theme.typography.tag.lineHeight

                    TextTag {
                        objectName: "detailsCategory"
                        readonly property var first: Array.isArray(control.categories) && control.categories.length > 0
                                                     ? control.categories[0] : null
                        text: first && first.name ? String(first.name) : ""
                        visible: text.length > 0
                        horizontalPadding: Theme.size.detailsCategoryPadding
                        width: Math.min(implicitWidth, parent.width)
                    }
                }
                Style.Label {
                    objectName: "detailsAuthors"
                    width: parent.width
                    visible: text.length > 0
                    textStyle: Theme.typography.value
                    color: control.ThemeScope.color.text
                    textFormat: Text.PlainText
                    text: control.authorName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Style.Label {
                    objectName: "detailsTitle"
                    width: parent.width
                    textStyle: Theme.typography.title
                    color: control.ThemeScope.color.text
                    textFormat: Text.PlainText
                    text: control.title
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }

                // One button at most; the one shown holds the focus, so no
                // key ever acts on a hidden one.
                Row {
                    id: buttons
                    width: parent.width
                    spacing: Theme.spacing.xs

                    Style.Button {
                        id: readButton
                        objectName: "readButton"
                        width: buttons.width
                        size: "small"
                        visible: control._button === "read"
                        focus: visible
                        text: qsTr("Read")
                        onClicked: {
                            console.debug("Read button clicked")
                            control.startReading()
                            enabled = false
                            control.close()
                        }
                    }
                    DownloadProgressButton {
                        objectName: "downloadButton"
                        width: buttons.width
                        visible: control._button === "download"
                        focus: visible
                        progress: Details.downloadProgress(control.progressBytes, control.downloadSize)
                        text: Details.downloadText(control, size => Qt.locale().formattedDataSize(size, 1, Locale.DataSizeTraditionalFormat))
                        onClicked: {
                            console.debug("DownLoad button clicked, progressBytes: ", control.progressBytes,
                                          " downloadSize: ", control.downloadSize)
                            if (Details.downloadCancels(control))
                                control.cancelOrRemoveFromDevice()
                            else
                                control.downloadBook()
                        }
                    }
                    Style.Button {
                        objectName: "borrowAgainButton"
                        width: buttons.width
                        size: "small"
                        visible: control._button === "borrow"
                        focus: visible
                        enabled: !control.borrowing
                        loading: control.borrowing
                        text: Details.borrowText(control.loanSource)
                        onClicked: control.borrowAgain(control._lendingBookId)
                    }
                    Style.Button {
                        objectName: "openInLibraryButton"
                        width: buttons.width
                        size: "small"
                        visible: control._button === "openInLibrary"
                        focus: visible
                        text: qsTr("Open in Library")
                        onClicked: {
                            control.openInLibrary(control._lendingBookId)
                            control.close()
                        }
                    }
                }

                Style.Label {
                    objectName: "loanEnded"
                    width: parent.width
                    visible: control.expired
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: control.ThemeScope.color.textSubtle
                    text: Details.loanEndedText(control)
                }

                Row {
                    objectName: "uploadStatus"
                    width: parent.width
                    spacing: Theme.spacing.xs
                    visible: control.notUploaded

                    Style.Label {
                        objectName: "uploadStatusText"
                        width: parent.width - (retryUpload.visible ? retryUpload.width : cancelUpload.width) - parent.spacing
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        textFormat: Text.PlainText
                        color: control.uploadFailed ? control.ThemeScope.color.danger : control.ThemeScope.color.textSubtle
                        text: Details.uploadStatusText(control)
                    }
                    Style.Button {
                        id: retryUpload
                        objectName: "retryUploadButton"
                        variant: "link"
                        visible: control.uploadFailed || control.uploadCanceled
                        text: control.uploadCanceled ? qsTr("Upload") : qsTr("Try Again")
                        onClicked: control.retryUpload()
                    }
                    Style.Button {
                        id: cancelUpload
                        objectName: "cancelUploadButton"
                        variant: "link"
                        visible: !retryUpload.visible
                        text: qsTr("Cancel")
                        onClicked: control.cancelUpload()
                    }
                }
            }
        }

        T.AbstractButton {
            id: closeButton
            objectName: "detailsClose"
            anchors.right: parent.right
            anchors.top: parent.top
            width: Theme.size.icon
            height: Theme.size.icon
            text: qsTr("Close")
            Accessible.name: text
            onClicked: control.close()
            contentItem: Style.Label { text: "\u00d7"; horizontalAlignment: Text.AlignHCenter }
        }
    }
}
