#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"
#include "servicespeech.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::greenShare;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

namespace {

int spokenCount(const FakeService &fake)
{
    return fake.requestCount("POST", QStringLiteral("speech/synthesize"));
}

} // namespace

// A reader of an account reads the 14-page paper through the running
// program as a person does: it opens from the shelf; in pages, the keys and
// the arrows at the page's edges turn it; the keys zoom in and out, the
// settings fit the page to the width and lay two pages side by side; a line
// dragged over becomes a green highlight and a part of a page an area
// highlight; the contents, search and bookmarks panels show; read aloud
// marks the sentence it reads; in a larger window the spread and a panel
// are drawn for it; started again, the paper opens where it was left with
// its marks. Each screen is compared with its reference picture. The slots
// run in order and share one profile.
class JourneyPdfTest : public JourneySteps::Journey
{
    Q_OBJECT

    static constexpr int pages = 14;
    const QString word = QStringLiteral("TraceMonkey");
    const QSize largerSize = QSize(1920, 1050);

    // In the spread of pages 1 and 2, the first line of the paper's title
    // ("Trace-based Just-in-Time Type Specialization for Dynamic"), from
    // inside its first letter to its end, and the line itself.
    const QPoint lineStart = QPoint(96, 160);
    const QPoint lineEnd = QPoint(597, 161);
    const QRect lineArea = QRect(QPoint(96, 150), QPoint(594, 170));
    // Where the area highlight of page 1's abstract is made: a right click
    // there opens the page's menu, and the frame (200 by 150) stands above
    // the point, centred on it.
    const QPoint areaPoint = QPoint(300, 620);
    QRect areaFrame() const { return QRect(areaPoint - QPoint(100, 150), QSize(200, 150)); }
    // The fourth hit is the first on page 2 ("by describing how TraceMonkey
    // executes"); the three before it are on page 1.
    static constexpr int laterHit = 3;

    // The page between the reader's header and footer, clear of the arrows.
    QRect pageArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    void rest()
    {
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 500);
    }

    // The settings sheet opened, a click on it, and the sheet put away.
    void onTheSettingsSheet(const QList<QPoint> &clicks, const char *what, double share = 0.0002)
    {
        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens");
        for (const QPoint &at : clicks)
            clickAndSee(window, at, what, share);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 800);
        rest();
    }

    void keys(const QStringList &pressed)
    {
        focusWindow(window);
        pressKeys(pressed, 300);
        settle(window, 800);
        rest();
    }

