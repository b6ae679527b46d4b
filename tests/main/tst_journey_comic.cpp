#include "../app/AppStorage/rawzip.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::keepPicture;

namespace {

constexpr int comicPages = 8;

// Each page a colour of its own, its number large and a shape of its own,
// so that a picture of the reader tells at a glance which pages it shows
// and in which order.
QByteArray pagePng(int page)
{
    static const QColor colours[comicPages] = {QColor(0xc6, 0x28, 0x28), QColor(0xef, 0x6c, 0x00),
                                               QColor(0xf9, 0xa8, 0x25), QColor(0x2e, 0x7d, 0x32),
                                               QColor(0x00, 0x83, 0x8f), QColor(0x15, 0x65, 0xc0),
                                               QColor(0x6a, 0x1b, 0x9a), QColor(0x4e, 0x34, 0x2e)};
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRect(30, 30, 540, 840), colours[page - 1]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Page 1 a circle, page 2 two, ... up to four, then squares: the count
    // and the kind of the shapes say the number too.
    const int shapes = (page - 1) % 4 + 1;
    for (int i = 0; i < shapes; ++i) {
        const QRect box(70 + i * 120, 720, 100, 100);
        if (page <= 4)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    QFont font;
    font.setPixelSize(380);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(30, 80, 540, 560), Qt::AlignCenter, QString::number(page));
    painter.end();
    return JourneySteps::pngBytes(image);
}

// A comic of eight pages whose ComicInfo.xml names the book and marks
// three pages as the starts of its parts: its contents.
QByteArray eightPageComic()
{
    QList<RawZip::RawEntry> entries;
    for (int page = 1; page <= comicPages; ++page)
        entries << RawZip::stored(QByteArrayLiteral("pages/page-") + QByteArray::number(page).rightJustified(2, '0')
                                      + QByteArrayLiteral(".png"),
                                  pagePng(page));
    entries << RawZip::stored(
        "ComicInfo.xml",
        "<?xml version=\"1.0\"?>\n<ComicInfo><Series>Colour Pages</Series><Number>1</Number>"
        "<Title>Eight Turns</Title><Writer>Ann Lee</Writer><PageCount>8</PageCount><Pages>"
        "<Page Image=\"0\" Bookmark=\"Cover\"/><Page Image=\"3\" Bookmark=\"The Harbour\"/>"
        "<Page Image=\"6\" Bookmark=\"The Storm\"/></Pages></ComicInfo>\n");
    return RawZip::zipOf(entries);
}

} // namespace

// A guest reads a comic through the running program as a person does: it
// opens on its cover; the keys, the arrows at the book's edges and the
// wheel turn its spreads on and back; the settings lay its pages out one at
// a time and then two again; the keys zoom in and out and the settings fit
// the page again; the contents lead to a part and Back returns from it; the
// highlights panel is empty (nothing of a comic's pages can be chosen, so a
// comic has no highlights of its own); the ribbon bookmarks a spread, which
// the panel lists; in a larger window the same is drawn for it; back on the
// shelf and started again, the comic opens on the spread it was left at,
// bookmarked. Each screen is compared with its reference picture. The slots
// run in order and share one profile.
class JourneyComicTest : public JourneySteps::Journey
{
    Q_OBJECT

    QTemporaryDir books;
    const QSize largerSize = QSize(1920, 1050);

    // The book between the reader's header and footer, clear of the arrows.
    QRect bookArea() const { return QRect(QPoint(48, 72), size - QSize(96, 162)); }

    void rest() { restInTheReader(); }

    void keys(const QStringList &pressed)
    {
        focusWindow(window);
        pressKeys(pressed, 400);
        settle(window, 800);
        rest();
    }

    void see(const char *name)
    {
        rest();
        compareWithReference(app, seen, QStringLiteral("journey-comicbook-") + QLatin1String(name));
    }

    // The comic's settings sheet (the sheet of a fixed-layout book, without
    // presets) opened, a click on each point, and the sheet put away.
    void onTheSettingsSheet(const QList<QPoint> &clicks, const char *what, const QString &picture = QString())
    {
        clickAndSee(window, Points::readerSettings(size), "the settings sheet opens");
        if (!picture.isEmpty())
            keepPicture(picture, window);
        for (const QPoint &at : clicks)
            clickAndSee(window, at, what, 0.0002);
        pressKeys({QStringLiteral("Escape")}, 0);
        settle(window, 800);
        rest();
    }

    // The sheet's columns row (one column and two, of a fixed-layout book:
    // one page a screen, or two side by side), below the colour schemes
    // and the zoom; then, with no section open, the "Scale" section's
    // title and, once it is open, its "Page Fit".
    QPoint onePage() const { return {size.width() - 164, 226}; }
    QPoint twoPages() const { return {size.width() - 86, 226}; }
    QPoint scaleSection() const { return {size.width() - 124, 442}; }
    QPoint pageFit() const { return {size.width() - 191, 511}; }

    // The footer's "Back" after a jump: a comic's footer has no page
    // label before it, so the row starts at the footer's left edge.
    QPoint historyBack() const { return {37, size.height() - 26}; }

