import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Controls
import Core
import LoginWizard
import Network
import PaperloomDesktop
import PaperloomStyle
import Themes
import Tts

// The root of the program's QML. Not a window: it owns every object that
// talks to the service for the whole run and decides which top-level window
// is up (the main window, the sign-in window, or neither while the splash
// stays). Windows are made by loaders whose conditions read the stored
// session and the flags below, shown once made, and destroyed as soon as
// their condition fails: no window is ever kept hidden for later.
QtObject {
    id: root
    objectName: "root"

    // A guest asked for the sign-in window: the guest's main window goes
    // meanwhile and comes back when the user goes on without an account.
    property bool signingIn: false
    // The sign-in window was left for the guest's shelf: the shelf's window,
    // made anew, gives the keys to the Sign In that opened it.
    property bool _backFromSigningIn: false
    // The program was opened with a sign-in link and is signing in with it:
    // the splash stays instead of the sign-in window flashing up.
    property bool signingInWithLink: false
    // Why the start-up link did not sign in; shown by the next sign-in window.
    property string linkSignInError: ""

    // The data store has read the stored settings and the kept account. It
    // turns true once per run; the start-up steps follow its change.
    property bool storeReady: DataStore.ready

    // The command line's "--appearance=" value; its own property so that the
    // choice can be exercised without restarting the program.
    property string appearanceArgument: Theme.appearanceArgument

    // Updates.
    property string pendingCanaryKey: ""
    property bool updateCheckRequested: false
    property bool updateDownloadRequested: false

    // The window that is up, over which dialogs of the root open.
    readonly property var upWindow: mainWindowLoader.item ? mainWindowLoader.item
                                                          : (loginWizardLoader.item ? loginWizardLoader.item : null)
    // Dialogs of the root open over it: a popup given an item of a window
    // opens in that window's overlay.
    readonly property var upOverlay: upWindow ? upWindow.contentItem : null

    // Why the local library could not be opened; set once the store has
    // stopped reporting errors without becoming ready.
    property string databaseError: ""
    property var _databaseErrors: []

    // A sign-in link that lands over a guest session waits for the user's
    // word before the guest's library becomes the account's.
    property bool _adoptionPending: false
    property bool _adoptionAsked: false
    property string _adoptionToken: ""
    property string _adoptionEmail: ""
    property bool _adoptionUserIdWaiting: false
    property var _adoptionMetadata: null

    // A canary link's key waits for the user's word too.
    property bool _canaryAsked: false
    // The quiet check at start was put off for the canary question.
    property bool _quietCheckOwed: false

    // Credentials requests sent and not answered yet: refreshes asked while
    // one is out send nothing more.
    property int _ttsRequestsOut: 0

    property alias booksRestApi: booksSearchRestApi

    // The objects inside the service holders, by their names, for those
    // who look at the root from outside (the tests).
    readonly property var services: ({
        authentication: authentication, booksSearchRestApi: booksSearchRestApi,
        libraryBooksApi: libraryBooksApi, readingPositionApi: readingPositionApi, highlightsApi: highlightsApi,
        bookUploadsApi: bookUploadsApi, userProfileApi: userProfileApi, bookmarksApi: bookmarksApi,
        readerPresetsApi: readerPresetsApi, ttsCredentialsApi: ttsCredentialsApi, remoteVoices: remoteVoices,
        updater: updater, updateChecker: updateChecker
    })

    // Ends the program; its own property so that quitting can be observed.
    property var quitProgram: function() { Qt.quit() }
    function _quit() {
        root.quitProgram()
    }

    // A library set aside at this start opens on the sign-in window: said
    // there, once, or else by the main window when it comes.
    function _tellSetAsideLibraryOnSignIn() {
        const text = DataStore.setAsideLibraryNotice
        if (!loginWizardLoader.item || text === "")
            return
        DataStore.setAsideLibraryTold()
        loginWizardLoader.item.notice = text
    }
    // A sign-in that the library did not keep is taken back: the program
    // would be a guest again at its next start. Said on the sign-in window.
    property string _signInNotKept: ""
    function _tellSignInNotKept() {
        if (!loginWizardLoader.item || root._signInNotKept === "")
            return
        loginWizardLoader.item.notice = root._signInNotKept
        root._signInNotKept = ""
    }
    property Connections notKeptConnections: Connections {
        target: DataStore
        function onChangeNotKept(what, notice) {
            if (what !== "account") {
                // The main window says its own; without it, the sign-in window.
                if (!mainWindowLoader.item && loginWizardLoader.item && loginWizardLoader.item.notice === "")
                    loginWizardLoader.item.notice = notice
                return
            }
            if (authentication.token === "" && DataStore.settings.token === "")
                return
            console.warn("The sign-in was not kept:", notice)
            root._signInNotKept = notice
            if (mainWindowLoader.item)
                mainWindowLoader.item.signOut()
            else
                authentication.logout()
            root._tellSignInNotKept()
        }
    }
    property Connections setAsideLibraryConnections: Connections {
        target: DataStore
        function onSetAsideLibraryChanged() {
            root._tellSetAsideLibraryOnSignIn()
        }
    }

    signal reloadQml()
    onReloadQml: AppCapabilities.triggerReloadQml()

    onStoreReadyChanged: {
        console.log("DataStore is ready: ", root.storeReady)
        if (root.storeReady && authentication._linkToken !== "")
            authentication._signInWithLink()
        updateChecker.requestUpdateMetadata()
        if (root.storeReady && root.pendingCanaryKey !== "") {
            root._quietCheckOwed = true
            root._askAboutCanaryKey()
        } else {
            updater.requestUpdateMetadata()
        }
    }

    function showUpdateDialog() {
        updateDialogLoader.active = true
    }

    function checkForUpdates() {
        root.updateCheckRequested = true
        updater.requestUpdateMetadata(true)
    }

    // Writes the held canary key and then the channel, once the stored
    // settings have been read; answers whether it did.
    function followCanaryUpdates() {
        if (!root.storeReady || root.pendingCanaryKey === "")
            return false
        console.log("Following canary updates from a canary link")
        DataStore.settings.updateCanaryKey = root.pendingCanaryKey
        DataStore.settings.updateChannel = "canary"
        root.pendingCanaryKey = ""
        return true
    }

    // Asks about a held canary key, once the settings have been read.
    function _askAboutCanaryKey() {
        if (root.storeReady && root.pendingCanaryKey !== "")
            root._canaryAsked = true
    }

    function _canaryAnswered(accepted) {
        root._canaryAsked = false
        if (accepted) {
            if (root.followCanaryUpdates())
                root.checkForUpdates()
        } else {
            root.pendingCanaryKey = ""
        }
        if (root._quietCheckOwed) {
            root._quietCheckOwed = false
            if (!accepted)
                updater.requestUpdateMetadata()
        }
    }

    function _updateStage() {
        if (updater.failure === Updater.InstallFailed)
            return "installFailed"
        if (updater.failure === Updater.DownloadFailed)
            return "downloadFailed"
        if (updater.updateReady)
            return "ready"
        if (updater.downloadProgress > 0)
            return "downloading"
        if (updater.updateAvailable)
            return "available"
        if (updateChecker.updateRequired)
            return "unavailable"
        if (updater.failure === Updater.CheckFailed)
            return "checkFailed"
        return "upToDate"
    }

    // Asks for speech credentials; a refresh sends nothing while a request
    // is out, a change of session always asks anew.
    function _requestTtsCredentials(always) {
        if (!always && root._ttsRequestsOut > 0)
            return
        root._ttsRequestsOut += 1
        ttsCredentialsApi.requestTtsTokens()
    }

    function _ttsAnswered() {
        root._ttsRequestsOut = Math.max(0, root._ttsRequestsOut - 1)
    }

    // The rest of a token change, after the headers have been set.
    function _finishTokenChange(newToken) {
        if (newToken !== "" && DataStore.settings.guest) {
            root.signingIn = true
            DataStore.settings.userId = -1
        }
        DataStore.settings.token = newToken
        root.signingIn = false
        root.signingInWithLink = false
        root.linkSignInError = ""
        root._requestTtsCredentials(true)
    }

    function _applyUserId() {
        DataStore.adoptGuestSession(authentication.userId)
        DataStore.settings.userId = authentication.userId
        DataStore.requestReaderSettings(authentication.userId)
    }

    function _dropAdoptionQuestion() {
        root._adoptionPending = false
        root._adoptionAsked = false
        root._adoptionToken = ""
        root._adoptionEmail = ""
        root._adoptionUserIdWaiting = false
        root._adoptionMetadata = null
    }

    function _adoptionAnswered(accepted) {
        if (!root._adoptionPending)
            return
        const token = root._adoptionToken
        const userIdWaiting = root._adoptionUserIdWaiting
        const metadata = root._adoptionMetadata
        root._dropAdoptionQuestion()
        if (authentication.token !== token)
            return // the session moved on meanwhile
        if (!accepted) {
            console.log("Sign-in link over the guest session declined")
            authentication.logout()
            return
        }
        root._finishTokenChange(token)
        if (userIdWaiting)
            root._applyUserId()
        if (metadata)
            DataStore.storeUserMetadata(metadata.id, metadata.token, metadata.metadata)
    }

    property Binding appearanceBinding: Binding {
        target: Theme
        property: "appearance"
        value: root.appearanceArgument !== "" ? root.appearanceArgument : DataStore.settings.appearance
    }

    property Timer linkSignInTimer: Timer {
        interval: 5000
        repeat: false
        running: root.signingInWithLink && root.storeReady
        onTriggered: root.signingInWithLink = false
    }

    // The main service: the session and one API object per kind of record.
    property RestService paperloomRestService: RestService {
        id: paperloomRestService
        networkAccessManager: AppCapabilities.networkAccessManager
        url: AppCapabilities.apiUrl
        // A session kept on this computer is resumed once the update check
        // has answered; what the account's windows ask meanwhile waits for
        // its token instead of being refused for want of it.
        // (The stored settings are read as the store gets ready, without a
        // change of each value: the readiness is what tells.)
        tokenAwaited: root.storeReady && DataStore.settings.token !== "" && authentication.token === ""

        Component.onCompleted: setCommonHeaders(authentication.token)

        onUnauthorized: {
            const link = authentication.takeHeldLink()
            if (mainWindowLoader.item)
                mainWindowLoader.item.signOut()
            else
                authentication.logout()
            if (link !== "") {
                console.log("Signing in with the link held for the session turned down")
                authentication._linkSignIn = true
                authentication.authenticatewithTempToken(link)
            } else {
                authentication.loginError(qsTr("Your session has expired. Please sign in again."))
            }
        }
        onTokenAcceptedChanged: {
            if (paperloomRestService.tokenAccepted)
                authentication.dropHeldLink()
        }

        Auth {
            id: authentication

            property string _linkToken: ""
            property string _heldLink: ""
            property real _heldLinkAt: 0
            readonly property int _linkLifetimeMs: 5 * 60 * 1000
            // A link's sign-in is under way (its answer may land over a guest).
            property bool _linkSignIn: false

            function _signInWithLink() {
                const token = authentication._linkToken
                authentication._linkToken = ""
                if (authentication.token === "" && DataStore.settings.token === "") {
                    authentication._linkSignIn = true
                    authentication.authenticatewithTempToken(token)
                    return
                }
                root.signingInWithLink = false
                if (paperloomRestService.tokenAccepted) {
                    console.warn("Temporary token received, but user is already authenticated")
                    return
                }
                console.log("Temporary token held until the platform answers for the session kept here")
                authentication._heldLink = token
                authentication._heldLinkAt = Date.now()
            }

            function takeHeldLink() {
                const link = (authentication._heldLink !== ""
                              && Date.now() - authentication._heldLinkAt < authentication._linkLifetimeMs)
                             ? authentication._heldLink : ""
                authentication.dropHeldLink()
                return link
            }

            function dropHeldLink() {
                authentication._heldLink = ""
                authentication._heldLinkAt = 0
            }

            onTokenChanged: function(newToken) {
                console.log("Token ready")
                const fromLink = authentication._linkSignIn
                authentication._linkSignIn = false
                bookUploadsApi.cancelAll()
                paperloomRestService.setCommonHeaders(authentication.token)
                root._dropAdoptionQuestion()
                if (newToken !== "" && fromLink && DataStore.settings.guest) {
                    // A link, which any web page can open, must not move the
                    // guest's library into an account the user did not choose.
                    root._adoptionToken = newToken
                    root._adoptionPending = true
                    return
                }
                root._finishTokenChange(newToken)
            }
            onLoginError: function(error) {
                authentication._linkSignIn = false
                if (root.signingInWithLink)
                    root.linkSignInError = error
            }
            onUserMetadataReceived: function(id, token, metadata) {
                if (root._adoptionPending) {
                    root._adoptionMetadata = { id: id, token: token, metadata: metadata }
                    root._adoptionEmail = metadata && metadata.email ? String(metadata.email) : ""
                    root._adoptionAsked = true
                    return
                }
                DataStore.storeUserMetadata(id, token, metadata)
            }
            onUserMetadataError: {
                console.log("Cannot retieve user metadata from the backend")
                if (root._adoptionPending)
                    root._adoptionAsked = true
            }
            onUserIdChanged: {
                if (root._adoptionPending) {
                    root._adoptionUserIdWaiting = true
                    return
                }
                root._applyUserId()
            }
        }

        BooksSearch { id: booksSearchRestApi }
        LibraryBooks { id: libraryBooksApi; userId: authentication.userId }
        LibraryFacets { id: libraryFacetsApi }
        LibrarySeries { id: librarySeriesApi }
        LibraryShelves { id: libraryShelvesApi }
        FriendLists { id: friendListsApi }
        LibraryHighlights { id: libraryHighlightsApi }
        LibraryReviews { id: libraryReviewsApi }
        LendingLibraries { id: lendingLibrariesApi }
        LendingBooks { id: lendingBooksApi }
        BookUploads { id: bookUploadsApi }
        UserProfile {
            id: userProfileApi
            onSaved: authentication.requestUserMetadata()
        }
        BookEdits { id: bookEditsApi }
        ReadingPosition { id: readingPositionApi; userId: authentication.userId }
        ReadingTime { id: readingTimeApi }
        Highlights { id: highlightsApi; userId: authentication.userId }
        HighlightColors { id: highlightColorsApi }
        BookBookmarks {
            id: bookmarksApi
            onBookmarksReceived: function(userId, bookId, bookmarks) {
                DataStore.bookmarks.setRemote(userId, bookId, bookmarks)
            }
            onBookmarksNotReceived: function(userId, bookId) {
                DataStore.bookmarks.notRefreshed(userId, bookId)
            }
            onBookmarkCreated: function(userId, bookId, key, bookmark) {
                DataStore.bookmarks.created(userId, bookId, key, bookmark)
            }
            onBookmarkNotCreated: function(userId, bookId, key) {
                DataStore.bookmarks.notCreated(userId, bookId, key)
            }
            onBookmarkDeleted: function(userId, bookId, id) {
                DataStore.bookmarks.deleted(userId, bookId, id)
            }
            onBookmarkNotDeleted: function(userId, bookId, id) {
                DataStore.bookmarks.notDeleted(userId, bookId, id)
            }
        }
        ReaderPresets {
            id: readerPresetsApi
            onPresetsReceived: function(userId, presets) {
                DataStore.settings.setReaderPresets(userId, presets)
            }
            onPresetCreated: function(userId, key, preset) {
                DataStore.settings.readerPresetCreated(userId, key, preset)
            }
            onPresetNotCreated: function(userId, key) {
                DataStore.settings.readerPresetNotCreated(userId, key)
            }
            onPresetUpdated: function(userId, preset) {
                DataStore.settings.readerPresetUpdated(userId, preset)
            }
            onPresetNotUpdated: function(userId, id, gone) {
                DataStore.settings.readerPresetNotUpdated(userId, id, gone)
            }
            onPresetDeleted: function(userId, id) {
                DataStore.settings.readerPresetDeleted(userId, id)
            }
            onPresetNotDeleted: function(userId, id) {
                DataStore.settings.readerPresetNotDeleted(userId, id)
            }
        }
        RemoteTtsCredentials {
            id: ttsCredentialsApi
            userId: authentication.userId

            onTtsCapabilitiesReceived: function(capabilities) {
                root._ttsAnswered()
                const record = capabilities ? capabilities : {}
                const shown = {}
                for (const key in record) {
                    if (key !== "token" && key !== "preview_token")
                        shown[key] = record[key]
                }
                console.log("TTS capabilities received: ", JSON.stringify(shown))
                const text = function(key) {
                    const value = record[key]
                    return (value !== undefined && value !== null && value !== "") ? String(value) : ""
                }
                ttsRestService.url = text("url")
                remoteVoices.ttsToken = text("token")
                remoteVoices.previewToken = text("preview_token")
                if (remoteVoices.previewToken === "")
                    remoteVoices.previewTokenRefreshFailed()
            }
            onTtsCapabilitiesRequestFailed: {
                root._ttsAnswered()
                remoteVoices.previewTokenRefreshFailed()
            }
        }
    }

    // The speech service; its address comes with the speech credentials.
    property RestService ttsRestService: RestService {
        id: ttsRestService
        networkAccessManager: AppCapabilities.networkAccessManager

        RemoteVoices {
            id: remoteVoices
            onTtsTokenRefreshNeeded: {
                console.log("TTS token refresh needed, requesting new tokens")
                root._requestTtsCredentials(false)
            }
            Component.onCompleted: {
                const engine = LocalTtsModelsController.ttsEngineForProvider("remote")
                if (engine)
                    engine.remoteVoicesApi = remoteVoices
                else
                    console.log("missing remoteTtsEngine!")
            }
        }
    }

    property RestService updaterService: RestService {
        id: updaterService
        networkAccessManager: AppCapabilities.networkAccessManager
        url: AppCapabilities.updatesBucketUrl

        Updater {
            id: updater
            channel: DataStore.settings.updateChannel
            canaryKey: DataStore.settings.updateCanaryKey

            onErrorStringChanged: {
                if (updater.errorString !== "")
                    console.log("Updater error: ", updater.errorString)
                if (updater.failure === Updater.CheckFailed) {
                    if (root.updateCheckRequested || updateChecker.updateRequired)
                        root.showUpdateDialog()
                    root.updateCheckRequested = false
                } else if (updater.failure === Updater.DownloadFailed || updater.failure === Updater.InstallFailed) {
                    if (root.updateDownloadRequested)
                        root.showUpdateDialog()
                    root.updateDownloadRequested = false
                }
            }
            onUpdateReadyChanged: {
                if (updater.updateReady && root.updateDownloadRequested) {
                    root.updateDownloadRequested = false
                    root.showUpdateDialog()
                }
            }
            onUpdateStatusChanged: function(showAlreadyAtLatestVersion) {
                console.log("Update status changed. Available: ", updater.updateAvailable,
                            " Ready: ", updater.updateReady, " Error: ", updater.errorString,
                            " showAlreadyAtLatestVersion: ", showAlreadyAtLatestVersion)
                root.updateCheckRequested = false
                if (updater.updateAvailable || showAlreadyAtLatestVersion || updateChecker.updateRequired)
                    root.showUpdateDialog()
            }
        }
    }

    property RestService updateCheckService: RestService {
        id: updateCheckService
        networkAccessManager: AppCapabilities.networkAccessManager
        url: AppCapabilities.updateCheckApiUrl

        UpdateChecker {
            id: updateChecker
            property bool updateRequired: false

            onMetadataReceived: function(metadata) {
                console.log("Update metadata received: ", JSON.stringify(metadata))
                console.log("Current version: ", Qt.application.version)
                const required = metadata && metadata.required_version ? String(metadata.required_version) : ""
                if (updateChecker.isVersionBelow(Qt.application.version, required)) {
                    console.log("Update required")
                    updateChecker.updateRequired = true
                    root.showUpdateDialog()
                } else {
                    updateChecker.updateRequired = false
                    authentication.restoreToken(DataStore.settings.token)
                }
            }
        }
    }

    property Connections connectionsFromSettings: Connections {
        target: DataStore

        function onUserMetadataReady(id, token, metadata) {
            console.log("onUserMetadataReady.")
            authentication.restoreUserMetadata(id, token, metadata)
        }
        function onUserMetadataMissing() {
            console.log("DataStore. Missing user metadata")
            if (authentication.token !== "")
                authentication.requestUserMetadata()
        }
        function onError(errorName) {
            if (root.storeReady)
                return
            const errors = root._databaseErrors.slice()
            if (errors.indexOf(errorName) < 0)
                errors.push(errorName)
            root._databaseErrors = errors
            databaseErrorTimer.restart()
        }
    }

    // The store reports each failed attempt while it tries the next way of
    // opening the library; once it has been quiet for a second without
    // becoming ready, it has given up.
    property Timer databaseErrorTimer: Timer {
        id: databaseErrorTimer
        interval: 1000
        onTriggered: {
            if (!root.storeReady)
                root.databaseError = root._databaseErrors.join("\n")
        }
    }

    property Connections appCapabilitiesConnections: Connections {
        target: AppCapabilities

        function onTemporaryTokenReceived(tempAuthToken) {
            console.log("onTemporaryTokenReceived")
            authentication._linkToken = tempAuthToken
            if (!loginWizardLoader.item && !mainWindowLoader.item)
                root.signingInWithLink = true
            if (root.storeReady)
                authentication._signInWithLink()
        }
        function onCanaryUpdatesKeyReceived(key) {
            root.pendingCanaryKey = key
            root._askAboutCanaryKey()
        }
    }

    property Connections bookmarksConnections: Connections {
        target: DataStore.bookmarks

        function onRefreshRequested(userId, bookId) {
            bookmarksApi.requestBookmarks(userId, bookId)
        }
        function onCreateRequested(userId, bookId, key, bookmark) {
            bookmarksApi.createBookmark(userId, bookId, key, bookmark)
        }
        function onDeleteRequested(userId, bookId, id) {
            bookmarksApi.deleteBookmark(userId, bookId, id)
        }
    }

    property Connections presetsConnections: Connections {
        target: DataStore.settings

        function onReaderPresetsRefreshRequested(userId) {
            readerPresetsApi.requestPresets(userId)
        }
        function onReaderPresetCreateRequested(userId, key, preset) {
            readerPresetsApi.createPreset(userId, key, preset)
        }
        function onReaderPresetUpdateRequested(userId, id, preset) {
            readerPresetsApi.updatePreset(userId, id, preset)
        }
        function onReaderPresetDeleteRequested(userId, id) {
            readerPresetsApi.deletePreset(userId, id)
        }
    }

    property Loader mainWindowLoader: Loader {
        id: mainWindowLoader
        // The two conditions exclude each other; waiting for the other
        // loader to let go of its window keeps the two from overlapping
        // while the bindings settle within one change.
        active: root.storeReady
                && (DataStore.settings.token !== "" || (DataStore.settings.guest && !root.signingIn))
                && loginWizardLoader.item === null
        sourceComponent: MainWindow {
            id: mainWindow
            objectName: "mainWindow"
            booksSearchRestApi: root.booksRestApi
            libraryBooksRestApi: libraryBooksApi
            libraryFacetsRestApi: libraryFacetsApi
            librarySeriesRestApi: librarySeriesApi
            libraryShelvesRestApi: libraryShelvesApi
            friendListsRestApi: friendListsApi
            libraryHighlightsRestApi: libraryHighlightsApi
            libraryReviewsRestApi: libraryReviewsApi
            lendingLibrariesRestApi: lendingLibrariesApi
            lendingBooksRestApi: lendingBooksApi
            bookUploadsRestApi: bookUploadsApi
            userProfileRestApi: userProfileApi
            bookEditsRestApi: bookEditsApi
            readingTimeRestApi: readingTimeApi
            readerPositionRestApi: readingPositionApi
            remoteVoicesApi: remoteVoices
            remoteTtsCredentialsApi: ttsCredentialsApi
            highlightsRestApi: highlightsApi
            highlightColorsRestApi: highlightColorsApi
            canaryUpdatesUnavailable: updater.canaryUnavailable

            onLogoutRequested: authentication.logout()
            keyboardToSignIn: root._backFromSigningIn
            onSignInRequested: {
                root._backFromSigningIn = false
                root.signingIn = true
            }
            onCheckForUpdatesRequested: root.checkForUpdates()
            onUpdateChannelChosen: updater.requestUpdateMetadata()

            Connections {
                target: root
                function onReloadQml() {
                    mainWindow.reloadQml()
                }
            }
        }
        onLoaded: {
            item.show()
            console.log("Window shown: main window")
            item.reloadQml()
        }
    }

    property Loader loginWizardLoader: Loader {
        id: loginWizardLoader
        active: root.storeReady && DataStore.settings.token === ""
                && (!DataStore.settings.guest || root.signingIn) && !root.signingInWithLink
                && mainWindowLoader.item === null
        sourceComponent: LoginWizardWindow {
            objectName: "signInWindow"
            auth: authentication
            guestAvailable: DataStore.settings.guest || !DataStore.accountUsed
            leavable: DataStore.settings.guest && root.signingIn

            onGuestRequested: {
                if (!DataStore.settings.guest)
                    DataStore.startGuestSession()
                root.signingIn = false
            }
            onClosing: function(close) {
                if (DataStore.settings.guest && root.signingIn) {
                    close.accepted = false
                    // The shelf comes back with the keys on its Sign In.
                    root._backFromSigningIn = true
                    root.signingIn = false
                    return
                }
                if (close.accepted)
                    Qt.callLater(root._quit)
            }
        }
        onLoaded: {
            root._tellSetAsideLibraryOnSignIn()
            root._tellSignInNotKept()
            item.show()
            console.log("Window shown: sign-in window")
            if (root.linkSignInError !== "") {
                const error = root.linkSignInError
                root.linkSignInError = ""
                authentication.loginError(error)
            }
        }
    }

    property Loader updateDialogLoader: Loader {
        id: updateDialogLoader
        active: false
        sourceComponent: UpdateDialog {
            id: updateDialog
            parent: root.upOverlay
            required: updateChecker.updateRequired
            version: updater.latestVersion
            currentVersion: String(Qt.application.version)
            releaseChannel: updater.latestChannel === "release" ? "" : updater.latestChannel
            channel: updater.channel
            releaseNotes: updater.releaseNotesForLanguage(updater.releaseNotes, DataStore.settings.language)
            downloadedBytes: updater.downloadedBytes
            downloadSize: updater.downloadSize
            stage: root._updateStage()

            onUpdateRequested: {
                root.updateDownloadRequested = true
                updater.startDownload()
            }
            onCancelRequested: {
                root.updateDownloadRequested = false
                updater.cancelDownload()
            }
            onRestartRequested: updater.applyUpdate()
            onRetryRequested: {
                if (updateDialog.stage === "downloadFailed") {
                    root.updateDownloadRequested = true
                    updater.startDownload()
                } else if (updateDialog.stage === "installFailed") {
                    updater.applyUpdate()
                } else {
                    root.updateCheckRequested = true
                    updateChecker.requestUpdateMetadata()
                    updater.requestUpdateMetadata(true)
                }
            }
            onQuitRequested: root._quit()
            onClosed: {
                const wasRequired = updateDialog.required
                updateDialogLoader.active = false
                if (wasRequired)
                    Qt.callLater(root._quit)
            }
        }
        onLoaded: item.open()
    }

    // The question before a sign-in link takes over the guest's library.
    property Loader adoptionQuestionLoader: Loader {
        id: adoptionQuestionLoader
        active: root._adoptionAsked && root.upOverlay !== null
        sourceComponent: ConfirmationDialog {
            id: adoptionDialog
            objectName: "guestAdoptionQuestion"
            property bool answered: false
            parent: root.upOverlay
            modal: true
            closePolicy: Popup.CloseOnEscape
            title: qsTr("Sign in with this link?")
            mainText: root._adoptionEmail !== ""
                      ? qsTr("A link asks to sign in as %1. The books, highlights, shelves and reading time kept without an account will then belong to that account.")
                            .arg(adoptionDialog.escaped(root._adoptionEmail))
                      : qsTr("A link asks to sign in to an account. The books, highlights, shelves and reading time kept without an account will then belong to that account.")
            acceptButtonText: qsTr("Sign in")
            rejectButtonText: qsTr("Stay without an account")
            onAccepted: {
                adoptionDialog.answered = true
                root._adoptionAnswered(true)
            }
            onRejected: {
                adoptionDialog.answered = true
                root._adoptionAnswered(false)
            }
            onClosed: {
                if (!adoptionDialog.answered) {
                    adoptionDialog.answered = true
                    root._adoptionAnswered(false)
                }
            }
        }
        onLoaded: item.open()
    }

    // The question before a canary link changes the update channel.
    property Loader canaryQuestionLoader: Loader {
        id: canaryQuestionLoader
        active: root._canaryAsked && root.upOverlay !== null
        sourceComponent: ConfirmationDialog {
            id: canaryDialog
            objectName: "canaryQuestion"
            property bool answered: false
            parent: root.upOverlay
            modal: true
            closePolicy: Popup.CloseOnEscape
            title: qsTr("Follow test builds?")
            mainText: qsTr("A link asks to follow the canary channel: test builds that come before the beta and release channels. You can go back to another channel in the settings.")
            acceptButtonText: qsTr("Follow canary builds")
            rejectButtonText: qsTr("Cancel")
            onAccepted: {
                canaryDialog.answered = true
                root._canaryAnswered(true)
            }
            onRejected: {
                canaryDialog.answered = true
                root._canaryAnswered(false)
            }
            onClosed: {
                if (!canaryDialog.answered) {
                    canaryDialog.answered = true
                    root._canaryAnswered(false)
                }
            }
        }
        onLoaded: item.open()
    }

    // The library cannot be opened: say so instead of leaving the splash up
    // for ever.
    property Loader databaseErrorLoader: Loader {
        id: databaseErrorLoader
        active: root.databaseError !== "" && !root.storeReady
        sourceComponent: ApplicationWindow {
            id: errorWindow
            objectName: "databaseErrorWindow"
            title: qsTr("Paperloom")
            width: 520
            height: Math.max(220, errorColumn.implicitHeight + 48)
            minimumWidth: 360
            minimumHeight: 200
            color: Theme.color.background

            ColumnLayout {
                id: errorColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    text: qsTr("The library on this computer cannot be opened.")
                    font.pixelSize: Theme.baseFontSize + 4
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    color: Theme.color.text
                }
                Label {
                    objectName: "databaseErrorReason"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    text: root.databaseError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.color.text
                }
                Button {
                    objectName: "quitButton"
                    // The window's only action takes the keyboard at once.
                    focus: true
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Quit")
                    onClicked: root._quit()
                }
            }
        }
        onLoaded: {
            item.show()
            console.warn("The library cannot be opened:", root.databaseError)
        }
    }
}
