#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <algorithm>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

// The book of the shelf that has the keyboard wears a ring of the accent
// colour, opaque: it stands out from the white of the shelf's panel by 3:1.
const QColor ringColour(44, 122, 255);

// The shelf's panel: right of the side column, below the app header.
QRect shelfArea(const QImage &window)
{
    return QRect(250, 70, window.width() - 250, window.height() - 70);
}

ColourSpot ring(const QImage &window)
{
    return findColour(window, ringColour, shelfArea(window), 5);
}

// A ring round a cover is some three thousand pixels; stray pixels of a like
// colour are far fewer, and so are those of the add tile's plus (a disc of
// the accent, some seven hundred), which shows once the tile is in sight.
constexpr int ringPixels = 1500;

bool ringShown(const QImage &window)
{
    return ring(window).count > ringPixels;
}

QByteArray coverPicture(int n)
{
    // Half of them with a see-through ground, as many covers are made.
    QImage image(300, 450, QImage::Format_ARGB32);
    image.fill(n % 2 ? QColor(Qt::transparent) : QColor::fromHsv((n * 37) % 360, 120, 230));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 60, 220, 120), QColor::fromHsv((n * 53) % 360, 200, 160));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(60);
    painter.setFont(font);
    painter.drawText(QRect(0, 220, 300, 120), Qt::AlignCenter, QString::number(n));
    painter.end();
    return JourneySteps::pngBytes(image);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small EPUB of one chapter with its own title and cover, put together
// with zip as any packer does (the mimetype first and stored).
QString writeBook(const QTemporaryDir &dir, int n)
{
    const QString folder = dir.filePath(QStringLiteral("book-%1").arg(n));
    const QString title = QStringLiteral("Shelf Book %1").arg(n);
    const QByteArray opf =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier id=\"id\">shelf-book-"
        + QByteArray::number(n) + "</dc:identifier><dc:title>" + title.toUtf8()
        + "</dc:title><dc:creator>Ann Keys</dc:creator><dc:language>en</dc:language></metadata>"
          "<manifest><item id=\"c\" href=\"cover.png\" media-type=\"image/png\" properties=\"cover-image\"/>"
          "<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
          "<spine><itemref idref=\"t\"/></spine></package>";
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
        + title.toUtf8() + "</title></head><body><p>" + title.toUtf8() + "</p></body></html>";
    const QByteArray container =
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>";
    if (!writeFile(folder + QStringLiteral("/mimetype"), "application/epub+zip")
        || !writeFile(folder + QStringLiteral("/META-INF/container.xml"), container)
        || !writeFile(folder + QStringLiteral("/OEBPS/content.opf"), opf)
        || !writeFile(folder + QStringLiteral("/OEBPS/text.xhtml"), text)
        || !writeFile(folder + QStringLiteral("/OEBPS/cover.png"), coverPicture(n)))
        return {};
    const QString book = dir.filePath(QStringLiteral("shelf-book-%1.epub").arg(n));
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-X0q"), book, QStringLiteral("mimetype")});
    if (!zip.waitForFinished(20000) || zip.exitCode() != 0)
        return {};
    zip.start(QStringLiteral("zip"), {QStringLiteral("-Xrq"), book, QStringLiteral("META-INF"), QStringLiteral("OEBPS")});
    if (!zip.waitForFinished(20000) || zip.exitCode() != 0)
        return {};
    return book;
}

// Presses Tab until the shelf shows a book's ring, at most `presses` times;
// answers how many it took, or -1.
int tabToRing(WId window, int presses)
{
    for (int i = 1; i <= presses; ++i) {
        pressKeys({QStringLiteral("Tab")}, 250);
        if (ringShown(grab(window)))
            return i;
    }
    return -1;
}

// The accessibility bus places the items of a book's details (a popup 600
// wide, centred, 50 below the window's top) from the popup's corner: where
// they are in the window.
QRect inDetails(const QRect &place, QSize window)
{
    return place.translated((window.width() - 600) / 2, 50);
}

