#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;

// A guest who reads with a screen reader: its listener is registered on the
// accessibility bus for the events every screen reader asks for, so the
// program tells it of every item that changes, comes and goes. The guest
// opens a novel, the paper and a comic and leaves each (by Back and by
// Alt+Left), and the program goes on each time with nothing to report;
// then quits with Ctrl+Q from inside a book, and the program ends with
// status 0 and no crash record.
class JourneyScreenReaderTest : public JourneySteps::Journey
{
    Q_OBJECT

    QImage shelf;

    // Tiles of the shelf, newest first.
    enum Tile { Comic, Paper, Novel };

    void open(Tile tile)
    {
        focusWindow(window);
        // Once a book was read, the Continue row above the shelf moves it
        // down as it comes: the card is clicked where the shelf shows it.
        openShownFromShelf(session, window, JourneySteps::novelPaperAndComicTitle(tile));
        if (QTest::currentTestFailed())
            return;
        readerComes(app, seen, window);
        QVERIFY2(settle(window, 1500), "the book comes to rest");
        focusWindow(window);
    }

    // Leaves the book by `how` and waits for the shelf; the program still
    // runs well after the reader's items were let go, and has no crash to
    // tell of.
    void leave(const QString &how, const char *what)
    {
        // The reader's items go a moment after the view is closed.
        JourneySteps::leaveForTheShelf(session, window, shelf, how == QLatin1String("Back") ? QString() : how, 3000,
                                       QStringLiteral("journey-screenreader"), QLatin1String(what));
        if (QTest::currentTestFailed())
            return;
        settle(window, 500);
    }

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size, JourneySteps::novelPaperAndComic());
        QVERIFY(settle(window, 1000));
        shelf = grab(window);
    }

    void leavingEveryKindOfBookWhileAScreenReaderListens()
    {
        ScreenReaderListener listener(session);
        QVERIFY2(listener.isListening(), "the registry takes a screen reader's registrations");

        const struct
        {
            Tile tile;
            const char *how;
            const char *what;
        } visits[] = {{Novel, "Back", "Back from the novel shows the shelf"},
                      {Paper, "alt+Left", "Alt+Left from the paper shows the shelf"},
                      {Comic, "Back", "Back from the comic shows the shelf"},
                      {Novel, "alt+Left", "Alt+Left from the novel shows the shelf"}};
        for (const auto &visit : visits) {
            open(visit.tile);
            QVERIFY(!QTest::currentTestFailed());
            leave(QString::fromLatin1(visit.how), visit.what);
            QVERIFY(!QTest::currentTestFailed());
        }

        // The program told the listener what went on.
        QTest::qWait(200);
        QVERIFY2(listener.eventsHeard() > 0, "the screen reader heard the program's events");
    }

    void quittingFromInsideABookWhileAScreenReaderListens()
    {
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        open(Novel);
        QVERIFY(!QTest::currentTestFailed());
        JourneySteps::quitFromInsideABook(session, QStringLiteral("journey-screenreader-quit"));
    }
};

QTEST_MAIN(JourneyScreenReaderTest)
#include "tst_journey_screenreader.moc"
