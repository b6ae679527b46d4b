#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::keepPicture;

// A guest reads the fixed-layout comic book through the running program as a
// person would: its spreads turned on and back by keys and by the arrows, its
// contents leading to where the story starts, a bookmark on that spread, the
// night scheme and a larger scale from the settings sheet. Started again on
// the same profile, the bookshelf shows how far it was read and the book
// opens on the same spread with its bookmark. The slots run in order and
// share one profile.
//
// Its pages are pictures (an image each, no text), so there is nothing to
// choose for a highlight and nothing for a search to find: a drag over a page
// brings no highlight menu and a search finds nothing, which is all that is
// checked of highlights and search.
class JourneyFixedLayoutTest : public JourneySteps::Journey
{
    Q_OBJECT

    // The first spread: the cover alone on the right.
    QImage cover;
    // The spread after it: a blank left page and the title page.
    QImage titleSpread;

    // The book between the reader's header and footer, clear of the
    // page-turn arrows at its edges.
    QRect bookArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }
    QRect ribbon() const { return QRect(Points::readerBookmark(size) - QPoint(14, 20), QSize(28, 40)); }

    bool turnedFrom(const QImage &now, const QImage &before) const
    {
        return ProgramDriver::turnedFrom(now, before, bookArea());
    }
    bool sameAs(const QImage &now, const QImage &before) const { return ProgramDriver::sameAs(now, before, bookArea()); }

    // Off the controls, so that no hover colour is in the picture.
    void rest()
    {
        movePointer(window, Points::restingPlace(size));
        settle(window, 400);
    }

    // After a key or a click: the spread settles on another picture with
    // ink on it.
    QImage turned(const QImage &before, const char *what)
    {
        rest();
        return pageTurned(app, seen, window, before, bookArea(), 0.01, what);
    }

    // After a key or a click: the spread settles back on `spread`.
    void cameBack(const QImage &spread, const char *what)
    {
        rest();
        pageCameBack(app, seen, window, spread, bookArea(), what);
    }

    // Opens the book from the shelf and waits for its spread to be drawn.
    void open(bool continueRow)
    {
        openAndWaitForPage(app, seen, window, 0, continueRow, bookArea(), 0.01, 2000);
        rest();
    }

    // The contents panel's Bookmarks tab lists the mark, as the committed
    // picture `name` shows; the panel is closed again.
    void bookmarkListed(const QString &name)
    {
        bookmarksListed(app, seen, window, name);
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
    }

