#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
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

    // The guest opens the paper with the screen reader listening: the view
    // holds the first page, named by its number, and its lines as drawn in
    // reading order, the title at its top. Page Down brings the page's foot
    // into view, with the last line of its right column, and the top of the
    // second page with that page's first line; Page Down again leaves the
    // first page, whose lines go with it.
    void readingThePaperPageByPageWhileAScreenReaderListens()
    {
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        open(Paper);
        QVERIFY(!QTest::currentTestFailed());
        // A step that fails still leaves the paper for the next visit.
        auto leaveOnFailure = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                leave(QStringLiteral("Back"), "Back from the paper shows the shelf");
        });

        const QString pageOne = QStringLiteral("Page 1");
        const QString title = QStringLiteral("Trace-based Just-in-Time Type Specialization for Dynamic");
        const QString second = QStringLiteral("Languages");
        QVERIFY2(showsTexts(session, {pageOne, title, second}, 60000), "the first page's lines are read");
        QStringList shown = shownTexts(session);
        QVERIFY2(shown.indexOf(pageOne) < shown.indexOf(title) && shown.indexOf(title) < shown.indexOf(second),
                 "the page holds its lines in reading order");
        const std::optional<FocusedItem> titlePlace = shownItemPlace(session, title);
        QVERIFY(titlePlace);
        const std::optional<FocusedItem> secondPlace = shownItemPlace(session, second);
        QVERIFY(secondPlace);
        // Placed where they are drawn: the title across the page, the rest
        // of it centred below.
        QVERIFY2(titlePlace->place.width() > 3 * secondPlace->place.width()
                     && secondPlace->place.top() >= titlePlace->place.bottom() - 2
                     && secondPlace->place.left() > titlePlace->place.left(),
                 "the lines are placed where they are drawn");

        focusWindow(window);
        pressKeys({QStringLiteral("Page_Down")});
        const QString lastLine = QStringLiteral("or that the same types will occur in subsequent loop iterations.");
        const QString pageTwo = QStringLiteral("Page 2");
        const QString nextFirst = QStringLiteral("Hence, recording and compiling a trace speculates that the path and");
        QVERIFY2(showsTexts(session, {lastLine, pageTwo, nextFirst}, 60000),
                 "the first page's last line and the second page's first are read");
        shown = shownTexts(session);
        QVERIFY2(shown.indexOf(lastLine) < shown.indexOf(pageTwo) && shown.indexOf(pageTwo) < shown.indexOf(nextFirst),
                 "the second page follows the first");
        QVERIFY2(!shown.contains(title), "the title scrolled out of view is not read");

        pressKeys({QStringLiteral("Page_Down")});
        QDeadlineTimer deadline(30000);
        while (shownTexts(session).contains(lastLine) && !deadline.hasExpired())
            QTest::qWait(200);
        shown = shownTexts(session);
        QVERIFY2(!shown.contains(lastLine) && !shown.contains(pageOne), "the first page's lines go with the page");
        QVERIFY2(shown.contains(pageTwo), "the second page is read");

        leaveOnFailure.dismiss();
        leave(QStringLiteral("Back"), "Back from the paper shows the shelf");
        QVERIFY(!QTest::currentTestFailed());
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
