#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QHash>
#include <QtTest/QtTest>

using namespace ProgramDriver;

// A guest reads the books of a fresh library in the running program as a
// person would: opens each, turns pages by keyboard and by click, jumps
// through the contents, bookmarks a page, and closes it; started again from
// the profile's data folder moved whole to another place (a home folder
// restored elsewhere), the bookshelf shows each book's cover and how far it
// was read, and each book opens where it was left with its bookmark. The slots run in order and
// share one profile; the comics' slots run once for each kind of archive.
class JourneyReadingTest : public JourneySteps::Journey
{
    Q_OBJECT

    FakeService &fake = session.fake;
    Profile &profile = session.profile;

    // The comic's settings sheet has the colour schemes of the EPUB one
    // (Auto, white, sepia, night, ...), in its first row.
    QPoint comicColorScheme(int index) const { return {Points::settingsColorScheme(size, index).x(), 102}; }

    void pointerAway()
    {
        // Off the controls, so that no hover colour is in the picture.
        movePointer(window, {600, 400});
        settle(window, 200);
    }

    // Once a book has been read the "Continue" row stands above the shelf.
    bool readSomething = false;

    void startProgram()
    {
        seen.clear();
        session.start();
    }

    void refreshWindow() { takeWindow(window, size); }

    void openBook(int shelfIndex)
    {
        focusWindow(window);
        openFromShelf(window, shelfIndex, readSomething);
        readerComes(app, seen, window);
        settle(window, 1500);
        focusWindow(window);
    }

    // The comics look alike on the shelf and in the reader (the same pages,
    // cover and title in two kinds of archive): the program's output tells
    // which book each row stored its place for, so that the rows are sure to
    // read two books, and the same one again after the restart.
    QHash<QString, int> comicBooks;

    void openComic()
    {
        QFETCH(int, tile);
        openBook(tile);
    }

    // The program's scripts met no fault in the output seen so far (a
    // restart forgets it, so this runs before each one and at the end).
    void noScriptFaults()
    {
        seen += app.readAll();
        for (const char *fault : {"ReferenceError", "TypeError"})
            QVERIFY2(!seen.contains(fault), seen.constData());
    }

    void closeBook()
    {
        click(window, Points::readerBack());
        settle(window, 2000);
        readSomething = true;
    }

    // The shelf's tiles, newest first: the comics, then the paper.
    static void comicRows()
    {
        QTest::addColumn<int>("tile");
        QTest::newRow("cbz") << 0;
        QTest::newRow("cbr") << 1;
    }
    static constexpr int paperTile = 2;

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size,
                       {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
                        dataFile(QStringLiteral("comic/Captain_Science__001-cix-cbi.cbr")),
                        dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))});
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf"));
    }

    // Each comic: two pages a spread after the cover, turned by the arrow
    // keys, Page Down and a click on the arrow at the edge; the bookmark
    // ribbon turns red on the spread it marks.
    void comicTurnsPagesAndBookmarksASpread_data() { comicRows(); }
    void comicTurnsPagesAndBookmarksASpread()
    {
        const int storedBefore = storedPositions(seen);
        openComic();
        if (QTest::currentTestFailed())
            return;
        compareWithReference(app, seen, QStringLiteral("journey-comic-cover"));
        pressKeys({QStringLiteral("Right")}, 0);
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));
        click(window, Points::readerRightArrow(size));
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-4-5"));
        pressKeys({QStringLiteral("Left")}, 0);
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));
        click(window, Points::readerLeftArrow(size));
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-cover"));
        pressKeys({QStringLiteral("Page_Down")}, 0);
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));

        click(window, Points::readerBookmark(size));
        settle(window, 1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));
        // Each turn was stored as it happened, for a book of its own.
        seen += app.readAll();
        QVERIFY2(storedPositions(seen) >= storedBefore + 3, seen.constData());
        const int book = lastStoredBook(seen);
        QVERIFY2(book >= 0, seen.constData());
        QVERIFY2(!comicBooks.values().contains(book), "each comic of the shelf is a book of its own");
        comicBooks.insert(QString::fromLatin1(QTest::currentDataTag()), book);
        closeBook();
    }

    // Started again with the data folder moved whole, the guest comes
    // straight to the bookshelf, which shows the covers and how far each
    // comic was read as before.
    void restartKeepsTheReadingProgress()
    {
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf-after"));
        noScriptFaults();
        session.restartMoved();
        refreshWindow();
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf-after"));
    }

    // Each comic opens on the spread it was left at, bookmarked; its
    // contents panel lists the bookmark, and choosing it goes back to the
    // spread it marks; a reading theme from the settings sheet colours the
    // reader's page.
    void comicReturnsToItsBookmark_data() { comicRows(); }
    void comicReturnsToItsBookmark()
    {
        openComic();
        if (QTest::currentTestFailed())
            return;
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));

        pressKeys({QStringLiteral("End")}, 0);
        settle(window, 1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-4-5"));
        // The turn is stored for the book this row read before the restart.
        QTRY_COMPARE_WITH_TIMEOUT((seen += app.readAll(), lastStoredBook(seen)),
                                  comicBooks.value(QString::fromLatin1(QTest::currentDataTag()), -1), 5000);
        click(window, Points::readerContents(false));
        settle(window, 1000);
        // The archives name no chapters: the contents tab has no entries.
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-contents-panel"));
        click(window, Points::panelBookmarksTab());
        settle(window, 1000);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarks-panel"));
        click(window, Points::panelFirstBookmark());
        settle(window, 1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));

        click(window, Points::readerSettings(size));
        settle(window, 1000);
        click(window, comicColorScheme(3));
        settle(window, 1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-black-theme"));
        click(window, comicColorScheme(1));
        settle(window, 1000);
        click(window, Points::readerSettings(size));
        settle(window, 1000);
        // A comic, its panels and its settings sheet need no web engine:
        // none of its libraries is loaded.
        const QStringList libraries = webEngineLibraries(app.processId());
        QVERIFY2(libraries.isEmpty(), qPrintable(QStringLiteral("mapped: ") + libraries.join(QStringLiteral(", "))));
        closeBook();
    }

    // The paper opens on its first page, and Page Down scrolls a screen on.
    void pdfOpensOnItsFirstPage()
    {
        openBook(paperTile);
        QVERIFY2(waitForOutput(app, seen, "Opening document", 20000), seen.constData());
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-opened"));
    }

    void pdfScrollsByPageDown()
    {
        pressKeys({QStringLiteral("Page_Down")}, 0);
        settle(window, 2000);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-scrolled"));
        closeBook();
    }

    void cleanupTestCase()
    {
        if (app.state() != QProcess::NotRunning)
            stop(app);
        noScriptFaults();
    }
};

QTEST_MAIN(JourneyReadingTest)
#include "tst_journey_reading.moc"
