#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::drawnGreen;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

// A guest marks two books in the running program as a person would: in the
// novel a sentence chosen with the mouse becomes a green highlight with a
// note, and its spread gets a bookmark; in the paper page 5 gets one.
// Started again from the profile's data folder moved whole to another place
// (a home folder restored elsewhere), the bookshelf shows each book's cover
// and how far each was read, and each book opens where it was left with its
// marks there. The slots run in order and share one profile.
class JourneyMarksTest : public JourneySteps::Journey
{
    Q_OBJECT

    // The shelf's tiles, newest first: the novel was added last.
    static constexpr int novelTile = 0;
    static constexpr int paperTile = 1;
    const QRect sentenceArea = JourneySteps::extractsSentenceArea;
    const QRect highlightEntry = JourneySteps::highlightsPanelFirstEntry;
    // The bookmark ribbon.
    QRect ribbon() const { return QRect(Points::readerBookmark(size) - QPoint(14, 20), QSize(28, 40)); }
    // The paper's page 5 is the fifth of its pages (index 4).
    const QByteArray pageFiveReached = "currentPage changed to  4";

    // The book between the reader's header and footer.
    QRect bookArea() const { return QRect(QPoint(60, 70), size - QSize(120, 150)); }

    void startProgram()
    {
        seen.clear();
        session.start();
    }

    void refreshWindow() { takeWindow(window, size); }

    // Off the controls, so that no hover colour is in the picture.
    void rest()
    {
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
    }

    // Opens a book from the shelf and waits for its page to be drawn.
    void open(int tile)
    {
        openAndWaitForPage(app, seen, window, tile, true, bookArea(), 0.01, 2000);
        rest();
    }

    void backToShelf()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        rest();
    }

private slots:
    void initTestCase()
    {
        JourneySteps::guestOnTheShelf(session, window, size,
                                      {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")),
                                       dataFile(QStringLiteral("epub/moby-dick.epub"))},
                                      QStringLiteral("journey-marks-shelf"));
    }

    // The novel's pages turn by the arrow key to its extracts.
    void novelTurnsToItsExtracts()
    {
        openAndWaitForPage(app, seen, window, novelTile, false, bookArea(), 0.001, 2000);
        JourneySteps::turnToTheExtracts(window, size);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-extracts"));
    }

    // A sentence chosen by dragging the pointer over it brings the highlight
    // menu; its green colours the sentence, which is kept when the menu
    // closes.
    void novelSentenceBecomesAGreenHighlight()
    {
        JourneySteps::markTheSentenceGreen(app, seen, window, size);
    }

    // The highlights panel lists the sentence; its note button opens the note
    // dialog, where a typed note is kept by Update and shown in the list.
    void novelHighlightTakesANote()
    {
        JourneySteps::noteTheHighlight(session, window, size);
    }

    // The ribbon marks the spread, and the contents panel lists the mark.
    void novelSpreadTakesABookmark()
    {
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-marked"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-novel-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        bookmarksListed(app, seen, window, QStringLiteral("journey-marks-novel-bookmarks"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-marked"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-novel-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        backToShelf();
    }

    // Page Down scrolls the paper to its page 5, whose bookmark then leads
    // back to the page's top.
    void paperPageFiveTakesABookmark()
    {
        open(paperTile);
        const int before = storedPositions(seen);
        for (int i = 0; i < 20 && !seen.contains(pageFiveReached); ++i) {
            pressKeys({QStringLiteral("Page_Down")}, 0);
            settle(window, 1000);
            seen += app.readAll();
        }
        QVERIFY2(seen.contains(pageFiveReached), "Page Down reaches page 5");
        settle(window, 1500);
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
        bookmarksListed(app, seen, window, QStringLiteral("journey-marks-paper-bookmarks"));
        clickAndSee(window, Points::panelFirstBookmark(), "the bookmark leads to its page", 0.05);
        settle(window, 1500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-paper-page-5"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-paper-page-5"), ribbon(), 0.02),
                 "the ribbon is filled");
        // The place reached by the keys was kept, as was the bookmark's.
        seen += app.readAll();
        QVERIFY2(storedPositions(seen) > before, seen.constData());
        backToShelf();
        compareWithReference(app, seen, QStringLiteral("journey-marks-shelf-read"));
    }

    // Started again with the data folder moved whole, the guest comes
    // straight to the bookshelf, which shows the covers and how far each
    // book was read.
    void restartShowsTheProgress()
    {
        session.restartMoved();
        refreshWindow();
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-shelf-read"));
    }

    // The novel opens on the marked spread, the sentence green, its note in
    // the highlights panel and the bookmark in the contents panel.
    void novelReturnsWithItsMarks()
    {
        open(novelTile);
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-marked"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-novel-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        QVERIFY2(findColour(grab(window), drawnGreen, sentenceArea, 12).count > sentenceArea.width() * 4,
                 "the sentence is drawn green");
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-marks-novel-highlights"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-novel-highlights"), highlightEntry),
                 "the highlight is listed with its note");
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        bookmarksListed(app, seen, window, QStringLiteral("journey-marks-novel-bookmarks"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        backToShelf();
    }

    // The paper opens on page 5, its ribbon filled, the bookmark listed.
    void paperReturnsToPageFive()
    {
        open(paperTile);
        compareWithReference(app, seen, QStringLiteral("journey-marks-paper-page-5"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-marks-paper-page-5"), ribbon(), 0.02),
                 "the ribbon is filled");
        bookmarksListed(app, seen, window, QStringLiteral("journey-marks-paper-bookmarks"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        backToShelf();
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-marks")); }
};

QTEST_MAIN(JourneyMarksTest)
#include "tst_journey_marks.moc"