// Brings the keyboard to the grid's card named `name` from wherever it is:
// Tab until a card of the grid has it, then the arrows along the row.
// `cards` are the names of the grid's first cards in their order.
bool keysToCard(Session &session, const QStringList &cards, const QString &name)
{
    int at = -1;
    for (int i = 0; i < 60 && at < 0; ++i) {
        const auto item = focusedItem(session);
        if (item)
            at = cards.indexOf(item->name);
        if (at < 0)
            pressKeys({QStringLiteral("Tab")}, 250);
    }
    const int to = cards.indexOf(name);
    if (at < 0 || to < 0)
        return false;
    for (; at < to; ++at)
        pressKeys({QStringLiteral("Right")}, 250);
    for (; at > to; --at)
        pressKeys({QStringLiteral("Left")}, 250);
    const auto item = focusedItem(session);
    return item && item->name == name;
}

// The book of the card with the keyboard opened by Return and "Read" and
// left by Alt+Left, the shelf shown again within `ms`. An account's book
// not yet on this computer is fetched first: its details' "Download" has
// the keyboard, and "Read" takes its place once the file is here.
void readAndLeave(Session &session, WId window, int ms, bool download = false)
{
    auto &[fake, profile, app, seen] = session;
    const QImage shelfShown = grab(window);
    pressKeys({QStringLiteral("Return")}, 300);
    if (download) {
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Download")), "the details' \"Download\" has the keyboard");
        pressKeys({QStringLiteral("space")}, 300);
    }
    QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
    pressKeys({QStringLiteral("space")});
    readerComes(app, seen, window);
    QVERIFY(settle(window, 1500));
    focusWindow(window);
    pressKeys({QStringLiteral("alt+Left")}, 0);
    const Seen left = watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelfShown); }, ms);
    QVERIFY2(left.ms >= 0, "Alt+Left from the book shows the shelf");
}

// Whether, from the `from`th event the listener kept, a focus event told
// of a named control inside the dialog named `dialog`: how a screen reader
// says a box and its first control as it opens.
bool focusHeardIn(const ScreenReaderListener &listener, qsizetype from, const QString &dialog)
{
    const QList<HeardEvent> told = listener.eventsTold();
    for (qsizetype i = from; i < told.size(); ++i) {
        const HeardEvent &event = told[i];
        if (event.kind == QLatin1String("Focus:Focus") && event.dialog == dialog && !event.name.isEmpty()
            && event.role != QLatin1String("dialog"))
            return true;
    }
    return false;
}

// A guest's shelf of the books at `paths` (written first, none missing),
// its newest book, of that accessible name, shown and the pointer at rest.
void shelfOfBooks(Session &session, WId &window, QSize &size, const QStringList &paths, const QString &newest)
{
    QVERIFY2(!paths.contains(QString()), "every book is written");
    guestWithBooks(session, window, size, paths);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(showsTexts(session, {newest}, 30000));
    movePointer(window, Points::restingPlace(size));
    settle(window, 1000);
}

} // namespace

// A guest's shelf of many books driven from the keyboard alone, then a
// window resized again and again while covers load and the grid lets its
// cards go and makes new ones.
class JourneyShelfKeysTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_books;

