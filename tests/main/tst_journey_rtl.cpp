#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::drawnGreen;
using JourneySteps::green;
using JourneySteps::keepPicture;

// A guest reads the Arabic book, read right to left, in the running program
// as a person would: turns on to the left, jumps through the contents to
// the text, marks a line chosen with the mouse with a highlight and a note,
// bookmarks the page, searches for an Arabic word, makes the text larger
// and smaller again and tries the night theme. Started again on the same
// profile, the bookshelf shows how far the book was read and the book opens
// on the same page with its marks there. The slots run in order and share
// one profile.
class JourneyRtlTest : public JourneySteps::Journey
{
    Q_OBJECT

    QImage textPage;

    static constexpr int arabicTile = 0;
    // Pages turned on from the cover: into the text, past its first page.
    static constexpr int turnsOn = 4;
    // The contents: "Couverture", "Page de titre", "Commencer la lecture".
    static constexpr int textEntry = 2;
    // A full line of the text's first page, in its right-hand column, read
    // from right to left ("...مكوّنة سوى من خليّة واحدة..."): the drag starts
    // just right of its first word and ends just left of its last.
    const QPoint lineStart = QPoint(1321, 364);
    const QPoint lineEnd = QPoint(741, 364);
    const QRect lineArea = QRect(QPoint(752, 358), QPoint(1308, 370));
    // The note dialog's quote of it wraps onto a second line.
    static constexpr int quoteLines = 2;
    const QString note = QStringLiteral("Cells, first of all");
    // "The viruses", on the text's first page.
    const QString word = QStringLiteral("الفيروسات");
    // Regions of the window that hold a small mark: the highlights panel's
    // first entry (its quote and its note, not its time) and the contents
    // panel's first bookmark.
    const QRect highlightEntry = QRect(QPoint(225, 155), QPoint(950, 220));
    const QRect firstBookmark = QRect(QPoint(0, 140), QPoint(700, 172));
    QRect ribbon() const { return QRect(Points::readerBookmark(size) - QPoint(14, 20), QSize(28, 40)); }

    // The book between the reader's header and footer, clear of the
    // page-turn arrows.
    QRect bookArea() const { return QRect(QPoint(60, 70), size - QSize(120, 150)); }

    bool sameAs(const QImage &now, const QImage &before) const { return ProgramDriver::sameAs(now, before, bookArea()); }

    void rest()
    {
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
    }

    // Clicks and waits for the window to show it.
    void clickAndSee(QPoint at, const char *what, double share = 0.002)
    {
        ProgramDriver::clickAndSee(window, at, what, share);
    }

    // Opens the book from the shelf and waits for its page to be drawn.
    void open(bool continueRow)
    {
        openAndWaitForPage(app, seen, window, arabicTile, continueRow, bookArea(), 0.001);
        rest();
    }

    // The line is drawn green where its text is.
    bool lineDrawnGreen(const QImage &picture) const
    {
        return findColour(picture, drawnGreen, lineArea, 12).count > lineArea.width() * 4;
    }

    void bookmarkListed(const QString &name)
    {
        clickAndSee(Points::readerContents(true), "the contents panel opens", 0.05);
        showBookmarksTab(app, seen, window);
        if (QTest::currentTestFailed())
            return;
        rest();
        compareWithReference(app, seen, name);
        QVERIFY2(regionMatchesReference(window, name, firstBookmark), "the bookmark is listed");
        clickAndSee(Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
    }

    void highlightListed()
    {
        clickAndSee(Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-highlights"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-rtl-highlights"), highlightEntry),
                 "the highlight is listed with its note");
        clickAndSee(Points::readerHighlights(size), "the highlights panel closes", 0.05);
        rest();
    }

