/*
 * Checks playback on a machine without an audio device, first on SilentAudioOutput alone and then
 * through a whole TtsVoicePlayer. The setup points the sound client at a socket that does not
 * exist, and has to do so before the first query for audio devices. The silent output counts
 * frames as played by the clock, and the player derives its positions and its end from that count.
 */
#include "mediaplayerbackend.h"
#include "pcmaudiooutput.h"
#include "ttsplayer.h"

#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtMultimedia/qmediadevices.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

// Without a sound server (as on CI) speech still plays, silently, at the pace
// of real time.
class TestPcmSilentOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A skip here skips the whole class, since the player would otherwise pick the real device.
    void initTestCase()
    {
        // A server address where none listens.
        qputenv("PULSE_SERVER", ("unix:" + m_dir.filePath("none")).toLocal8Bit());
        if (!QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("this machine has an audio output without a sound server");
    }

    // The played count follows elapsed time but never passes what was written, and it stands still
    // while suspended.
    void silentClock()
    {
        SilentAudioOutput output;
        QVERIFY(output.start(10000));
        // The whole buffer is free at the start: frames for bufferMs at 10000 Hz, times 4 bytes a
        // frame.
        QCOMPARE(output.bytesFree(), 10000 * SilentAudioOutput::bufferMs / 1000 * 4);
        QByteArray frames(1000 * 4, '\0'); // 100 ms
        QCOMPARE(output.write(frames.constData(), frames.size()), frames.size());
        QCOMPARE(output.playedFrames(), 0);
        QTest::qWait(50);
        const qint64 played = output.playedFrames();
        // 50 ms at 10000 Hz are 500 frames; the wide range allows for inexact timers, up to the
        // 1000 written.
        QVERIFY2(played >= 300 && played <= 1000, qPrintable(QString::number(played)));
        output.suspend();
        const qint64 held = output.playedFrames();
        QTest::qWait(40);
        QCOMPARE(output.playedFrames(), held);
        output.resume();
        QTRY_COMPARE(output.playedFrames(), 1000);
        // Run dry, the clock does not bank the idle time.
        QTest::qWait(100);
        QCOMPARE(output.write(frames.constData(), frames.size()), frames.size());
        // Had the 100 ms of idling been counted, the clock would jump by 1000 frames to 2000 at
        // once. Starting from 1000, under 200 may have passed.
        QVERIFY(output.playedFrames() < 1200);
    }

    void streamEndsAtRealTimePace()
    {
        TtsVoicePlayer player;
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        QElapsedTimer clock;
        clock.start();
        // 76800 bytes are 19200 frames.
        player.startPlayingTts(StreamId{1, 1, 1}, QByteArray(48000 * 4 * 4 / 10, '\0'), 48000); // 400 ms
        // Without this the player would wait for more audio and never report its end.
        player.markStreamEnded(StreamId{1, 1, 1});
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1, 5000);
        const qint64 took = clock.elapsed();
        // The lower limit leaves 20 ms for timer rounding; an output that swallowed the audio at
        // once would finish far below it.
        QVERIFY2(took >= 380 && took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(ends.at(0).at(0).toLongLong(), 400);
        auto *backend = qobject_cast<PcmPlayerBackend *>(player.backend());
        QVERIFY(backend && backend->output() && backend->output()->isSilent());
        // Positions moved on in between, as highlights need them to.
        QVERIFY(times.size() >= 5);
    }
};

QTEST_MAIN(TestPcmSilentOutput)
#include "tst_pcmsilentoutput.moc"
