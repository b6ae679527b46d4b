#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

// The book's page between the reader's header and footer, clear of the
// page-turn arrows at its edges.
QRect pageArea(const QImage &window)
{
    return window.rect().adjusted(48, 72, -48, -90);
}

bool turnedFrom(const QImage &now, const QImage &before)
{
    return ProgramDriver::turnedFrom(now, before, pageArea(now));
}

bool sameAs(const QImage &now, const QImage &before)
{
    return ProgramDriver::sameAs(now, before, pageArea(now));
}

// The colour of the page's paper: the commonest colour of a strip of the
// page's margin below the header.
QRgb paperColour(const QImage &window)
{
    const QImage image = window.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    const int y = 80;
    for (int x = 200; x < image.width() - 200; ++x)
        ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return commonest;
}

} // namespace

// A guest reads the three kinds of EPUB through the running program as a
// person would: the novel (reflowable) turned by keys and by the arrows, its
// page as a screen reader reads it, through its contents, its search, a
// larger text and another reading theme; the fixed-layout book turned a
// spread on and back; the Arabic book, read right to left, turned on by the
// key that points to its next page. The slots run in order and share one
// program.
class JourneyEpubTest : public JourneySteps::Journey
{
    Q_OBJECT

    QImage shelf;

    // Shelf tiles, newest first: the books are added in this order.
    static constexpr int arabicTile = 0;
    static constexpr int pageBlancheTile = 1;
    static constexpr int mobyDickTile = 2;
    bool readSomething = false;

    void pointerAway()
    {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                           QString::number(Points::restingPlace(size).x()),
                           QString::number(Points::restingPlace(size).y())});
        settle(window, 300);
    }

    // Opens the book and waits for its first page to settle with ink on it.
    QImage openBook(int tile)
    {
        openAndWaitForPage(app, seen, window, tile, readSomething, pageArea(grab(window)), 0.001);
        pointerAway();
        return grab(window);
    }

    // After a key or click: the page settled on a different picture.
    QImage turned(const QImage &before, const char *what)
    {
        return pageTurned(app, seen, window, before, pageArea(before), 0.001, what);
    }

    // After a key or click: the page settled back on `page`.
    void cameBack(const QImage &page, const char *what)
    {
        pageCameBack(app, seen, window, page, pageArea(page), what);
    }

    // Nothing turns: the page stays as it was for a while.
    void staysPut(const QImage &page, const char *what)
    {
        QTest::qWait(1500);
        const QImage now = grab(window);
        if (!sameAs(now, page)) {
            JourneySteps::keepPicture(QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('-')), window);
            QTest::qFail(qPrintable(QStringLiteral("the page moved: ") + QString::fromLatin1(what)), __FILE__,
                         __LINE__);
        }
    }

    void closeBook()
    {
        click(window, Points::readerBack());
        const Seen back = watchWindow(
            app, seen,
            [&](const QImage &now) {
                const QRect header(0, 0, now.width(), 64);
                return now.size() == shelf.size() && differingShare(now.copy(header), shelf.copy(header)) < 0.02;
            },
            15000);
        readSomething = true;
        QVERIFY2(back.ms >= 0, "Back shows the bookshelf again");
        settle(window, 1000);
    }