private slots:
    void keysThenResizes()
    {
        QVERIFY(m_books.isValid());
        QStringList paths;
        for (int n = 1; n <= 16; ++n) {
            const QString book = writeBook(m_books, n);
            QVERIFY2(!book.isEmpty(), "a book is written with zip");
            paths << book;
        }

        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, paths);
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        // The newest first; the oldest are further down, beyond what the
        // grid has made cards for.
        QVERIFY(showsTexts(session, {QStringLiteral("Shelf Book 16 by Ann Keys")}, 30000));
        movePointer(window, Points::restingPlace(size));
        QTest::qWait(1500);
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-shelf"), window);
        QVERIFY2(!ringShown(grab(window)), "no ring before the keyboard is used");

        // Tab reaches the books, and the first one shows its ring at once.
        focusWindow(window);
        const int firstReach = tabToRing(window, 40);
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-first-tab"), window);
        QVERIFY2(firstReach > 0, "Tab reaches a book of the grid, which wears its ring");
        const ColourSpot first = ring(grab(window));

        // The arrows move the ring along the books.
        pressKeys({QStringLiteral("Right")}, 400);
        const ColourSpot second = ring(grab(window));
        QVERIFY2(second.count > ringPixels && second.centre.x() > first.centre.x() + 100,
                 "Right moves the ring to the next book");
        pressKeys({QStringLiteral("Left")}, 400);
        QVERIFY(qAbs(ring(grab(window)).centre.x() - first.centre.x()) < 4);

        // A whole round of Tab leaves the books and comes back to them,
        // not to a control of the page's top.
        int away = 0;
        while (ringShown(grab(window)) && away < 10) {
            pressKeys({QStringLiteral("Tab")}, 250);
            ++away;
        }
        QVERIFY2(!ringShown(grab(window)), "Tab leaves the books");
        const int back = tabToRing(window, 60);
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-round"), window);
        QVERIFY2(back > 0, "after a round of Tab the books take the keyboard again");
        // And once more: the round is the same each time.
        away = 0;
        while (ringShown(grab(window)) && away < 10) {
            pressKeys({QStringLiteral("Tab")}, 250);
            ++away;
        }
        QVERIFY2(tabToRing(window, 60) > 0, "a second round reaches the books too");

        // Return opens the book's details; Escape closes them.
        pressKeys({QStringLiteral("Right"), QStringLiteral("Down")}, 400);
        const QImage before = grab(window);
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(waitForChange(window, before, 0.05, 10000), "Return opens the book's details");
        QVERIFY(showsTexts(session, {QStringLiteral("Read")}));
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-details"), window);
        pressKeys({QStringLiteral("Escape")}, 800);
        QTest::qWait(800);
        QVERIFY2(app.state() == QProcess::Running, "the program runs");

        // Escape closes the Add Books box opened from the header by the
        // keys, and the header's Add Books has the keyboard again.
        const QString addBooks = QStringLiteral("Add Books");
        QVERIFY2(tabTo(session, addBooks, 40) > 0, "Tab reaches the header's Add Books");
        QImage shown = grab(window);
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(waitForChange(window, shown, 0.05, 10000), "space opens Add Books");
        settle(window, 500);
        shown = grab(window);
        pressKeys({QStringLiteral("Escape")}, 300);
        QVERIFY2(waitForChange(window, shown, 0.05, 10000), "Escape closes Add Books");
        settle(window, 500);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == addBooks,
                                  qPrintable(QStringLiteral("after Escape the keyboard is on %1")
                                                 .arg(describe(focusedItem(session)))),
                                  5000);

        // A book opened by the keys and left by Alt+Left gives the keyboard
        // back to its card.
        QVERIFY2(tabToRing(window, 60) > 0, "Tab reaches the books again");
        pressKeys({QStringLiteral("Right")}, 400);
        const auto card = focusedItem(session);
        QVERIFY2(card && card->name.startsWith(QLatin1String("Shelf Book ")), qPrintable(describe(card)));
        readAndLeave(session, window, 20000);
        if (QTest::currentTestFailed())
            return;
        settle(window, 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == card->name,
                                  qPrintable(QStringLiteral("back from the book the keyboard is on %1, not %2")
                                                 .arg(describe(focusedItem(session)), card->name)),
                                  5000);
        QVERIFY2(ringShown(grab(window)), "the card the book was opened from wears its ring");
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-back-from-book"), window);

        // Resized again and again, smaller and larger, while the grid makes
        // and lets go of its cards and their covers load.
        const QSize sizes[] = {{900, 600}, {1500, 1000}, {760, 560}, {1300, 700}, {1000, 900}, {1650, 1000}};
        for (int round = 0; round < 5; ++round) {
            for (const QSize &to : sizes) {
                resizeWindow(window, to);
                QTest::qWait(60 + 40 * (round % 3));
                seen += app.readAll();
                QVERIFY2(app.state() == QProcess::Running, seen.right(4000).constData());
            }
        }
        resizeWindow(window, size);
        QTest::qWait(2000);
        seen += app.readAll();
        QVERIFY2(app.state() == QProcess::Running, seen.right(4000).constData());
        // The shelf is drawn again with its books, and still takes the keys.
        QVERIFY(showsTexts(session, {QStringLiteral("Shelf Book 16 by Ann Keys")}));
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-resized"), window);
        focusWindow(window);
        QVERIFY2(tabToRing(window, 60) > 0, "after the resizes Tab still reaches the books");

        JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelfkeys"));
    }

    // An EPUB, a PDF and a comic among other books of a guest's shelf, each
    // opened by a click and by the keys and left by Back and by Alt+Left,
    // with a screen reader's listener on the bus: each time the keyboard is
    // back on the card of the book left, in sight, whatever book the grid's
    // keys were on before.
    void booksLeftGiveTheirCardsTheKeyboard()
    {
        QVERIFY(m_books.isValid());
        QStringList paths;
        for (int n = 21; n <= 25; ++n)
            paths << writeBook(m_books, n);
        paths << dataFile(QStringLiteral("comic/Captain_Science__001.cbz"))
              << dataFile(QStringLiteral("pdf/compressed.tracemonkey-pldi-09.pdf")) << writeBook(m_books, 26);

        Session session;
        WId window = 0;
        QSize size;
        shelfOfBooks(session, window, size, paths, QStringLiteral("Shelf Book 26 by Ann Keys"));
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        const QImage shelf = grab(window);

        // The names of the grid's cards as a screen reader reads them: the
        // EPUB, the PDF and the comic, newest first, then the others.
        focusWindow(window);
        QVERIFY2(tabToRing(window, 40) > 0, "Tab reaches the books");
        // The keyboard starts on a book in sight, wherever it stood in the
        // grid as books came: from there to the first.
        for (int i = 0; i < paths.size(); ++i)
            pressKeys({QStringLiteral("Left")}, 150);
        QStringList cards;
        for (int i = 0; i < paths.size(); ++i) {
            const auto item = focusedItem(session);
            QVERIFY2(item, "a card has the keyboard");
            cards << item->name;
            pressKeys({QStringLiteral("Right")}, 300);
        }
        QCOMPARE(cards.at(0), QStringLiteral("Shelf Book 26 by Ann Keys"));
        QCOMPARE(cards.at(3), QStringLiteral("Shelf Book 25 by Ann Keys"));
        const QString filler = cards.at(4);

        struct Way
        {
            bool byClick;
            bool byBack;
        };
        const Way ways[] = {{true, true}, {false, false}, {true, false}, {false, true}};
        QStringList faults;
        for (const Way &way : ways) {
            for (int index = 0; index < 3; ++index) {
                const QString card = cards.at(index);
                const QString what = QStringLiteral("%1 opened by %2 and left by %3")
                                         .arg(card, way.byClick ? QStringLiteral("a click") : QStringLiteral("Enter"),
                                              way.byBack ? QStringLiteral("Back") : QStringLiteral("Alt+Left"));
                focusWindow(window);
                // The grid's keys were on another book last.
                QVERIFY2(keysToCard(session, cards, filler), qPrintable(what + QStringLiteral(": keys to a book")));
                if (way.byClick) {
                    // Clicked where a person sees the card, once it stays
                    // there: the Continue row above the grid comes once the
                    // book left has kept a place (later on a busy machine),
                    // and moves the grid down as it comes.
                    const std::optional<FocusedItem> there = restingControlPlace(session, card);
                    QVERIFY2(there, qPrintable(QStringLiteral("%1: the card stays in one place, last at %2")
                                                   .arg(what, describe(shownControlPlace(session, card)))));
                    click(window, Points::shelfCover(there->place));
                    QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), qPrintable(what));
                    settle(window, 300);
                    const auto read = focusedItem(session);
                    QVERIFY(read);
                    click(window, inDetails(read->place, size).center());
                } else {
                    QVERIFY2(keysToCard(session, cards, card), qPrintable(what));
                    pressKeys({QStringLiteral("Return")}, 300);
                    QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), qPrintable(what));
                    pressKeys({QStringLiteral("space")}, 0);
                }
                readerComes(app, seen, window);
                QVERIFY(settle(window, 1500));
                focusWindow(window);
                if (way.byBack)
                    click(window, Points::readerBack());
                else
                    pressKeys({QStringLiteral("alt+Left")}, 0);
                const Seen left =
                    watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 30000);
                QVERIFY2(left.ms >= 0, qPrintable(what + QStringLiteral(": the shelf comes back")));
                // Every way is tried, and what went wrong told at the end.
                QElapsedTimer waited;
                waited.start();
                auto focused = focusedItem(session);
                while (!(focused && focused->name == card) && waited.elapsed() < 10000) {
                    QTest::qWait(250);
                    focused = focusedItem(session);
                }
                if (!focused || focused->name != card) {
                    faults << QStringLiteral("%1: the keyboard is on %2").arg(what, describe(focused));
                    JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-left-%1").arg(faults.size()), window);
                }
                else if (!JourneySteps::inSight(*focused, size))
                    faults << QStringLiteral("%1: the card is out of sight at %2").arg(what, describe(focused));
                seen += app.readAll();
                QVERIFY2(app.state() == QProcess::Running, seen.right(4000).constData());
            }
        }
        if (!faults.isEmpty())
            JourneySteps::keepOutput(app, seen, QStringLiteral("journey-shelfkeys-books-left"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QVERIFY(listener.eventsHeard() > 0);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelfkeys-books-left"));
    }

    // The grid's keys after the arrows have gone along the books, Add Books
    // has been opened from the header by the keys and closed by Esc, and
    // Tab has gone round: the keyboard comes back to one book wearing its
    // ring, in sight, where Right moves, Enter opens the details, Tab leaves
    // the grid in one stop and Shift+Tab comes back to a book in sight.
    void gridKeysAfterAddBooksAndATabRound()
    {
        QVERIFY(m_books.isValid());
        QStringList paths;
        for (int n = 31; n <= 46; ++n)
            paths << writeBook(m_books, n);

        Session session;
        WId window = 0;
        QSize size;
        shelfOfBooks(session, window, size, paths, QStringLiteral("Shelf Book 46 by Ann Keys"));
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        const auto onCard = [&session] {
            const auto item = focusedItem(session);
            return item && item->name.startsWith(QLatin1String("Shelf Book "));
        };

        // Along the books and down a row.
        focusWindow(window);
        QVERIFY2(tabToRing(window, 40) > 0, "Tab reaches the books");
        pressKeys({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down"),
                   QStringLiteral("Left")},
                  300);
        if (!onCard()) {
            JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-along"), window);
            JourneySteps::keepOutput(app, seen, QStringLiteral("journey-shelfkeys-along"));
        }
        QVERIFY2(onCard(), qPrintable(QStringLiteral("the arrows left the keyboard on %1")
                                          .arg(describe(focusedItem(session)))));

        // Add Books from the header by the keys, closed by Esc.
        const QString addBooks = QStringLiteral("Add Books");
        QVERIFY2(tabTo(session, addBooks, 40) > 0, "Tab reaches the header's Add Books");
        QImage shown = grab(window);
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(waitForChange(window, shown, 0.05, 10000), "space opens Add Books");
        settle(window, 500);
        shown = grab(window);
        pressKeys({QStringLiteral("Escape")}, 300);
        QVERIFY2(waitForChange(window, shown, 0.05, 10000), "Escape closes Add Books");
        settle(window, 500);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == addBooks,
                                  qPrintable(describe(focusedItem(session))), 5000);

        // Tab round to the books: one book has the keyboard, wears its ring
        // and is in sight.
        int presses = 0;
        while (!onCard() && presses < 40) {
            pressKeys({QStringLiteral("Tab")}, 250);
            ++presses;
        }
        QVERIFY2(onCard(), "Tab comes round to the books");
        settle(window, 300);
        const auto first = focusedItem(session);
        QVERIFY2(JourneySteps::inSight(*first, size), qPrintable(QStringLiteral("out of sight: ") + describe(first)));
        QVERIFY2(ringShown(grab(window)), qPrintable(QStringLiteral("no ring on ") + describe(first)));

        // Right moves to the next book, its ring with it.
        const ColourSpot before = ring(grab(window));
        pressKeys({QStringLiteral("Right")}, 400);
        const auto next = focusedItem(session);
        QVERIFY2(next && next->name != first->name && onCard(),
                 qPrintable(QStringLiteral("Right from %1 left the keyboard on %2").arg(describe(first), describe(next))));
        const ColourSpot after = ring(grab(window));
        QVERIFY2(after.count > ringPixels && after.centre != before.centre, "the ring moves with Right");

        // Enter opens the book's details; Escape closes them, the keyboard
        // back on the book.
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "Enter opens the details, Read has the keyboard");
        pressKeys({QStringLiteral("Escape")}, 800);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == next->name,
                                  qPrintable(describe(focusedItem(session))), 5000);

        // One Tab leaves the books; Shift+Tab comes back to a book in sight.
        pressKeys({QStringLiteral("Tab")}, 400);
        QVERIFY2(!onCard(), qPrintable(QStringLiteral("Tab went on to %1").arg(describe(focusedItem(session)))));
        pressKeys({QStringLiteral("shift+Tab")}, 400);
        const auto back = focusedItem(session);
        QVERIFY2(back && onCard() && JourneySteps::inSight(*back, size),
                 qPrintable(QStringLiteral("Shift+Tab came back to %1").arg(describe(back))));
        QVERIFY2(ringShown(grab(window)), "the book Shift+Tab came back to wears its ring");
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-tab-round"), window);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelfkeys-tab-round"));
    }

    // From the keyboard alone, with a screen reader's listener on the bus:
    // a book added through Add Books, Select Files and the file picker,
    // after which the Add Books box has gone and the keyboard is back on the
    // header's Add Books; then a shelf made with Create Shelf, which opens
    // with the keyboard on its page and says how books are put on it.
    void addBooksAndANewShelfByKeys()
    {
        QVERIFY(m_books.isValid());
        const QString book = writeBook(m_books, 51);
        QVERIFY(!book.isEmpty());
        Session session;
        session.begin();
        session.start();
        continueAsGuest(session);
        WId window = 0;
        QSize size;
        takeWindow(window, size);
        if (QTest::currentTestFailed())
            return;
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();
        // Come from the sign-in window, the keyboard is on the first control
        // Tab reaches, which a screen reader names, not on the window's
        // content; Ctrl+F takes it to the shelf's search field.
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == QLatin1String("Shelf"),
                                  qPrintable(describe(focusedItem(session))), 10000);
        focusWindow(window);
        pressKeys({QStringLiteral("ctrl+f")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Find a book"), 5000),
                 qPrintable(QStringLiteral("after Ctrl+F the keyboard is on %1").arg(describe(focusedItem(session)))));
        pressKeys({QStringLiteral("Escape")}, 300);

        const QString addBooks = QStringLiteral("Add Books");
        // The accent in the header before the keyboard is on anything.
        const QRect header(0, 0, size.width(), 70);
        settle(window, 300);
        const int headerAccent = findColour(grab(window), ringColour, header, 5).count;
        focusWindow(window);
        // The empty shelf has an Add Books of its own, below the header.
        QVERIFY2(tabTo(session, addBooks, 40, header) > 0, "Tab reaches the header's Add Books");
        settle(window, 300);
        const int ringed = findColour(grab(window), ringColour, header, 5).count;
        QVERIFY2(ringed > headerAccent + 300,
                 qPrintable(QStringLiteral("Add Books wears its ring: %1 accent pixels, %2 before")
                                .arg(ringed).arg(headerAccent)));
        qsizetype from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), addBooks), "Return opens Add Books");
        // Said as it opens: the keyboard told of on a control inside it.
        QTRY_VERIFY2_WITH_TIMEOUT(focusHeardIn(listener, from, addBooks),
                                  qPrintable(describeEvents(listener.eventsTold(), from)), 5000);
        settle(window, 300);
        QVERIFY2(tabTo(session, QStringLiteral("Select Files"), 10) > 0, "Tab reaches Select Files");
        const QImage box = grab(window);
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(waitForChange(window, box, 0.03, 30000), "space opens the file picker");
        chooseInFilePicker(session, window, book);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(showsTexts(session, {QStringLiteral("Shelf Book 51 by Ann Keys")}, 30000));
        // The book is said as it comes, once.
        const QString added = QStringLiteral("“Shelf Book 51” was added.");
        const auto addedSaid = [&listener, &added] {
            const QList<HeardEvent> told = listener.eventsTold();
            return std::count_if(told.cbegin(), told.cend(), [&added](const HeardEvent &event) {
                return event.role == QLatin1String("alert message") && event.name == added
                    && event.kind == QLatin1String("Object:StateChanged") && event.detail == QLatin1String("showing");
            });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(addedSaid() == 1, qPrintable(describeEvents(listener.eventsTold())), 5000);
        QVERIFY(showsItem(session, QStringLiteral("alert message"), added, 1000));
        QTRY_VERIFY2_WITH_TIMEOUT(!dialogShown(session, addBooks), "the Add Books box goes once the book is added", 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == addBooks,
                                  qPrintable(QStringLiteral("after the book came the keyboard is on %1")
                                                 .arg(describe(focusedItem(session)))),
                                  5000);
        settle(window, 500);
        // Given back from the keyboard, it wears its ring at once, before
        // any other key.
        const int back = findColour(grab(window), ringColour, header, 5).count;
        QVERIFY2(back > headerAccent + 300,
                 qPrintable(QStringLiteral("Add Books wears its ring again: %1 accent pixels, %2 without it")
                                .arg(back).arg(headerAccent)));
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-book-added"), window);

        // Create Shelf, of the page's top, then the regular shelf's tile of
        // its dialog (named as the button is), a name and Return.
        const QString create = QStringLiteral("Create Shelf");
        QVERIFY2(tabTo(session, create, 40) > 0, "Tab reaches Create Shelf");
        from = listener.eventsTold().size();
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(showsItem(session, QStringLiteral("dialog"), create), "Return opens Create Shelf");
        QTRY_VERIFY2_WITH_TIMEOUT(focusHeardIn(listener, from, create),
                                  qPrintable(describeEvents(listener.eventsTold(), from)), 5000);
        settle(window, 300);
        // The dialog itself has the keyboard as it opens; its tile is a
        // button of the same name.
        const auto onTile = [&session, &create] {
            const QList<ShownItem> items = shownItems(session);
            return std::any_of(items.cbegin(), items.cend(), [&create](const ShownItem &item) {
                return item.focused && item.name == create && item.role != QLatin1String("dialog");
            });
        };
        for (int presses = 0; !onTile() && presses < 10; ++presses)
            pressKeys({QStringLiteral("Tab")}, 250);
        QVERIFY2(onTile(), "Tab reaches the regular shelf's tile");
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY2(waitForFieldFocus(session, QStringLiteral("Name")), "the regular shelf asks for its name");
        typeIntoField(session, QStringLiteral("Name"), QStringLiteral("Weekend"));
        pressKeys({QStringLiteral("Return")}, 0);
        QVERIFY2(showsTexts(session, {QStringLiteral("Weekend")}, 10000), "the new shelf's page shows");
        QTRY_VERIFY2_WITH_TIMEOUT(!dialogShown(session, create), "the dialog goes", 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == QLatin1String("Back"),
                                  qPrintable(QStringLiteral("on the new shelf the keyboard is on %1")
                                                 .arg(describe(focusedItem(session)))),
                                  5000);
        QVERIFY2(JourneySteps::inSight(*focusedItem(session), size), qPrintable(describe(focusedItem(session))));
        QVERIFY(showsTexts(session, {QStringLiteral("This shelf has no books yet."),
                                     QStringLiteral("To put a book on it, open the book's details, choose Edit and "
                                                    "tick this shelf under Shelves.")}));
        settle(window, 500);
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-new-shelf"), window);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelfkeys-new-shelf"));
    }

    // An account with a shelf of its own, both rows of the bookshelf open
    // (every book, then "Sea stories"), worked from the keyboard alone:
    // three rounds of Tab and one of Shift+Tab each reach the books of both
    // rows, and the arrows every book of the row; a book of the second row
    // read and left by Alt+Left gives the keyboard back to its card there.
    void groupedShelfByKeys()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = JourneySteps::seedAccount(fake);
        QVERIFY(userId > 0);
        fake.setCollection(QStringLiteral("shelves"),
                           QJsonArray{QJsonObject{{QStringLiteral("id"), 501},
                                                  {QStringLiteral("name"), QStringLiteral("Sea stories")},
                                                  {QStringLiteral("books_count"), 3}}});
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        WId window = 0;
        QSize size;
        takeWindow(window, size);
        if (QTest::currentTestFailed())
            return;
        const QStringList cards{QStringLiteral("Moby-Dick by Herman Melville"), QStringLiteral("The Salt Road by Ann Lee"),
                                QStringLiteral("Paper Lanterns by Ann Lee")};
        QVERIFY(showsTexts(session, cards + QStringList{QStringLiteral("Open Sea stories")}, 30000));
        movePointer(window, Points::restingPlace(size));
        settle(window, 1000);
        focusWindow(window);
        QVERIFY2(tabTo(session, QStringLiteral("Open Sea stories"), 60) > 0, "Tab reaches the shelf's row");
        pressKeys({QStringLiteral("space")}, 300);
        QVERIFY(showsTexts(session, {QStringLiteral("Close Sea stories")}, 10000));
        // Both rows hold the three books.
        QTRY_VERIFY_WITH_TIMEOUT(shownTexts(session).count(cards[0]) >= 2, 20000);
        settle(window, 1000);

        // Where each key takes the keyboard, as a screen reader hears it:
        // the item and the list it is in (a row's books are a list named
        // by the row).
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        listener.hearEverything();
        const auto press = [&](const QString &key) -> std::optional<HeardEvent> {
            const qsizetype from = listener.eventsTold().size();
            pressKeys({key}, 0);
            QDeadlineTimer deadline(5000);
            std::optional<HeardEvent> last;
            do {
                QTest::qWait(150);
                const QList<HeardEvent> told = listener.eventsTold();
                for (qsizetype i = from; i < told.size(); ++i) {
                    if (told[i].kind == QLatin1String("Focus:Focus"))
                        last = told[i];
                }
            } while (!last && !deadline.hasExpired());
            // A moment more for a second event of the same press.
            QTest::qWait(150);
            const QList<HeardEvent> told = listener.eventsTold();
            for (qsizetype i = from; i < told.size(); ++i) {
                if (told[i].kind == QLatin1String("Focus:Focus"))
                    last = told[i];
            }
            return last;
        };
        const QStringList rows{QStringLiteral("All Content"), QStringLiteral("Sea stories")};
        // A round: `key` from one stop on the header's Add Books to the
        // next (its name is the window's only one of it, unlike a row's
        // View all); at each book the arrows go along its row. Answers the
        // books reached by the row they are in.
        const QString anchor = QStringLiteral("Add Books");
        const auto round = [&](const QString &key, const QString &along, const QString &back) {
            QMap<QString, QSet<QString>> reached;
            const auto note = [&](const std::optional<HeardEvent> &heard) {
                const bool book = heard && cards.contains(heard->name) && rows.contains(heard->list);
                if (book)
                    reached[heard->list].insert(heard->name);
                return book;
            };
            int anchored = 0;
            for (int n = 0; n < 80 && anchored < 2; ++n) {
                const auto heard = press(key);
                if (heard && heard->name == anchor && heard->role != QLatin1String("dialog"))
                    ++anchored;
                // Tab comes back to the row's current book, wherever it is
                // in the row: two steps each way reach all three.
                if (anchored == 1 && note(heard)) {
                    for (const QString &step : {back, back, along, along})
                        note(press(step));
                }
            }
            return reached;
        };
        for (int n = 0; n < 4; ++n) {
            const bool back = n == 3;
            const auto reached = round(back ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"),
                                       back ? QStringLiteral("Left") : QStringLiteral("Right"),
                                       back ? QStringLiteral("Right") : QStringLiteral("Left"));
            QStringList told;
            for (auto row = reached.cbegin(); row != reached.cend(); ++row)
                told << row.key() + QStringLiteral(": ")
                            + QStringList(row.value().cbegin(), row.value().cend()).join(u',');
            QVERIFY2(reached.value(rows[0]).size() == 3 && reached.value(rows[1]).size() == 3,
                     qPrintable(QStringLiteral("round %1 reached %2").arg(n).arg(told.join(QStringLiteral("; ")))));
        }

        // Moby-Dick of the second row, read and left.
        std::optional<HeardEvent> onBook;
        for (int n = 0; n < 60 && !(onBook && onBook->list == rows[1] && cards.contains(onBook->name)); ++n)
            onBook = press(QStringLiteral("Tab"));
        QVERIFY2(onBook && onBook->list == rows[1], "Tab reaches the second row's books");
        for (int step = 0; step < 3 && onBook && onBook->name != cards[0]; ++step)
            onBook = press(QStringLiteral("Left"));
        QVERIFY2(onBook && onBook->name == cards[0] && onBook->list == rows[1],
                 qPrintable(onBook ? onBook->name + QStringLiteral(" of ") + onBook->list : QStringLiteral("nothing")));
        const auto card = focusedItem(session);
        QVERIFY2(card && card->name == cards[0], qPrintable(describe(card)));
        readAndLeave(session, window, 30000, true);
        if (QTest::currentTestFailed())
            return;
        settle(window, 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusedItem(session) && focusedItem(session)->name == card->name
                                      && qAbs(focusedItem(session)->place.top() - card->place.top()) < 100,
                                  qPrintable(QStringLiteral("back from the book the keyboard is on %1, not %2")
                                                 .arg(describe(focusedItem(session)), describe(card))),
                                  10000);
        QVERIFY2(ringShown(grab(window)), "the card the book was opened from wears its ring");
        JourneySteps::keepPicture(QStringLiteral("journey-shelfkeys-grouped-back"), window);
        JourneySteps::endJourney(app, seen, QStringLiteral("journey-shelfkeys-grouped"));
    }
};

QTEST_MAIN(JourneyShelfKeysTest)
#include "tst_journey_shelfkeys.moc"
