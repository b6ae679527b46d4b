/*
 * Plays a generated tone through a real audio sink and checks the sink's type, the timing, the end
 * position and the order of the reported positions. The server has to run before Qt Multimedia
 * first looks for devices, so it is started in the setup and stopped after the last test. The
 * audio comes in two chunks followed by an end mark, and the player reports its end when both have
 * been played.
 */
#include "mediaplayerbackend.h"
#include "pcmaudiooutput.h"
#include "pcmstream.h"
#include "privatesoundserver.h"
#include "ttsplayer.h"

#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtMultimedia/qmediadevices.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>

namespace {

// Mono float sine at 440 Hz. At 48000 Hz, 200 ms are 9600 frames and exactly 88 periods, so two
// such chunks join without a click.
QByteArray tone(int ms, int rate = 48000)
{
    const int frames = rate * ms / 1000;
    QByteArray out(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const float v = float(0.3 * std::sin(2 * M_PI * 440.0 * i / rate));
        std::memcpy(out.data() + 4 * i, &v, 4);
    }
    return out;
}

} // namespace

// Speech through the real QAudioSink path, into a null sink of a private
// sound server that the test starts on a socket of its own.
class TestPcmSoundServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after the directory, so it is destroyed first and the server's files outlive the
    // process object.
    QProcess m_server;

private slots:
    // Without the program the whole class is skipped rather than failed.
    void initTestCase()
    {
        if (PrivateSoundServer::program().isEmpty())
            QSKIP("pulseaudio is not installed (scripts/setup installs it)");
        QVERIFY(m_dir.isValid());
        // Before anything of Qt Multimedia connects to a sound server.
        QVERIFY(PrivateSoundServer::start(m_server, m_dir.path()));
        // The device list is filled in asynchronously after the server has come up, hence the
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioOutput().isNull(), 5000);
    }

    void cleanupTestCase()
    {
        PrivateSoundServer::stop(m_server);
    }

    void sentencePlaysThroughTheSink()
    {
        TtsVoicePlayer player;
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        QElapsedTimer clock;
        clock.start();
        player.startPlayingTts(StreamId{1, 1, 1}, tone(200), 48000);
        auto *backend = qobject_cast<PcmPlayerBackend *>(player.backend());
        QVERIFY(backend);
        // The output is opened some time after the start call, not within it.
        QTRY_VERIFY(backend->output());
        // Makes sure the test does not pass on the silent output, which would also keep time and
        // reach the end.
        QVERIFY(qobject_cast<SinkAudioOutput *>(backend->output()));
        QVERIFY(!backend->output()->isSilent());
        // The second chunk comes while the first is in use, so the stream has to carry on into it
        // without a restart.
        player.appendData(StreamId{1, 1, 1}, tone(200));
        player.markStreamEnded(StreamId{1, 1, 1});
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1, 10000);
        QCOMPARE(errors.size(), 0);
        // The sink takes the audio at the speed it plays it.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        // The end position covers both chunks, 200 + 200 ms.
        QCOMPARE(ends.at(0).at(0).toLongLong(), 400);
        QVERIFY(times.size() >= 3);
        // Starting at -1 lets a first position of 0 pass. Equal positions are allowed, going back
        // is not.
        qint64 last = -1;
        for (const auto &args : times) {
            QVERIFY(args.at(0).toLongLong() >= last);
            last = args.at(0).toLongLong();
        }
    }
};

QTEST_MAIN(TestPcmSoundServer)
#include "tst_pcmsoundserver.moc"