private slots:
    void initTestCase()
    {
        guestWithBooks(session, window, size,
                       {dataFile(QStringLiteral("epub/moby-dick.epub")), dataFile(QStringLiteral("epub/page-blanche.epub")),
                        dataFile(QStringLiteral("zip/regime-anticancer-arabic.epub"))});
        // The three books on the shelf, each with its cover and title.
        compareWithReference(app, seen, QStringLiteral("journey-epub-shelf"), 0.03);
        shelf = grab(window);
        size = shelf.size();
        // The shelf needs no web engine: none of its libraries is loaded
        // before the first EPUB opens.
        const QStringList libraries = webEngineLibraries(app.processId());
        QVERIFY2(libraries.isEmpty(), qPrintable(QStringLiteral("mapped: ") + libraries.join(QStringLiteral(", "))));
    }

    // Right and Left, Page Down and Page Up: each turns a page on and
    // back again to the same picture; Left on the first page goes nowhere.
    void novelTurnsByKeys()
    {
        const QImage first = openBook(mobyDickTile);
        QVERIFY2(inkShare(first, pageArea(first)) > 0.001, "the novel's first page is drawn");
        // The engine came with the book's view, and found the program set
        // up for it (OpenGL, shared contexts) though the program never
        // touched it before.
        QVERIFY2(webEngineLibraries(app.processId()).join(QLatin1Char(' ')).contains(QLatin1String("libQt6WebEngineCore")),
                 "the web engine is loaded for the EPUB");
        seen += app.readAll();
        QVERIFY2(!seen.contains("Qt WebEngine seems to be initialized from a plugin"), seen.constData());
        pressKeys({QStringLiteral("Left")});
        staysPut(first, "novel left on the first page");
        pressKeys({QStringLiteral("Right")});
        const QImage second = turned(first, "novel right");
        pressKeys({QStringLiteral("Left")});
        cameBack(first, "novel left");
        pressKeys({QStringLiteral("Page_Down")});
        const QImage down = turned(first, "novel page down");
        QVERIFY2(sameAs(down, second), "Page Down goes to the same page as Right");
        pressKeys({QStringLiteral("Page_Up")});
        cameBack(first, "novel page up");
    }

    // The arrows at the page's edges: the right one on, the left one back.
    void novelTurnsByClicks()
    {
        const QImage first = grab(window);
        click(window, Points::readerRightArrow(size));
        pointerAway();
        turned(first, "novel right arrow");
        click(window, Points::readerLeftArrow(size));
        pointerAway();
        cameBack(first, "novel left arrow");
    }

    // What a screen reader reads of the novel over the accessibility bus:
    // the web view named after the book, the picture and text of the page
    // shown, and after a turn those of the page turned to instead of the one
    // before; back again, the first page once more.
    void novelPageReadsToAScreenReader()
    {
        QVERIFY(showsItem(session, QStringLiteral("panel"), QStringLiteral("Moby-Dick")));
        const QString cover = QStringLiteral("Cover Image");
        const QString titlePage = QStringLiteral("title page");
        // Gone from what a screen reader is shown, once the page has told
        // the engine (a moment after the turn).
        const auto noLonger = [this](const QString &text) {
            QDeadlineTimer deadline(10000);
            while (shownTexts(session).contains(text) && !deadline.hasExpired())
                QTest::qWait(200);
            return !shownTexts(session).contains(text);
        };
        const QImage first = grab(window);
        QVERIFY(showsTexts(session, {cover}));
        pressKeys({QStringLiteral("Right")});
        turned(first, "novel right for the screen reader");
        QVERIFY(showsTexts(session, {titlePage}));
        QVERIFY2(noLonger(cover), "the page turned from is not read");
        pressKeys({QStringLiteral("Left")});
        cameBack(first, "novel left for the screen reader");
        QVERIFY(showsTexts(session, {cover}));
        QVERIFY2(noLonger(titlePage), "the page turned from is not read");
    }

    // The contents panel lists the book's chapters; one chosen, the panel
    // goes and the chapter's opening page is shown.
    void novelContentsPanelGoesToAChapter()
    {
        const QImage before = grab(window);
        click(window, Points::readerContents());
        QVERIFY(waitForChange(window, before, 0.03, 30000));
        // The pointer rests low at the left, over an entry further down,
        // which it marks as hovered.
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-epub-contents"));
        // "Chapter 3. The Spouter-Inn.", after the title page, the notes,
        // the etymology, the extracts and two chapters.
        click(window, Points::contentsEntry(6));
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-epub-chapter-3"));
    }

    // A word searched for: its hits listed by chapter, and the first one
    // chosen shows its page with the word marked.
    void novelSearchGoesToAHit()
    {
        const QImage before = grab(window);
        click(window, Points::readerSearch());
        QVERIFY(waitForChange(window, before, 0.01, 30000));
        typeIntoField(session, QStringLiteral("Search the book"), QStringLiteral("Euroclydon"));
        pressKeys({QStringLiteral("Return")});
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-epub-search-results"));
        click(window, Points::searchResult(0));
        pointerAway();
        compareWithReference(app, seen, QStringLiteral("journey-epub-search-hit"));
        const QImage hit = grab(window);
        QVERIFY2(findColour(hit, JourneySteps::searchMark, pageArea(hit), 4).count > 300, "the hit is marked");
    }

    // The big "A" of the settings sheet makes the text larger: the page
    // shows fewer, bigger words, still from the place read with the hit on
    // it; the small one brings the page back.
    void novelTextGrowsFromTheSettingsSheet()
    {
        const QImage before = grab(window);
        click(window, Points::readerSettings(size));
        QVERIFY(waitForChange(window, before, 0.01, 30000));
        settle(window, 500);
        const QImage sheet = grab(window);
        click(window, Points::settingsTextLarger(size));
        pointerAway();
        // The text beside the sheet, left of it.
        const QRect text(48, 72, size.width() - 248 - 48, size.height() - 72 - 90);
        const Seen larger = watchWindow(
            app, seen, [&](const QImage &now) { return differingShare(now.copy(text), sheet.copy(text)) > 0.02; },
            30000);
        QVERIFY2(larger.ms >= 0, "the text changes when made larger");
        pressKeys({QStringLiteral("Escape")});
        pointerAway();
        // The page shown is still the one read: it opens with the same text,
        // larger, and the hit searched for is on it, marked.
        compareWithReference(app, seen, QStringLiteral("journey-epub-larger-text"));
        const QImage grown = grab(window);
        QVERIFY2(!sameAs(grown, before), "the page is not as it was");
        QVERIFY2(findColour(grown, JourneySteps::searchMark, pageArea(grown), 4).count > 300, "the hit is on the page shown");

        click(window, Points::readerSettings(size));
        settle(window, 1000);
        click(window, Points::settingsTextSmaller(size));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        pointerAway();
        const Seen back = watchWindow(app, seen, [&](const QImage &now) { return sameAs(now, before); }, 30000);
        if (back.ms < 0)
            JourneySteps::keepPicture(QStringLiteral("journey-epub-text-back"), window);
        QVERIFY2(back.ms >= 0, "the smaller text brings the page back");
    }

    // The night scheme darkens the page's paper and lightens its text;
    // white brings the paper back.
    void novelTakesTheNightScheme()
    {
        const QImage before = grab(window);
        const QRgb white = paperColour(before);
        QVERIFY2(qGray(white) > 240, qPrintable(QString::number(white, 16)));
        click(window, Points::readerSettings(size));
        QVERIFY(waitForChange(window, before, 0.01, 30000));
        settle(window, 500);
        click(window, Points::settingsColorScheme(size, 3));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        pointerAway();
        const Seen night = watchWindow(
            app, seen, [](const QImage &now) { return qGray(paperColour(now)) < 40; }, 30000);
        JourneySteps::keepPicture(QStringLiteral("journey-epub-night"), window);
        QVERIFY2(night.ms >= 0, qPrintable(QString::number(paperColour(night.picture), 16)));
        // The text is light on it: the page area carries light ink.
        QVERIFY2(inkShare(night.picture, pageArea(night.picture)) > 0.5, "the page is dark");

        click(window, Points::readerSettings(size));
        settle(window, 1000);
        click(window, Points::settingsColorScheme(size, 1));
        settle(window, 500);
        pressKeys({QStringLiteral("Escape")});
        pointerAway();
        const Seen day = watchWindow(
            app, seen, [](const QImage &now) { return qGray(paperColour(now)) > 240; }, 30000);
        QVERIFY2(day.ms >= 0, "the white scheme brings the paper back");
        closeBook();
    }

    void fixedLayoutTurnsASpread()
    {
        const QImage first = openBook(pageBlancheTile);
        JourneySteps::keepPicture(QStringLiteral("journey-epub-blanche"), window);
        pressKeys({QStringLiteral("Right")});
        turned(first, "blanche right");
        compareWithReference(app, seen, QStringLiteral("journey-epub-blanche-turned"));
        pressKeys({QStringLiteral("Left")});
        cameBack(first, "blanche left");
        closeBook();
    }

    // Read right to left, the next page lies to the left: Left and the left
    // arrow turn on, Right and the right arrow back; on the first page Right
    // goes nowhere.
    void rightToLeftTurnsOnToTheLeft()
    {
        const QImage first = openBook(arabicTile);
        pressKeys({QStringLiteral("Right")});
        staysPut(first, "arabic right on the first page");
        pressKeys({QStringLiteral("Left")});
        turned(first, "arabic left");
        compareWithReference(app, seen, QStringLiteral("journey-epub-arabic-turned"));
        pressKeys({QStringLiteral("Right")});
        cameBack(first, "arabic right");
        // The arrows likewise: the left one on, the right one back.
        click(window, Points::readerLeftArrow(size));
        pointerAway();
        turned(first, "arabic left arrow");
        click(window, Points::readerRightArrow(size));
        pointerAway();
        cameBack(first, "arabic right arrow");
        closeBook();
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-epub")); }
};

QTEST_MAIN(JourneyEpubTest)
#include "tst_journey_epub.moc"
