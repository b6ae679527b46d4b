#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::greenShare;
using JourneySteps::keepOutput;
using JourneySteps::keepPicture;

namespace {

// How wide the page's text is drawn: from the leftmost to the rightmost
// column of the region that carries ink.
int inkWidth(const QImage &picture, const QRect &region)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = region.intersected(image.rect());
    int left = -1;
    int right = -1;
    for (int col = area.left(); col <= area.right(); ++col) {
        for (int row = area.top(); row <= area.bottom(); ++row) {
            if (qGray(image.pixel(col, row)) < 120) {
                if (left < 0)
                    left = col;
                right = col;
                break;
            }
        }
    }
    return left < 0 ? 0 : right - left;
}

} // namespace

// A guest reads the 14-page paper through the running program as a person
// would: pages turned by the arrows at the page's edges, the contents panel
// (the paper has no outline) and its pages reached through the footer's
// slider, a word searched for and a hit on a later page gone to, a line
// made a green highlight with a note, the zoom and the reading theme of the
// settings sheet; started again on the same profile, the shelf shows how far
// the paper was read and it opens on the same page with the highlight drawn
// and its note listed. The slots run in order and share one profile.
class JourneyPaperTest : public JourneySteps::Journey
{
    Q_OBJECT

    static constexpr int pages = 14;
    // The paper's title on its first page, drawn from its top.
    const QRect titleArea = QRect(300, 175, 780, 50);
    const QString word = QStringLiteral("TraceMonkey");
    // The fourth hit is the first on page 2 ("by describing how TraceMonkey
    // executes"); the three before it, two of them across a line end, are on
    // page 1.
    static constexpr int laterHit = 3;
    // Where that hit leaves page 2: the line above the section "2. Overview"
    // in its right column ("Section 9 and an outlook on future work is
    // presented in Section 10."), from inside its first letter to its end.
    const QPoint lineStart = QPoint(707, 263);
    const QPoint lineEnd = QPoint(1058, 264);
    const QRect lineArea = QRect(QPoint(706, 256), QPoint(1052, 269));
    // The green among the colours every user starts with, as the highlight
    // menu shows it.
    const QColor green = QColor(0x79, 0xcf, 0x76);
    const QString note = QStringLiteral("Where the paper goes next");
    // The highlights panel's first entry: its quote and its note, not its
    // time.
    const QRect highlightEntry = QRect(QPoint(225, 155), QPoint(950, 220));
    // The sepia scheme's paper.
    const QColor sepia = QColor(0xfb, 0xf5, 0xdf);

    // The page between the reader's header and footer, clear of the arrows.
    QRect pageArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    void rest()
    {
        movePointer(window, Points::readerRestingPlace(size));
        settle(window, 400);
    }

    // The settings sheet opened, a click on it, and the sheet put away.
    void onTheSettingsSheet(QPoint at, const char *what, double share = 0.002)
    {
        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens");
        clickAndSee(window, at, what, share);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 800);
        rest();
    }

    void open(bool continueRow)
    {
        focusWindow(window);
        openFromShelf(window, 0, continueRow);
        readerComes(app, seen, window);
        const Seen drawn = watchWindow(app, seen, pageDrawn, 30000);
        QVERIFY2(drawn.ms >= 0, "the paper's page is drawn");
        settle(window, 1500);
        focusWindow(window);
        rest();
    }

