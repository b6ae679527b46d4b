#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <memory>

using namespace ProgramDriver;

// A guest who reads with a screen reader and leaves books the moment a
// page has turned: its listener is registered on the accessibility bus for
// the events every screen reader asks for the whole time, so the program
// tells it of every item that changes, comes and goes. The novel, the paper
// and the comic are each opened and left many times, by Back and by
// Alt+Left, right after their pages were turned (quickly, several presses in
// a row, or slowly, one press a while after the other), while the wait
// before the place turned to is kept still runs: the view is closed with its
// place still to keep, its page work still queued and, in the paper, its
// layouts still to come. The program goes on each time with nothing to
// report, and Ctrl+Q from inside a book ends it with status 0 and no crash
// record.
class JourneyLeaveTest : public JourneySteps::Journey
{
    Q_OBJECT

    QImage shelf;
    std::unique_ptr<ScreenReaderListener> listener;
    bool readOnce = false;

    // Tiles of the shelf, newest first.
    enum Tile { Comic, Paper, Novel };

    // The first card of the Continue row above the shelf, in the fresh
    // window: its cover reads the book it holds, the book read last.
    static constexpr QPoint lastReadCover = QPoint(337, 177);

    // The book of `tile` opened and shown, with the keyboard on its view:
    // from the shelf's grid through its details, or, when it is the book
    // read last, by the Continue row's first card.
    void open(Tile tile, bool fromContinueRow)
    {
        focusWindow(window);
        if (fromContinueRow) {
            settle(window, 300);
            click(window, lastReadCover);
            const Seen reader = watchWindow(app, seen, [&](const QImage &now) { return !showsShelfFrame(now, shelf); },
                                            30000);
            if (reader.ms < 0) {
                JourneySteps::keepPicture(QStringLiteral("journey-leave-continue-row"), window);
                QFAIL("the Continue card reads the book");
            }
        } else {
            // Once a book was read, the Continue row above the shelf moves it down.
            openFromShelf(window, tile, readOnce);
            if (QTest::currentTestFailed())
                return;
            readerComes(app, seen, window);
        }
        const Seen drawn = watchWindow(app, seen, titlePageDrawn, 30000);
        QVERIFY2(drawn.ms >= 0, "the book's page is drawn");
        readOnce = true;
    }

    // Turns `presses` pages by the arrow key `key`, `pauseMs` apart; the
    // last one is not waited for.
    void turn(const QString &key, int presses, int pauseMs)
    {
        for (int i = 0; i < presses; ++i)
            pressKeys({key}, i + 1 < presses ? pauseMs : 0);
    }

    // Leaves the book at once, by Back or by Alt+Left. The page goes once
    // the shelf has slid in; what a closed view left behind would run within
    // a moment of that.
    void leave(bool byBack, const QString &what)
    {
        JourneySteps::leaveForTheShelf(session, window, shelf, byBack ? QString() : QStringLiteral("alt+Left"), 500,
                                       QStringLiteral("journey-leave"), what);
    }

private slots:
    void initTestCase()
    {
        // The program as it is installed, its QML compiled ahead of time:
        // the suite's switch that compiles every file from its source at run
        // time would run other code than the reader's.
        qunsetenv("QML_DISABLE_DISK_CACHE");
        guestWithBooks(session, window, size,
                       {dataFile(QStringLiteral("epub/moby-dick.epub")),
                        dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
                        dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))});
        QVERIFY(settle(window, 1000));
        shelf = grab(window);
        listener = std::make_unique<ScreenReaderListener>(session);
        QVERIFY2(listener->isListening(), "the registry takes a screen reader's registrations");
    }

    void leavingABookRightAfterItsPagesTurn_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("visits");
        QTest::newRow("novel") << int(Novel) << 20;
        QTest::newRow("paper") << int(Paper) << 20;
        QTest::newRow("comic") << int(Comic) << 20;
    }

    // Each visit turns the pages and leaves at once, the four ways in turn:
    // quick turns on and Back, slow turns on and Alt+Left, quick turns back
    // and Alt+Left, slow turns back and Back, so that the book stays within
    // its first pages. The first visit opens the book from the shelf, the
    // others by the Continue row, whose books are fetched again as the shelf
    // comes back.
    void leavingABookRightAfterItsPagesTurn()
    {
        QFETCH(int, tile);
        QFETCH(int, visits);
        QElapsedTimer clock;
        clock.start();
        for (int visit = 0; visit < visits; ++visit) {
            const bool quick = visit % 2 == 0;
            const bool byBack = visit % 4 == 0 || visit % 4 == 3;
            const QString what = QStringLiteral("%1 from the book after %2 turns (visit %3)")
                                     .arg(byBack ? QStringLiteral("Back") : QStringLiteral("Alt+Left"),
                                          quick ? QStringLiteral("quick") : QStringLiteral("slow"))
                                     .arg(visit + 1);
            open(Tile(tile), visit > 0);
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(what));
            const QString key = visit % 4 < 2 ? QStringLiteral("Right") : QStringLiteral("Left");
            if (quick)
                turn(key, 3, 60);
            else
                turn(key, 2, 700);
            leave(byBack, what);
            QVERIFY(!QTest::currentTestFailed());
        }
        qInfo("%d visits in %lld ms", visits, clock.elapsed());
        QVERIFY2(listener->eventsHeard() > 0, "the screen reader heard the program's events");
    }

    void quittingFromInsideABookRightAfterATurn()
    {
        open(Paper, false);
        QVERIFY(!QTest::currentTestFailed());
        turn(QStringLiteral("Right"), 2, 60);
        pressKeys({QStringLiteral("ctrl+q")}, 0);
        QVERIFY2(app.waitForFinished(60000), "Ctrl+Q ends the program");
        seen += app.readAll();
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-leave-quit"));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(crashRecords(session.profile).isEmpty(), qPrintable(crashRecords(session.profile).join(u' ')));
    }

    void cleanupTestCase()
    {
        listener.reset();
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-leave"));
    }
};

QTEST_MAIN(JourneyLeaveTest)
#include "tst_journey_leave.moc"
