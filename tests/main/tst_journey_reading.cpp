#include "fakeservice.h"
#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

using namespace ProgramDriver;

// A guest reads the books of a fresh library in the running program as a
// person would: opens each, turns pages by keyboard and by click, jumps
// through the contents, bookmarks a page, and closes it; started again on
// the same profile, the bookshelf shows how far each book was read, and each
// book opens where it was left with its bookmark. The slots run in order and
// share one profile.
class JourneyReadingTest : public QObject
{
    Q_OBJECT

    Session session;
    FakeService &fake = session.fake;
    Profile &profile = session.profile;
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    WId window = 0;
    QSize size;


    // Points of the reader page, in window coordinates, from its layout:
    // the page-turn arrows halfway down the book at the window's edges (the
    // header's and footer's controls are the driver's Points).
    QPoint readerNextArrow() const { return {size.width() - 25, 388}; }
    QPoint readerPreviousArrow() const { return {24, 388}; }
    // The settings sheet's reading themes, in a row: white, sepia, black.
    QPoint settingsThemeWhite() const { return {size.width() - 182, 102}; }
    QPoint settingsThemeBlack() const { return {size.width() - 108, 102}; }

    void pointerAway()
    {
        // Off the controls, so that no hover colour is in the picture.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                      QString::number(window), QStringLiteral("600"),
                                                      QStringLiteral("400")});
        QTest::qWait(300);
    }

    // The bookshelf's covers stand in a row, the newest first; each opens
    // the book's details, whose "Read" starts reading. Once a book has been
    // read the "Continue" row stands above them.
    QPoint shelfCover(int index) const { return {380 + index * 178, readSomething ? 516 : 277}; }
    bool readSomething = false;
    QPoint detailsRead() const { return {size.width() / 2 + 76, 241}; }

    void startProgram()
    {
        seen.clear();
        start(app, profile);
    }

    void refreshWindow() { takeWindow(window, size); }

    void openBook(int shelfIndex)
    {
        click(window, shelfCover(shelfIndex));
        QTest::qWait(1500);
        const qsizetype before = seen.size();
        click(window, detailsRead());
        QVERIFY2(waitForOutput(app, seen, "Read button clicked", 10000), seen.constData() + before);
        QTest::qWait(3000);
        focusWindow(window);
    }

    void closeBook()
    {
        click(window, Points::readerBack());
        QTest::qWait(2000);
        readSomething = true;
    }

private slots:
    void initTestCase()
    {
        session.begin();
        startProgram();
        continueAsGuest(app, seen);
        refreshWindow();
        addBooks(app, seen, window,
                 {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
                  dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))});
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf"));
    }

    // The comic: two pages a spread after the cover, turned by the arrow
    // keys, Page Down and a click on the arrow at the edge.
    void comicTurnsPagesByKeysAndClicks()
    {
        openBook(0);
        compareWithReference(app, seen, QStringLiteral("journey-comic-cover"));
        pressKeys({QStringLiteral("Right")}, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));
        click(window, readerNextArrow());
        QTest::qWait(1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-4-5"));
        pressKeys({QStringLiteral("Left")}, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));
        click(window, readerPreviousArrow());
        QTest::qWait(1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-cover"));
        pressKeys({QStringLiteral("Page_Down")}, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-2-3"));
    }

    // The bookmark ribbon turns red on the spread it marks.
    void comicBookmarksASpread()
    {
        click(window, Points::readerBookmark(size));
        QTest::qWait(1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));
        // Each turn was stored as it happened.
        seen += app.readAll();
        QVERIFY2(storedPositions(seen) >= 3, seen.constData());
        closeBook();
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf-after"));
    }

    // Started again on the same profile the guest comes straight to the
    // bookshelf; the comic opens on the spread it was left at, bookmarked.
    void restartReturnsToTheSamePlace()
    {
        session.restart();
        refreshWindow();
        compareWithReference(app, seen, QStringLiteral("journey-reading-shelf-after"));
        openBook(0);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));
    }

    // The contents panel lists the bookmark, and choosing it goes back to
    // the spread it marks.
    void comicContentsPanelGoesToTheBookmark()
    {
        pressKeys({QStringLiteral("End")}, 1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-pages-4-5"));
        click(window, Points::readerContents(false));
        QTest::qWait(1000);
        click(window, Points::panelBookmarksTab());
        QTest::qWait(1000);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarks-panel"));
        click(window, Points::panelFirstBookmark());
        QTest::qWait(1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-bookmarked"));
    }

    // A reading theme from the settings sheet colours the reader's page.
    void comicTakesAReadingTheme()
    {
        click(window, Points::readerSettings(size));
        QTest::qWait(1000);
        click(window, settingsThemeBlack());
        QTest::qWait(1500);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-comic-black-theme"));
        click(window, settingsThemeWhite());
        QTest::qWait(1000);
        click(window, Points::readerSettings(size));
        QTest::qWait(1000);
        closeBook();
    }

    // The paper opens on its first page, and Page Down scrolls a screen on.
    void pdfOpensOnItsFirstPage()
    {
        openBook(1);
        QVERIFY2(waitForOutput(app, seen, "Opening document", 20000), seen.constData());
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-opened"));
    }

    void pdfScrollsByPageDown()
    {
        pressKeys({QStringLiteral("Page_Down")}, 2000);
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-scrolled"));
        closeBook();
    }

    void cleanupTestCase()
    {
        if (app.state() != QProcess::NotRunning)
            stop(app);
        for (const char *fault : {"ReferenceError", "TypeError"})
            QVERIFY2(!seen.contains(fault), seen.constData());
    }
};

QTEST_MAIN(JourneyReadingTest)
#include "tst_journey_reading.moc"
