import QtQuick
import QtQuick.Controls
import QtQuick.Window
import PaperloomDesktop
import Network
import Controls
import Core
import SortFilterProxyModel
import Themes
import EpubReader

// The page a book is read in, whatever its format: the book view loader
// chooses the reader, and the page gives it the header and footer bars, the
// side panels, full screen, the reading position (asked of the service and
// of the local store, and stored as it moves), the highlights and their
// tags, the bookmarks, the loan's end and the read-aloud voices. While a
// book is open the page's chrome takes the colours of the book's scheme.
//
// This file holds the page's interface, full screen and the book's page
// with its view, and puts the page's parts together, handing each what it
// shows and routing what it reports: the book's row (bookreader/BookRow),
// the service's voices (bookreader/ServiceVoices), the tags dialog
// (bookreader/ReaderHighlightTags), and on the book's page the reading
// position and the start highlight (bookreader/ReaderPosition), the
// highlights (bookreader/ReaderHighlights), the book's voices and its
// playing state (bookreader/BookVoices), the voice picker
// (bookreader/VoicePicker), the header with the page's keys
// (bookreader/ReaderHeader) and the footer (bookreader/ReaderFooter, with
// MediaButton and BookmarkRibbon).
FocusScope {
    id: root

    required property SortFilterProxyModel bookModelByLocalId
    required property var highlightsRestApi
    required property HighlightsSync highlightsSync
    required property ReadingPosition readerPositionRestApi
    required property var remoteVoicesApi
    required property RemoteTtsCredentials remoteTtsCredentialsApi
    required property ListModel highlightColorsModel
    required property LibraryHighlights libraryHighlights
    property bool online: false
    required property ReadingPositionModel readingPositionModel
    property var startHighlight: null
    // Where the EPUB view comes from, handed to the book view loader.
    property url epubViewUrl: "qrc:/qt/qml/EpubReader/EpubDocView.qml"

    property int readingLocalId: -1
    property string listening: ""
    property var readingTheme: Theme.readingTheme("white", {})
    readonly property Colors readingColors: ReadingColors {
        readingTheme: root.readingTheme
    }
    readonly property bool fullScreen: Window.window !== null && Window.visibility === Window.FullScreen
    property int windowedVisibility: Window.Windowed
    readonly property bool guest: DataStore.settings.guest
    // The service did not answer the last request for its voices.
    property alias remoteVoicesFailed: serviceVoices.failed
    // The service answered a request for its voices.
    property alias remoteVoicesReceived: serviceVoices.received

    readonly property alias remoteTtsVoicesModel: serviceVoices.model

    // The service's voices, asked for with fresh speech tokens.
    function requestRemoteVoices() { serviceVoices.request() }

    signal backPressed()
    // A guest asked to sign in (for the service's voices).
    signal signInRequested()
    signal bookExpired(string returnDate)
    signal highlightColorsRequested()

    function setFullScreen(fullScreen) {
        const window = root.Window.window
        if (!window || fullScreen === root.fullScreen)
            return
        if (fullScreen) {
            root.windowedVisibility = window.visibility
            window.showFullScreen()
        } else if (root.windowedVisibility === Window.Maximized) {
            window.showMaximized()
        } else {
            window.showNormal()
        }
    }

    function editHighlightTags(localBookId, localHighlightId, tags) {
        tagsDialog.edit(localBookId, localHighlightId, tags)
    }

    objectName: "bookReader"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Book reader pane")
    ThemeScope.color: root.readingColors

    // Full screen belongs to the reader: leaving the page leaves it.
    StackView.onDeactivating: root.setFullScreen(false)
    StackView.onRemoved: root.setFullScreen(false)

    // The scheme's paper under the whole page: where a book view leaves a
    // margin round its page, and where the footer stands aside while the
    // settings sheet is open, the reader shows its own colours, never the
    // window's.
    Rectangle {
        objectName: "readerPaper"
        anchors.fill: parent
        color: root.ThemeScope.color.background
    }

    ServiceVoices {
        id: serviceVoices
        voicesApi: root.remoteVoicesApi
        credentialsApi: root.remoteTtsCredentialsApi
    }

    ReaderHighlightTags {
        id: tagsDialog
        libraryHighlights: root.libraryHighlights
        online: root.online
    }

    BookRow {
        id: bookRowState
        bookModel: root.bookModelByLocalId
        onGone: {
            const page = books.itemAt(0)
            if (page)
                page.bookView.closeView()
        }
    }

    Repeater {
        id: books
        model: bookRowState.open ? 1 : 0

        delegate: Item {
            id: page

            required property int index
            readonly property var model: bookRowState.values.model
            readonly property var bookEntry: bookRowState.values.bookEntry
            readonly property int localId: bookRowState.values.localId
            readonly property int remoteId: bookRowState.values.remoteId
            readonly property string path: bookRowState.values.path
            readonly property string contentType: bookRowState.values.contentType
            readonly property string expires_at: bookRowState.values.expires_at
            readonly property string language: bookRowState.values.language
            readonly property string languageCode: bookRowState.values.languageCode

            readonly property string bookTitle: bookRowState.values.title
            readonly property var bookmarks: {
                DataStore.bookmarks.revision
                return DataStore.bookmarks.bookmarks(page.localId)
            }
            // The book keeps the bars' room in full screen too, where they
            // fold to strips: a bar opening over it (hovered, tapped or
            // reached by the keys) covers the paper round the text, never
            // the text, and the book is not laid out again as it opens.
            readonly property int bookTop: Theme.size.header
            property alias atHighlight: position.atHighlight
            property alias debouncedIsMediaPlaying: voices.debouncedIsMediaPlaying
            property alias requestedOfflineReadingPosition: position.requestedOfflineReadingPosition
            property alias progressText: footer.progressText
            readonly property alias bookView: bookViewLoader
            readonly property alias panels: panels

            // `reason`: why reading aloud needs a voice chosen, when Play
            // found none; empty when the reader asked for the picker.
            function selectVoice(reason) {
                if (!root.guest)
                    root.requestRemoteVoices()
                voicesPopupLoader.show(reason)
            }

            objectName: "bookReaderPage_" + index
            width: root.width
            height: root.height

            Component.onCompleted: {
                root.readingLocalId = Qt.binding(() => page.localId)
                position.start()
                panels.restore(DataStore.settings.readerPanels)
                if (Utils.isDateExpired(page.expires_at))
                    root.bookExpired(Utils.localizedDate(page.expires_at))
                DataStore.bookmarks.open(page.localId, page.remoteId)
            }

            Binding {
                target: root
                property: "listening"
                value: page.debouncedIsMediaPlaying ? bookViewLoader.listening : ""
            }
            Binding {
                target: root
                property: "readingTheme"
                value: bookViewLoader.readingTheme
            }

            // ---- reading position

            ReaderPosition {
                id: position
                localId: page.localId
                remoteId: page.remoteId
                bookEntry: page.bookEntry
                bookTitle: page.bookTitle
                positionApi: root.readerPositionRestApi
                positionModel: root.readingPositionModel
                startHighlight: root.startHighlight
                bookView: bookViewLoader
            }

            // ---- highlights

            ReaderHighlights {
                id: highlights
                localId: page.localId
                remoteId: page.remoteId
                highlightsSync: root.highlightsSync
            }

            // ---- voices

            BookVoices {
                id: voices
                languageCode: page.languageCode
                remoteVoicesModel: root.remoteTtsVoicesModel
                mediaPlaying: bookViewLoader.isMediaPlaying
            }

            // ---- panels

            ReaderPanels {
                id: panels
                viewportWidth: page.width
                top: Theme.size.header - page.bookTop
                onSaveRequested: DataStore.settings.readerPanels = panels.preferences()
            }

            // ---- the book

            BookViewLoader {
                id: bookViewLoader
                objectName: "bookViewLoader"
                anchors.fill: parent
                anchors.topMargin: page.bookTop
                panels: panels
                bottomInset: Theme.size.readerFooter
                fullScreen: root.fullScreen
                focus: true
                path: page.path
                title: page.bookTitle
                contentType: page.contentType
                remoteId: page.remoteId
                localId: page.localId
                index: page.index
                languageCode: page.languageCode
                highlightColorsModel: root.highlightColorsModel
                highlightModel: highlights.model
                remoteVoicesModel: root.remoteTtsVoicesModel
                filteredVoicesModel: voices.filteredVoicesModel
                hasTtsCapability: true
                epubViewUrl: root.epubViewUrl
                fixedLayoutSettingsSheet: Component { EpubReaderSettingsPopup {} }

                onItemChanged: if (item) item.forceActiveFocus()
                onReadyChanged: position.viewReadyChanged()
                onUpdateReadingPosition: data => position.store(data)
                onUpdateBookProgress: progress => footer.showProgress(progress)
                onHighlightCreated: data => highlights.add(data)
                onHighlightUpdateRequested: (localHighlightId, changes) => highlights.update(localHighlightId, changes)
                onHighlightDeleteRequested: localHighlightId => highlights.remove(localHighlightId)
                onHighlightTagsEditRequested: localHighlightId => {
                    root.editHighlightTags(page.localId, localHighlightId, highlights.tagsOf(localHighlightId))
                }
                onHighlightColorsRequested: root.highlightColorsRequested()
                // A book whose own narration cannot play says so beside the
                // voices, so that the reader knows why one is asked for.
                onVoiceNeeded: page.selectVoice(bookViewLoader.narrationNote !== ""
                                                ? qsTr("This book’s own narration can’t be played: its sound is missing from the book. Choose a voice to read it aloud.")
                                                : "")
                // A book that cannot be opened has nothing to read: closing
                // its message goes back to where it was opened from, also
                // while the page is still coming in (the message comes up
                // at once, Escape is quicker than the page's entrance). A
                // page already leaving, or under another one, stays put.
                onUnreadableDismissed: {
                    if (root.StackView.view && (root.StackView.status === StackView.Deactivating
                                                || root.StackView.status === StackView.Inactive))
                        return
                    root.backPressed()
                    bookViewLoader.closeView()
                }

                Component.onCompleted: {
                    if (root.guest)
                        return
                    if (root.remoteTtsCredentialsApi.isTokenExpired())
                        root.remoteTtsCredentialsApi.requestTtsTokens()
                    if (root.remoteTtsVoicesModel.count === 0)
                        root.remoteVoicesApi.requestVoices()
                }
            }

            VoicePicker {
                id: voicesPopupLoader
                anchors.fill: bookViewLoader
                filteredRemoteVoicesModel: voices.filteredVoicesModel
                filteredLocalVoicesMetadataModel: voices.localVoicesForBook
                langCode: page.languageCode
                guest: root.guest
                remoteVoicesFailed: root.remoteVoicesFailed
                remoteVoicesReceived: root.remoteVoicesReceived
                onSignInRequested: root.signInRequested()
                onVoicesRetryRequested: {
                    root.remoteVoicesFailed = false
                    root.requestRemoteVoices()
                }
            }

            // Watches touches in full screen without taking them: a bar
            // opened by a tap on its strip folds at the next touch elsewhere.
            PointHandler {
                id: touchCatcher
                objectName: "touchCatcher"
                enabled: root.fullScreen
                acceptedDevices: PointerDevice.TouchScreen
                grabPermissions: PointerHandler.ApprovesTakeOverByAnything
                onActiveChanged: {
                    if (!active)
                        return
                    const at = point.position
                    for (const bar of [header, footer]) {
                        const local = bar.mapFromItem(page, at.x, at.y)
                        if (!bar.contains(local))
                            bar.tappedOpen = false
                    }
                }
            }

            // Puts the settings sheet away on a click beside it.
            MouseArea {
                objectName: "settingsClickAway"
                anchors.fill: parent
                z: 1
                enabled: panels.settingsOpen
                visible: enabled
                onClicked: panels.close("settings")
            }

            // ---- header

            ReaderHeader {
                id: header
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                z: 2
                bookView: bookViewLoader
                panels: panels
                bookTitle: page.bookTitle
                fullScreen: root.fullScreen
                bookmarkAvailable: footer.bookmarkAvailable
                colors: root.ThemeScope.color
                onBackRequested: {
                    root.backPressed()
                    bookViewLoader.closeView()
                }
                onFullScreenRequested: fullScreen => root.setFullScreen(fullScreen)
                onBookmarkRequested: footer.toggleBookmark()
            }

            // ---- footer

            ReaderFooter {
                id: footer
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: panels.insetLeft
                anchors.rightMargin: panels.insetRight
                z: panels.floatingShown ? -1 : 0
                bookView: bookViewLoader
                panels: panels
                fullScreen: root.fullScreen
                debouncedIsMediaPlaying: page.debouncedIsMediaPlaying
                bookmarks: page.bookmarks
                localId: page.localId
                colors: root.ThemeScope.color
                onVoiceRequested: page.selectVoice()
            }
        }
    }
}
