#include "../app/AppStorage/rawzip.h"
#include "../grainypicture.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using JourneySteps::keepPicture;

namespace {

const QColor first = QColor(0xdd, 0x22, 0x22);
// The pictures between them, in two greens by turns, so that a scroll
// across them shows.
const QColor between = QColor(0x22, 0xaa, 0x22);
const QColor betweenOther = QColor(0x77, 0xcc, 0x22);
const QColor last = QColor(0x22, 0x22, 0xdd);
constexpr int pictures = 22;

QByteArray xhtml(const QByteArray &head, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
           "<head><title>t</title>"
           + head + "</head><body>" + body + "</body></html>";
}

// A picture scroll as scroll books write it: a flowing book read right to
// left that asks to be scrolled a document at a time, whose first document
// is one block of 22 photographs (progressive JPEGs of 1000 by 1500, with no
// sizes in the document) set vertically from the right, each as tall as the
// page, with no heights on the document; the next document a page of
// vertical text. The first picture is red, the last blue, those between
// green.
QByteArray scrollBook()
{
    QList<RawZip::RawEntry> entries{RawZip::stored("mimetype", "application/epub+zip")};
    QByteArray manifest;
    QByteArray images;
    for (int i = 0; i < pictures; ++i) {
        const QByteArray name = "img/p" + QByteArray::number(i) + ".jpg";
        const QColor colour = i == 0 ? first : i == pictures - 1 ? last : i % 2 ? between : betweenOther;
        entries << RawZip::stored("OPS/" + name,
                                  GrainyPicture::picture(1000, 1500, colour, QStringLiteral("PJPEG")));
        manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"image/jpeg\"/>";
        images += "<img src=\"" + name + "\" alt=\"\"/>\n";
    }
    const QByteArray style = "<style>html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; } "
                             "img { display: block; height: 100%; margin: 0; }</style>";
    entries << RawZip::stored("OPS/scroll.xhtml", xhtml(style, "<div class=\"scroll\">" + images + "</div>"))
            << RawZip::stored("OPS/end.xhtml", xhtml("<style>html { writing-mode: vertical-rl; }</style>",
                                                     "<p>\xe7\xb5\x82\xe3\x82\x8f\xe3\x82\x8a</p>"))
            << RawZip::stored("OPS/nav.xhtml",
                              xhtml("", "<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                        "<li><a href=\"scroll.xhtml\">Scroll</a></li>"
                                        "<li><a href=\"end.xhtml\">End</a></li></ol></nav>"))
            << RawZip::stored("META-INF/container.xml",
                              "<?xml version=\"1.0\"?><container version=\"1.0\" "
                              "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                              "<rootfile full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/>"
                              "</rootfiles></container>")
            << RawZip::stored("OPS/package.opf",
                              "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                              "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:identifier id=\"id\">scroll-journey</dc:identifier>"
                              "<dc:title>Picture Scroll</dc:title>"
                              "<dc:language>ja</dc:language><meta property=\"rendition:flow\">scrolled-doc</meta>"
                              "</metadata><manifest>"
                              "<item id=\"scroll\" href=\"scroll.xhtml\" media-type=\"application/xhtml+xml\"/>"
                              "<item id=\"end\" href=\"end.xhtml\" media-type=\"application/xhtml+xml\"/>"
                              "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                              "properties=\"nav\"/>"
                              + manifest
                              + "</manifest><spine page-progression-direction=\"rtl\"><itemref idref=\"scroll\"/>"
                                "<itemref idref=\"end\"/></spine></package>");
    return RawZip::zipOf(entries);
}

// The share of a column of the picture (across the middle half of the
// reading area's height) within the grain of the colour.
double columnShare(const QImage &picture, int x, const QColor &colour)
{
    const QRect area = readingArea(picture);
    int near = 0;
    int all = 0;
    for (int y = area.top() + area.height() / 4; y < area.bottom() - area.height() / 4; y += 4) {
        const QColor c = picture.pixelColor(x, y);
        ++all;
        if (qAbs(c.red() - colour.red()) < 30 && qAbs(c.green() - colour.green()) < 30
            && qAbs(c.blue() - colour.blue()) < 30)
            ++near;
    }
    return all > 0 ? double(near) / all : 0;
}

// Whether the column shows the pictures between the first and the last.
bool amongThePictures(const QImage &picture, int x)
{
    return columnShare(picture, x, between) + columnShare(picture, x, betweenOther) > 0.9;
}

} // namespace

// A guest reads a picture scroll written as scroll books are written, in the
// running program as a person reads it: opened from the bookshelf, it shows
// its start (the first picture at the window's right edge), is read across
// a screen at a time by the keys and by the wheel, and goes on to the next
// document only from its end.
class JourneyScrollTest : public JourneySteps::Journey
{
    Q_OBJECT

    QTemporaryDir books;

    // The reading area of the window, and columns of it near its edges.
    QRect area() const { return readingArea(QImage(size, QImage::Format_RGB32)); }
    int nearRight() const { return area().right() - 100; }
    int nearLeft() const { return area().left() + 100; }