private slots:
    void initTestCase()
    {
        JourneySteps::guestOnTheShelf(session, window, size,
                                      {dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf"))},
                                      QStringLiteral("journey-paper-shelf"));
    }

    // The paper opens in the scrolling layout. A PDF needs no web engine:
    // none of the engine's helper processes has started, neither with the
    // program nor with the book, and none of its libraries is loaded.
    void opensWithoutTheWebEngine()
    {
        open(false);
        compareWithReference(app, seen, QStringLiteral("journey-paper-opened"));
        QStringList helpers;
        for (const ProcessEntry &helper : webEngineProcesses(app.processId()))
            helpers << QStringLiteral("%1 %2").arg(helper.pid).arg(helper.name);
        QVERIFY2(helpers.isEmpty(), qPrintable(QStringLiteral("web engine processes: ") + helpers.join(QStringLiteral(", "))));
        const QStringList libraries = webEngineLibraries(app.processId());
        QVERIFY2(libraries.isEmpty(), qPrintable(QStringLiteral("mapped: ") + libraries.join(QStringLiteral(", "))));
    }

    // In the paged layout (Vertical Scrolling off) the arrows at the page's
    // edges turn a page on and back, "2 of 14" and "1 of 14" below.
    void arrowsTurnThePages()
    {
        // The switch alone changes at once: a small share of the window.
        onTheSettingsSheet(Points::readerVerticalScrolling(size), "Vertical Scrolling goes off", 0.0002);
        click(window, Points::readerRightArrow(size));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-paged-page-2"), 0.03);
        click(window, Points::readerLeftArrow(size));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-pdf-paged-page-1"), 0.03);
        // Back to the scrolling layout the paper opened in.
        onTheSettingsSheet(Points::readerVerticalScrolling(size), "Vertical Scrolling goes on", 0.0002);
        compareWithReference(app, seen, QStringLiteral("journey-paper-scrolling-again"));
    }

    // The paper has no outline: the contents panel says so. Its pages are
    // reached through the footer's slider; the footer's Back returns.
    void contentsAndThePageSlider()
    {
        clickAndSee(window, Points::readerContents(true), "the contents panel opens", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-paper-contents"));
        clickAndSee(window, Points::readerContents(true), "the contents panel closes", 0.05);
        rest();
        click(window, Points::readerProgressSlider(size, 5, pages));
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-paper-page-5"));
        QVERIFY2(seen.contains("currentPage changed to  4"), "the slider turns to page 5");
        // The first page again, its title at the top; the footer now offers
        // "Forward".
        const qsizetype mark = seen.size();
        click(window, Points::readerHistoryBack(size));
        rest();
        QTRY_VERIFY2_WITH_TIMEOUT((seen += app.readAll(), seen.indexOf("currentPage changed to  0", mark) >= 0),
                                  "Back returns to the first page", 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(inkShare(grab(window), titleArea) > 0.05, "the title shows", 10000);
        keepPicture(QStringLiteral("journey-paper-back"), window);
    }

    // The word's hits are listed; the second one, on page 2, shows its page
    // with the word marked.
    void searchGoesToAHitOnALaterPage()
    {
        // The panel is white over the page's white margin: its field and the
        // page's letters it covers are a small share of the window.
        JourneySteps::searchToAHitOnPageTwo(session, window, word, laterHit, QStringLiteral("journey-paper"),
                                            [this] { rest(); });
    }

    // A line dragged over brings the highlight menu; its green colours the
    // line. The highlights panel lists it; its note button opens the note
    // dialog, whose Update keeps the typed note.
    void lineBecomesAHighlightWithANote()
    {
        QVERIFY2(greenShare(grab(window), lineArea) < 0.05, "the line is not green yet");
        drag(window, lineStart, lineEnd);
        const Seen menu = watchWindow(
            app, seen, [&](const QImage &now) { return findColour(now, green, now.rect(), 4).count > 100; }, 30000);
        keepPicture(QStringLiteral("journey-paper-menu"), window);
        QVERIFY2(menu.ms >= 0, "the highlight menu shows its green");
        click(window, findColour(menu.picture, green, menu.picture.rect(), 4).centre);
        settle(window, 1000);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 1500);
        rest();
        const QImage marked = grab(window);
        QVERIFY2(greenShare(marked, lineArea) > 0.5, "the line is drawn green");
        QVERIFY2(findColour(marked, green, marked.rect(), 4).count < 20, "the menu has gone");

        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        clickAndSee(window, Points::highlightsPanelFirstNote(size), "the note dialog opens", 0.05);
        typeIntoField(session, QStringLiteral("Note"), note);
        clickAndSee(window, Points::noteDialogUpdate(size), "the note dialog closes", 0.05);
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-paper-highlights"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        rest();
        keepOutput(app, seen, QStringLiteral("journey-paper-highlight"));
    }

    // The big "A" draws the page larger, the small one smaller again; sepia
    // colours the paper and white brings it back.
    void zoomAndReadingTheme()
    {
        const QImage before = grab(window);
        const int width = inkWidth(before, pageArea());
        onTheSettingsSheet(Points::pdfSettingsZoomIn(size), "the big A zooms in");
        const Seen larger = watchWindow(
            app, seen, [&](const QImage &now) { return inkWidth(now, pageArea()) > width + 20; }, 30000);
        keepPicture(QStringLiteral("journey-paper-zoomed-in"), window);
        QVERIFY2(larger.ms >= 0, qPrintable(QStringLiteral("the text is %1 wide, as before").arg(width)));
        const int largerWidth = inkWidth(larger.picture, pageArea());
        onTheSettingsSheet(Points::pdfSettingsZoomOut(size), "the small A zooms out");
        const Seen smaller = watchWindow(
            app, seen, [&](const QImage &now) { return inkWidth(now, pageArea()) < largerWidth - 20; }, 30000);
        keepPicture(QStringLiteral("journey-paper-zoomed-out"), window);
        QVERIFY2(smaller.ms >= 0, "the small A draws the page smaller");

        const auto paperShare = [&](const QImage &now, const QColor &colour) {
            return double(findColour(now, colour, pageArea(), 3).count) / (pageArea().width() * pageArea().height());
        };
        QVERIFY2(paperShare(smaller.picture, sepia) < 0.05, "the paper is not sepia yet");
        onTheSettingsSheet(Points::pdfSettingsColorScheme(size, 2), "sepia is chosen");
        const Seen tinted = watchWindow(
            app, seen, [&](const QImage &now) { return paperShare(now, sepia) > 0.5; }, 30000);
        keepPicture(QStringLiteral("journey-paper-sepia"), window);
        QVERIFY2(tinted.ms >= 0, "the paper is sepia");
        onTheSettingsSheet(Points::pdfSettingsColorScheme(size, 1), "white is chosen");
        const Seen white = watchWindow(
            app, seen, [&](const QImage &now) { return paperShare(now, Qt::white) > 0.5; }, 30000);
        QVERIFY2(white.ms >= 0, "the paper is white again");
        QVERIFY2(greenShare(white.picture, QRect(QPoint(0, 64), size - QSize(0, 150))) > 0.001,
                 "the highlight is still drawn");
        compareWithReference(app, seen, QStringLiteral("journey-paper-left"));
    }

    // Back shows the shelf with the paper's progress in the Continue row.
    void backShowsTheProgress()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        movePointer(window, Points::restingPlace(size));
        compareWithReference(app, seen, QStringLiteral("journey-paper-shelf-read"));
    }

    // Started again on the same profile: the same shelf, and the paper opens
    // on page 2, where it was left, at the same size. The highlights panel
    // lists the highlight with its note; chosen, it shows the line green.
    void restartReturnsToTheSamePage()
    {
        session.restart();
        takeWindow(window, size);
        movePointer(window, Points::restingPlace(size));
        compareWithReference(app, seen, QStringLiteral("journey-paper-shelf-read"));
        open(true);
        compareWithReference(app, seen, QStringLiteral("journey-paper-reopened"));
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        rest();
        keepPicture(QStringLiteral("journey-paper-highlights-again"), window);
        QVERIFY2(regionMatchesReference(window, QStringLiteral("journey-paper-highlights"), highlightEntry),
                 "the highlight is listed with its note");
        clickAndSee(window, highlightEntry.center() - QPoint(0, 15), "the highlight is shown", 0.05);
        rest();
        const QImage shown = keepPicture(QStringLiteral("journey-paper-highlight-again"), window);
        QVERIFY2(greenShare(shown, pageArea()) > 0.001, "the highlight is drawn");
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-paper")); }
};

QTEST_MAIN(JourneyPaperTest)
#include "tst_journey_paper.moc"
