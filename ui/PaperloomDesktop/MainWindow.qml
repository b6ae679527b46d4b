import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Core
import Controls
import Network
import Pages
import PaperloomDesktop
import PaperloomStyle
import Themes
import SortFilterProxyModel

// The application's main window: the page stack that starts on the
// bookshelf, the bookshelf's book model and the queues that bring offline
// changes to the service, the reading positions, the highlight colours the
// readers share, and the wiring that carries the store's answers to the
// service objects and the service's answers back to the store. The shell
// makes it when there is an account or a guest session, hands it the
// service objects and shows it; it is destroyed with everything in it.
ApplicationWindow {
    id: root

    required property BooksSearch booksSearchRestApi
    required property LibraryBooks libraryBooksRestApi
    required property LibraryFacets libraryFacetsRestApi
    required property LibrarySeries librarySeriesRestApi
    required property LibraryShelves libraryShelvesRestApi
    required property FriendLists friendListsRestApi
    required property LibraryHighlights libraryHighlightsRestApi
    required property LibraryReviews libraryReviewsRestApi
    required property LendingLibraries lendingLibrariesRestApi
    required property LendingBooks lendingBooksRestApi
    required property BookUploads bookUploadsRestApi
    required property UserProfile userProfileRestApi
    required property BookEdits bookEditsRestApi
    required property ReadingTime readingTimeRestApi
    required property ReadingPosition readerPositionRestApi
    required property RemoteVoices remoteVoicesApi
    required property RemoteTtsCredentials remoteTtsCredentialsApi
    required property Highlights highlightsRestApi
    required property HighlightColors highlightColorsRestApi

    property bool canaryUpdatesUnavailable: false
    // Made again as the sign-in window opened from the shelf is left: the
    // shelf's Sign In takes the keys back.
    property bool keyboardToSignIn: false
    readonly property rect placement: WindowPlacement.newWindowGeometry(Qt.size(1375, 790))

    // The indices of the bookshelf's own pages.
    enum PageType {
        BookShelf = 0,
        Libraries = 1,
        Store = 2,
        Settings = 3
    }

    signal logoutRequested()
    signal signInRequested()
    signal checkForUpdatesRequested()
    signal updateChannelChosen()
    signal reloadQml()

    // Forgets what the window shows of the account, then asks the shell to
    // sign it out.
    function signOut() {
        bookSearchModel.clearBooks()
        BookCatalog.clear()
        readingPosModel.clearReadingPositions()
        logoutRequested()
    }

    x: placement.x
    y: placement.y
    width: placement.width
    height: placement.height
    minimumWidth: 760
    minimumHeight: Math.min(490, Screen.desktopAvailableHeight)
    color: ThemeScope.color.surface
    title: AppCapabilities.displayName
    font: Theme.baseFont

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.shell"
    }

    // Fills "%1" and "%2" in one pass, so a value holding "%2" stays as it is
    // instead of taking the next value's place.
    function _fill(text, values) {
        return String(text).replace(/%([1-9])/g, (match, n) => {
            if (Number(n) > values.length)
                return match
            const value = values[Number(n) - 1]
            return value === undefined || value === null ? "" : String(value)
        })
    }

    // The title a refused edit is known by: the one before the edit when the
    // title was part of it.
    function _titleBeforeEdit(book) {
        if (!book)
            return ""
        let changes = book.local_changes
        if (typeof changes === "string") {
            try {
                changes = JSON.parse(changes)
            } catch (e) {
                changes = null
            }
        }
        const previous = changes && typeof changes === "object" ? changes.previous : null
        if (previous && typeof previous === "object" && previous.title !== undefined && previous.title !== null)
            return String(previous.title)
        return book.title === undefined || book.title === null ? "" : String(book.title)
    }

    function _shelfReason(message, errors) {
        return errors && errors.length > 0 ? SmartQueryText.error(errors[0]) : message
    }

    // The local id an answer about a book carries; -1 when it has none (a
    // missing id and 0 alike).
    function _localIdOf(bookEntry) {
        const id = bookEntry ? Number(bookEntry.local_id) : 0
        return id > 0 ? id : -1
    }

    // A library that its key no longer opened was kept aside at this start
    // and an empty one made: said once, with the name of the kept file.
    function _tellSetAsideLibrary() {
        const text = DataStore.setAsideLibraryNotice
        if (text === "")
            return
        DataStore.setAsideLibraryTold()
        uploadQueue.notify(text)
    }

    // The disk failed to read the library while the program ran: said once,
    // as the set-aside library is.
    function _tellReadFailure() {
        const text = DataStore.readFailureNotice
        if (text === "")
            return
        DataStore.readFailureTold()
        uploadQueue.notify(text)
    }

    // A change the library did not keep has gone back on the screen: said
    // here, once while the notice shows, unless the dialog that made it
    // says it itself (KeptChanges hands those to that dialog alone). A
    // sign-in not kept is the shell's to take back.
    function _tellNotKept(what, notice) {
        // A book added that the library refused is said with the import's
        // other refusals (notAdded).
        if (what === "account" || what === "book" || uploadQueue.showing(notice))
            return
        uploadQueue.notify(notice)
    }
    Connections {
        target: KeptChanges
        function onNotKeptElsewhere(what, notice) {
            root._tellNotKept(what, notice)
        }
    }
    Connections {
        target: DataStore
        function onReadFailureNoticeChanged() {
            root._tellReadFailure()
        }
    }

    Component.onCompleted: {
        root._tellSetAsideLibrary()
        root._tellReadFailure()
        DataStore.storeHighlightColors(DataStore.settings.userId, [])
        if (!DataStore.settings.guest)
            Qt.callLater(() => root.highlightColorsRestApi.requestHighlightColors(DataStore.settings.userId))
    }

    Shortcut {
        id: quitShortcut
        objectName: "quitShortcut"
        // Ctrl+Q alone: on desktops whose standard Quit key is Ctrl+Q too, the
        // same sequence twice made the shortcut ambiguous, and it never fired.
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    // ---- The bookshelf's books and when the library synchronises ----

    BookshelfModel {
        id: bookSearchModel
        objectName: "bookSearchModel"

        property bool syncDue: true
        property bool serverAnswered: false

        readonly property Connections userConnections: Connections {
            target: DataStore.settings

            function onUserIdChanged() {
                bookSearchModel.syncIfDue()
            }
        }

        readonly property Timer waitForBooksTimer: Timer {
            interval: AppCapabilities.isOnline ? 5000 : 100
            repeat: false
            running: true
            onTriggered: bookSearchModel.switchToOfflineShelf()
        }

        // Runs once the service has answered a page and the user is known;
        // armed again by a refresh or a page from the database.
        function syncIfDue() {
            const userId = DataStore.settings.userId
            if (!syncDue || !serverAnswered || !(userId > 0))
                return
            syncDue = false
            downloadedBooksSync.start()
            seriesSync.sync()
            shelvesSync.sync()
            uploadQueue.start()
            editQueue.start()
            readingTimeQueue.send()
            DataStore.requestReadingPositionsForSync(userId)
            highlightsSync.syncPending()
            reviewsSync.sendPending()
            DataStore.bookmarks.sendPending()
            DataStore.settings.refreshReaderPresets()
            root.friendListsRestApi.request(userId)
        }

        function switchToOfflineShelf() {
            // A page the service has answered may still be on its way
            // through the database (a busy start can take longer than the
            // wait): the service did answer, so the shelf stays online.
            if (rowCount() !== 0 || offline || _page !== null)
                return
            console.info(root._log, "No books from the server, showing the books on this computer")
            offline = true
        }

        booksSearch: root.booksSearchRestApi
        query: {
            const sort = DataStore.settings.bookshelfSort("")
            const q = { sort: sort.length > 0 ? sort : "added_at-desc" }
            const type = DataStore.settings.bookshelfContentType()
            if (type.length > 0)
                q.types = [type]
            return q
        }
        offline: DataStore.settings.guest
        pendingUploads: offline ? [] : uploadQueue.books

        onPageLoaded: {
            waitForBooksTimer.stop()
            if (offline) {
                syncDue = true
                serverAnswered = false
                return
            }
            serverAnswered = true
            syncIfDue()
        }

        onLoadFailed: {
            console.warn(root._log, "Error fetching books from API")
            if (totalBooks === 0) {
                console.info(root._log, "Switching to offline shelf")
                switchToOfflineShelf()
            } else {
                console.info(root._log, "Already have some books, showing tooltip regarding network error")
                windowToolTip.show(qsTr("Could not fetch more books. Please refresh the shelf"), 5000)
            }
        }

        onShelfRefreshRequested: waitForBooksTimer.start()
    }

    // ---- The queues of offline changes ----

    DownloadedBooksSync {
        id: downloadedBooksSync
        objectName: "downloadedBooksSync"
        booksSearch: root.booksSearchRestApi
        highlightsSync: queues.highlights
        reviewsSync: queues.reviews
    }

    HighlightsSync {
        id: highlightsSync
        objectName: "highlightsSync"
        highlights: root.highlightsRestApi
    }

    ReviewsSync {
        id: reviewsSync
        objectName: "reviewsSync"
        libraryReviews: root.libraryReviewsRestApi
    }

    UploadQueue {
        id: uploadQueue
        objectName: "uploadQueue"

        // The notices showing in the window tool tip, the newest last.
        property var notices: []

        // Whether the tip shows these words now: the notices joined are
        // its text only while no other words took their place.
        function showing(text) {
            return windowToolTip.visible && windowToolTip.text === notices.join("\n") && notices.indexOf(text) >= 0
        }

        function notify(text) {
            // The log tells what the user was told.
            console.info(root._log, "Notice:", text)
            notices = windowToolTip.visible && windowToolTip.text === notices.join("\n") ? notices.concat([text])
                                                                                         : [text]
            windowToolTip.show(notices.join("\n"), 4000 + 2000 * notices.length)
        }

        uploads: root.bookUploadsRestApi
        online: !bookSearchModel.offline

        // A book that comes onto the shelf as it was added is said, not
        // drawn: the card itself shows it.
        onAdded: book => spokenNotice.say(root._fill(qsTr("“%1” was added."), [book && book.title ? book.title : ""]))
        onNotAdded: (fileName, reason) => {
            if (reason === "unsupported")
                notify(root._fill(qsTr("“%1” isn't an EPUB, PDF, CBZ or CBR book."), [fileName]))
            else if (reason === "duplicate")
                notify(root._fill(qsTr("“%1” has been added already."), [fileName]))
            else if (reason === "too large")
                notify(root._fill(qsTr("“%1” couldn't be added. This book is too large to open."), [fileName]))
            else if (reason === "damaged")
                notify(root._fill(qsTr("“%1” couldn't be added: its file is damaged."), [fileName]))
            else if (reason === "too complex")
                notify(root._fill(qsTr("“%1” couldn't be added: it is too large or too complex to open here."),
                                  [fileName]))
            else if (reason === "locked")
                notify(root._fill(qsTr("“%1” couldn't be added: it is locked with a password."), [fileName]))
            else if (reason === "no pages")
                notify(root._fill(qsTr("“%1” couldn't be added: it has no pages."), [fileName]))
            else if (reason === "full")
                notify(root._fill(qsTr("“%1” couldn't be added: the disk is full."), [fileName]))
            else if (reason === "unwritable")
                notify(root._fill(qsTr("“%1” couldn't be added: the library folder cannot be written."), [fileName]))
            else
                notify(root._fill(qsTr("“%1” couldn't be added."), [fileName]))
        }
        onFoundInLibrary: (book, localId) => {
            // Told only of a book the user just added: one that came along
            // into the account is simply the library's copy now.
            if (wasAdded(localId))
                notify(root._fill(qsTr("“%1” is in your library already, so it wasn't uploaded again."),
                                  [book ? book.title : ""]))
            readingTimeQueue.send()
            DataStore.bookmarks.sendPending()
        }
        onUploaded: (book, localId) => {
            readingTimeQueue.send()
            DataStore.bookmarks.sendPending()
        }
        onRefused: (book, message) => {
            notify(root._fill(qsTr("“%1” wasn't uploaded. %2"), [book ? book.title : "", message]))
        }
    }

    SeriesSync {
        id: seriesSync
        objectName: "seriesSync"
        library: root.librarySeriesRestApi
        online: !bookSearchModel.offline
        onRenameRefused: (title, message) => {
            uploadQueue.notify(root._fill(qsTr("Paperloom didn't rename the series to “%1”. %2"), [title, message]))
        }
    }

    ShelvesSync {
        id: shelvesSync
        objectName: "shelvesSync"
        library: root.libraryShelvesRestApi
        online: !bookSearchModel.offline
        onRefused: (name, smart, message, errors) => {
            const reason = root._shelfReason(message, errors)
            if (smart)
                uploadQueue.notify(root._fill(qsTr("Paperloom didn't save the smart shelf “%1”. %2"), [name, reason]))
            else
                uploadQueue.notify(root._fill(qsTr("Paperloom didn't make the shelf “%1”. %2"), [name, reason]))
        }
    }

    EditQueue {
        id: editQueue
        objectName: "editQueue"
        edits: root.bookEditsRestApi
        online: !bookSearchModel.offline
        onRefused: (book, message) => {
            uploadQueue.notify(root._fill(qsTr("The changes to “%1” weren't saved. %2"),
                                          [root._titleBeforeEdit(book), message]))
        }
        onShelfRefused: name => {
            uploadQueue.notify(root._fill(qsTr("Paperloom didn't make the shelf “%1”, so its books aren't on it."), [name]))
        }
    }

    ReadingTimeQueue {
        id: readingTimeQueue
        objectName: "readingTimeQueue"
        readingTime: root.readingTimeRestApi
        online: !bookSearchModel.offline
    }

    ReadingTimeTracker {
        objectName: "readingTimeTracker"
        window: root
        // The reader page on top reports the open book and what reads it
        // aloud; the bookshelf reads nothing.
        localBookId: stackView.currentItem && stackView.currentItem.objectName === "bookReader"
                     ? stackView.currentItem.readingLocalId : -1
        listening: stackView.currentItem && stackView.currentItem.objectName === "bookReader"
                   ? stackView.currentItem.listening : ""
        onRecorded: record => readingTimeQueue.add(record)
    }

    // ---- Reading positions and the store and service wiring ----

    ReadingPositionModel {
        id: readingPosModel
        objectName: "readingPosModel"

        onUploadUnsyncedPosition: (localId, metadata) => {
            const bookEntry = BookCatalog.metadataForLocalId(localId)
            if (!(Number(bookEntry.remote_id) > 0))
                return
            console.info(root._log, "About to upload reading pos for: " + localId)
            root.readerPositionRestApi.uploadReadingPosition(bookEntry, metadata)
        }
    }

    Connections {
        target: DataStore

        function onSetAsideLibraryChanged() {
            root._tellSetAsideLibrary()
        }
        function onBookUpdatedInDb(book) {
            BookCatalog.updateBook(book)
        }
        function onHighlightsForSyncFound(localBookId, highlights, idsToRemoveRemotely) {
            root.highlightsRestApi.syncHighlights(highlights, idsToRemoveRemotely)
        }
        function onHighlightReadyForUpdate(localBookId, localHighlightId, remoteHighlightId, changes) {
            root.highlightsRestApi.updateHighlightRemotely(localHighlightId, remoteHighlightId, changes)
        }
        function onHighlightReadyForRemoval(localBookId, localHighlightId, remoteHighlightId) {
            root.highlightsRestApi.deleteHighlightEntry(localHighlightId, remoteHighlightId)
        }
        function onReadingPositionForSyncFound(book, readingPosition) {
            root.readerPositionRestApi.uploadReadingPosition(book, readingPosition)
        }
        function onReadingPositionForBookUpdated(localBookId, readingPositionData) {
            readingPosModel.updateReadingPositionFromDb(localBookId, readingPositionData)
        }
        function onReadingPositionForBookDoesNotExist(localBookId) {
            readingPosModel.updateReadingPositionFromDbWithPlaceholderValues(localBookId)
        }
        function onReadingPositionsRemoved(localIds) {
            readingPosModel.removeReadingPositions(localIds)
        }
    }

    Connections {
        target: root.readerPositionRestApi

        function onReadingPositionReceived(bookEntry, userId, data) {
            console.info(root._log, "onReadingPositionReceived: ")
            // A late answer for the account signed out of changes nothing.
            if (userId !== DataStore.settings.userId) {
                console.info(root._log, "Reading position for another user dropped")
                return
            }
            const localBookId = root._localIdOf(bookEntry)
            if (localBookId === -1) {
                console.warn(root._log, "ERROR: localBookId not found for remoteBookId: " + (bookEntry ? bookEntry.remote_id : undefined))
                return
            }
            DataStore.storeReadingPosition(localBookId, Utils.Synced, data)
        }
        function onPositionUploadedSuccessfully(bookEntry, data) {
            console.info(root._log, "onPositionUploadedSuccessfully: ")
            const localBookId = root._localIdOf(bookEntry)
            if (localBookId === -1) {
                console.warn(root._log, "ERROR: localBookId not found for remoteBookId: " + (bookEntry ? bookEntry.remote_id : undefined))
                return
            }
            DataStore.storeReadingPosition(localBookId, Utils.Synced, data)
        }
    }

    Connections {
        target: root.booksSearchRestApi

        function onBookDeleted(remoteBookId) {
            BookCatalog.markBookAsDeleted(remoteBookId)
        }
    }

    Connections {
        target: root.libraryBooksRestApi

        function onFinished(remoteBookId, fullpath, success, userId) {
            if (!success) {
                if (fullpath.length > 0)
                    console.warn(root._log, "Could not download book (remote book id): " + remoteBookId)
                return
            }
            // The download belongs to the user it was started for; once
            // another account is signed in it is not recorded for anyone.
            if (!(userId > 0) || userId !== DataStore.settings.userId) {
                console.warn(root._log, "A download finished for a user no longer signed in; not recorded: " + remoteBookId)
                return
            }
            if (!LocalFiles.isRegularFileInside(fullpath, root.libraryBooksRestApi.downloadFolder)) {
                console.warn(root._log, "A downloaded book is not a file in the download folder; not recorded: " + remoteBookId)
                return
            }
            DataStore.addLocalBookPath(remoteBookId, userId, fullpath, BookCatalog.metadataForRemoteId(remoteBookId))
        }
    }

    Connections {
        target: root.highlightsRestApi

        function onHighlightSynced(localHighlightId, userId, highlight, sent) {
            if (DataStore.settings.userId === userId)
                DataStore.storeUpdatedHighlight(localHighlightId, Utils.Synced, highlight, sent)
        }
        function onHighlightEditRefused(localHighlightId, userId, sent) {
            if (DataStore.settings.userId === userId)
                DataStore.dropHighlightEdit(localHighlightId, sent)
        }
        function onHighlightRemoved(localHighlightId, userId) {
            if (DataStore.settings.userId === userId)
                DataStore.removeHighlightEntry(localHighlightId)
        }
    }

    Connections {
        target: root.highlightColorsRestApi

        function onColorsReady(userId, colors) {
            if (userId === DataStore.settings.userId)
                DataStore.storeHighlightColors(userId, colors)
        }
    }

    Connections {
        target: root.friendListsRestApi

        function onReady(userId, lists) {
            DataStore.settings.setFriendLists(userId, lists)
        }
    }

    // ---- The highlight colours every reader shares ----

    Item {
        id: highlightColors
        objectName: "highlightColors"

        property ListModel highlightColorsModel: ListModel {}

        Connections {
            target: DataStore

            function onHighlightColorsReady(userId, colors) {
                if (userId !== DataStore.settings.userId) {
                    console.warn(root._log, "User ID for color highlights mismatch " + DataStore.settings.userId
                                 + " != " + userId)
                    return
                }
                highlightColors.highlightColorsModel.clear()
                for (let i = 0; i < colors.length; ++i) {
                    const entry = colors[i]
                    highlightColors.highlightColorsModel.append({ timestamp: entry.timestamp, color: entry.color })
                }
            }
        }
    }

    // ---- Notices, dialogs and pages ----

    ToolTip {
        id: windowToolTip
        objectName: "windowToolTip"
        parent: root.contentItem
        visible: false
        notice: true
    }

    // Words for a screen reader alone, drawn nowhere: each line an alert of
    // its own, told as it comes into view (a line joining those still there
    // comes into view by itself, where a name that grows is said by no
    // screen reader), kept in the tree while they are news.
    Item {
        id: spokenNotice
        objectName: "spokenNotice"

        function say(words) {
            if (words === "")
                return
            spokenLines.append({ line: words })
            forget.restart()
        }

        parent: root.contentItem
        width: 1
        height: 1

        ListModel {
            id: spokenLines
        }

        Repeater {
            id: spokenAlerts
            model: spokenLines

            Item {
                required property string line

                objectName: "spokenAlert"
                width: 1
                height: 1
                // Shown once made: the change of view is what a screen
                // reader is told of.
                visible: false
                Component.onCompleted: visible = true
                Accessible.role: Accessible.AlertMessage
                Accessible.name: line
            }
        }

        Timer {
            id: forget
            interval: 10000
            onTriggered: {
                // Hidden for good before they go: an item the repeater lets
                // go of is taken out of the window first, and would count
                // as shown again for that moment.
                for (let i = 0; i < spokenAlerts.count; ++i) {
                    const alert = spokenAlerts.itemAt(i)
                    if (alert)
                        alert.visible = false
                }
                spokenLines.clear()
            }
        }
    }

    // Notices carry book titles and names from the service: never markup.
    Binding {
        target: windowToolTip.contentItem
        property: "textFormat"
        value: Text.PlainText
        when: windowToolTip.contentItem !== null
    }

    Loader {
        id: expiredBookDialogLoader
        objectName: "expiredBookDialogLoader"

        function open(returnDate) {
            active = true
            item.returnDate = returnDate
            item.open()
        }

        active: false
        sourceComponent: ConfirmationDialog {
            id: expiredDialog
            objectName: "expiredBookDialog"

            property string returnDate: ""

            parent: Overlay.overlay
            x: parent ? Math.round((parent.width - width) / 2) : 0
            y: parent ? Math.round((parent.height - height) / 2) : 0
            implicitWidth: 480
            implicitHeight: 214
            title: qsTr("Book Expired")
            // The date comes from the reader as text; the message is rich text.
            mainText: qsTr("The borrowed book was returned on %1").arg(escaped(returnDate))

            footer: DialogButtonBox {
                id: expiredButtons
                readonly property real buttonWidth: (availableWidth - spacing) / 2

                Button {
                    id: acceptButton
                    objectName: "acceptButton"
                    width: expiredButtons.buttonWidth
                    text: qsTr("OK")
                    DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("OK")
                }
                Button {
                    id: rejectButton
                    objectName: "rejectButton"
                    width: expiredButtons.buttonWidth
                    text: qsTr("Borrow")
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                    // Borrowing the book again from here is not offered.
                    enabled: false
                }
            }

            onClosed: expiredBookDialogLoader.active = false
        }
    }

    // The title bar follows the page on top: the application's colours on
    // the bookshelf, the reading theme's while a book is open.
    Binding {
        target: Theme
        property: "windowColor"
        value: stackView.currentItem ? stackView.currentItem.ThemeScope.color : Theme.color
    }

    // The queues under names that no property of the objects given them
    // shadows (inside an object, its own property wins over an id).
    QtObject {
        id: queues
        readonly property HighlightsSync highlights: highlightsSync
        readonly property UploadQueue upload: uploadQueue
        readonly property EditQueue edit: editQueue
        readonly property SeriesSync series: seriesSync
        readonly property ShelvesSync shelves: shelvesSync
        readonly property ReviewsSync reviews: reviewsSync
    }

    StackView {
        id: stackView
        objectName: "stackView"
        anchors.fill: parent
        focus: true
        initialItem: bookShelf
        // As the window first shows, the keyboard comes to the view before
        // its page hands it on to the page's first control: named for the
        // page it holds, so that a screen reader can say where it went.
        Accessible.name: depth > 1 ? root.title : qsTr("Bookshelf")

        Component {
            id: bookShelf

            BookShelf {
                objectName: "bookShelf"
                height: StackView.view.height
                width: StackView.view.width
                bookModel: bookSearchModel
                booksSearchRestApi: root.booksSearchRestApi
                libraryBooksRestApi: root.libraryBooksRestApi
                libraryFacetsRestApi: root.libraryFacetsRestApi
                libraryHighlightsRestApi: root.libraryHighlightsRestApi
                libraryReviewsRestApi: root.libraryReviewsRestApi
                lendingLibrariesRestApi: root.lendingLibrariesRestApi
                lendingBooksRestApi: root.lendingBooksRestApi
                userProfileRestApi: root.userProfileRestApi
                uploadQueue: queues.upload
                editQueue: queues.edit
                seriesSync: queues.series
                shelvesSync: queues.shelves
                reviewsSync: queues.reviews
                canaryUpdatesUnavailable: root.canaryUpdatesUnavailable
                keyboardToSignIn: root.keyboardToSignIn

                onLogoutRequested: root.signOut()
                onSignInRequested: root.signInRequested()
                onCheckForUpdatesRequested: root.checkForUpdatesRequested()
                onUpdateChannelChosen: root.updateChannelChosen()
                // The next page the service answers synchronises the library.
                onRefreshRequested: bookSearchModel.syncDue = true
                onBooksLoadFailed: windowToolTip.show(qsTr("Could not fetch more books. Please refresh the shelf"), 5000)
                onStartReading: (localBookId, model) => stackView.startReading(localBookId, model)
                onStartReadingAt: (localBookId, model, highlight) => stackView.startReading(localBookId, model, highlight)
            }
        }

        Component {
            id: bookReaderComponent

            BookReader {
                height: StackView.view ? StackView.view.height : 0
                width: StackView.view ? StackView.view.width : 0
                focus: true
                // The push gives the model the book was opened from; a
                // binding here would win over it.
                bookModelByLocalId: SortFilterProxyModel {
                    dynamicSortFilter: true
                    filterRoleName: "localId"
                }
                highlightsRestApi: root.highlightsRestApi
                highlightsSync: queues.highlights
                readerPositionRestApi: root.readerPositionRestApi
                remoteVoicesApi: root.remoteVoicesApi
                remoteTtsCredentialsApi: root.remoteTtsCredentialsApi
                libraryHighlights: root.libraryHighlightsRestApi
                highlightColorsModel: highlightColors.highlightColorsModel
                readingPositionModel: readingPosModel
                online: !bookSearchModel.offline && !DataStore.settings.guest

                onBackPressed: stackView.pop()
                onSignInRequested: root.signInRequested()
                // Popped on the next turn, out of the page's own start-up,
                // and then told.
                onBookExpired: returnDate => Qt.callLater(function () {
                    stackView.pop()
                    expiredBookDialogLoader.open(returnDate)
                })
                onHighlightColorsRequested: {
                    if (!DataStore.settings.guest)
                        root.highlightColorsRestApi.requestHighlightColors(DataStore.settings.userId)
                }
            }
        }

        function startReading(localBookId, model, highlight) {
            return stackView.push(bookReaderComponent, {
                "bookModelByLocalId.sourceModel": model,
                "bookModelByLocalId.filterValue": localBookId,
                "startHighlight": highlight === undefined ? null : highlight,
                "height": stackView.height,
                "width": stackView.width,
                "focus": true
            })
        }

        onCurrentItemChanged: {
            if (currentItem)
                currentItem.forceActiveFocus()
        }
    }
}
