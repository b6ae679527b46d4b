/*
 * Checks how the player turns backend reports into its own signals, and how speech data reaches
 * the output. The first tests inject reports through FakeBackends; the later ones run
 * TtsVoicePlayer into an AudioRecorder, where time moves only with tick(). In both, the object
 * that installs the factory is declared before the player, so it is in place when the player needs
 * it and is destroyed after the player. Signals are awaited because reports are passed on from the
 * event loop.
 */
#include "fakebackend.h"
#include "mediaplayer.h"
#include "pcmstream.h"
#include "recordingaudiooutput.h"
#include "streamid.h"
#include "ttsplayer.h"

#include <QtCore/qbuffer.h>
#include <QtCore/qendian.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>

namespace {

class ProbePlayer : public MediaPlayer
{
public:
    ProbePlayer() = default;
};

// Makes one float sample of 4 bytes per frame, so 4800 frames at 24000 Hz are 19200 bytes and last
// 200 ms.
QByteArray tone(int frames, int rate = 48000, double hz = 440.0)
{
    QByteArray out(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const float v = float(0.5 * std::sin(2 * M_PI * hz * i / rate));
        std::memcpy(out.data() + 4 * i, &v, 4);
    }
    return out;
}

// Takes the first argument of each recorded signal, so a whole series of times can be compared at
// once, order included.
QList<qlonglong> longs(const QSignalSpy &spy)
{
    QList<qlonglong> out;
    for (const auto &args : spy)
        out << args.at(0).toLongLong();
    return out;
}

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void positionsOfAStreamAreClamped()
    {
        FakeBackends fakes;
        ProbePlayer player;
        auto *stream = new PcmStream(48000);
        stream->append(QByteArray(48000 * 4 * 14 / 10, '\0')); // 1400 ms
        player.playFromDevice(stream, QUrl("tts.wav"));
        QVERIFY(fakes.stream);
        QCOMPARE(fakes.stream->device, stream);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        fakes.stream->reportPosition(1000);
        // This lies past the 1400 ms the stream holds and comes out as 1400; the 1200 after it
        // would step back and gives no signal.
        fakes.stream->reportPosition(1500);
        fakes.stream->reportPosition(1200);
        QTRY_COMPARE(times.size(), 2);
        // The count of two is already reached here; the extra wait gives an unwanted third signal
        // time to show up.
        QTest::qWait(20);
        QCOMPARE(longs(times), (QList<qlonglong>{1000, 1400}));
        // No signal is sent, so this checks that a position asked for directly is clamped as well.
        fakes.stream->pos = 2000;
        QCOMPARE(player.currentTimeMs(), 1400);
    }

    void positionsOfAnEntryAreNot()
    {
        FakeBackends fakes;
        ProbePlayer player;
        auto *clip = new QBuffer;
        clip->setData(QByteArray(100, 'x'));
        clip->open(QIODevice::ReadOnly);
        player.playFromDevice(clip, QUrl("audio/c1.mp3"));
        QVERIFY(fakes.media);
        // A plain buffer goes to the media backend, and no stream backend is made for it.
        QVERIFY(!fakes.stream);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        fakes.media->reportPosition(1000);
        fakes.media->reportPosition(1500);
        // Unlike with a stream, the step back from 1500 to 1200 must come through.
        fakes.media->reportPosition(1200);
        QTRY_COMPARE(times.size(), 3);
        QCOMPARE(longs(times), (QList<qlonglong>{1000, 1500, 1200}));
    }

