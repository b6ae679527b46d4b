#include "journeysteps.h"
#include "privatesoundserver.h"
#include "programdriver.h"
#include "qzip/qzip.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QtTest>

#include <cmath>

using namespace ProgramDriver;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

namespace {

// The colour the book's own style gives the element being narrated.
const QColor narratedColour(0xff, 0xcc, 0x00);
constexpr int paragraphs = 6;
constexpr int clipMs = 700;

// A WAV file of a tone, 16-bit mono at 22050 Hz: the narration's real sound.
QByteArray toneWav(int milliseconds)
{
    const int rate = 22050;
    const quint32 samples = quint32(rate * milliseconds / 1000);
    QByteArray data(int(samples * 2), Qt::Uninitialized);
    for (quint32 i = 0; i < samples; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
        qToLittleEndian(v, data.data() + 2 * i);
    }
    QByteArray wav("RIFF");
    const auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    u32(36 + quint32(data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(data.size()));
    return wav + data;
}

// A one-chapter book narrated paragraph by paragraph from one sound file,
// whose package names the class its style marks the narrated element with.
// Without `withSound` its sound file is missing from the book.
QString writeNarratedBook(const QTemporaryDir &dir, const QString &name, const QString &title, bool withSound)
{
    QByteArray body;
    QByteArray pars;
    for (int i = 0; i < paragraphs; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<p id=\"p" + n + "\">Paragraph " + n + " of the narrated chapter, read aloud by its recording.</p>\n";
        pars += "<par><text src=\"../c1.xhtml#p" + n + "\"/><audio src=\"../audio/narration.wav\" clipBegin=\""
                + QByteArray::number(i * clipMs) + "ms\" clipEnd=\"" + QByteArray::number((i + 1) * clipMs)
                + "ms\"/></par>";
    }
    const QString path = dir.filePath(name);
    Helpers::QZipWriter zip(path);
    zip.addFile(QStringLiteral("mimetype"), "application/epub+zip");
    zip.addFile(QStringLiteral("META-INF/container.xml"),
                "<?xml version=\"1.0\"?><container version=\"1.0\" "
                "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
    zip.addFile(QStringLiteral("OPS/package.opf"),
                "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                "unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                "<dc:identifier id=\"uid\">urn:uuid:" + name.toUtf8() + "</dc:identifier><dc:title>" + title.toUtf8()
                + "</dc:title><dc:creator>A Reader</dc:creator><dc:language>en</dc:language>"
                  "<meta property=\"media:active-class\">now-narrated</meta>"
                  "<meta property=\"media:duration\">PT4.2S</meta></metadata><manifest>"
                  "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
                  "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\" media-overlay=\"s1\"/>"
                  "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/>"
                  "<item id=\"s1\" href=\"smil/c1.smil\" media-type=\"application/smil+xml\"/>"
                  "<item id=\"a\" href=\"audio/narration.wav\" media-type=\"audio/x-wav\"/>"
                  "</manifest><spine><itemref idref=\"c1\"/></spine></package>");
    zip.addFile(QStringLiteral("OPS/nav.xhtml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
                "<nav epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">The chapter</a></li></ol></nav></body></html>");
    zip.addFile(QStringLiteral("OPS/c1.xhtml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                "<head><title>The chapter</title><link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"
                "</head><body>" + body + "</body></html>");
    zip.addFile(QStringLiteral("OPS/book.css"),
                "p { margin: 0.8em 0; font-size: 1.3em; } .now-narrated { background-color: #ffcc00; }");
    zip.addFile(QStringLiteral("OPS/smil/c1.smil"),
                "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                + pars + "</seq></body></smil>");
    if (withSound)
        zip.addFile(QStringLiteral("OPS/audio/narration.wav"), toneWav(paragraphs * clipMs + 500));
    zip.close();
    return path;
}

} // namespace

// A guest plays a book's narration in the running program, with a sound
// server of the test's own (a null sink) taking the sound: while it plays,
// the element being read carries the book's own mark, and the mark moves on
// paragraph by paragraph; a narrated book whose sound file is missing is
// read by a voice instead, which a guest is asked to choose.
class JourneyNarrationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    Session session;
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    WId window = 0;
    QSize size;

    // The shelf's tiles, newest first.
    static constexpr int missingTile = 0;
    static constexpr int narratedTile = 1;

    QPoint playButton() const { return QPoint(48, size.height() - 38); }

    void openBook(int tile, bool continueRow)
    {
        focusWindow(window);
        openAndWaitForPage(app, seen, window, tile, continueRow, readingArea(grab(window)), 0.01, 2000);
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 1000);
    }

private slots:
    void initTestCase()
    {
        if (PrivateSoundServer::program().isEmpty())
            QSKIP("pulseaudio is not installed (scripts/setup installs it)");
        QVERIFY(m_dir.isValid());
        // The program takes the test's environment: its sound goes there.
        QVERIFY(PrivateSoundServer::start(m_server, m_dir.path()));

        const QString narrated = writeNarratedBook(m_dir, QStringLiteral("narrated.epub"),
                                                   QStringLiteral("A Narrated Chapter"), true);
        const QString missing = writeNarratedBook(m_dir, QStringLiteral("narrated-missing.epub"),
                                                  QStringLiteral("A Chapter Without Its Sound"), false);
        guestWithBooks(session, window, size, {narrated, missing});
    }

    void cleanupTestCase()
    {
        PrivateSoundServer::stop(m_server);
    }

    // Play: the paragraph heard carries the book's colour, and the colour
    // moves down the page as the narration goes on.
    void narratedElementIsMarkedAndMovesOn()
    {
        openBook(narratedTile, false);
        const QImage before = grab(window);
        QCOMPARE(findColour(before, narratedColour, readingArea(before), 20).count, 0);
        click(window, playButton());
        QList<int> rows;
        QImage first;
        QImage later;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QTest::qWait(250);
            const QImage now = grab(window);
            const ColourSpot spot = findColour(now, narratedColour, readingArea(now), 20);
            if (spot.count < 200)
                continue;
            if (first.isNull())
                first = now;
            if (rows.isEmpty() || std::abs(rows.last() - spot.centre.y()) > 8)
                rows << spot.centre.y();
            if (rows.size() >= 3) {
                later = now;
                break;
            }
        }
        keepPicture(QStringLiteral("narration-1"), window);
        keepOutput(app, seen, QStringLiteral("narration-1"));
        QVERIFY2(!first.isNull(), "the narrated paragraph is marked");
        QVERIFY2(rows.size() >= 3, qPrintable(QStringLiteral("the mark moved on: rows %1").arg(
                                      QString::number(rows.size()))));
        // Down the page, paragraph by paragraph.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i) > rows.at(i - 1));
        QVERIFY(differingShare(first.copy(readingArea(first)), later.copy(readingArea(later))) > 0.0005);
        // Played to its end, the mark goes.
        QDeadlineTimer end(20000);
        QImage done;
        do {
            QTest::qWait(500);
            done = grab(window);
        } while (findColour(done, narratedColour, readingArea(done), 20).count > 0 && !end.hasExpired());
        keepPicture(QStringLiteral("narration-2"), window);
        QCOMPARE(findColour(done, narratedColour, readingArea(done), 20).count, 0);
        click(window, Points::readerBack());
        settle(window, 2000);
    }

    // The book whose sound file is missing: its narration has nothing to
    // play, so Play is there for the voice, which reads the book instead; a
    // guest without a voice is asked to choose one.
    void missingSoundIsTold()
    {
        openBook(missingTile, true);
        QVERIFY(waitForOutput(app, seen, "narration has nothing to play", 5000));
        click(window, playButton());
        const bool asked = showsTexts(session, {QStringLiteral("Select Voice"), QStringLiteral("Local")}, 15000);
        keepPicture(QStringLiteral("narration-3"), window);
        keepOutput(app, seen, QStringLiteral("narration-3"));
        QVERIFY2(asked, qPrintable(shownTexts(session).join(QLatin1Char('|'))));
        QVERIFY(!seen.contains("Narration can't be played"));
        const QImage page = grab(window);
        QCOMPARE(findColour(page, narratedColour, readingArea(page), 20).count, 0);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
    }
};

QTEST_MAIN(JourneyNarrationTest)
#include "tst_journey_narration.moc"