    // The program says it reads the chapter at `index`.
    bool reads(int index, qsizetype from) const
    {
        return seen.indexOf("\"chapter_index\":" + QByteArray::number(index), from) >= 0;
    }

    // Presses the key and waits for the window to change: `now` is the
    // window after it. False when nothing changed.
    bool pressAndSee(const QString &key, QImage &now)
    {
        const QImage before = now;
        pressKeys({key});
        const Seen changed = watchWindow(
            app, seen, [&](const QImage &shown) { return differingShare(shown, before) > 0.01; }, 20000);
        if (changed.ms < 0) {
            keepPicture(QStringLiteral("journey-scroll-unmoved"), window);
            return false;
        }
        settle(window, 800);
        now = grab(window);
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(books.isValid());
        QFile book(books.filePath(QStringLiteral("picture-scroll.epub")));
        QVERIFY(book.open(QIODevice::WriteOnly));
        QVERIFY(book.write(scrollBook()) > 0);
        book.close();
        guestWithBooks(session, window, size, {book.fileName()});
        QVERIFY(!QTest::currentTestFailed());
    }

    // Opened for the first time, the scroll shows its start: the first
    // picture at the window's right edge, and no sign of its end.
    void opensAtItsStart()
    {
        openAndWaitForPage(app, seen, window, 0, false, area(), 0.01);
        movePointer(window, Points::restingPlace(size));
        settle(window, 2000);
        const QImage opened = keepPicture(QStringLiteral("journey-scroll-open"), window);
        QVERIFY2(columnShare(opened, nearRight(), first) > 0.9, "the first picture at the right");
        QVERIFY2(amongThePictures(opened, nearLeft()), "the pictures after it to its left");
        QVERIFY2(findColour(opened, last, readingArea(opened), 24).count < 50, "not the scroll's end");
    }

    // Three notches of the wheel read on across it (the first picture goes
    // right), three back bring the start again; and the scroll stays read.
    void theWheelReadsAcross()
    {
        const QImage start = grab(window);
        const qsizetype from = seen.size();
        const QPoint middle(size.width() / 2, size.height() / 2);
        turnWheel(window, middle, 3);
        settle(window, 1200);
        const QImage on = keepPicture(QStringLiteral("journey-scroll-wheeled"), window);
        QVERIFY2(differingShare(on, start) > 0.01, "the wheel scrolls");
        QVERIFY2(amongThePictures(on, nearLeft()), "still among the pictures");
        turnWheel(window, middle, -3);
        settle(window, 1200);
        QVERIFY2(columnShare(grab(window), nearRight(), first) > 0.9, "back at the start");
        seen += app.readAll();
        QVERIFY2(!reads(1, from), "the wheel stayed in the scroll");
    }

    // A screen a press, the scroll is read to its end, the last picture at
    // the window's left edge, in as many presses as it has screens less one;
    // only then does a press go on to the next document.
    void readToItsEndThenOn()
    {
        const qsizetype from = seen.size();
        QImage now = grab(window);
        int presses = 0;
        while (columnShare(now, nearLeft(), last) < 0.9 && presses < 30) {
            QVERIFY2(pressAndSee(QStringLiteral("Page_Down"), now), "a press reads on across");
            ++presses;
            seen += app.readAll();
            QVERIFY2(!reads(1, from), qPrintable(QStringLiteral("still in the scroll after %1 presses").arg(presses)));
        }
        keepPicture(QStringLiteral("journey-scroll-end"), window);
        QVERIFY2(columnShare(now, nearLeft(), last) > 0.9, "the last picture at the left");
        // 22 pictures of two thirds of the page's height each: some seven
        // screens of a window of this size.
        QVERIFY2(presses >= 5, qPrintable(QStringLiteral("read to its end in %1 presses").arg(presses)));
        pressKeys({QStringLiteral("Page_Down")});
        QDeadlineTimer deadline(30000);
        while (!reads(1, from) && !deadline.hasExpired() && app.state() == QProcess::Running) {
            QTest::qWait(100);
            seen += app.readAll();
        }
        QVERIFY2(reads(1, from), "on to the next document");
        settle(window, 1500);
        const QImage next = keepPicture(QStringLiteral("journey-scroll-next"), window);
        const QRect shown = readingArea(next);
        QVERIFY2(findColour(next, between, shown, 24).count + findColour(next, betweenOther, shown, 24).count < 50,
                 "the scroll has gone");
        // Its one word, set vertically from the right.
        QVERIFY2(inkShare(next, QRect(QPoint(size.width() - 160, 70), QSize(140, 120))) > 0.01,
                 "the next document's text is shown");
    }

    void cleanupTestCase() { JourneySteps::endJourney(app, seen, QStringLiteral("journey-scroll")); }
};

QTEST_MAIN(JourneyScrollTest)
#include "tst_journey_scroll.moc"