    // A report made before a new source is played is about the old one.
    void staleReportsDropped()
    {
        FakeBackends fakes;
        ProbePlayer player;
        auto *first = new QBuffer;
        first->open(QIODevice::ReadOnly);
        player.playFromDevice(first, QUrl("a.mp3"));
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        QSignalSpy playing(&player, &MediaPlayer::playing);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // None of these four reports may have reached the spies by the time the second source is
        // set, so the player has to hold them back and then discard them. Only the 5 reported
        // afterwards belongs to the new source.
        fakes.media->reportPosition(700);
        fakes.media->reportState(QMediaPlayer::PlayingState);
        fakes.media->reportStatus(QMediaPlayer::EndOfMedia);
        emit fakes.media->errorOccurred(QMediaPlayer::ResourceError, "gone");
        auto *second = new QBuffer;
        second->open(QIODevice::ReadOnly);
        player.playFromDevice(second, QUrl("b.mp3"));
        fakes.media->reportPosition(5);
        QTRY_COMPARE(times.size(), 1);
        QTest::qWait(20);
        QCOMPARE(longs(times), (QList<qlonglong>{5}));
        QCOMPARE(playing.size(), 0);
        QCOMPARE(errors.size(), 0);
    }

    void endOfMediaWithoutStopped()
    {
        FakeBackends fakes;
        ProbePlayer player;
        auto *stream = new PcmStream(48000);
        stream->append(QByteArray(4800 * 4, '\0'));
        player.playFromDevice(stream, QUrl("tts.wav"));
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        QSignalSpy stops(&player, &MediaPlayer::stopped);
        // The 4800 frames last 100 ms, so this is the very end, and endReached has to carry it.
        fakes.stream->pos = 100;
        fakes.stream->reportStatus(QMediaPlayer::EndOfMedia);
        // This stop follows from the end of the media, so it must not be announced a second time
        // through stopped.
        fakes.stream->reportState(QMediaPlayer::StoppedState);
        QTRY_COMPARE(ends.size(), 1);
        QTest::qWait(20);
        QCOMPARE(ends.at(0).at(0).toLongLong(), 100);
        QCOMPARE(stops.size(), 0);

        // A stop that is not the end is reported as one.
        fakes.stream->status = QMediaPlayer::LoadedMedia;
        // The fake was already in StoppedState but emits regardless; what differs from before is
        // the status, which is no longer EndOfMedia.
        fakes.stream->reportState(QMediaPlayer::StoppedState);
        QTRY_COMPARE(stops.size(), 1);
    }

    void stoppedStreamIsAbortedAndFreed()
    {
        FakeBackends fakes;
        ProbePlayer player;
        QPointer<PcmStream> stream = new PcmStream(48000);
        stream->append(QByteArray(400, '\0'));
        player.playFromDevice(stream, QUrl("tts.wav"));
        bool aborted = false;
        // Aborting has to emit readyRead while the stream still exists, so that a waiting reader
        // can notice it. The pointer is tested first because it turns null on deletion.
        connect(stream, &QIODevice::readyRead, this, [&] { aborted = stream && stream->isAborted(); });
        player.stopPlayback();
        QVERIFY(aborted);
        QVERIFY(stream.isNull());
        QVERIFY(!player.currentDevice());
        // An empty URL is what takes the device away from the backend; the fake logs it as
        // setSource() and clears its device pointer.
        QCOMPARE(fakes.stream->calls.last(), QStringLiteral("setSource()"));
        QVERIFY(!fakes.stream->device);
        QVERIFY(!fakes.stream->calls.contains("stop"));
        // Nothing is left to play.
        player.resumePlayback();
        QVERIFY(!fakes.stream->device);
    }

    void stopOfAnEntryKeepsTheSource()
    {
        FakeBackends fakes;
        ProbePlayer player;
        QPointer<QBuffer> clip = new QBuffer;
        clip->open(QIODevice::ReadOnly);
        player.playFromDevice(clip, QUrl("a.mp3"));
        player.stopPlayback();
        // A media entry gets a real stop and keeps its buffer, where a stream is detached and
        // deleted.
        QCOMPARE(fakes.media->calls.last(), QStringLiteral("stop"));
        QVERIFY(!clip.isNull());
    }