    void resizeTo(QSize to) { resizeTheReaderTo(to, 1500); }

private slots:
    void initTestCase()
    {
        QVERIFY(books.isValid());
        const QString path = books.filePath(QStringLiteral("eight-turns.cbz"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(eightPageComic()) > 0);
        file.close();
        JourneySteps::guestOnTheShelf(session, window, size, {path}, QStringLiteral("journey-comicbook-shelf"));
    }

    // The comic opens on its cover, alone: page 1.
    void opensOnItsCover()
    {
        openAndWaitForPage(app, seen, window, 0, false, bookArea(), 0.05, 2000);
        see("cover");
    }

    // Right turns to the spread of pages 2 and 3, Page Down to 4 and 5,
    // Left back to 2 and 3, Page Up to the cover and Right on again.
    void turnsByKeys()
    {
        keys({QStringLiteral("Right")});
        see("pages-2-3");
        keys({QStringLiteral("Page_Down")});
        see("pages-4-5");
        keys({QStringLiteral("Left")});
        see("pages-2-3");
        keys({QStringLiteral("Page_Up")});
        see("cover");
        keys({QStringLiteral("Right")});
        see("pages-2-3");
    }

    // The arrow at the right edge turns on, the left one back; a notch of
    // the wheel towards the reader turns on, one away turns back.
    void turnsByArrowsAndWheel()
    {
        click(window, Points::readerRightArrow(size));
        see("pages-4-5");
        click(window, Points::readerLeftArrow(size));
        see("pages-2-3");
        turnWheel(window, bookArea().center(), 1);
        see("pages-4-5");
        turnWheel(window, bookArea().center(), -1);
        see("pages-2-3");
    }

    // One page at a time: page 2 where the spread was, Right to page 3;
    // two pages again: the spread of 2 and 3.
    void spreadsOffAndOn()
    {
        onTheSettingsSheet({onePage()}, "one page shows", QStringLiteral("journey-comicbook-settings"));
        see("page-2");
        keys({QStringLiteral("Right")});
        see("page-3");
        onTheSettingsSheet({twoPages()}, "two pages show");
        see("pages-2-3");
    }

    // Ctrl and plus draws the spread larger, Ctrl and minus twice smaller
    // than it fitted; the sheet's "Page Fit" fits it again.
    void zoomsInAndOut()
    {
        keys({QStringLiteral("ctrl+plus")});
        see("zoomed-in");
        keys({QStringLiteral("ctrl+minus"), QStringLiteral("ctrl+minus")});
        see("zoomed-out");
        onTheSettingsSheet({scaleSection(), pageFit()}, "the spread fits again");
        see("pages-2-3");
    }

    // The contents list the comic's three parts; "The Storm" goes to its
    // spread (pages 6 and 7) and the footer's Back returns to 2 and 3.
    void contentsAndBack()
    {
        clickAndSee(window, Points::readerContents(false), "the contents panel opens", 0.05);
        see("contents");
        click(window, Points::contentsEntry(2));
        see("pages-6-7");
        click(window, historyBack());
        see("back-at-2-3");
    }

    // Nothing of a comic's pages can be chosen: its highlights panel has
    // none to list.
    void highlightsPanelIsEmpty()
    {
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        see("highlights");
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        see("back-at-2-3");
    }

    // On the spread of 4 and 5 the ribbon marks it, and the contents
    // panel's Bookmarks list it.
    void bookmarksASpread()
    {
        keys({QStringLiteral("Right")});
        see("pages-4-5-forward");
        clickAndSee(window, Points::readerBookmark(size), "the ribbon marks the spread", 0.00005);
        see("bookmarked");
        bookmarksListed(app, seen, window, QStringLiteral("journey-comicbook-bookmarks"), false);
        clickAndSee(window, Points::readerContents(false), "the contents panel closes", 0.05);
        see("bookmarked");
    }

    // In a larger window: the spread drawn larger, turned by a key and by
    // the arrow, one page at a time, the contents, highlights and
    // bookmarks panels; then the window takes its first size again.
    void aLargerWindow()
    {
        resizeTo(largerSize);
        see("bookmarked-1920x1050");
        keys({QStringLiteral("Right")});
        see("pages-6-7-1920x1050");
        click(window, Points::readerLeftArrow(size));
        see("bookmarked-1920x1050");
        onTheSettingsSheet({onePage()}, "one page shows");
        see("page-4-1920x1050");
        onTheSettingsSheet({twoPages()}, "two pages show");
        see("bookmarked-1920x1050");
        clickAndSee(window, Points::readerContents(false), "the contents panel opens", 0.05);
        see("contents-1920x1050");
        showBookmarksTab(app, seen, window);
        see("bookmarks-1920x1050");
        clickAndSee(window, Points::readerContents(false), "the contents panel closes", 0.05);
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel opens", 0.05);
        see("highlights-1920x1050");
        clickAndSee(window, Points::readerHighlights(size), "the highlights panel closes", 0.05);
        resizeTo(JourneySteps::freshWindowSize);
        see("bookmarked");
    }

    // Back on the shelf, the comic heads "Continue"; started again, the
    // shelf is the same and the comic opens on the spread it was left at,
    // bookmarked.
    void reopensWhereItWasLeft()
    {
        click(window, Points::readerBack());
        settle(window, 2500);
        movePointer(window, Points::restingPlace(size));
        settle(window, 1000);
        compareWithReference(app, seen, QStringLiteral("journey-comicbook-shelf-read"));
        session.restart();
        takeWindow(window, size);
        movePointer(window, Points::restingPlace(size));
        settle(window, 1500);
        compareWithReference(app, seen, QStringLiteral("journey-comicbook-shelf-read"));
        openAndWaitForPage(app, seen, window, 0, true, bookArea(), 0.05, 2000);
        see("bookmarked");
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-comicbook")); }
};

QTEST_MAIN(JourneyComicTest)
#include "tst_journey_comic.moc"