private slots:
    void initTestCase()
    {
        JourneySteps::guestOnTheShelf(session, window, size,
                                      {dataFile(QStringLiteral("zip/regime-anticancer-arabic.epub"))},
                                      QStringLiteral("journey-rtl-shelf"));
    }

    // Read right to left, Left turns on: from the cover past the title page
    // into the text.
    void leftTurnsOn()
    {
        open(false);
        for (int i = 0; i < turnsOn; ++i) {
            const QImage before = grab(window);
            pressKeys({QStringLiteral("Left")});
            const Seen turned = watchWindow(
                app, seen,
                [&](const QImage &now) { return !sameAs(now, before) && inkShare(now, bookArea()) > 0.001; }, 30000);
            QVERIFY2(turned.ms >= 0, "the page turns");
            settle(window, 1500);
            keepPicture(QStringLiteral("journey-rtl-turn-%1").arg(i), window);
        }
    }

    // The contents list the book's three parts; the last leads back to the
    // text's first page, which starts on the right.
    void contentsLeadToTheText()
    {
        clickAndSee(Points::readerContents(true), "the contents panel opens", 0.03);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-contents"));
        click(window, Points::contentsEntry(textEntry));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-text"));
        textPage = grab(window);
    }

    // A line chosen by dragging the pointer over it from right to left
    // brings the highlight menu; its green colours the line where its text
    // is, which is kept when the menu closes.
    void lineBecomesAGreenHighlight()
    {
        const qsizetype before = seen.size();
        drag(window, lineStart, lineEnd);
        QVERIFY2(waitForOutput(app, seen, "didFinishSelectText:", 10000), seen.constData() + before);
        const Seen menu = watchWindow(
            app, seen, [&](const QImage &now) { return findColour(now, green, now.rect(), 4).count > 100; }, 30000);
        keepPicture(QStringLiteral("journey-rtl-menu"), window);
        QVERIFY2(menu.ms >= 0, "the highlight menu shows its green");
        click(window, findColour(menu.picture, green, menu.picture.rect(), 4).centre);
        settle(window, 1000);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 1500);
        rest();
        const QImage marked = grab(window);
        keepPicture(QStringLiteral("journey-rtl-marked"), window);
        QVERIFY2(lineDrawnGreen(marked), "the line is drawn green");
        QVERIFY2(findColour(marked, green, marked.rect(), 4).count < 20, "the menu has gone");
        QVERIFY2(waitForOutput(app, seen, "drawKeptHighlight: highlight 1 added", 10000), seen.constData() + before);
    }

    // The highlights panel lists the line; its note button opens the note
    // dialog, where a typed note is kept by Update and shown in the list.
    void highlightTakesANote()
    {
        clickAndSee(Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        clickAndSee(Points::highlightsPanelFirstNote(size), "the note dialog opens", 0.05);
        typeIntoField(session, QStringLiteral("Note"), note);
        keepPicture(QStringLiteral("journey-rtl-note"), window);
        clickAndSee(Points::noteDialogUpdate(size, quoteLines), "the note dialog closes", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-highlights"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-rtl-highlights"), highlightEntry),
                 "the highlight is listed with its note");
        clickAndSee(Points::readerHighlights(size), "the highlights panel closes", 0.05);
        rest();
    }

    // The ribbon marks the page, and the contents panel lists the mark.
    void pageTakesABookmark()
    {
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-marked"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-rtl-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        bookmarkListed(QStringLiteral("journey-rtl-bookmarks"));
    }

    // An Arabic word typed into the search field finds its hits; the first
    // one shows the page it is on with the word marked.
    void searchFindsAnArabicWord()
    {
        clickAndSee(Points::readerSearch(), "the search panel opens", 0.01);
        {
            // Typed on an Arabic keyboard, as a reader of the book has it.
            KeyboardLayout arabic(QStringLiteral("ara"));
            QVERIFY2(arabic.isSet(), "the X server takes an Arabic keyboard layout");
            typeIntoField(session, QStringLiteral("Search the book"), word);
        }
        pressKeys({QStringLiteral("Return")});
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-search-results"));
        click(window, Points::searchResult(0));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-search-hit"));
    }

    // The big "A" makes the text larger; the small one brings the page back.
    void textGrowsAndComesBack()
    {
        const QImage before = grab(window);
        clickAndSee(Points::readerSettings(size), "the settings sheet opens", 0.01);
        const QImage sheet = grab(window);
        click(window, Points::settingsTextLarger(size));
        rest();
        // The text beside the sheet, left of it.
        const QRect text(60, 70, size.width() - 248 - 60, size.height() - 150);
        const Seen larger = watchWindow(
            app, seen, [&](const QImage &now) { return differingShare(now.copy(text), sheet.copy(text)) > 0.02; },
            30000);
        QVERIFY2(larger.ms >= 0, "the text changes when made larger");
        pressKeys({QStringLiteral("Escape")});
        rest();
        keepPicture(QStringLiteral("journey-rtl-larger"), window);
        QVERIFY2(!sameAs(grab(window), before), "the page is not as it was");

        clickAndSee(Points::readerSettings(size), "the settings sheet opens", 0.01);
        click(window, Points::settingsTextSmaller(size));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        rest();
        const Seen back = watchWindow(app, seen, [&](const QImage &now) { return sameAs(now, before); }, 30000);
        if (back.ms < 0)
            keepPicture(QStringLiteral("journey-rtl-smaller"), window);
        QVERIFY2(back.ms >= 0, "the smaller text brings the page back");
    }

    // The night scheme darkens the paper; white brings it back.
    void nightThemeAndBack()
    {
        const QImage before = grab(window);
        clickAndSee(Points::readerSettings(size), "the settings sheet opens", 0.01);
        click(window, Points::settingsColorScheme(size, 3));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        rest();
        const Seen night = watchWindow(
            app, seen, [&](const QImage &now) { return inkShare(now, bookArea()) > 0.5; }, 30000);
        keepPicture(QStringLiteral("journey-rtl-night"), window);
        QVERIFY2(night.ms >= 0, "the night scheme darkens the page");

        clickAndSee(Points::readerSettings(size), "the settings sheet opens", 0.01);
        click(window, Points::settingsColorScheme(size, 1));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        rest();
        const Seen day = watchWindow(app, seen, [&](const QImage &now) { return sameAs(now, before); }, 30000);
        QVERIFY2(day.ms >= 0, "the white scheme brings the page back");
    }

    // Back shows the shelf, the book's progress under its cover.
    void backToTheShelf()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-shelf-read"));
    }

    // Started again on the same profile the guest comes straight to the
    // bookshelf, which shows how far the book was read; the book opens on
    // the same page, the line green, its note and the bookmark listed.
    void restartReturnsToThePage()
    {
        session.restart();
        takeWindow(window, size);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-rtl-shelf-read"));
        open(true);
        compareWithReference(app, seen, QStringLiteral("journey-rtl-marked"));
        QVERIFY2(lineDrawnGreen(grab(window)), "the line is drawn green");
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-rtl-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        highlightListed();
        bookmarkListed(QStringLiteral("journey-rtl-bookmarks"));
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-rtl")); }
};

QTEST_MAIN(JourneyRtlTest)
#include "tst_journey_rtl.moc"