    void pauseWhileLoading_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("pauses");
        // The state is still stopped while loading, so the status has to be looked at too for the
        // pause to get through.
        QTest::newRow("loading") << int(QMediaPlayer::StoppedState) << int(QMediaPlayer::LoadingMedia) << true;
        QTest::newRow("playing") << int(QMediaPlayer::PlayingState) << int(QMediaPlayer::BufferedMedia) << true;
        QTest::newRow("stopped") << int(QMediaPlayer::StoppedState) << int(QMediaPlayer::LoadedMedia) << false;
        QTest::newRow("paused") << int(QMediaPlayer::PausedState) << int(QMediaPlayer::BufferedMedia) << false;
    }
    void pauseWhileLoading()
    {
        QFETCH(int, state);
        QFETCH(int, status);
        QFETCH(bool, pauses);
        FakeBackends fakes;
        ProbePlayer player;
        player.playFromUrl(QUrl("file:///x.wav"));
        // Both fields are set without a signal, so the player can only learn of them by asking the
        // backend.
        fakes.media->state = QMediaPlayer::PlaybackState(state);
        fakes.media->status = QMediaPlayer::MediaStatus(status);
        player.pausePlayback();
        QCOMPARE(fakes.media->calls.contains("pause"), pauses);
    }

    void errorIsLogged()
    {
        FakeBackends fakes;
        ProbePlayer player;
        player.playFromUrl(QUrl("file:///x.wav"));
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        // Must be registered before the error is emitted; the test fails if the message never
        // arrives. The 0 ms is the fake's untouched position.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Media player error ResourceError \"no file\" at 0 ms$"));
        emit fakes.media->errorOccurred(QMediaPlayer::ResourceError, "no file");
        QVERIFY(errors.wait(1000));
    }

    // The real PCM backend into the recording output.
    void streamReachesTheOutput()
    {
        AudioRecorder recorder;
        TtsVoicePlayer player;
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        QSignalSpy playing(&player, &MediaPlayer::playing);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        // At 24000 Hz these last 200 ms and 100 ms, which gives the 300 ms expected at the end.
        const QByteArray a = tone(4800, 24000), b = tone(2400, 24000, 300);
        player.startPlayingTts(StreamId{1, 2, 3}, a, 24000);
        QTRY_COMPARE(playing.size(), 1);
        QTRY_COMPARE(recorder.allBytes().size(), a.size());
        QCOMPARE(recorder.recordings().at(0).sampleRate, 24000);
        player.appendData(StreamId{1, 2, 3}, b);
        player.appendData(StreamId{1, 2, 4}, tone(100)); // another stream: ignored
        QTRY_COMPARE(recorder.allBytes(), a + b);
        recorder.tick(100);
        QTRY_COMPARE(times.isEmpty() ? 0 : times.last().at(0).toLongLong(), 100);
        player.markStreamEnded(StreamId{1, 2, 3});
        // Marking the end only says that no more data will come; 200 ms are still unplayed, so the
        // end must not be reported yet.
        QTest::qWait(50);
        QCOMPARE(ends.size(), 0); // not heard yet
        // More than the 200 ms left, but the output stops counting at what was written, so the end
        // is at 300 and not at 600.
        recorder.tick(500);
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.at(0).at(0).toLongLong(), 300);
        QCOMPARE(longs(times).last(), 300);
    }

    void rateResamplesButReportsStreamTime_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<float>("applied");
        // Zero stands for passing no rate at all, which has to give normal speed. The other rows
        // show the rate being held between 0.1 and 3.
        QTest::newRow("none") << 0.f << 1.0f;
        QTest::newRow("fast") << 2.0f << 2.0f;
        QTest::newRow("too fast") << 5.0f << 3.0f;
        QTest::newRow("too slow") << 0.05f << 0.1f;
        QTest::newRow("slow") << 0.5f << 0.5f;
    }
    void rateResamplesButReportsStreamTime()
    {
        QFETCH(float, rate);
        QFETCH(float, applied);
        AudioRecorder recorder;
        TtsVoicePlayer player;
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        const QByteArray pcm = tone(4800, 48000); // 100 ms
        player.startPlayingTts(StreamId{1, 1, 1}, pcm, 48000,
                               rate == 0.f ? std::nullopt : std::optional<float>(rate));
        QCOMPARE(player.playbackRate(), qreal(applied));
        player.markStreamEnded(StreamId{1, 1, 1});
        QTRY_VERIFY(!recorder.allBytes().isEmpty());
        // The output gets fewer frames the faster the rate: 2400 at rate 2, 1600 at 3 and 48000 at
        // 0.1.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.allBytes().size() / 4, qRound(4800 / applied), 2000);
        recorder.playAll();
        QTRY_COMPARE(ends.size(), 1);
        // The end is given in the time of the original data, so it stays at 100 ms for every rate.
        QCOMPARE(ends.at(0).at(0).toLongLong(), 100);
    }

    void pauseHoldsTheClock()
    {
        AudioRecorder recorder;
        TtsVoicePlayer player;
        QSignalSpy paused(&player, &MediaPlayer::paused);
        player.startPlayingTts(StreamId{1, 1, 1}, tone(48000), 48000);
        // The clock moves only over frames already written, so data has to arrive before the first
        // tick.
        QTRY_VERIFY(!recorder.allBytes().isEmpty());
        recorder.tick(200);
        QTRY_COMPARE(player.currentTimeMs(), 200);
        player.pausePlayback();
        QTRY_COMPARE(paused.size(), 1);
        QCOMPARE(paused.at(0).at(0).toLongLong(), 200);
        // The output is suspended and ignores this tick; after resuming, 300 ms more lead to 500
        // and not to 800.
        recorder.tick(300);
        QTest::qWait(50);
        QCOMPARE(player.currentTimeMs(), 200);
        player.resumePlayback();
        recorder.tick(300);
        QTRY_COMPARE(player.currentTimeMs(), 500);
    }

    // A new stream replaces the old one: the old is aborted, its late reports dropped.
    void newStreamReplacesTheOld()
    {
        AudioRecorder recorder;
        TtsVoicePlayer player;
        player.startPlayingTts(StreamId{1, 1, 1}, tone(4800), 48000);
        QPointer<QIODevice> first = player.currentDevice();
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        // Ends the first stream just before it is replaced, so a late end report from it would be
        // caught by the spy.
        player.markStreamEnded(StreamId{1, 1, 1});
        player.startPlayingTts(StreamId{1, 1, 2}, tone(2400), 48000);
        // Checked without waiting: the old device must be gone as soon as startPlayingTts returns.
        QVERIFY(first.isNull());
        player.markStreamEnded(StreamId{1, 1, 1}); // the old id: ignored
        recorder.playAll();
        QTest::qWait(100);
        // All of the second stream was played, but its end is not marked yet and the old id did
        // not count.
        QCOMPARE(ends.size(), 0);
        player.markStreamEnded(StreamId{1, 1, 2});
        recorder.playAll();
        QTRY_COMPARE(ends.size(), 1);
        // 2400 frames at 48000 Hz are 50 ms, so this end belongs to the second stream.
        QCOMPARE(ends.at(0).at(0).toLongLong(), 50);
    }

    void emptyChunkWarns()
    {
        AudioRecorder recorder;
        TtsVoicePlayer player;
        player.startPlayingTts(StreamId{1, 1, 1}, QByteArray(), 48000);
        // Registered after the stream was started with empty data, so the warning awaited here is
        // the one from appendData.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^pcmData is empty for streamId:"));
        player.appendData(StreamId{1, 1, 1}, QByteArray());
        QCOMPARE(static_cast<PcmStream *>(player.currentDevice())->durationMs(), 0);
    }
};

// Supplies the application object whose event loop the waits above depend on. The moc include
// follows because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
