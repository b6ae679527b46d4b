import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Window
import PaperloomDesktop
import PaperloomStyle
import Network
import Controls
import Core
import Tts
import SortFilterProxyModel
import Themes
import EpubReader

// The page a book is read in, whatever its format: the book view loader
// chooses the reader, and the page gives it the header and footer bars, the
// side panels, full screen, the reading position (asked of the service and
// of the local store, and stored as it moves), the highlights and their
// tags, the bookmarks, the loan's end and the read-aloud voices. While a
// book is open the page's chrome takes the colours of the book's scheme.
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
    readonly property Colors readingColors: Colors {
        dark: root.readingTheme.dark
        text: root.readingTheme.text
        link: root.readingTheme.link
        surface: root.readingTheme.paper
        background: root.readingTheme.paper
        popoverColor: root.readingTheme.dark ? Theme.darkColor : Theme.lightColor
        followsSystem: !!root.readingTheme.followsSystem
    }
    readonly property bool fullScreen: Window.window !== null && Window.visibility === Window.FullScreen
    property int windowedVisibility: Window.Windowed
    readonly property bool guest: DataStore.settings.guest
    // The service did not answer the last request for its voices.
    property bool remoteVoicesFailed: false
    // The service answered a request for its voices.
    property bool remoteVoicesReceived: false

    readonly property RemoteTtsVoicesModel remoteTtsVoicesModel: RemoteTtsVoicesModel {}

    // The service's voices, asked for with fresh speech tokens.
    function requestRemoteVoices() {
        if (root.remoteTtsCredentialsApi.isTokenExpired()) {
            const once = function () {
                root.remoteTtsCredentialsApi.ttsCapabilitiesReceived.disconnect(once)
                root.remoteVoicesApi.requestVoices()
            }
            root.remoteTtsCredentialsApi.ttsCapabilitiesReceived.connect(once)
            root.remoteTtsCredentialsApi.requestTtsTokens()
        } else {
            root.remoteVoicesApi.requestVoices()
        }
    }

    // The small square buttons beside Play.
    component MediaButton: AbstractButton {
        id: mediaButton
        property url iconSource
        width: Theme.size.mediaButton
        height: Theme.size.mediaButton
        padding: 0
        background: Rectangle {
            radius: Theme.radius.tool
            color: mediaButton.hovered || mediaButton.pressed
                   ? mediaButton.ThemeScope.color.accentHover : mediaButton.ThemeScope.color.accentSoft
        }
        contentItem: Item {
            ColorImage {
                objectName: "mediaButtonIcon"
                anchors.centerIn: parent
                width: Theme.size.mediaIcon
                height: Theme.size.mediaIcon
                sourceSize: Qt.size(Theme.size.mediaIcon, Theme.size.mediaIcon)
                source: mediaButton.iconSource
                color: mediaButton.ThemeScope.color.iconOnAccentSoft
            }
        }
    }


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
        tagsDialog.target = { localBookId: localBookId, localHighlightId: localHighlightId }
        tagsDialog.tags = tags ? Array.from(tags) : []
        tagOptions.reset()
        tagsDialog.open()
    }

    function _sortedForm(tags) {
        return JSON.stringify(Array.from(tags || []).map(String).sort())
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

    Connections {
        target: root.remoteVoicesApi
        ignoreUnknownSignals: true
        function onVoicesReceived(voices) {
            root.remoteVoicesFailed = false
            root.remoteVoicesReceived = true
            root.remoteTtsVoicesModel.setVoices(voices)
        }
        function onVoicesRequestFailed() { root.remoteVoicesFailed = true }
    }

    HighlightTagOptions {
        id: tagOptions
        libraryHighlights: root.libraryHighlights
        online: root.online
        onNamesFound: (kind, name, page, names, total) => {
            if (kind === "highlightTags")
                tagsDialog.addTags(name, page, names, total)
        }
    }

    HighlightTagsDialog {
        id: tagsDialog
        objectName: "highlightTagsDialog"
        property var target: null
        onTagsRequested: (name, page) => tagOptions.request("highlightTags", name, page)
        onConfirmed: tags => {
            if (target && root._sortedForm(tags) !== root._sortedForm(tagsDialog.tags))
                DataStore.updateHighlightEntry(target.localBookId, target.localHighlightId, Utils.UpdatePending,
                                               { "tags": Array.from(tags) })
        }
    }

    // The book's row in the list it was opened from, copied as it comes and
    // as its data changes. That list goes on living while the book is read:
    // the shelf fetches a row again and moves the book just left to the
    // front, and the filter makes of a move a remove and an insert, of a
    // fetch a reset. The book below keeps its view through all of that; only
    // a row that is still gone a turn later (the book deleted) ends it.
    Instantiator {
        id: bookRows
        model: root.bookModelByLocalId

        delegate: QtObject {
            required property var model
            required property var bookEntry
            required property int localId
            required property int remoteId
            required property string path
            required property string contentType
            required property string expires_at
            required property string language
            required property string languageCode

            readonly property var values: ({
                model: model, bookEntry: bookEntry, localId: localId, remoteId: remoteId, path: path,
                contentType: contentType, expires_at: expires_at, language: language,
                languageCode: languageCode, title: model.title !== undefined ? String(model.title) : ""
            })
            onValuesChanged: bookRowState.values = values
            Component.onCompleted: {
                bookRowState.values = values
                bookRowState.open = true
            }
        }

        onObjectRemoved: bookRowGone.restart()
    }

    QtObject {
        id: bookRowState
        property var values: ({})
        property bool open: false
    }

    Timer {
        id: bookRowGone
        interval: 0
        onTriggered: {
            if (bookRows.count > 0 || !bookRowState.open)
                return
            const page = books.itemAt(0)
            if (page)
                page.bookView.closeView()
            bookRowState.open = false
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
            readonly property int bookTop: root.fullScreen && !panels.dockedShown ? Theme.size.readerStrip
                                                                                  : Theme.size.header
            property bool atHighlight: false
            property bool debouncedIsMediaPlaying: false
            property bool requestedOfflineReadingPosition: false
            property string progressText: ""
            readonly property alias bookView: bookViewLoader
            readonly property alias panels: panels

            function speaksBookLanguage(lang, langs) {
                return Utils.voiceSpeaksLanguage(lang, langs || [], page.languageCode)
            }

            function askLocalStore() {
                page.requestedOfflineReadingPosition = true
                DataStore.requestReadingPositionForBook(page.localId, root.readerPositionRestApi.userId)
            }

            function isThisBook(entry) {
                const id = entry && entry["local_id"] !== undefined ? Number(entry["local_id"]) : -1
                return id === page.localId
            }

            function goToStartHighlight() {
                if (!root.startHighlight || page.atHighlight || !bookViewLoader.ready)
                    return
                if (bookViewLoader.settling()) {
                    startHighlightRetry.restart()
                    return
                }
                page.atHighlight = true
                bookViewLoader.goToHighlight(root.startHighlight)
            }

            // `reason`: why reading aloud needs a voice chosen, when Play
            // found none; empty when the reader asked for the picker.
            function selectVoice(reason) {
                if (!root.guest)
                    root.requestRemoteVoices()
                voicesPopupLoader.reason = reason || ""
                voicesPopupLoader.active = true
            }

            objectName: "bookReaderPage_" + index
            width: root.width
            height: root.height

            Component.onCompleted: {
                root.readingLocalId = Qt.binding(() => page.localId)
                // A book the service does not hold has no position there to
                // wait for: the local store is asked at once, so that the
                // book opens at its place without a pause.
                if (page.remoteId !== -1) {
                    retrievalTimer.start()
                    root.readerPositionRestApi.requestReadingPosition(page.bookEntry)
                } else {
                    page.askLocalStore()
                }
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

            Timer {
                id: retrievalTimer
                interval: 2000
                onTriggered: if (!page.requestedOfflineReadingPosition) page.askLocalStore()
            }

            Timer {
                id: startHighlightRetry
                interval: 200
                onTriggered: page.goToStartHighlight()
            }

            Connections {
                target: root.readerPositionRestApi
                function onReadingPositionReceived(bookEntry, userId, data) {
                    // Only an answer for this book and for the user it was
                    // asked for: the user may have changed since.
                    if (page.isThisBook(bookEntry) && userId === root.readerPositionRestApi.userId
                            && retrievalTimer.running)
                        root.readingPositionModel.updateReadingPositionFromNetwork(page.localId, data)
                }
                function onReadingPositionFailed(bookEntry, userId) {
                    if (!page.isThisBook(bookEntry) || userId !== root.readerPositionRestApi.userId)
                        return
                    console.warn("Failed to retrieve from the server reading position for book: " + page.bookTitle)
                    page.askLocalStore()
                }
            }

            Connections {
                target: root.readingPositionModel
                function onReadingPositionReady(localBookId, position) {
                    if (localBookId === page.localId && !page.atHighlight)
                        bookViewLoader.applyReadingPosition(position)
                }
            }

            // ---- highlights

            BookHighlightsModel {
                id: highlightsModel
                onLocalBookIdChanged: {
                    DataStore.requestHighlights(localBookId)
                    root.highlightsSync.syncBook(page.remoteId)
                }
                Component.onCompleted: localBookId = page.localId
            }

            Connections {
                target: DataStore
                function onHighlightsReady(localBookId, highlights) {
                    if (localBookId === page.localId)
                        highlightsModel.setHighlights(highlights)
                }
                function onHighlightAddedSuccessfully(localBookId, highlight) {
                    if (localBookId === page.localId)
                        highlightsModel.addHighlight(highlight)
                }
                function onHighlightUpdated(localBookId, highlight) {
                    if (localBookId === page.localId)
                        highlightsModel.updateHighlightEntry(highlight)
                }
            }

            // ---- voices

            SortFilterProxyModel {
                id: filteredVoicesModel
                sourceModel: root.remoteTtsVoicesModel
                filters: ExpressionFilter {
                    expression: {
                        page.languageCode
                        return page.languageCode === "" || !model.lang || page.speaksBookLanguage(model.lang, model.langs)
                    }
                }
            }

            SortFilterProxyModel {
                id: localVoicesForBook
                // Set once: the controller is made on first use, and making
                // it inside a binding reads as a binding loop.
                Component.onCompleted: sourceModel = LocalTtsModelsController.metaDataModel
                filters: ExpressionFilter {
                    expression: {
                        page.languageCode
                        return (!model.isProvider || model.hasVoices)
                               && (page.languageCode === "" || Array.from(model.languages || []).includes(page.languageCode))
                    }
                }
            }

            Timer {
                id: mediaPlayingOffTimer
                interval: 600
                onTriggered: page.debouncedIsMediaPlaying = bookViewLoader.isMediaPlaying
            }

            Connections {
                target: bookViewLoader
                function onIsMediaPlayingChanged() { mediaPlayingOffTimer.restart() }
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
                bottomInset: root.fullScreen ? Theme.size.readerStrip : Theme.size.readerFooter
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
                highlightModel: highlightsModel
                remoteVoicesModel: root.remoteTtsVoicesModel
                filteredVoicesModel: filteredVoicesModel
                hasTtsCapability: true
                epubViewUrl: root.epubViewUrl
                fixedLayoutSettingsSheet: Component { EpubReaderSettingsPopup {} }

                onItemChanged: if (item) item.forceActiveFocus()
                onReadyChanged: {
                    if (root.startHighlight && !page.atHighlight)
                        Qt.callLater(page.goToStartHighlight)
                }
                onUpdateReadingPosition: data => {
                    console.info("updating reading position for " + page.localId + " " + JSON.stringify(data))
                    DataStore.storeReadingPosition(page.localId, Utils.UpdatePending, data)
                }
                onUpdateBookProgress: progress => {
                    if (slider.value !== progress)
                        slider.value = progress
                    page.progressText = bookViewLoader.useRelativeProgress
                            ? (100 * progress / (bookViewLoader.pageCount || 1)).toFixed(1) + "%"
                            : qsTr("%1 of %2").arg(progress).arg(bookViewLoader.pageCount)
                }
                onHighlightCreated: data => DataStore.addNewHighlight(page.localId, Utils.UpdatePending, data)
                onHighlightUpdateRequested: (localHighlightId, changes) => {
                    DataStore.updateHighlightEntry(page.localId, localHighlightId, Utils.UpdatePending, changes)
                }
                onHighlightDeleteRequested: localHighlightId => {
                    DataStore.markHighlightEntryLocallyRemoved(page.localId, localHighlightId, Utils.LocallyRemoved)
                    highlightsModel.removeHighlightByLocalId(localHighlightId)
                }
                onHighlightTagsEditRequested: localHighlightId => {
                    root.editHighlightTags(page.localId, localHighlightId,
                                           highlightsModel.highlightEntryForLocalId(localHighlightId).tags)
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

            Loader {
                id: voicesPopupLoader
                objectName: "voicesPopupLoader"
                anchors.fill: bookViewLoader
                active: false
                property string reason: ""
                sourceComponent: TtsVoicesPopup {
                    reason: voicesPopupLoader.reason
                    filteredRemoteVoicesModel: filteredVoicesModel
                    filteredLocalVoicesMetadataModel: localVoicesForBook
                    langCode: page.languageCode
                    guest: root.guest
                    remoteVoicesFailed: root.remoteVoicesFailed
                    remoteVoicesReceived: root.remoteVoicesReceived
                    onSignInRequested: root.signInRequested()
                    onVoicesRetryRequested: {
                        root.remoteVoicesFailed = false
                        root.requestRemoteVoices()
                    }
                    onClosed: {
                        voicesPopupLoader.active = false
                        MediaStore.stopTtsPreview()
                    }
                }
                onLoaded: item.open()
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

            ReaderBar {
                id: header
                objectName: "readerHeader"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                implicitHeight: Theme.size.header
                z: 2
                folded: root.fullScreen
                held: panels.shownLeft !== "" || panels.shownRight !== "" || panels.settingsOpen

                ReaderToolButton {
                    id: backButton
                    objectName: "backButton"
                    x: Theme.size.backButtonX
                    y: Theme.spacing.m
                    flat: true
                    iconMirrored: true
                    text: qsTr("Back")
                    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
                    onClicked: {
                        if (panels.bookCovered || bookViewLoader.hasPopupActive) {
                            panels.closeAll()
                            bookViewLoader.closePopup()
                        } else {
                            root.backPressed()
                            bookViewLoader.closeView()
                        }
                    }
                }

                ReaderToolButton {
                    id: searchButton
                    objectName: "searchButton"
                    visible: bookViewLoader.hasText
                    x: backButton.x + backButton.width + Theme.size.backButtonGap
                    y: Theme.spacing.m
                    active: panels.shownLeft === "search"
                    text: active ? qsTr("Close search") : qsTr("Open search")
                    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/search.svg"
                    onClicked: panels.toggle("search")
                }

                ReaderToolButton {
                    id: tocButton
                    objectName: "tocButton"
                    x: searchButton.visible ? searchButton.x + searchButton.width + Theme.spacing.l
                                            : backButton.x + backButton.width + Theme.size.backButtonGap
                    y: Theme.spacing.m
                    active: panels.shownLeft === "contents"
                    text: active ? qsTr("Close table of contents") : qsTr("Open table of contents")
                    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/toc.svg"
                    onClicked: panels.toggle("contents")
                }

                Label {
                    id: titleLabel
                    objectName: "bookTitle"
                    readonly property real reach: Math.max(tocButton.x + tocButton.width,
                                                           header.width - rightGroup.x) + Theme.spacing.s
                    x: reach
                    y: Theme.spacing.m
                    width: Math.max(0, header.width - 2 * reach)
                    height: Theme.size.toolButton
                    text: page.bookTitle
                    textFormat: Text.PlainText
                    textStyle: Theme.typography.readerTitle
                    color: root.ThemeScope.color.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight

                    HoverHandler { id: titleHover }
                    ToolTip.visible: titleHover.hovered && titleLabel.truncated
                    ToolTip.delay: Theme.duration.slow
                    ToolTip.text: page.bookTitle
                }

                Row {
                    id: rightGroup
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacing.l
                    y: Theme.spacing.m
                    spacing: Theme.spacing.l

                    ReaderToolButton {
                        objectName: "highlightsButton"
                        active: panels.shownRight === "highlights"
                        text: active ? qsTr("Close highlights") : qsTr("Open highlights")
                        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/highlights.svg"
                        onClicked: panels.toggle("highlights")
                    }
                    ReaderToolButton {
                        objectName: "settingsButton"
                        active: panels.settingsOpen
                        text: active ? qsTr("Close settings") : qsTr("Open settings")
                        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/reader-settings.svg"
                        onClicked: panels.toggle("settings")
                    }
                    ReaderToolButton {
                        objectName: "fullScreenButton"
                        active: root.fullScreen
                        text: active ? qsTr("Exit fullscreen") : qsTr("Enter fullscreen")
                        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/fullscreen.svg"
                        onClicked: root.setFullScreen(!root.fullScreen)
                    }
                }

                Shortcut {
                    sequences: [StandardKey.Back]
                    onActivated: backButton.animateClick()
                }
                Shortcut {
                    sequences: [StandardKey.Find]
                    enabled: bookViewLoader.hasText
                    onActivated: bookViewLoader.openSearch()
                }
                Shortcut {
                    objectName: "fullScreenShortcut"
                    // F11 beside the desktop's own keys, once: where those
                    // hold F11 already, twice made it ambiguous.
                    sequences: Utils.keySequences(StandardKey.FullScreen, ["F11"])
                    onActivated: root.setFullScreen(!root.fullScreen)
                }
                // The text size (EPUB) or the zoom (PDF, comic), as the
                // settings' own buttons change it; Ctrl+0 goes back to 100 %.
                // Ctrl+= is Ctrl+plus without the Shift that plus needs.
                Shortcut {
                    objectName: "zoomInShortcut"
                    sequences: [StandardKey.ZoomIn, "Ctrl+="]
                    enabled: bookViewLoader.ready
                    onActivated: bookViewLoader.zoomIn()
                }
                Shortcut {
                    objectName: "zoomOutShortcut"
                    sequences: [StandardKey.ZoomOut]
                    enabled: bookViewLoader.ready
                    onActivated: bookViewLoader.zoomOut()
                }
                Shortcut {
                    objectName: "zoomResetShortcut"
                    sequences: ["Ctrl+0"]
                    enabled: bookViewLoader.ready
                    onActivated: bookViewLoader.resetScale()
                }
                Shortcut {
                    objectName: "bookmarkShortcut"
                    sequences: ["Ctrl+D"]
                    enabled: bookmarkButton.visible && bookmarkButton.enabled
                    onActivated: bookmarkButton.clicked()
                }
                Shortcut {
                    objectName: "escapeFullScreen"
                    sequence: "Esc"
                    enabled: root.fullScreen && bookViewLoader.keysToBook && !bookViewLoader.hasPopupActive
                    onActivated: root.setFullScreen(false)
                }
            }

            // ---- footer

            ReaderBar {
                id: footer
                objectName: "readerFooter"
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: panels.insetLeft
                anchors.rightMargin: panels.insetRight
                implicitHeight: Theme.size.readerFooter
                visible: bookViewLoader.ready && (!panels.bookCovered || panels.floatingShown)
                z: panels.floatingShown ? -1 : 0
                folded: root.fullScreen
                held: slider.pressed || optionsLoader.active

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacing.l
                    anchors.rightMargin: Theme.spacing.l
                    anchors.topMargin: Theme.spacing.m
                    anchors.bottomMargin: parent.height - Theme.spacing.m - Theme.size.playButton
                    spacing: Theme.spacing.m

                    // Read-aloud controls; a comic has nothing to read aloud.
                    Pane {
                        objectName: "readAloudControls"
                        visible: bookViewLoader.hasText
                        padding: 0
                        background: null
                        Layout.alignment: Qt.AlignTop

                        Row {
                            spacing: Theme.spacing.xs

                            AbstractButton {
                                id: playButton
                                objectName: "playButton"
                                width: Theme.size.playButton
                                height: Theme.size.playButton
                                padding: 0
                                enabled: page.debouncedIsMediaPlaying || bookViewLoader.hasMedia || bookViewLoader.speaks
                                Accessible.name: qsTr("Play or pause media")
                                // A narration that cannot play says why, here
                                // where the voice plays instead.
                                Accessible.description: bookViewLoader.narrationNote
                                property bool toolTipDismissed: false
                                hoverEnabled: true
                                ToolTip.text: bookViewLoader.narrationNote
                                ToolTip.delay: Theme.duration.slow
                                ToolTip.visible: hovered && !toolTipDismissed && bookViewLoader.narrationNote !== ""
                                onPressed: toolTipDismissed = true
                                onHoveredChanged: if (!hovered) toolTipDismissed = false
                                onClicked: {
                                    if (page.debouncedIsMediaPlaying)
                                        bookViewLoader.pausePlayingMedia()
                                    else
                                        bookViewLoader.startPlayingMedia()
                                }

                                background: Item {
                                    RectangularShadow {
                                        anchors.fill: parent
                                        visible: playButton.enabled
                                        offset.y: Theme.size.glowOffset
                                        blur: Theme.size.glowBlur
                                        radius: height / 2
                                        color: root.ThemeScope.color.accentGlow
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: height / 2
                                        color: playButton.enabled ? root.ThemeScope.color.accent
                                                                  : root.ThemeScope.color.disabledFill
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        anchors.margins: -Theme.size.focusRing
                                        visible: playButton.visualFocus
                                        radius: height / 2
                                        color: "transparent"
                                        border.width: Theme.size.focusRing
                                        border.color: root.ThemeScope.color.focusRing
                                    }
                                }
                                contentItem: Item {
                                    ColorImage {
                                        objectName: "playIcon"
                                        anchors.centerIn: parent
                                        width: Theme.size.playIcon
                                        height: Theme.size.playIcon
                                        sourceSize: Qt.size(Theme.size.playIcon, Theme.size.playIcon)
                                        source: page.debouncedIsMediaPlaying
                                                ? "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-pause.svg"
                                                : "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-play.svg"
                                        color: root.ThemeScope.color.textOnAccent
                                    }
                                    CircularProgressIndicator {
                                        anchors.centerIn: parent
                                        width: playButton.width * 0.75
                                        height: width
                                        visible: bookViewLoader.isTtsSynthInProgress && !bookViewLoader.isMediaPlaying
                                        busyIndicator: true
                                        showStopButton: false
                                        progressColor: root.ThemeScope.color.surface
                                    }
                                }
                            }

                            MediaButton {
                                id: optionsButton
                                objectName: "playbackOptionsButton"
                                Accessible.name: qsTr("Playback options")
                                iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/playback-control-options.svg"
                                onClicked: optionsLoader.active = true

                                Loader {
                                    id: optionsLoader
                                    active: false
                                    sourceComponent: PlaybackOptionsMenu {
                                        turnPagesAutomatically: bookViewLoader.turnPagesAutomatically
                                        playbackSpeed: DataStore.settings.ttsSpeed
                                        hasNarration: bookViewLoader.hasNarration
                                        audioSource: bookViewLoader.audioSource
                                        onClosed: optionsLoader.active = false
                                        onSelectVoiceTriggered: page.selectVoice()
                                        onTurnPagesAutomaticallyToggled: {
                                            bookViewLoader.setTurnPagesAutomatically(!bookViewLoader.turnPagesAutomatically)
                                        }
                                        onPlaybackSpeedChangeRequested: speed => DataStore.settings.ttsSpeed = speed
                                        onAudioSourceSelected: source => bookViewLoader.setAudioSource(source)
                                        onStartNextMedia: bookViewLoader.startNextMedia()
                                        onStartPreviousMedia: bookViewLoader.startPreviousMedia()
                                    }
                                    onLoaded: item.open()
                                }
                            }
                            MediaButton {
                                objectName: "previousMediaButton"
                                visible: page.debouncedIsMediaPlaying
                                Accessible.name: qsTr("Play previous media")
                                iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-backward-solid.svg"
                                onClicked: bookViewLoader.startPreviousMedia()
                            }
                            MediaButton {
                                objectName: "nextMediaButton"
                                visible: page.debouncedIsMediaPlaying
                                Accessible.name: qsTr("Play next media")
                                iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-forward-solid.svg"
                                onClicked: bookViewLoader.startNextMedia()
                            }
                        }
                    }

                    // Pagination.
                    Column {
                        objectName: "pagination"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: Theme.size.paginationTop
                        spacing: Theme.size.paginationLabelGap
                        clip: false

                        DelayedSlider {
                            id: slider
                            objectName: "progressSlider"
                            // Heard by what it tells, not by what kind of slider it is.
                            Accessible.name: qsTr("Reading progress")
                            width: parent.width
                            snapMode: Slider.SnapAlways
                            stepSize: 1
                            useRelativeProgress: bookViewLoader.useRelativeProgress
                            from: bookViewLoader.useRelativeProgress ? 0 : 1
                            to: bookViewLoader.pageCount
                            enabled: !bookViewLoader.navigationInProgress
                            LayoutMirroring.enabled: bookViewLoader.isRtl
                            LayoutMirroring.childrenInherit: true
                            onFinalValueChanged: value => bookViewLoader.jumpToPosition(value)
                        }

                        RowLayout {
                            width: parent.width
                            spacing: Theme.size.paginationGap

                            Label {
                                objectName: "historyBack"
                                visible: bookViewLoader.backEnabled
                                text: qsTr("Back")
                                textStyle: Theme.typography.paginationAction
                                color: backHover.hovered ? root.ThemeScope.color.accent : root.ThemeScope.color.text
                                HoverHandler { id: backHover; cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: bookViewLoader.back() }
                            }
                            Label {
                                objectName: "historyForward"
                                visible: bookViewLoader.forwardEnabled
                                text: qsTr("Forward")
                                textStyle: Theme.typography.paginationAction
                                color: forwardHover.hovered ? root.ThemeScope.color.accent : root.ThemeScope.color.text
                                HoverHandler { id: forwardHover; cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: bookViewLoader.forward() }
                            }
                            Label {
                                objectName: "pageLabel"
                                text: bookViewLoader.pageLabel
                                textFormat: Text.PlainText
                                textStyle: Theme.typography.pagination
                                color: root.ThemeScope.color.text
                            }
                            Item { Layout.fillWidth: true }
                            Label {
                                objectName: "pagesLeft"
                                readonly property int screensLeft: bookViewLoader.screensInChapter
                                                                   - bookViewLoader.currentScreenInChapter - 1
                                visible: bookViewLoader.screensInChapter > 0
                                text: screensLeft <= 0 ? qsTr("Last page")
                                      : screensLeft === 1 ? qsTr("1 page left")
                                      : qsTr("%1 pages left").arg(screensLeft)
                                textStyle: Theme.typography.pagination
                                color: root.ThemeScope.color.text
                            }
                            Label {
                                objectName: "progressLabel"
                                text: page.progressText
                                textStyle: Theme.typography.pagination
                                color: root.ThemeScope.color.text
                            }
                        }
                    }

                    // The bookmark ribbon.
                    AbstractButton {
                        id: bookmarkButton
                        objectName: "bookmarkButton"
                        readonly property var inView: page.bookmarks.filter(b => bookViewLoader.bookmarkInView(b))
                        property bool toolTipDismissed: false
                        visible: bookViewLoader.ready
                        Layout.alignment: Qt.AlignTop
                        Layout.leftMargin: -Theme.spacing.xxs
                        Layout.rightMargin: -Theme.spacing.xxs
                        implicitWidth: Theme.size.bookmarkButtonWidth + 2 * Theme.spacing.xxs
                        implicitHeight: Theme.size.bookmarkButtonHeight
                        focusPolicy: Qt.TabFocus
                        hoverEnabled: true
                        checkable: false
                        readonly property bool active: inView.length > 0
                        text: active ? qsTr("Remove bookmark") : qsTr("Add bookmark")
                        Accessible.name: text
                        ToolTip.visible: hovered && !toolTipDismissed
                        ToolTip.delay: Theme.duration.slow
                        ToolTip.text: text
                        onPressed: toolTipDismissed = true
                        onHoveredChanged: if (!hovered) toolTipDismissed = false

                        HoverHandler { cursorShape: Qt.PointingHandCursor }

                        contentItem: Item {
                            ColorImage {
                                objectName: "bookmarkIcon"
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: bookmarkButton.pressed ? 1 : 0
                                // Set, the ribbon is filled: its outline alone
                                // covers half of each pixel it crosses, and
                                // its red reads only where it fills them.
                                source: bookmarkButton.active
                                        ? "qrc:/qt/qml/PaperloomStyle/resources/icons/bookmark-set.svg"
                                        : "qrc:/qt/qml/PaperloomStyle/resources/icons/bookmark.svg"
                                sourceSize.width: Theme.size.bookmarkButtonWidth
                                // Not set, the ribbon stays muted but can be
                                // found: 3:1 against the paper, in every scheme.
                                color: bookmarkButton.active ? root.ThemeScope.color.iconDanger
                                     : bookmarkButton.hovered ? root.ThemeScope.color.iconAccent
                                     : root.ThemeScope.color.iconMuted
                            }
                        }
                        background: Rectangle {
                            color: "transparent"
                            radius: Theme.radius.small
                            border.width: bookmarkButton.visualFocus ? Theme.size.focusRing : 0
                            border.color: root.ThemeScope.color.focusRing
                        }

                        onClicked: {
                            if (active) {
                                for (const bookmark of inView)
                                    DataStore.bookmarks.remove(page.localId, DataStore.bookmarks.key(bookmark))
                            } else {
                                const place = bookViewLoader.bookmarkHere()
                                if (place)
                                    DataStore.bookmarks.add(page.localId, place)
                            }
                        }
                    }
                }
            }
        }
    }
}
