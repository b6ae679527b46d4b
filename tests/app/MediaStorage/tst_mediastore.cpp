/*
 * Drives the MediaStore singleton through the life of its players: handles are created, then
 * clips, TTS streams and previews are started on them, and the signals, lookups and records the
 * store keeps are checked. The slots share that one store, so they work on handles or preview ids
 * of their own and let go of the players they started. State and position changes come either from
 * a fake backend or from emitting the store's own signals by hand. The audio tests compare the
 * bytes that reached a recorder with the samples sent in or with a separate decode of the same
 * packets.
 */
#include "fakebackend.h"
#include "mediastore.h"
#include "opustopcmconverter.h"
#include "opusfixtures.h"
#include "pcmstream.h"
#include "recordingaudiooutput.h"
#include "smilplayer.h"
#include "ttsplayer.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qendian.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using namespace OpusFixtures;

namespace {

// Builds mono 32-bit float audio with one constant sample, 4 bytes a frame, so floats(10) is 40
// bytes. Different values let a test tell two streams apart by their bytes.
QByteArray floats(int frames, float value = 0.5f)
{
    QByteArray out(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i)
        std::memcpy(out.data() + 4 * i, &value, 4);
    return out;
}

// Fragment, source and chapter are fixed, so two clips with the same begin and end compare equal;
// the tests rely on that to check which entry the store holds. An end of -1 stands for the end of
// the audio.
SmilChapterEntry clip(qint64 begin, qint64 end, const QString &src = QStringLiteral("audio/a.wav"))
{
    SmilChapterEntry e;
    e.fragmentId = QStringLiteral("p1");
    e.audioSrc = src;
    e.clipBegin = begin;
    e.clipEnd = end;
    e.chapterIndex = 0;
    return e;
}

// Collects the second argument of each recorded signal, the word offset; the first is the player
// handle.
QList<int> marks(const QSignalSpy &spy)
{
    QList<int> out;
    for (const auto &args : spy)
        out << args.at(1).toInt();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and what one slot leaves in the
// store is there for the next.
class TestMediaStore : public QObject
{
    Q_OBJECT

    MediaStore *store = MediaStore::instance();

    // A test slot does not return to the event loop before its checks, so objects given to
    // deleteLater would still exist. Sending the posted deletes by hand destroys them here and
    // lets the store's cleanup be checked.
    void drainDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // Handles are plain numbers with value semantics, and a handle may exist without any player
    // behind it.
    void handles()
    {
        const PlayerIdType a = store->createPlayerId();
        const PlayerIdType b = store->createPlayerId();
        // Ids are handed out consecutively, which holds here because nothing else asks for one in
        // between.
        QCOMPARE(b.playerId, a.playerId + 1);
        QCOMPARE(store->invalidPlayerId().playerId, -1);
        QCOMPARE(store->property("invalidPlayerId").value<PlayerIdType>(), PlayerIdType());
        QVERIFY(PlayerIdType(3) == PlayerIdType(3));
        QVERIFY(PlayerIdType(3) != PlayerIdType(4));
        QVERIFY(PlayerIdType(3) < PlayerIdType(4));
        // The hash is that of the bare number with the same seed, in step with equality on
        // playerId.
        QCOMPARE(qHash(PlayerIdType(3), 11), qHash(3, 11));
        // Queries of a handle without a player.
        QVERIFY(store->isStopped(a));
        QVERIFY(!store->isPlaying(a) && !store->isPaused(a) && !store->hasValidSmilForPlayer(a));
        // Each ignoreMessage covers one message and fails the test if it never comes, so pause and
        // resume must both warn. Stop and release on a handle without a player are quiet.
        QTest::ignoreMessage(QtWarningMsg, "Media player not found");
        store->pause(a);
        QTest::ignoreMessage(QtWarningMsg, "Media player not found");
        store->resume(a);
        store->stop(a);
        store->releasePlayer(a);
        store->releasePlayer(PlayerIdType());
        // The extra parentheses keep the commas of the braced value from being taken as macro
        // argument separators.
        QCOMPARE(store->streamIdForPlayer(a), (StreamId{-1, -1, -1}));
    }

    // The first play decides whether a handle has a SMIL or a TTS player; a request of the other
    // kind is refused with a warning until releasePlayer frees the handle.
    void playerKindIsFixedUntilReleased()
    {
        FakeBackends fakes;
        const PlayerIdType id = store->createPlayerId();
        QVariantMap meta{{"source", QStringLiteral("file:///nowhere/book.epub")}};
        // The book does not exist, so opening it warns, but the player and its records are still
        // made, and those are what this test looks at.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(id, meta, clip(0, 1000), false);
        QVERIFY(qobject_cast<SmilPlayer *>(store->playerForId(id)));
        QCOMPARE(qobject_cast<SmilPlayer *>(store->playerForId(id))->bookMetadata(), meta);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(id, QVariantMap{{"source", "file:///other.epub"}}, clip(0, 1000), false);
        // The second play names another book, yet the existing player is reused and keeps the
        // metadata it was created with.
        QCOMPARE(qobject_cast<SmilPlayer *>(store->playerForId(id))->bookMetadata(), meta);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(
            QStringLiteral("^Player %1 is a SmilPlayer not a TtsVoicePlayer$").arg(id.playerId)));
        // The refused TTS start must leave both the SMIL player and its stored entry as they were.
        store->startPlayingTts(id, StreamId{1, 1, 1}, {100}, floats(10));
        QVERIFY(qobject_cast<SmilPlayer *>(store->playerForId(id)));
        QCOMPARE(store->smilEntryForPlayer(id), clip(0, 1000));
        store->releasePlayer(id);
        // The handle has no player as soon as release returns, before any deferred delete is
        // delivered, so the same id can take a TTS player next.
        QVERIFY(!store->playerForId(id));
        store->startPlayingTts(id, StreamId{1, 1, 1}, {100}, floats(10));
        QVERIFY(qobject_cast<TtsVoicePlayer *>(store->playerForId(id)));
        store->releasePlayer(id);
        drainDeletes();
        QCOMPARE(store->smilEntryForPlayer(id), clip(0, 1000)); // outlives the player
        // The kept entry does not count as valid SMIL once the handle has no player.
        QVERIFY(!store->hasValidSmilForPlayer(id));
        QVERIFY(!store->hasRecordsFor(id));
    }

    // Follows one TTS player from playing to stopped to destroyed, with the fake stream reporting
    // the states.
    void statesAndEventData()
    {
        FakeBackends fakes;
        const PlayerIdType id = store->createPlayerId();
        QSignalSpy states(store, &MediaStore::playerStateChanged);
        QSignalSpy playing(store, &MediaStore::playerPlaying);
        QSignalSpy stopped(store, &MediaStore::playerStopped);
        QSignalSpy destroyed(store, &MediaStore::playerDestroyed);
        bool stateSeenAsPlaying = false;
        connect(store, &MediaStore::playerStateChanged, this, [&](PlayerIdType p, MediaStore::PlayerState s) {
            if (p == id && s == MediaStore::Playing)
                stateSeenAsPlaying = store->isPlaying(id);
        });
        store->startPlayingTts(id, StreamId{4, 5, 6}, {100}, floats(10), 24000);
        fakes.stream->reportState(QMediaPlayer::PlayingState);
        QTRY_COMPARE(states.size(), 1);
        // The store updates its records before it signals, so a handler that asks isPlaying from
        // inside the signal gets the new state.
        QVERIFY(stateSeenAsPlaying);
        // The fourth signal argument carries the stream id, which tells a listener which stream
        // the state belongs to.
        auto data = states.at(0).at(3).value<std::shared_ptr<PlayerStateEventData>>();
        QVERIFY(data && data->streamId);
        QCOMPARE(*data->streamId, (StreamId{4, 5, 6}));
        QCOMPARE(playing.size(), 1);
        // A TTS player has no clip, so playerPlaying carries a default entry.
        QCOMPARE(playing.at(0).at(1).value<SmilChapterEntry>(), SmilChapterEntry());
        QCOMPARE(store->streamIdForPlayer(id), (StreamId{4, 5, 6}));
        // The backend stands at 700 when it stops, but the store must report position 0 with the
        // stopped state.
        fakes.stream->pos = 700;
        fakes.stream->reportState(QMediaPlayer::StoppedState);
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(states.last().at(1).value<MediaStore::PlayerState>(), MediaStore::Stopped);
        QCOMPARE(states.last().at(2).toLongLong(), 0);
        QVERIFY(store->isStopped(id));
        store->releasePlayer(id);
        drainDeletes();
        // The destroyed signal comes once, after the deferred delete has been delivered.
        QCOMPARE(destroyed.size(), 1);
        QVERIFY(!store->hasRecordsFor(id));
    }

    // Each row feeds positions in order and lists the marks expected for them.
    void wordMarks_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QList<int>>("expected");
        // Position 100 lies before the first offset, 300, and gives mark 0; 750 gives 700, the
        // last offset passed; 5000 lies past them all and gives 1200.
        QTest::newRow("words") << QList<int>{300, 700, 1200} << QList<qint64>{100, 750, 5000}
                               << QList<int>{0, 700, 1200};
        QTest::newRow("no offsets") << QList<int>{} << QList<qint64>{100, 750} << QList<int>{};
        // A list holding just -1 says that no word timings exist, so no position yields a mark,
        // not even 0.
        QTest::newRow("no timings") << QList<int>{-1} << QList<qint64>{0, 100, 750} << QList<int>{};
    }
    void wordMarks()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(QList<qint64>, positions);
        QFETCH(QList<int>, expected);
        FakeBackends fakes;
        const PlayerIdType id = store->createPlayerId();
        // 48000 * 6 frames are six seconds at 48000 Hz, so the last position, 5000, still lies
        // inside the audio.
        store->startPlayingTts(id, StreamId{1, 1, 1}, offsets, floats(48000 * 6));
        QSignalSpy spy(store, &MediaStore::playerTtsTimeMarkReached);
        for (qint64 p : positions) {
            fakes.stream->reportPosition(p);
            // The wait lets a mark be delivered before the next position is reported; without it,
            // marks could be merged or missed.
            QTest::qWait(50);
        }
        QTest::qWait(20);
        QCOMPARE(marks(spy), expected);
        store->releasePlayer(id);
    }

    // The end of a clip can be noticed from a timer, a position report or the player's own end,
    // and must be signalled once whichever comes first.
    void clipEndsOnce()
    {
        FakeBackends fakes;
        const PlayerIdType id = store->createPlayerId();
        QSignalSpy ends(store, &MediaStore::playerClipEndReached);
        auto *player = new SmilPlayer(QVariantMap(), nullptr);
        delete player; // (the store makes its own)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(id, {}, clip(0, 300), false);
        // The device could not be opened, but the records drive the clip end.
        emit store->playerStateChanged(id, MediaStore::Playing, 250, {});
        // Playing at 250 in a clip that ends at 300 leaves about 50 ms, after which the end is
        // signalled without any further report.
        QTRY_COMPARE(ends.size(), 1);
        // The player's own end arrives after the clip end was already signalled and must not add a
        // second one.
        emit store->playerStateChanged(id, MediaStore::EndReached, 300, {});
        QCOMPARE(ends.size(), 1);
        // A report within 16 ms of the end reports it at once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(id, {}, clip(300, 900), false);
        emit store->playerPlaybackTimeChanged(id, 890);
        // 890 is 10 ms before 900, inside the 16 ms window. A plain compare, with no waiting,
        // shows that the signal came during the emit.
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends.last().at(1).value<SmilChapterEntry>(), clip(300, 900));
        // A clip to the end of its audio arms no timer; the end comes from the player.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(id, {}, clip(900, -1), false);
        // Even a position far past the clip's begin of 900 ends nothing, because an end of -1
        // gives no limit to compare with.
        emit store->playerPlaybackTimeChanged(id, 100000);
        QTest::qWait(20);
        QCOMPARE(ends.size(), 2);
        emit store->playerStateChanged(id, MediaStore::EndReached, 100000, {});
        QCOMPARE(ends.size(), 3);
        store->releasePlayer(id);
    }

    // A stream whose id does not match restarts at the rate of the handle's
    // last stream, not at a fixed 48000 Hz.
    void mismatchRestartsAtTheRecordedRate()
    {
        AudioRecorder recorder;
        const PlayerIdType id = store->createPlayerId();
        // 24000 differs from the usual 48000, so a restart that lost the recorded rate would show.
        store->startPlayingTts(id, StreamId{1, 1, 1}, {100}, floats(100), 24000);
        QTRY_COMPARE(recorder.outputsOpened(), 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Stream ID mismatch for id:"));
        // The new audio has the value 0.25 where the first stream has 0.5, so the check of the
        // second recording proves that no samples of the old stream were carried over.
        store->appendTtsData(id, StreamId{1, 1, 2}, floats(50, 0.25f));
        auto *player = qobject_cast<TtsVoicePlayer *>(store->playerForId(id));
        QCOMPARE(*player->currentStreamId(), (StreamId{1, 1, 2}));
        QCOMPARE(static_cast<PcmStream *>(player->currentDevice())->sampleRate(), 24000);
        QTRY_COMPARE(recorder.outputsOpened(), 2);
        // Recordings are kept in the order the outputs were opened; index 1 is the restarted
        // stream.
        QCOMPARE(recorder.recordings().at(1).sampleRate, 24000);
        QTRY_COMPARE(recorder.recordings().at(1).bytes, floats(50, 0.25f));
        // The record still names the first stream: the end of the second is dropped.
        store->markTtsStreamEnded(id, StreamId{1, 1, 2});
        QVERIFY(!static_cast<PcmStream *>(player->currentDevice())->isEnded());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^TTS player not found for id:"));
        // Appending to a handle that never had a player warns; only starting a stream makes one.
        store->appendTtsData(store->createPlayerId(), StreamId{1, 1, 1}, floats(1));
        store->releasePlayer(id);
    }

    // A streamed preview with a corrupt packet between good ones.
    void streamedPreview()
    {
        AudioRecorder recorder;
        const QList<QByteArray> packets = encodeTone(6);
        QList<QByteArray> withCorrupt = packets;
        // The packet is a single byte, which the decoder rejects. It goes in at index 3, so good
        // packets come both before and after it.
        withCorrupt.insert(3, QByteArray(1, '\x03'));
        const QByteArray stream = frame(QByteArray("{\"timestamps\":[]}"), withCorrupt);
        QSignalSpy pending(store, &MediaStore::pendingTtsPreviewChanged);
        // A preview must be announced first; data under an id other than the pending one is
        // dropped.
        store->expectTtsPreview(QStringLiteral("v1:en:remote"));
        QCOMPARE(store->pendingTtsPreview(), QStringLiteral("v1:en:remote"));
        // A first chunk of another preview is ignored.
        store->playTtsPreview(QStringLiteral("v2:en:remote"), stream.left(10), true);
        QCOMPARE(store->previewPlayerId().playerId, -1);
        // Exactly one warning is expected, although the stream arrives in as many calls as it has
        // bytes: the packet is decoded once it is complete, not on each partial chunk.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opus decoding failed"));
        // One byte at a time.
        for (qsizetype i = 0; i < stream.size(); ++i)
            store->playTtsPreview(QStringLiteral("v1:en:remote"), stream.mid(i, 1), i == 0);
        // Read now, since the store resets this id when the preview has played out.
        const PlayerIdType preview = store->previewPlayerId();
        QVERIFY(preview.playerId >= 0);
        // What one decoder makes of the packets, the corrupt one contributing nothing.
        QByteArray expected;
        {
            // One decoder runs over the whole list, because Opus carries state from packet to
            // packet; a fresh decoder for each packet would give other samples.
            int error = 0;
            auto decoder = MediaUtils::createOpusDecoder(&error);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opus decoding failed"));
            for (const QByteArray &p : withCorrupt)
                expected += MediaUtils::convertOpusToPcm(
                    decoder, std::span(reinterpret_cast<const std::byte *>(p.constData()), size_t(p.size())), nullptr);
        }
        // Six good packets of 960 frames at 4 bytes give 23040 bytes; the corrupt one adds neither
        // samples nor silence.
        QCOMPARE(expected.size(), 6 * 960 * 4);
        QTRY_COMPARE(recorder.allBytes(), expected);
        recorder.tick(10);
        // The pending id is cleared while the player is still there; the player goes after its
        // audio has been played.
        QTRY_COMPARE(store->pendingTtsPreview(), QString());
        recorder.playAll();
        QTRY_COMPARE(store->previewPlayerId().playerId, -1);
        drainDeletes();
        QVERIFY(!store->playerForId(preview));
        QVERIFY(!store->hasRecordsFor(preview));
        // One change when the preview was announced and one when it was cleared, with none for the
        // chunks in between.
        QCOMPARE(pending.size(), 2);
    }

    // The whole stream comes in one chunk, with empty metadata and extra bytes behind it.
    void previewDecodingMatchesWhole()
    {
        AudioRecorder recorder;
        const QList<QByteArray> packets = encodeTone(4);
        const QByteArray stream = frame(QByteArray(), packets) + QByteArray("trailing junk");
        store->expectTtsPreview(QStringLiteral("p"));
        store->playTtsPreview(QStringLiteral("p"), stream, true);
        auto *player = qobject_cast<TtsPreviewVoicePlayer *>(store->playerForId(store->previewPlayerId()));
        QVERIFY(player);
        // The end of the stream is recognised within the first call, so the junk behind it never
        // reaches the decoder.
        QVERIFY(static_cast<PcmStream *>(player->currentDevice())->isEnded());
        QTRY_COMPARE(recorder.allBytes(), decodeReference(packets));
        store->stopTtsPreview();
        QCOMPARE(store->previewPlayerId().playerId, -1);
    }

    // Metadata that cannot be used must end the preview rather than leave it waiting for data.
    void brokenPreviewMetadataEndsIt()
    {
        AudioRecorder recorder;
        QByteArray huge(4, '\0');
        // The stream starts with a little-endian length, here 2147483647, while just 100 bytes
        // follow.
        qToLittleEndian<quint32>(0x7fffffffu, huge.data());
        store->expectTtsPreview(QStringLiteral("p2"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Preview stream metadata of"));
        store->playTtsPreview(QStringLiteral("p2"), huge + QByteArray(100, 'x'), true);
        auto *player = qobject_cast<TtsPreviewVoicePlayer *>(store->playerForId(store->previewPlayerId()));
        QVERIFY(player);
        // The stream is closed at once, with no audio in it, so the player can run to its end and
        // be released.
        QVERIFY(static_cast<PcmStream *>(player->currentDevice())->isEnded());
        recorder.playAll();
        QTRY_COMPARE(store->previewPlayerId().playerId, -1);
    }

    void previewBookkeeping()
    {
        AudioRecorder recorder;
        // An empty id is no preview: nothing is started for it.
        const int players = store->playerCount();
        store->playTtsPreview(QString(), QByteArray("abcd"), true);
        QCOMPARE(store->previewPlayerId().playerId, -1);
        QCOMPARE(store->playerCount(), players);
        // A whole PCM preview at 24000 Hz plays to its end.
        store->expectTtsPreview(QStringLiteral("pcm"));
        // The PCM path applies the same rule as the Opus one: an id that is not pending starts
        // nothing.
        store->playTtsPreviewPcm(QStringLiteral("other"), floats(100), 24000);
        QCOMPARE(store->previewPlayerId().playerId, -1);
        store->playTtsPreviewPcm(QStringLiteral("pcm"), floats(2400), 24000);
        const PlayerIdType a = store->previewPlayerId();
        QTRY_COMPARE(recorder.recordings().size(), 1);
        QCOMPARE(recorder.recordings().at(0).sampleRate, 24000);
        // Asking for B stops A at once; A's late data is ignored.
        store->expectTtsPreview(QStringLiteral("B"));
        // The player of the first preview is given up by the announcement alone, before any data
        // for the next has come.
        QCOMPARE(store->previewPlayerId().playerId, -1);
        store->playTtsPreviewPcm(QStringLiteral("pcm"), floats(10), 24000);
        QCOMPARE(store->previewPlayerId().playerId, -1);
        // An empty last chunk of the pending preview ends it.
        store->playTtsPreview(QStringLiteral("B"), QByteArray(), false);
        QCOMPARE(store->pendingTtsPreview(), QString());
        // An empty URL ends any preview.
        store->playTtsPreviewUrl(QString());
        QCOMPARE(store->pendingTtsPreview(), QString());
        QCOMPARE(store->previewPlayerId().playerId, -1);
        drainDeletes();
        QVERIFY(!store->hasRecordsFor(a));
    }

    // Quitting must release TTS, SMIL and preview players alike. This slot stands last because the
    // others use the same store.
    void nothingLeftAfterQuit()
    {
        AudioRecorder recorder;
        const PlayerIdType a = store->createPlayerId();
        const PlayerIdType b = store->createPlayerId();
        store->startPlayingTts(a, StreamId{1, 1, 1}, {100}, floats(4800));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        store->playMediaWithParams(b, {}, clip(0, 1000), false);
        store->expectTtsPreview(QStringLiteral("q"));
        store->playTtsPreviewPcm(QStringLiteral("q"), floats(4800), 48000);
        // Playback starts asynchronously, so the test waits until one player is really running
        // when the quit comes.
        QTRY_VERIFY(store->isPlaying(a));
        QVERIFY(store->playerCount() >= 3);
        // The signal is private to QCoreApplication and so is raised by name. The direct
        // connection runs the handlers before the next line, without ending the application.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(store->playerCount(), 0);
        // The count could be zero while objects still wait for deletion; looking at the children
        // shows that they are destroyed already, with no drain needed.
        QVERIFY(store->findChildren<MediaPlayer *>().isEmpty());
        QVERIFY(!store->hasRecordsFor(a));
        QVERIFY(!store->hasRecordsFor(b));
        QCOMPARE(store->previewPlayerId().playerId, -1);
        // The last clip of a handle outlives quitting, as it outlives a release.
        QCOMPARE(store->smilEntryForPlayer(b), clip(0, 1000));
    }
};

// The application object is created before the test object, whose member initialiser already asks
// for the store.
QTEST_MAIN(TestMediaStore)
#include "tst_mediastore.moc"