private slots:
    void initTestCase()
    {
        JourneySteps::guestOnTheShelf(session, window, size, {dataFile(QStringLiteral("epub/page-blanche.epub"))},
                                      QStringLiteral("journey-fixed-shelf"));
    }

    // The book opens on its cover, alone on the right of the first spread.
    void opensOnItsCover()
    {
        open(false);
        compareWithReference(app, seen, QStringLiteral("journey-fixed-cover"));
        cover = grab(window);
    }

    // Right and Left, Page Down and Page Up each turn a spread on and back
    // again to the same picture; Left on the first spread goes nowhere.
    void turnsByKeys()
    {
        pressKeys({QStringLiteral("Left")});
        settle(window, 1500);
        QVERIFY2(sameAs(grab(window), cover), "Left on the first spread goes nowhere");
        pressKeys({QStringLiteral("Right")});
        titleSpread = turned(cover, "fixed right");
        compareWithReference(app, seen, QStringLiteral("journey-fixed-title-spread"));
        pressKeys({QStringLiteral("Left")});
        cameBack(cover, "fixed left");
        pressKeys({QStringLiteral("Page_Down")});
        const QImage down = turned(cover, "fixed page down");
        QVERIFY2(sameAs(down, titleSpread), "Page Down goes to the same spread as Right");
        pressKeys({QStringLiteral("Page_Up")});
        cameBack(cover, "fixed page up");
    }

    // The arrows at the book's edges: the right one on, the left one back.
    void turnsByClicks()
    {
        click(window, Points::readerRightArrow(size));
        const QImage on = turned(cover, "fixed right arrow");
        QVERIFY2(sameAs(on, titleSpread), "the right arrow goes to the same spread as Right");
        click(window, Points::readerLeftArrow(size));
        cameBack(cover, "fixed left arrow");
    }

    // The contents panel lists the book's two entries; the second, where
    // the story starts, shows the spread of its first page.
    void contentsLeadToTheStory()
    {
        clickAndSee(window, Points::readerContents(true), "the contents panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-contents"));
        click(window, Points::contentsEntry(1));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-story"));
    }

    // A drag over a page, as a person choosing words would make it, brings
    // no highlight menu: the page is a picture with no text to choose.
    void dragOverAPictureChoosesNothing()
    {
        const QImage before = grab(window);
        const qsizetype from = seen.size();
        drag(window, QPoint(size.width() / 2 + 120, 300), QPoint(size.width() / 2 + 420, 320));
        settle(window, 2500);
        rest();
        seen += app.readAll();
        QVERIFY2(!seen.mid(from).contains("didFinishSelectText:"), seen.constData() + from);
        QVERIFY2(sameAs(grab(window), before), "the spread is as it was");
    }

    // Nor is there a word for the search to find: a word of the cover's
    // title is "Not Found", and closing the panel shows the spread again.
    void searchFindsNoWordInPictures()
    {
        const QImage spread = grab(window);
        clickAndSee(window, Points::readerSearch(), "the search panel opens");
        typeIntoField(session, QStringLiteral("Search the book"), QStringLiteral("Blanche"));
        pressKeys({QStringLiteral("Return")});
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-search-none"));
        click(window, Points::readerSearch());
        cameBack(spread, "fixed search closed");
    }

    // The ribbon marks the spread, and the contents panel lists the mark.
    void spreadTakesABookmark()
    {
        click(window, Points::readerBookmark(size));
        settle(window, 1200);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-marked"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-fixed-marked"), ribbon(), 0.02),
                 "the ribbon is filled");
        bookmarkListed(QStringLiteral("journey-fixed-bookmarks"));
    }

    // The night scheme from the settings sheet darkens the paper around the
    // pages; the sheet's larger "A" scales the spread up, and its "Scale"
    // section's "Page Fit" fits it to the window again. (Its smaller "A"
    // stops at the smallest scale it steps to, which is larger than the fit
    // of this window.)
    void takesTheNightSchemeAndAScale()
    {
        const QImage day = grab(window);
        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens", 0.01);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-settings"));
        clickAndSee(window, Points::settingsColorScheme(size, 3, true), "the night scheme is taken", 0.01);
        // With the sheet open the footer stands aside: its band, like the
        // margin round the pages, is the night's paper, not the window's white.
        rest();
        const QImage sheetOpen = keepPicture(QStringLiteral("journey-fixed-night-settings"), window);
        const QColor nightPaper(0x11, 0x11, 0x11);
        const QRect footerBand(0, size.height() - 70, size.width() - 300, 60);
        const QRect leftMargin(0, 70, 2, size.height() - 160);
        QVERIFY2(findColour(sheetOpen, nightPaper, footerBand, 3).count
                     >= footerBand.width() * footerBand.height() * 99 / 100,
                 "the footer's band is the night paper");
        QVERIFY2(findColour(sheetOpen, nightPaper, leftMargin, 3).count == leftMargin.width() * leftMargin.height(),
                 "the margin beside the page is the night paper");
        pressKeys({QStringLiteral("Escape")});
        rest();
        const QImage night = keepPicture(QStringLiteral("journey-fixed-night-fit"), window);
        QVERIFY2(inkShare(night, bookArea()) > inkShare(day, bookArea()) + 0.2, "the paper is dark");

        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens", 0.01);
        click(window, Points::settingsTextLarger(size, true));
        settle(window, 1500);
        pressKeys({QStringLiteral("Escape")});
        rest();
        const QImage larger = keepPicture(QStringLiteral("journey-fixed-larger"), window);
        QVERIFY2(!sameAs(larger, night), "the spread is scaled up");

        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens", 0.01);
        click(window, Points::settingsScaleSection(size));
        settle(window, 1200);
        click(window, Points::settingsPageFit(size));
        settle(window, 1500);
        pressKeys({QStringLiteral("Escape")});
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-night"));
        QVERIFY2(sameAs(grab(window), night), "the spread fits the window again");
    }

    void backToTheShelf()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-shelf-read"));
    }

    // Started again on the same profile the guest comes straight to the
    // bookshelf, which shows how far the book was read.
    void restartShowsTheProgress()
    {
        session.restart();
        takeWindow(window, size);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-fixed-shelf-read"));
    }

    // The book opens on the marked spread, in the night scheme, the
    // bookmark listed.
    void returnsToTheMarkedSpread()
    {
        open(true);
        compareWithReference(app, seen, QStringLiteral("journey-fixed-night"));
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-fixed-night"), ribbon(), 0.02),
                 "the ribbon is filled");
        bookmarkListed(QStringLiteral("journey-fixed-bookmarks-night"));
        click(window, Points::readerBack());
        settle(window, 2000);
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-fixed")); }
};

QTEST_MAIN(JourneyFixedLayoutTest)
#include "tst_journey_fixedlayout.moc"
