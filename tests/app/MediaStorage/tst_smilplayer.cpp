/*
 * Plays short clips of a generated tone out of an EPUB archive through the real media framework,
 * first on a player directly and then through the shared store. The book is written once and used
 * by both playback tests. Signals from real playback arrive at their own pace, so they are waited
 * for with generous limits, while answers given within the call itself are checked without
 * waiting. The last test covers a narration file that the archive lacks.
 */
#include "epubtestbooks.h"
#include "mediastore.h"
#include "smilplayer.h"

#include <QtCore/qendian.h>
#include <QtCore/qregularexpression.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

#include <cmath>

namespace {

// A 16-bit mono WAV file of a tone.
QByteArray wav(int ms, int rate = 16000)
{
    // For 1500 ms at 16000 Hz this makes 24000 frames, and at two bytes a frame 48000 bytes of
    // samples.
    const int frames = rate * ms / 1000;
    QByteArray data(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate)), data.data() + 2 * i);
    QByteArray h(44, '\0');
    char *p = h.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size leaves out the 8 bytes before it ends: 44 header bytes less 8 is 36, plus the
    // samples. For 48000 bytes of samples the field holds 48036.
    qToLittleEndian<quint32>(36 + data.size(), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    // The format part is 16 bytes long and describes uncompressed PCM with one channel. The byte
    // rate and the frame size follow from two bytes per frame, so a change of sample width or
    // channel count has to be made in all of these fields and in the sample loop.
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(rate, p + 24);
    qToLittleEndian<quint32>(rate * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(data.size(), p + 40);
    return h + data;
}

// Begin and end are in milliseconds. The fragment and the chapter are fixed, so entries from here
// differ in times and source alone.
SmilChapterEntry clip(qint64 begin, qint64 end, const QString &src)
{
    SmilChapterEntry e;
    e.fragmentId = QStringLiteral("w1");
    e.audioSrc = src;
    e.clipBegin = begin;
    e.clipEnd = end;
    e.chapterIndex = 1;
    return e;
}

} // namespace

class TestSmilPlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_book;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_book = EpubTest::writeEpub(m_dir, QStringLiteral("narrated.epub"),
                                     {{QStringLiteral("OPS/audio/tone.wav"), wav(1500)}});
    }

    // The real media framework plays the clip out of the archive: the pending
    // seek lands on the clip's start, and the file plays to its end.
    void playsAClipOutOfTheArchive()
    {
        SmilPlayer player({{"source", QUrl::fromLocalFile(m_book).toString()}});
        QSignalSpy playing(&player, &MediaPlayer::playing);
        QSignalSpy times(&player, &MediaPlayer::updatePlaybackTimeChanged);
        QSignalSpy ends(&player, &MediaPlayer::endReached);
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        player.playMediaWithParams(clip(1000, 1400, QStringLiteral("OPS/audio/tone.wav")), false);
        QCOMPARE(player.currentAudioSrc(), QStringLiteral("OPS/audio/tone.wav"));
        // Opening the media takes place in the background, so playback and the clip's end are both
        // awaited. The tone lasts 1500 ms, which leaves 100 ms of file after this clip.
        QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1, 10000);
        QCOMPARE(errors.size(), 0);
        // Positions start at the clip, not at the file's start.
        QVERIFY(!times.isEmpty());
        // A position may lie up to 100 ms before the clip's start of 1000, and 0 is accepted as
        // well. A value such as 300 would mean that the seek did not take effect before playing
        // began.
        for (const auto &args : times)
            QVERIFY2(args.at(0).toLongLong() >= 900 || args.at(0).toLongLong() == 0,
                     qPrintable(QString::number(args.at(0).toLongLong())));
        QVERIFY(ends.at(0).at(0).toLongLong() >= 1400);

        // The same file again only seeks and says it plays at once.
        const QIODevice *device = player.currentDevice();
        // Cleared so that the count below belongs to the second request alone. No event is handled
        // between that request and the check, so the signal has to come from inside the call. The
        // unchanged device shows that the archive entry was not opened again.
        playing.clear();
        player.playMediaWithParams(clip(200, 600, QStringLiteral("OPS/audio/tone.wav")), true);
        QCOMPARE(playing.size(), 1);
        QCOMPARE(player.currentDevice(), device);
        // This spy was not cleared, so the second clip's end brings it to two.
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 2, 10000);
    }

    void throughTheStoreTheClipEndsOnce()
    {
        MediaStore *store = MediaStore::instance();
        const PlayerIdType id = store->createPlayerId();
        QSignalSpy ends(store, &MediaStore::playerClipEndReached);
        QSignalSpy playing(store, &MediaStore::playerPlaying);
        const SmilChapterEntry entry = clip(300, 700, QStringLiteral("OPS/audio/tone.wav"));
        store->playMediaWithParams(id, {{"source", QUrl::fromLocalFile(m_book).toString()}}, entry, false);
        QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty(), 10000);
        // The store's signals carry the entry as their second argument, and it has to equal the
        // one passed in, so a listener can tell which clip is meant.
        QCOMPARE(playing.first().at(1).value<SmilChapterEntry>(), entry);
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() == 1, 10000);
        QCOMPARE(ends.at(0).at(1).value<SmilChapterEntry>(), entry);
        QVERIFY(store->hasValidSmilForPlayer(id));
        // Playing on to the file's end does not report the clip again.
        QTRY_VERIFY_WITH_TIMEOUT(!store->isPlaying(id), 10000);
        // The clip ends at 700 ms and the tone at 1500, so the player runs on for about 800 ms
        // past the reported end before this count is taken again.
        QCOMPARE(ends.size(), 1);
        store->releasePlayer(id);
    }

    // The sample book's overlay names an audio file the archive lacks.
    void missingNarrationFile()
    {
        const QString book = SampleBooks::path(QStringLiteral("epub/moby-dick-mo.epub"));
        QVERIFY2(QFileInfo::exists(book), qPrintable(book));
        SmilPlayer player({{"source", QUrl::fromLocalFile(book).toString()}});
        QSignalSpy errors(&player, &MediaPlayer::errorOccurred);
        const SmilChapterEntry entry = clip(24500, 29268, QStringLiteral("OPS/audio/mobydick_001_002_melville.mp4"));
        // An expected warning has to be announced before the call that logs it, and the test fails
        // if it never comes. It is announced once per attempt, which also proves that the second
        // attempt really reads the archive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        player.playMediaWithParams(entry, false);
        QCOMPARE(errors.size(), 1);
        // After a failure neither a source nor a device is kept. Otherwise the same request made
        // again could be taken for the file already open.
        QVERIFY(player.currentAudioSrc().isEmpty());
        QVERIFY(!player.currentDevice());
        // The next request tries the archive again.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("EpubFileDevice: cannot read"));
        player.playMediaWithParams(entry, false);
        QCOMPARE(errors.size(), 2);
        QTest::ignoreMessage(QtWarningMsg, "No audio source provided in SmilChapterEntry");
        // An entry without an audio source is turned down with a warning.
        player.playMediaWithParams(SmilChapterEntry(), false);
    }
};

QTEST_MAIN(TestSmilPlayer)
#include "tst_smilplayer.moc"
