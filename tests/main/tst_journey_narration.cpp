#include "journeysteps.h"
#include "narratedbook.h"
#include "privatesoundserver.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <cmath>

using namespace ProgramDriver;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

namespace {

using NarratedBook::narratedColour;

} // namespace

// A guest plays a book's narration in the running program, with a sound
// server of the test's own (a null sink) taking the sound: while it plays,
// the element being read carries the book's own mark, and the mark moves on
// paragraph by paragraph, and at its end Play is back; a narrated book
// whose sound file is missing is read by a voice instead, which a guest is
// asked to choose.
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

        const QString narrated = NarratedBook::write(m_dir, QStringLiteral("narrated.epub"),
                                                   QStringLiteral("A Narrated Chapter"), true);
        const QString missing = NarratedBook::write(m_dir, QStringLiteral("narrated-missing.epub"),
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
        // And Play is back, off: the narration's last clip ends with its
        // sound, and nothing plays any more.
        const auto playBack = [this] {
            for (const ShownItem &item : shownItems(session)) {
                if (item.name == QLatin1String("Play") && item.role == QLatin1String("check box"))
                    return !item.has(ShownItem::checked);
            }
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(playBack(), qPrintable(shownTexts(session).join(u'|')), 10000);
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
