import QtQuick
import QtTest
import PaperloomDesktop

TestCase {
    name: "MediaStoreQml"

    TtsController {
        id: controller
        localBookId: 4
    }

    RemoteTtsVoicesModel {
        id: voices
    }

    function test_handlesCompareByValue() {
        const a = MediaStore.createPlayerId()
        const b = MediaStore.createPlayerId()
        verify(a !== b)
        verify(a === a)
        compare(b.playerId, a.playerId + 1)
        // Two reads of the same handle are equal though they are two values.
        verify(controller.playerId === controller.playerId)
        const held = controller.playerId
        verify(held === controller.playerId)
        verify(controller.playerId !== MediaStore.invalidPlayerId)
        verify(MediaStore.invalidPlayerId === MediaStore.invalidPlayerId)
        compare(MediaStore.invalidPlayerId.playerId, -1)
    }

    function test_storeFromQml() {
        const id = MediaStore.createPlayerId()
        verify(MediaStore.isStopped(id))
        verify(!MediaStore.isPlaying(id))
        compare(MediaStore.pendingTtsPreview, "")
        MediaStore.expectTtsPreview("v1:en:remote")
        compare(MediaStore.pendingTtsPreview, "v1:en:remote")
        MediaStore.stopTtsPreview()
        compare(MediaStore.pendingTtsPreview, "")
        compare(MediaStore.Playing, 0)
        compare(MediaStore.Stopped, 3)
    }

    function test_voicesModel() {
        compare(voices.count, 0)
        voices.setVoices([{ identifier: "v1", lang: "en", name: "Ada", langs: ["en", "de"] }])
        compare(voices.count, 1)
        compare(voices.rowCount(), 1)
        compare(voices.voices()[0].name, "Ada")
        compare(RemoteTtsVoicesModel.Identifier, 257)
    }

    function test_controllerFromQml() {
        compare(controller.localBookId, 4)
        verify(!controller.synthInProgress)
        compare(controller.currentChapterIndex(), -1)
        verify(controller.isCurrentTtsPlaybackInRange(0, 0, 10))
    }
}
