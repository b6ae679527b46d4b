import QtQml
import QtQml.Models
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import PaperloomDesktop
import Core
import Tts
import PaperloomStyle as Style
import Controls
import SortFilterProxyModel
import Themes

// "Select Voice": the reader chooses the voice that reads the books of one
// language, among the voices of the speech models on this computer (Local, a
// tree of models and their voices) and the service's voices (Advanced).
// Select stores the marked voice for the book's language; Cancel leaves the
// stored one. While a picker exists it is the one place where synthesised
// preview audio reaches the media store, and where the speech engines'
// general errors are shown.
//
// Not bound component behaviour: the lists and the error dialog are made by
// loaders that the dialog's frame creates apart from this document, and a
// bound component refuses to be made there. The rows still take model data
// only through their required properties.
Modal {
    id: root

    required property SortFilterProxyModel filteredRemoteVoicesModel
    required property SortFilterProxyModel filteredLocalVoicesMetadataModel
    required property string langCode
    property var selectedVoice: ({ "lang": "en-US", "identifier": "kokoro.af_aoede", "providerName": "remote" })
    property var initialVoice: ({})
    property bool isOpened: false
    property string lastGeneralError: ""
    readonly property bool advancedTab: voicesTabs.currentIndex === 1
    // Why a list may be empty: a guest has no service voices, and the
    // service may not have answered with its list.
    property bool guest: false
    property bool remoteVoicesFailed: false
    // The service has answered with its list (maybe an empty one).
    property bool remoteVoicesReceived: false
    // Why a voice is asked for, when the book cannot read itself (its own
    // narration's sound missing); empty when the reader opened the picker.
    property string reason: ""

    // Asked of the page that opened the picker: a guest wants to sign in
    // for the service's voices; the service's list is to be asked for again.
    signal signInRequested()
    signal voicesRetryRequested()

    // Whether the page on show offers a voice that can be chosen: a voice of
    // the service, or one of a speech model downloaded to this computer.
    readonly property bool canSelect: advancedTab ? filteredRemoteVoicesModel.count > 0
                                                  : _localModelsRevision >= 0 && _anyLocalVoiceDownloaded()
    // Bumped whenever the local list changes, so that canSelect reads it again.
    property int _localModelsRevision: 0
    readonly property Connections _localModelsWatch: Connections {
        target: root.filteredLocalVoicesMetadataModel
        function onRowsInserted() { ++root._localModelsRevision }
        function onRowsRemoved() { ++root._localModelsRevision }
        function onModelReset() { ++root._localModelsRevision }
        function onLayoutChanged() { ++root._localModelsRevision }
        function onDataChanged() { ++root._localModelsRevision }
    }
    // The controller's own list, unfiltered, changes as its voice list comes.
    readonly property Connections _voiceListWatch: Connections {
        target: LocalTtsModelsController.metaDataModel
        function onRowsInserted() { ++root._localModelsRevision }
        function onRowsRemoved() { ++root._localModelsRevision }
        function onModelReset() { ++root._localModelsRevision }
        function onDataChanged() { ++root._localModelsRevision }
    }

    function _anyLocalVoiceDownloaded() {
        const model = filteredLocalVoicesMetadataModel
        for (let r = 0; r < model.rowCount(); ++r) {
            const provider = model.index(r, 0)
            if (model.data(provider, LocalTtsModel.IsDownloadedRole) === true && model.rowCount(provider) > 0)
                return true
        }
        return false
    }

    // Whether the controller lists any voice to download at all, whatever
    // its language: without its voice list there is nothing to download.
    function _anyLocalVoiceListed() {
        const model = LocalTtsModelsController.metaDataModel
        for (let r = 0; r < model.rowCount(); ++r) {
            const provider = model.index(r, 0)
            if (model.rowCount(provider) > 0)
                return true
        }
        return false
    }
    readonly property bool _localVoiceListed: _localModelsRevision >= 0 && _anyLocalVoiceListed()

    // The reason shown under "No voices available" on each tab. A voice for
    // this computer is downloaded from the voice list, which comes from the
    // voice server: without the list the reader is told so and may ask for
    // it again; with it, none of its voices reads the book's language.
    readonly property string localEmptyReason: LocalTtsModelsController.voiceListFetching
                                               ? qsTr("Fetching the list of voices to download\u2026")
                                               : LocalTtsModelsController.voiceListFailed && !_localVoiceListed
                                                 ? qsTr("Voices for this computer are downloaded from Paperloom\u2019s voice list, which could not be fetched.")
                                               : !_localVoiceListed
                                                 ? qsTr("Paperloom\u2019s voice list has no voice to download right now.")
                                                 : qsTr("None of the voices to download reads this book\u2019s language.")
    readonly property string localEmptyAction: !LocalTtsModelsController.voiceListFetching && !_localVoiceListed
                                               ? qsTr("Try Again") : ""
    readonly property int _remoteVoicesTotal: filteredRemoteVoicesModel.sourceModel?.count ?? 0
    readonly property string advancedEmptyReason: guest ? qsTr("Service voices need an account.")
                                                : remoteVoicesFailed ? qsTr("The voice list could not be fetched.")
                                                : !remoteVoicesReceived ? qsTr("Fetching the service\u2019s voices\u2026")
                                                : _remoteVoicesTotal === 0 ? qsTr("The service has no voices to offer right now.")
                                                : qsTr("The service has no voices in this book\u2019s language.")
    // What the reader can do about it: sign in, or ask for the list again.
    readonly property string advancedEmptyAction: guest ? qsTr("Sign In")
                                                : remoteVoicesFailed || (remoteVoicesReceived && _remoteVoicesTotal === 0)
                                                  ? qsTr("Try Again") : ""
    function _advancedEmptyActionTriggered() {
        if (guest) {
            close()
            signInRequested()
        } else {
            voicesRetryRequested()
        }
    }

    readonly property Connections localTtsModelsControllerConnecitons: Connections {
        target: LocalTtsModelsController
        function onGeneralError(errorMessage) {
            root.lastGeneralError = errorMessage
            root.ttsErrorDialogLoader.active = true
            root.ttsErrorDialogLoader.item.open()
        }
        function onPreviewDataReceived(previewId, pcmData, sampleRate) {
            MediaStore.playTtsPreviewPcm(previewId, pcmData, sampleRate)
        }
        function onPreviewDataStreamReceived(previewId, audioData, isFirstChunk) {
            MediaStore.playTtsPreview(previewId, audioData, isFirstChunk)
        }
    }

    readonly property Loader ttsErrorDialogLoader: Loader {
        active: false
        sourceComponent: ConfirmationDialog {
            objectName: "ttsErrorDialog"
            // Held outside the item tree, the dialog takes the picker's
            // overlay to centre itself in the window.
            parent: root.parent
            title: qsTr("TTS Engine Error")
            // The body is rich text; the engine's message is not ours.
            mainText: escaped(root.lastGeneralError)
            acceptButtonText: qsTr("OK")
            implicitWidth: 400
            onAccepted: close()
            onClosed: {
                root.lastGeneralError = ""
                root.ttsErrorDialogLoader.active = false
            }
        }
    }

    component VoicePage: Item {
        id: page

        property alias sourceComponent: pageLoader.sourceComponent
        property string emptyReason
        property string emptyAction
        signal emptyActionTriggered()
        readonly property Flickable view: pageLoader.item as Flickable
        readonly property bool empty: !view || view.contentHeight <= 0

        clip: true
        implicitHeight: empty ? emptyColumn.implicitHeight + 2 * Theme.spacing.l
                              : view.contentHeight + view.topMargin + view.bottomMargin

        Loader {
            id: pageLoader
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.xxs
            anchors.rightMargin: Theme.spacing.xxs
            active: root.isOpened
            asynchronous: true
        }

        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.l
            spacing: Theme.spacing.xs
            visible: page.empty && pageLoader.status === Loader.Ready

            Style.Label {
                id: emptyLabel
                objectName: "noVoicesLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: Theme.typography.modalText
                color: root.ThemeScope.color.textMutedReadable
                text: qsTr("No voices available")
            }

            Style.Label {
                objectName: "noVoicesReason"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textStyle: Theme.typography.modalText
                // Read, not glanced at: it says why there is no voice.
                color: root.ThemeScope.color.textMutedReadable
                text: page.emptyReason
                visible: text !== ""
            }

            Style.Button {
                objectName: "noVoicesAction"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "outline"
                size: "small"
                text: page.emptyAction
                visible: text !== ""
                onClicked: page.emptyActionTriggered()
            }
        }
    }

    Style.Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        elide: Text.ElideRight
        text: qsTr("Select Voice")
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Style.Label {
        objectName: "voicesReason"
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing.m
        visible: text !== ""
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        textStyle: Theme.typography.modalText
        color: root.ThemeScope.color.text
        text: root.reason
    }

    Tabs {
        id: voicesTabs
        objectName: "voiceTabs"
        Layout.fillWidth: true

        Tab { text: qsTr("Local") }
        Tab { text: qsTr("Advanced") }
    }

    StackLayout {
        id: pages
        objectName: "voicePages"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Theme.size.voiceList,
                                         currentIndex === 0 ? localPage.implicitHeight : advancedPage.implicitHeight)
        currentIndex: voicesTabs.currentIndex

        VoicePage {
            id: localPage
            objectName: "localVoices"
            sourceComponent: localVoicesComponent
            emptyReason: root.localEmptyReason
            emptyAction: root.localEmptyAction
            onEmptyActionTriggered: LocalTtsModelsController.refreshVoiceLists()
        }

        VoicePage {
            id: advancedPage
            objectName: "advancedVoices"
            sourceComponent: advancedVoicesComponent
            emptyReason: root.advancedEmptyReason
            emptyAction: root.advancedEmptyAction
            onEmptyActionTriggered: root._advancedEmptyActionTriggered()
        }
    }

    Divider {
        Layout.fillWidth: true
    }

    RowLayout {
        objectName: "voiceActions"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Style.Button {
            id: applyVoiceButton
            objectName: "selectVoiceButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Select")
            // While the dialog fades in the stored voice is not read yet:
            // Select would store the default record's voice. With no voice
            // to choose on the page there is nothing to select either.
            enabled: root.isOpened && root.canSelect
            onClicked: root.applySelectedVoice()
        }

        Style.Button {
            id: cancelButton
            objectName: "cancelVoiceButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }

    Component {
        id: localVoicesComponent

        TreeView {
            id: localVoicesTreeView
            objectName: "localVoicesTreeView"
            model: root.filteredLocalVoicesMetadataModel
            topMargin: Theme.spacing.l
            bottomMargin: Theme.spacing.l
            rowSpacing: Theme.spacing.xs
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: Style.ScrollBar {}

            Component.onCompleted: Qt.callLater(localVoicesTreeView.expandAll)

            // Right after the current event: the tree may be gone by then.
            function expandAll() {
                localVoicesTreeView.expandRecursively()
            }

            delegate: DelegateChooser {
                id: localDelegateChooser
                role: "isProvider"

                DelegateChoice {
                    roleValue: true
                    LocalTtsProviderDelegate {
                        selectedIdentifier: root.selectedVoice.identifier ?? ""
                        selectedLang: root.selectedVoice.lang ?? ""
                        bookLang: root.langCode
                    }
                }

                DelegateChoice {
                    roleValue: false
                    LocalTtsEntryDelegate {
                        selectedIdentifier: root.selectedVoice.identifier ?? ""
                        selectedLang: root.selectedVoice.lang ?? ""
                        bookLang: root.langCode
                        onVoiceSelected: (identifier, lang, providerName) => {
                            root.selectedVoice = { "identifier": identifier, "lang": lang,
                                                   "providerName": providerName }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: advancedVoicesComponent

        ListView {
            id: advancedVoicesListView
            objectName: "advancedVoicesListView"

            property int currentlyActiveVoiceIndex: -1

            model: root.filteredRemoteVoicesModel
            topMargin: Theme.spacing.l
            bottomMargin: Theme.spacing.l
            spacing: Theme.spacing.xs
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: Style.ScrollBar {}

            // Positioned once, when the list first fills: voices that arrive
            // later do not move it.
            onCountChanged: {
                if (count <= 0 || currentlyActiveVoiceIndex !== -1)
                    return
                let index = 0
                for (let i = 0; i < count; ++i) {
                    const value = root.filteredRemoteVoicesModel.data(root.filteredRemoteVoicesModel.index(i, 0),
                                                                      RemoteTtsVoicesModel.Identifier)
                    if (value === root.selectedVoice.identifier) {
                        index = i
                        break
                    }
                }
                currentlyActiveVoiceIndex = index
                if (index > 0) {
                    _pendingPosition = index
                    Qt.callLater(advancedVoicesListView._applyPosition)
                }
            }

            // The list is made asynchronously and fills before it has its
            // final height (the page grows with the list): the voice is
            // centred again while the height settles, until the user moves
            // the list.
            property int _pendingPosition: -1
            onHeightChanged: {
                if (_pendingPosition > 0)
                    Qt.callLater(advancedVoicesListView._applyPosition)
            }
            onMovementStarted: _pendingPosition = -1
            function _applyPosition() {
                if (_pendingPosition > 0 && height > 0)
                    positionViewAtIndex(_pendingPosition, ListView.Center)
            }

            delegate: RemoteTtsDelegate {
                selectedIdentifier: root.selectedVoice.identifier ?? ""
                selectedLang: root.selectedVoice.lang ?? ""
                bookLang: root.langCode
                onVoiceSelected: (identifier, langCode) => {
                    root.selectedVoice = { "identifier": identifier, "lang": langCode, "providerName": "remote" }
                }
                onPreviewVoiceRequested: (identifier, langCode) => {
                    const id = LocalTtsModelsController.generatePreviewAsync(identifier, "remote", langCode)
                    MediaStore.expectTtsPreview(id)
                }
            }
        }
    }

    onOpened: {
        const record = {
            "lang": langCode,
            "identifier": DataStore.settings.ttsVoiceIdentifierForLanguage(langCode),
            "providerName": DataStore.settings.ttsProviderNameForLanguage(langCode)
        }
        selectedVoice = record
        initialVoice = record
        voicesTabs.currentIndex = record.providerName === "remote" ? 1 : 0
        // Last: the lists are made only now, with the selection in place.
        isOpened = true
    }

    onClosed: {
        isOpened = false
        initialVoice = ({})
    }

    function applySelectedVoice() {
        if (!isOpened || !canSelect)
            return
        // Stored under the book's language, not the record's: a voice model
        // may speak several languages.
        if (selectedVoice.identifier !== initialVoice.identifier
                || selectedVoice.providerName !== initialVoice.providerName)
            DataStore.settings.setTtsVoiceIdentifierForLanguage(selectedVoice.identifier, langCode,
                                                               selectedVoice.providerName)
        close()
    }
}