private slots:
    void initTestCase()
    {
        session.begin();
        auto &fake = session.fake;
        const int userId = JourneySteps::seedAccount(fake);
        QVERIFY(userId > 0);
        QVERIFY(JourneySteps::addAccountPaper(fake));
        QVERIFY(ServiceSpeech::speakThroughTheService(fake));
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        takeWindow(window, size);
        QCOMPARE(size, JourneySteps::freshWindowSize);
    }

    // The paper comes from the service and opens on its first page, one
    // page a row, scrolled.
    void opensOnItsFirstPage()
    {
        JourneySteps::downloadAndRead(session, window, JourneySteps::paperTitle, JourneySteps::paperId);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(watchWindow(app, seen, pageDrawn, 30000).ms >= 0, "the paper's page is drawn");
        settle(window, 1500);
        focusWindow(window);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-first-page"));
    }

    // In pages (Vertical Scrolling off), the arrow key turns to page 2, the
    // right arrow at the page's edge to page 3, the left one back to page 2
    // and the key back to page 1.
    void keysAndArrowsTurnThePages()
    {
        onTheSettingsSheet({Points::readerVerticalScrolling(size)}, "Vertical Scrolling goes off");
        keys({QStringLiteral("Right")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-2"));
        click(window, Points::readerRightArrow(size));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-3"));
        click(window, Points::readerLeftArrow(size));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-2"));
        keys({QStringLiteral("Left")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-1"));
        keys({QStringLiteral("Page_Down")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-2"));
    }

    // Ctrl and plus draws the page larger, Ctrl and minus smaller again; the
    // settings' "Width Fill" fits it to the window's width.
    void zoomAndFitWidth()
    {
        keys({QStringLiteral("ctrl+plus")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-zoomed-in"));
        keys({QStringLiteral("ctrl+minus"), QStringLiteral("ctrl+minus")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-zoomed-out"));
        onTheSettingsSheet({Points::pdfSettingsScaleSection(size), Points::pdfSettingsWidthFill(size)},
                           "the page fills the width");
        compareWithReference(app, seen, QStringLiteral("journey-pdf-width-fill"));
        // Back to the fit the paper opened with.
        onTheSettingsSheet({Points::pdfSettingsScaleSection(size), Points::pdfSettingsAuto(size)},
                           "the page fits again");
        compareWithReference(app, seen, QStringLiteral("journey-pdf-page-2"));
    }

    // Two pages side by side: the spread of pages 1 and 2 (where page 2
    // was), the next spread by the key and back by the left arrow.
    void twoPagesSideBySide()
    {
        onTheSettingsSheet({Points::pdfSettingsTwoPages(size)}, "two pages show");
        compareWithReference(app, seen, QStringLiteral("journey-pdf-spread-1-2"));
        keys({QStringLiteral("Right")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-spread-3-4"));
        click(window, Points::readerLeftArrow(size));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-spread-1-2"));
    }

    // The title's line dragged over brings the highlight menu, whose green
    // colours it; the menu goes.
    void lineBecomesAHighlight()
    {
        const QImage before = grab(window);
        QVERIFY2(greenShare(before, lineArea) < 0.05, "the line is not green yet");
        drag(window, lineStart, lineEnd);
        const Seen menu = watchWindow(
            app, seen,
            [&](const QImage &now) { return findColour(now, JourneySteps::green, now.rect(), 4).count > 100; },
            30000);
        keepPicture(QStringLiteral("journey-pdf-menu"), window);
        QVERIFY2(menu.ms >= 0, "the highlight menu shows its green");
        click(window, findColour(menu.picture, JourneySteps::green, menu.picture.rect(), 4).centre);
        settle(window, 1000);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 1500);
        rest();
        const QImage marked = grab(window);
        QVERIFY2(greenShare(marked, lineArea) > 0.3, "the line is drawn green");
        QVERIFY2(findColour(marked, JourneySteps::green, marked.rect(), 4).count < 20, "the menu has gone");
        compareWithReference(app, seen, QStringLiteral("journey-pdf-highlight"));
    }

    // The page's menu (a right click on page 1's abstract) starts an area
    // highlight: the frame with the colour menu under it, whose green
    // marks the framed part.
    void partOfAPageBecomesAnAreaHighlight()
    {
        const QRect area = areaFrame();
        QVERIFY2(greenShare(grab(window), area) < 0.05, "the part is not green yet");
        rightClick(window, areaPoint);
        settle(window, 800);
        keepPicture(QStringLiteral("journey-pdf-page-menu"), window);
        // The menu opens at the pointer, its one entry first.
        clickAndSee(window, areaPoint + QPoint(60, 18), "the area's frame and menu show", 0.002);
        const Seen menu = watchWindow(
            app, seen,
            [&](const QImage &now) { return findColour(now, JourneySteps::green, now.rect(), 4).count > 100; },
            30000);
        keepPicture(QStringLiteral("journey-pdf-area-menu"), window);
        QVERIFY2(menu.ms >= 0, "the area's menu shows its green");
        click(window, findColour(menu.picture, JourneySteps::green, menu.picture.rect(), 4).centre);
        settle(window, 1500);
        rest();
        const Seen drawn = watchWindow(
            app, seen, [&](const QImage &now) { return greenShare(now, area.adjusted(10, 10, -10, -10)) > 0.3; },
            20000);
        keepPicture(QStringLiteral("journey-pdf-area-drawn"), window);
        QVERIFY2(drawn.ms >= 0, "the framed part is drawn green");
        compareWithReference(app, seen, QStringLiteral("journey-pdf-area-highlight"));
    }

    // In a larger window the spread is drawn larger with both highlights,
    // and the highlights panel lists them; then the window takes its first
    // size again.
    void aLargerWindow()
    {
        resizeWindow(window, largerSize);
        QTRY_COMPARE_WITH_TIMEOUT(grab(window).size(), largerSize, 10000);
        size = largerSize;
        settle(window, 1500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-spread-1920x1050"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-highlights-1920x1050"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        resizeWindow(window, JourneySteps::freshWindowSize);
        QTRY_COMPARE_WITH_TIMEOUT(grab(window).size(), JourneySteps::freshWindowSize, 10000);
        size = JourneySteps::freshWindowSize;
        settle(window, 1500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-area-highlight"));
    }

    // The paper has no outline: the contents panel says so. The ribbon
    // bookmarks the spread, and the panel's Bookmarks list it.
    void contentsAndBookmarks()
    {
        clickAndSee(window, Points::readerContents(true), "the contents panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-contents"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
        clickAndSee(window, Points::readerBookmark(size), "the ribbon marks the spread", 0.00005);
        rest();
        bookmarksListed(app, seen, window, QStringLiteral("journey-pdf-bookmarks"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
    }

    // On the next spread, the word's hits are listed; the one on page 2
    // turns back to its spread with the word marked.
    void searchGoesToAHit()
    {
        keys({QStringLiteral("Right")});
        compareWithReference(app, seen, QStringLiteral("journey-pdf-spread-3-4"));
        JourneySteps::searchToAHitOnPageTwo(session, window, word, laterHit, QStringLiteral("journey-pdf"),
                                            [this] { rest(); });
    }

    // Read aloud with the service's voice marks the sentence it reads on
    // the page; the same button stops it.
    void readAloudMarksTheSentence()
    {
        const QImage before = grab(window);
        const int asked = spokenCount(session.fake);
        click(window, Points::readerReadAloud(size));
        QTRY_VERIFY_WITH_TIMEOUT(spokenCount(session.fake) > asked, 30000);
        const Seen marked = watchWindow(
            app, seen, [&](const QImage &now) { return differingShare(now.copy(pageArea()), before.copy(pageArea())) > 0.0005; },
            20000);
        keepPicture(QStringLiteral("journey-pdf-read-aloud"), window);
        keepOutput(app, seen, QStringLiteral("journey-pdf-read-aloud"));
        QVERIFY2(marked.ms >= 0, "the sentence read is marked on the page");
        click(window, Points::readerReadAloud(size));
        settle(window, 2000);
        rest();
    }

    // Back on the shelf and started again: the paper opens in pages, two
    // side by side, where it was left, with its highlights.
    void reopensWhereItWasLeft()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        session.restart();
        takeWindow(window, size);
        movePointer(window, Points::restingPlace(size));
        settle(window, 1500);
        focusWindow(window);
        openFromShelf(window, 0, true);
        readerComes(app, seen, window);
        QVERIFY2(watchWindow(app, seen, pageDrawn, 30000).ms >= 0, "the paper's page is drawn");
        settle(window, 1500);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-reopened"));
        QVERIFY2(greenShare(grab(window), lineArea) > 0.3, "the line is drawn green");
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-pdf")); }
};

QTEST_MAIN(JourneyPdfTest)
#include "tst_journey_pdf.moc"
