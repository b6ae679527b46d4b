#include "mediaplayerbackend.h"
#include "pcmaudiooutput.h"
#include "pcmstream.h"
#include "ttsplayer.h"

#include <QtCore/qprocess.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtMultimedia/qmediadevices.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>

namespace {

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
    QProcess m_server;

private slots:
    void initTestCase()
    {
        const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulseaudio.isEmpty())
            QSKIP("pulseaudio is not installed (scripts/setup installs it)");
        QVERIFY(m_dir.isValid());
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(QString::fromLatin1(name), m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(pulseaudio, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                    "--log-target=stderr", "--log-level=error",
                                    "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                                    "-L", "module-null-sink sink_name=speaker"});
        QVERIFY(m_server.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 10000);
        // Before anything of Qt Multimedia connects to a sound server.
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        QTRY_VERIFY_WITH_TIMEOUT(!QMediaDevices::defaultAudioOutput().isNull(), 5000);
    }

    void cleanupTestCase()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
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
        QTRY_VERIFY(backend->output());
        QVERIFY(qobject_cast<SinkAudioOutput *>(backend->output()));
        QVERIFY(!backend->output()->isSilent());
        player.appendData(StreamId{1, 1, 1}, tone(200));
        player.markStreamEnded(StreamId{1, 1, 1});
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1, 10000);
        QCOMPARE(errors.size(), 0);
        // The sink takes the audio at the speed it plays it.
        QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ends.at(0).at(0).toLongLong(), 400);
        QVERIFY(times.size() >= 3);
        qint64 last = -1;
        for (const auto &args : times) {
            QVERIFY(args.at(0).toLongLong() >= last);
            last = args.at(0).toLongLong();
        }
    }
};

QTEST_MAIN(TestPcmSoundServer)
#include "tst_pcmsoundserver.moc"
