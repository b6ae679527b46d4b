#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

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

QString describe(const std::optional<FocusedItem> &item)
{
    if (!item)
        return QStringLiteral("nothing shown");
    return QStringLiteral("\"%1\" at %2,%3 %4x%5")
        .arg(item->name)
        .arg(item->place.x())
        .arg(item->place.y())
        .arg(item->place.width())
        .arg(item->place.height());
}

// Presses Tab until the item of that name has the keyboard, at most
// `presses` times; answers how many it took, or -1.
int tabTo(Session &session, const QString &name, int presses)
{
    QStringList passed;
    for (int i = 1; i <= presses; ++i) {
        pressKeys({QStringLiteral("Tab")}, 250);
        const auto item = focusedItem(session);
        if (item && item->name == name)
            return i;
        passed << describe(item);
    }
    qWarning().noquote() << "Tab went through" << passed.join(QStringLiteral(", ")) << "and not to" << name;
    return -1;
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
        const QImage shelfShown = grab(window);
        pressKeys({QStringLiteral("Return")}, 300);
        QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
        pressKeys({QStringLiteral("space")});
        readerComes(app, seen, window);
        QVERIFY(settle(window, 1500));
        focusWindow(window);
        pressKeys({QStringLiteral("alt+Left")}, 0);
        const Seen left =
            watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelfShown); }, 20000);
        QVERIFY2(left.ms >= 0, "Alt+Left from the book shows the shelf");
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
};

QTEST_MAIN(JourneyShelfKeysTest)
#include "tst_journey_shelfkeys.moc"
