import QtQuick
import Core
import Tts
import SortFilterProxyModel

// Reading the book aloud: the voices that speak the book's language, the
// service's and those of this computer, and whether the book plays as the
// controls show it: the view's state once it has held for 600 ms, so that
// the short stops between two sentences or two clips do not flip Play and
// Pause.
//
// In:  languageCode, remoteVoicesModel (the service's voices),
//      mediaPlaying (the book view's).
// Out: filteredVoicesModel, localVoicesForBook, debouncedIsMediaPlaying;
//      speaksBookLanguage(lang, langs).
QtObject {
    id: voices

    property string languageCode: ""
    property var remoteVoicesModel: null
    property bool mediaPlaying: false

    property bool debouncedIsMediaPlaying: false

    function speaksBookLanguage(lang, langs) {
        return Utils.voiceSpeaksLanguage(lang, langs || [], voices.languageCode)
    }

    readonly property SortFilterProxyModel filteredVoicesModel: SortFilterProxyModel {
        id: filteredVoicesModel
        sourceModel: voices.remoteVoicesModel
        filters: ExpressionFilter {
            expression: {
                voices.languageCode
                return voices.languageCode === "" || !model.lang || voices.speaksBookLanguage(model.lang, model.langs)
            }
        }
    }

    readonly property SortFilterProxyModel localVoicesForBook: SortFilterProxyModel {
        id: localVoicesForBook
        // Set once: the controller is made on first use, and making
        // it inside a binding reads as a binding loop.
        Component.onCompleted: sourceModel = LocalTtsModelsController.metaDataModel
        filters: ExpressionFilter {
            expression: {
                voices.languageCode
                return (!model.isProvider || model.hasVoices)
                       && (voices.languageCode === "" || Array.from(model.languages || []).includes(voices.languageCode))
            }
        }
    }

    readonly property Timer _mediaPlayingOff: Timer {
        id: mediaPlayingOffTimer
        interval: 600
        onTriggered: voices.debouncedIsMediaPlaying = voices.mediaPlaying
    }

    onMediaPlayingChanged: mediaPlayingOffTimer.restart()
}
