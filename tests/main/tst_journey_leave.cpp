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
// layouts still to come. Each book is read again and again, and the three
// in turn: then the book left moves to the front of the Continue row it was
// opened from while its page goes, and the page makes its view anew (which
// opens the document again) a moment before it goes itself. The program
// goes on each time with nothing to report and the keyboard on the card of
// the book left, in sight, and Ctrl+Q from inside a book ends it with status
// 0 and no crash record.
class JourneyLeaveTest : public JourneySteps::Journey
{
    Q_OBJECT

    QImage shelf;
    std::unique_ptr<ScreenReaderListener> listener;
    bool readOnce = false;

    // Tiles of the shelf, newest first.
    enum Tile { Comic, Paper, Novel };
    // Their books' titles, as the program names them.
    static QString title(Tile tile) { return JourneySteps::novelPaperAndComicTitle(tile); }

    // The card of the Continue row that holds the book of `tile`, counted
    // from the row's start by where the cards' Continue buttons are, as a
    // screen reader finds them; -1 when the row does not show the book.
    int continueCardOf(Tile tile)
    {
        const auto place = [this](Tile book) {
            const auto item = shownItemPlace(session, QStringLiteral("Continue reading ") + title(book));
            return item ? item->place.center().x() : -1;
        };
        const int x = place(tile);
        if (x < 0)
            return -1;
        int card = 0;
        for (const Tile other : {Comic, Paper, Novel}) {
            const int otherX = other == tile ? -1 : place(other);
            if (otherX >= 0 && otherX < x)
                ++card;
        }
        return card;
    }

    // The cover of the Continue row's card `card` above the shelf, in the
    // fresh window: it reads the book it holds. The row holds the books read,
    // the one read last first.
    static QPoint continueCover(int card) { return QPoint(337 + card * 336, 177); }

    // The book of `tile` opened and shown, with the keyboard on its view:
    // from the shelf's grid through its details (`card` -1), or by the card
    // `card` of the Continue row.
    void open(Tile tile, int card)
    {
        focusWindow(window);
        if (card >= 0) {
            settle(window, 300);
            // The row's order is the one the visits so far made: each book
            // left comes first once its place is kept.
            const int holding = continueCardOf(tile);
            QVERIFY2(holding == card, qPrintable(QStringLiteral("the Continue row's card %1 holds %2 (it is on card %3)")
                                                     .arg(card)
                                                     .arg(title(tile))
                                                     .arg(holding)));
            click(window, continueCover(card));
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
        guestWithBooks(session, window, size, JourneySteps::novelPaperAndComic());
        QVERIFY(settle(window, 1000));
        shelf = grab(window);
        listener = std::make_unique<ScreenReaderListener>(session);
        QVERIFY2(listener->isListening(), "the registry takes a screen reader's registrations");
    }

    // Each book is left 21 times: 13 times in a row, and 8 times in turn
    // with the others.
    void leavingABookRightAfterItsPagesTurn_data()
    {
        QTest::addColumn<QList<int>>("tiles");
        QTest::addColumn<int>("visits");
        QTest::newRow("novel again") << QList<int>{Novel} << 13;
        QTest::newRow("paper again") << QList<int>{Paper} << 13;
        QTest::newRow("comic again") << QList<int>{Comic} << 13;
        QTest::newRow("one after the other") << QList<int>{Novel, Paper, Comic} << 24;
    }

    // Each visit turns the pages and leaves at once; a book's visits take
    // the four ways in turn: quick turns on and Back, slow turns on and
    // Alt+Left, quick turns back and Alt+Left, slow turns back and Back, so
    // that it stays within its first pages. A book read again opens by the
    // Continue row's first card, the first time from the shelf; books read
    // in turn each open by the row's last card (the book read longest ago).
    // The Continue row's books are fetched again as the shelf comes back, the
    // book just left coming first: while its page goes, the page's book
    // moves in the list the page was opened from. A book comes first only
    // once its place is kept, which a visit that turns nothing does not do:
    // read in turn, the books go back and on by turns, back first: after its
    // visits again the comic, three spreads long, rests on its last spread,
    // where turns on turn nothing.
    void leavingABookRightAfterItsPagesTurn()
    {
        QFETCH(QList<int>, tiles);
        QFETCH(int, visits);
        QElapsedTimer clock;
        clock.start();
        const bool inTurn = tiles.size() > 1;
        for (int step = 0; step < visits; ++step) {
            const Tile tile = Tile(tiles.at(step % tiles.size()));
            const int visit = step / int(tiles.size());
            const bool quick = visit % 2 == 0;
            const bool byBack = visit % 4 == 0 || visit % 4 == 3;
            static const char *const names[] = {"comic", "paper", "novel"};
            const QString what = QStringLiteral("%1 from the %2 after %3 turns (visit %4)")
                                     .arg(byBack ? QStringLiteral("Back") : QStringLiteral("Alt+Left"),
                                          QLatin1String(names[tile]),
                                          quick ? QStringLiteral("quick") : QStringLiteral("slow"))
                                     .arg(step + 1);
            open(tile, inTurn ? int(tiles.size()) - 1 : visit > 0 ? 0 : -1);
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(what));
            const bool on = inTurn ? visit % 2 == 1 : visit % 4 < 2;
            const QString key = on ? QStringLiteral("Right") : QStringLiteral("Left");
            if (quick)
                turn(key, 3, 60);
            else
                turn(key, 2, 700);
            leave(byBack, what);
            QVERIFY(!QTest::currentTestFailed());
            // The book left has the keyboard on its card, as the screen
            // reader hears it, also where books are read in turn: there the
            // Continue row, fetched again as the shelf comes back, brings the
            // book left to its front while the keyboard is on its card.
            const QString fault = JourneySteps::keyboardOnCardOf(session, title(tile), size);
            QVERIFY2(fault.isEmpty(), qPrintable(what + QStringLiteral(": ") + fault));
        }
        qInfo("%d visits in %lld ms", visits, clock.elapsed());
        QVERIFY2(listener->eventsHeard() > 0, "the screen reader heard the program's events");
    }

    void quittingFromInsideABookRightAfterATurn()
    {
        open(Paper, -1);
        QVERIFY(!QTest::currentTestFailed());
        turn(QStringLiteral("Right"), 2, 60);
        JourneySteps::quitFromInsideABook(session, QStringLiteral("journey-leave-quit"));
    }

    void cleanupTestCase()
    {
        listener.reset();
        if (app.state() != QProcess::NotRunning)
            stop(app);
        JourneySteps::keepOutput(app, seen, QStringLiteral("journey-leave"));
    }
};

QTEST_MAIN(JourneyLeaveTest)
#include "tst_journey_leave.moc"
