#include "../app/AppStorage/rawzip.h"
#include "journeybooks.h"
#include "../onebitpng.h"
#include "../processtree.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

using JourneyBooks::BookEntry;
using JourneyBooks::epubOf;
using JourneyBooks::xhtml;

const QString notice = QStringLiteral("This chapter is too large to show.");
const QString firstText = QStringLiteral("The first chapter.");
const QString lastText = QStringLiteral("The rest of the book.");


// Ten groups of ten of the one before: 10^levels instances of a square, in
// a kilobyte of markup.
QByteArray svgInstances(int levels)
{
    QByteArray defs = "<g id=\"g0\"><rect width=\"1\" height=\"1\"/></g>";
    for (int i = 1; i <= levels; ++i) {
        defs += "<g id=\"g" + QByteArray::number(i) + "\">";
        for (int j = 0; j < 10; ++j)
            defs += "<use href=\"#g" + QByteArray::number(i - 1) + "\"/>";
        defs += "</g>";
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><defs>" + defs
           + "</defs><use href=\"#g" + QByteArray::number(levels) + "\"/></svg>";
}

// A thousand boxes as large as the page, each blended into what lies behind
// it: the engine's compositor would keep a layer of the page's size for each.
QByteArray layeredBoxes()
{
    QByteArray boxes;
    for (int i = 0; i < 1000; ++i)
        boxes += "<div class=\"b\"></div>";
    return "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; will-change: transform; "
           "background: rgba(200, 0, 0, 0.02); mix-blend-mode: multiply }</style><p>Layers.</p>"
           + boxes;
}

// A book of five chapters: a plain one, four pictures that declare 20,000
// by 20,000 pixels each (76 KB of file), ten million SVG instances, a
// thousand blended boxes, and a plain one again.
QByteArray heavyBook()
{
    const QByteArray png = OneBitPng::png(20000, 20000);
    QByteArray pictures;
    QList<BookEntry> others;
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "p" + QByteArray::number(i) + ".png";
        pictures += "<p><img src=\"" + name + "\" alt=\"\"/></p>";
        others.append({name, png, "image/png"});
    }
    return epubOf("heavy-journey", "Heavy Pages",
                  {{"first.xhtml", xhtml("<p>" + firstText.toUtf8() + "</p>")},
                   {"pictures.xhtml", xhtml("<p>Four pictures.</p>" + pictures)},
                   {"instances.xhtml", xhtml("<p>Instances.</p>" + svgInstances(7))},
                   {"layers.xhtml", xhtml(layeredBoxes())},
                   {"last.xhtml", xhtml("<p>" + lastText.toUtf8() + "</p>")}},
                  others);
}

const QString plainTitle = QStringLiteral("Plain Pages");
const QString plainText = QStringLiteral("A plain chapter.");
const QString boxesTitle = QStringLiteral("Boxes Over Filters");
const QString filteredText = QStringLiteral("A thousand boxes over a filter.");
const QString movingText = QStringLiteral("A thousand boxes fading over moving ones.");

// A book of two chapters of a thousand page-sized boxes each: in the first
// every paragraph's ::before is a box over a backdrop filter, from a sheet
// in UTF-16 behind its byte-order mark (a reader of the sheet's bytes as
// UTF-8 would find no such rule in it); in the second each box's opacity is
// animated over two children moved by a transform animation. Drawn as
// written, the compositor would keep a bitmap of the page's size for each.
QByteArray boxesBook()
{
    const QByteArray box = "position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; ";
    const QByteArray filterRule = ".b::before { content: ''; " + box + "backdrop-filter: brightness(0.99) }\n";
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray sheet = utf16.encode(QString::fromLatin1(filterRule));
    const QByteArray motion =
        "@keyframes fade { from { opacity: 1 } to { opacity: 0.9 } }\n"
        "@keyframes move { from { transform: translateX(0) } to { transform: translateX(10px) } }\n"
        ".f { " + box + "animation: fade 1s infinite alternate }\n"
        ".m { position: absolute; top: 10px; left: 10px; width: 40vw; height: 40vh; background: #eee; "
        "animation: move 1s infinite alternate }\n";
    return epubOf("boxes-journey", boxesTitle.toUtf8(),
                  {{"filtered.xhtml",
                    xhtml("<p>" + filteredText.toUtf8() + "</p>" + QByteArray("<p class=\"b\"></p>").repeated(1000),
                          "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\"/>")},
                   {"moving.xhtml",
                    xhtml("<p>" + movingText.toUtf8() + "</p>"
                              + QByteArray("<div class=\"f\"><div class=\"m\"></div><div class=\"m\"></div></div>")
                                    .repeated(1000),
                          "<style>" + motion + "</style>")}},
                  {{"s.css", sheet, "text/css"}});
}

const QString leadingTitle = QStringLiteral("Leading Shapes");
const QString leadingFirst = QStringLiteral("Chapters that leave their opening tags out.");

// An HTML chapter that opens with `shape` (HTML needs none of html, head or
// body), reading `text`, over `count` page-sized boxes under opacity with
// children moved by a 2D transform: drawn as written, the compositor keeps
// a surface of the page's size for each.
QByteArray leadingDocument(const QByteArray &shape, int count, const QByteArray &text)
{
    const QByteArray rules = "@keyframes move { from { transform: translateX(0) } to { transform: translateX(10px) } }\n"
                             ".b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; opacity: 0.99 }\n"
                             ".b i, .b u { position: absolute; top: 10px; left: 10px; width: 40vw; height: 40vh; "
                             "background: #eee; display: block; animation: move 1s infinite alternate }\n";
    const QByteArray boxes = QByteArray("<div class=\"b\"><i></i><u></u></div>").repeated(count);
    const QByteArray style = "<style>" + rules + "</style>";
    const QByteArray doctype = "<!DOCTYPE html>";
    if (shape == "meta")
        return doctype + "<meta charset=\"utf-8\"><title>t</title>" + style + "<p>" + text + "</p>" + boxes;
    if (shape == "title")
        return doctype + "<title>t</title>" + style + "<p>" + text + "</p>" + boxes;
    if (shape == "link")
        return doctype + "<link rel=\"stylesheet\" href=\"boxes.css\"><html><head><title>t</title></head><body><p>"
               + text + "</p>" + boxes + "</body></html>";
    if (shape == "style")
        return doctype + "<style>@import url(boxes.css) layer(book);</style><html><body><p>" + text + "</p>" + boxes
               + "</body></html>";
    if (shape == "text")
        return text + style + boxes;
    if (shape == "mark")
        return "\xEF\xBB\xBF" + style + "<p>" + text + "</p>" + boxes;
    // <html> without <head>
    return doctype + "<html lang=\"en\">" + style + "<body><p>" + text + "</p>" + boxes + "</body></html>";
}

// What the leading shapes' book reads, chapter by chapter after its first.
struct LeadingChapter
{
    QByteArray file;
    QByteArray text;
};

// The leading shapes' book: each shape as a chapter of 300 boxes, the first
// shape's document in plain and sandboxed frames of an XHTML and an HTML
// chapter, and two shapes and two sandboxed frames of 1,000 boxes.
QByteArray leadingBook(QList<LeadingChapter> *read)
{
    QList<BookEntry> chapters{{"first.xhtml", xhtml("<p>" + leadingFirst.toUtf8() + "</p>")}};
    QList<BookEntry> others{{"boxes.css",
                             "@keyframes move { from { transform: translateX(0) } to { transform: translateX(10px) } }\n"
                             ".b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; opacity: 0.99 }\n"
                             ".b i, .b u { position: absolute; top: 10px; left: 10px; width: 40vw; height: 40vh; "
                             "background: #eee; display: block; animation: move 1s infinite alternate }\n",
                             "text/css"}};
    const auto add = [&](const QByteArray &file, const QByteArray &content, const QByteArray &type,
                         const QByteArray &text) {
        chapters.append({file, content, type});
        read->append({file, text});
    };
    for (const QByteArray shape : {"meta", "title", "link", "style", "text", "mark", "html"}) {
        const QByteArray text = "Boxes opening with " + shape + ".";
        add(shape + ".html", leadingDocument(shape, 300, text), "text/html", text);
    }
    const auto frame = [](const QByteArray &file, bool sandboxed, const QByteArray &text) {
        return "<p>" + text + "</p><iframe src=\"" + file + "\"" + (sandboxed ? " sandbox=\"\"" : "")
               + " style=\"border: 0; width: 95vw; height: 95vh\"></iframe>";
    };
    const auto html = [](const QByteArray &body) {
        return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>";
    };
    for (const int count : {300, 1000}) {
        const QByteArray framed = "framed-" + QByteArray::number(count) + ".html";
        others.append({framed, leadingDocument("meta", count, "Framed boxes."), "text/html"});
        for (const bool sandboxed : {false, true}) {
            if (count == 1000 && !sandboxed)
                continue;
            const QByteArray kind = QByteArray(sandboxed ? "a sandboxed frame" : "a frame") + " of "
                                    + QByteArray::number(count);
            const QByteArray inXhtml = "In " + kind + " of an XHTML chapter.";
            add("x-" + QByteArray::number(count) + (sandboxed ? "-s" : "") + ".xhtml",
                xhtml(frame(framed, sandboxed, inXhtml)), "application/xhtml+xml", inXhtml);
            const QByteArray inHtml = "In " + kind + " of an HTML chapter.";
            add("h-" + QByteArray::number(count) + (sandboxed ? "-s" : "") + ".html",
                html(frame(framed, sandboxed, inHtml)), "text/html", inHtml);
        }
    }
    for (const QByteArray shape : {"meta", "html"}) {
        const QByteArray text = "A thousand boxes opening with " + shape + ".";
        add(shape + "-1000.html", leadingDocument(shape, 1000, text), "text/html", text);
    }
    return epubOf("leading-journey", leadingTitle.toUtf8(), chapters, others);
}

const QString drawingsTitle = QStringLiteral("Drawings Pictured");
const QString drawingsText = QStringLiteral("Three hundred pictures of a drawing.");
const QString afterDrawingsText = QStringLiteral("After the drawings.");

// A book of two chapters: 300 page-sized pictures of one drawing whose blur
// SVG's own animation moves (a picture's timeline is out of any script's
// reach, so the engine draws every blur again at every frame), and a plain
// one after it.
QByteArray drawingsBook()
{
    const QByteArray drawing =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"600\" viewBox=\"0 0 900 600\">"
        "<defs><filter id=\"f\"><feGaussianBlur stdDeviation=\"6\"/></filter></defs><g filter=\"url(#f)\">"
        "<rect width=\"800\" height=\"500\" fill=\"#69c\"><animateTransform attributeName=\"transform\" "
        "type=\"translate\" from=\"0 0\" to=\"40 20\" dur=\"1s\" repeatCount=\"indefinite\"/></rect></g></svg>";
    return epubOf("drawings-journey", drawingsTitle.toUtf8(),
                  {{"drawings.xhtml",
                    xhtml("<p>" + drawingsText.toUtf8() + "</p>"
                              + QByteArray("<img class=\"d\" src=\"d.svg\" alt=\"\"/>").repeated(300),
                          "<style>img.d { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh }</style>")},
                   {"after.xhtml", xhtml("<p>" + afterDrawingsText.toUtf8() + "</p>")}},
                  {{"d.svg", drawing, "image/svg+xml"}});
}

// The program's web renderers (the engine's helpers of that type below it),
// and the processor time each has taken, in milliseconds.
QHash<qint64, qint64> renderersBusyMs(qint64 program)
{
    QHash<qint64, qint64> busy;
    for (const ProcessTree::ProcessEntry &entry : ProcessTree::processTree(program)) {
        if (entry.name != QLatin1String("QtWebEngineProc"))
            continue;
        QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(entry.pid));
        if (!arguments.open(QIODevice::ReadOnly) || !arguments.readAll().contains("--type=renderer"))
            continue;
        const qint64 ms = ProcessTree::ownProcessorMs(entry.pid);
        if (ms > 0)
            busy.insert(entry.pid, ms);
    }
    return busy;
}

// The program's own process (where the engine composites), sampled four
// times a second from start(); past three times the book's bound the
// program is ended, so that a failing run cannot take the machine's memory
// with it.
class OwnMemorySampler
{
public:
    explicit OwnMemorySampler(QProcess &app)
        : pid(app.processId()), before(ProcessTree::ownResidentMemory(pid)), peak(before)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app] {
            peak = qMax(peak, ProcessTree::ownResidentMemory(pid));
            if (peak > (qint64(1536) << 20) && !m_ended) {
                m_ended = true;
                qWarning("The program held %lld MB of its own: ended", peak >> 20);
                app.kill();
            }
        });
        m_timer.start(250);
    }
    void stop() { m_timer.stop(); }

    const qint64 pid;
    const qint64 before;
    qint64 peak;

private:
    QTimer m_timer;
    bool m_ended = false;
};

} // namespace

// A book of a few hundred kilobytes whose chapters would make the web engine
// hold gigabytes, read in the running program as a person reads it, with a
// screen reader listening: the chapter of pictures that declare more pixels
// than a book may is refused before anything is decoded, the chapter of ten
// million SVG instances is ended by the watch over the book's renderer, the
// chapter of a thousand blended boxes is served without their blending and
// reads as plain boxes; each refused one shows the reader's notice in its
// place, and the next chapter reads. The
// program and its web processes stay within bounds the while. A book of
// boxes whose styles would have the compositor draw each apart reads in
// the largest window, the program's own memory low, and given back when
// it is closed.
class JourneyHeavyBooksTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_books;
    Session session;
    WId window = 0;
    QSize size;
    QList<LeadingChapter> m_leading;
    QTimer m_sampler;
    qint64 m_peak = 0;
    QImage m_shelf;
    bool m_reading = false;

    // Right, as a reader turns the page, until the program tells it reads
    // the chapter at `index`.
    void turnTo(int index)
    {
        auto &[fake, profile, app, seen] = session;
        const QByteArray reads = "\"chapter_index\":" + QByteArray::number(index);
        const qsizetype from = seen.size();
        pressKeys({QStringLiteral("Right")});
        QDeadlineTimer deadline(60000);
        while (seen.indexOf(reads, from) < 0 && !deadline.hasExpired() && app.state() == QProcess::Running) {
            QTest::qWait(100);
            seen += app.readAll();
        }
        QVERIFY2(seen.indexOf(reads, from) >= 0, qPrintable(QStringLiteral("turned to chapter %1").arg(index)));
    }

    // The book of that title opened from the shelf, until its first chapter
    // reads `text`.
    void openToText(const QString &title, const QString &text)
    {
        auto &[fake, profile, app, seen] = session;
        focusWindow(window);
        openShownFromShelf(session, window, title);
        QVERIFY(!QTest::currentTestFailed());
        m_reading = true;
        readerComes(app, seen, window);
        QVERIFY2(showsTexts(session, {text}, 60000), qPrintable(QStringLiteral("%1 reads").arg(title)));
    }

    // The program's window at its largest, back on the shelf: the shelf's
    // frame as it shows then.
    QImage largestWindowShelf()
    {
        auto &[fake, profile, app, seen] = session;
        if (m_reading)
            backToTheShelf(m_shelf);
        if (QTest::currentTestFailed())
            return {};
        const QSize largest(1920, 1200);
        resizeWindow(window, largest);
        QDeadlineTimer deadline(10000);
        while (grab(window).size() != largest && !deadline.hasExpired())
            QTest::qWait(100);
        if (grab(window).size() != largest) {
            QTest::qFail("the window takes its largest size", __FILE__, __LINE__);
            return {};
        }
        size = largest;
        settle(window, 1500);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
        return grab(window);
    }

    // Back from the reader until the shelf's frame shows as it does in
    // `shelf`.
    void backToTheShelf(const QImage &shelf)
    {
        auto &[fake, profile, app, seen] = session;
        click(window, Points::readerBack());
        QVERIFY2(watchWindow(app, seen, [&](const QImage &now) { return showsShelfFrame(now, shelf); }, 20000).ms >= 0,
                 "Back leaves the book for the shelf");
        m_reading = false;
    }

    // The book closed, back on the shelf: after five seconds there, as the
    // measure asks, the program's own memory (the answer) is back within
    // 128 MB of where it was before the book was opened, whatever it took
    // to get there, and since `from` in its output no chapter was refused
    // nor any renderer ended.
    qint64 closedAndGivenBack(const QImage &shelf, OwnMemorySampler &sampler, qsizetype from)
    {
        auto &[fake, profile, app, seen] = session;
        backToTheShelf(shelf);
        if (QTest::currentTestFailed())
            return 0;
        sampler.stop();
        QTest::qWait(5000);
        const qint64 closed = ProcessTree::ownResidentMemory(sampler.pid);
        [&] {
            QCOMPARE(app.state(), QProcess::Running);
            const QByteArray told = seen.mid(from);
            QVERIFY2(!told.contains("Chapter refused"), told.constData());
            QVERIFY2(!told.contains("is past its bound for"), told.constData());
            QVERIFY2(qAbs(closed - sampler.before) < (qint64(128) << 20),
                     qPrintable(QStringLiteral("%1 MB 5 s after closing, %2 MB before opening")
                                    .arg(closed >> 20)
                                    .arg(sampler.before >> 20)));
        }();
        return closed;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        QStringList paths;
        const QByteArray plain = epubOf("plain-journey", plainTitle.toUtf8(),
                                        {{"plain.xhtml", xhtml("<p>" + plainText.toUtf8() + "</p>")}});
        for (const auto &[name, bytes] : {std::pair{QStringLiteral("plain.epub"), plain},
                                          std::pair{QStringLiteral("boxes.epub"), boxesBook()},
                                          std::pair{QStringLiteral("leading.epub"), leadingBook(&m_leading)},
                                          std::pair{QStringLiteral("drawings.epub"), drawingsBook()},
                                          std::pair{QStringLiteral("heavy-pages.epub"), heavyBook()}}) {
            QFile book(m_books.filePath(name));
            QVERIFY(book.open(QIODevice::WriteOnly));
            QVERIFY(book.write(bytes) > 0);
            paths << book.fileName();
        }
        // Heavy Pages added last: the newest, the shelf's first tile.
        guestWithBooks(session, window, size, paths);
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 1500);
        movePointer(window, Points::restingPlace(size));
        settle(window, 500);
        m_shelf = grab(window);
        // The program and every process below it, sampled as the book is
        // read.
        connect(&m_sampler, &QTimer::timeout, this, [this] {
            m_peak = qMax(m_peak, ProcessTree::residentMemory(session.app.processId()));
        });
        m_sampler.start(100);
    }

    void heavyChaptersAreNoticesAndTheRestReads()
    {
        auto &[fake, profile, app, seen] = session;
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        focusWindow(window);
        openFromShelf(window, 0);
        QVERIFY(!QTest::currentTestFailed());
        m_reading = true;
        readerComes(app, seen, window);
        QVERIFY2(showsTexts(session, {firstText}, 30000), "the first chapter reads");

        // The pictures: refused by what they declare, before they are read.
        turnTo(1);
        QVERIFY2(showsTexts(session, {notice}, 30000), "the notice in place of the chapter of pictures");
        QVERIFY(seen.contains("Chapter refused for what it pulls in"));

        // Ten million instances, loading beside it: the renderer is ended
        // past its bound, and the page comes back where the reader is, the
        // chapter at fault a notice too.
        QVERIFY2(waitForOutput(app, seen, "is past its bound for", 90000), "the watch ends the renderer");
        // Loaded again alone first (the chapter of pictures, a notice, was
        // beside it), then ended again: seconds on a busy machine.
        QVERIFY(waitForOutput(app, seen, "Chapter too large to show, the page was ended for what it took", 60000));
        QVERIFY2(showsTexts(session, {notice}, 60000), "back at the chapter of pictures, its notice");
        turnTo(2);
        QVERIFY2(showsTexts(session, {notice}, 60000), "the notice in place of the chapter of instances");
        QCOMPARE(app.state(), QProcess::Running);

        // The blended boxes: served without their blending, they are plain
        // boxes, and the chapter reads.
        turnTo(3);
        QVERIFY2(showsTexts(session, {QStringLiteral("Layers.")}, 60000), "the chapter of boxes reads");
        QVERIFY(!seen.contains("Chapter refused for the layers it would draw"));

        // The book reads on.
        turnTo(4);
        QVERIFY2(showsTexts(session, {lastText}, 30000), "the next chapter reads");
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(!seen.contains("can't be shown"));
        qInfo("The program and its web processes held at most %lld MB", m_peak >> 20);
        // A screen reader listens: the renderer may hold 640 MiB before it
        // is ended, and the program beside it some 400.
        QVERIFY2(m_peak < (qint64(1280) << 20), qPrintable(QStringLiteral("peak %1 MB").arg(m_peak >> 20)));
    }

    // The book of boxes over filters and boxes fading over moving ones, read
    // in the program's largest window: each chapter reads, the program's own
    // memory stays far below what the compositor would hold for the boxes,
    // and comes back to where it was once the book is closed.
    void boxesOverFiltersAndMotionRead()
    {
        auto &[fake, profile, app, seen] = session;
        const QImage shelf = largestWindowShelf();
        QVERIFY(!QTest::currentTestFailed());
        // A plain book read and closed first: what the reader keeps once it
        // has been used (the web engine's profile, its libraries) is in the
        // figure the program comes back to.
        openToText(plainTitle, plainText);
        QVERIFY(!QTest::currentTestFailed());
        backToTheShelf(shelf);
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 1500);

        // The program's own process (where the engine composites), sampled
        // as the book is read.
        OwnMemorySampler sampler(app);
        const qint64 &peak = sampler.peak;
        const qsizetype from = seen.size();

        openToText(boxesTitle, filteredText);
        QVERIFY(!QTest::currentTestFailed());
        // Shown a while, as a person reads it: what the compositor would
        // draw of it comes in the frames after the first.
        QTest::qWait(3000);
        const qint64 firstPeak = peak;
        turnTo(1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(showsTexts(session, {movingText}, 60000), "the chapter of boxes over moving ones reads");
        QTest::qWait(3000);
        const qint64 shown = ProcessTree::ownResidentMemory(sampler.pid);
        const qint64 closed = closedAndGivenBack(shelf, sampler, from);
        qInfo("The program's own memory: %lld MB before opening, %lld MB at most while the book was read "
              "(%lld MB in its first chapter, %lld MB as it was closed), %lld MB 5 s after closing",
              sampler.before >> 20, peak >> 20, firstPeak >> 20, shown >> 20, closed >> 20);
        QVERIFY2(peak < (qint64(512) << 20), qPrintable(QStringLiteral("own peak %1 MB").arg(peak >> 20)));
    }

    // HTML chapters that leave their opening tags out, each opening with
    // another of what HTML lets it open with, and the same document in
    // plain and sandboxed frames, read in the largest window one after the
    // other: the reader's guard leads each, so nothing of theirs animates,
    // the program's own memory stays low as each is shown and is given back
    // once the book is closed, and the reader reads on.
    void leadingShapesRead()
    {
        auto &[fake, profile, app, seen] = session;
        const QImage shelf = largestWindowShelf();
        QVERIFY(!QTest::currentTestFailed());
        OwnMemorySampler sampler(app);
        const qint64 &peak = sampler.peak;
        const qsizetype from = seen.size();
        openToText(leadingTitle, leadingFirst);
        QVERIFY(!QTest::currentTestFailed());
        for (qsizetype i = 0; i < m_leading.size(); ++i) {
            const qint64 peakBefore = peak;
            turnTo(int(i) + 1);
            if (QTest::currentTestFailed())
                return;
            const QString text = QString::fromUtf8(m_leading[i].text);
            QVERIFY2(showsTexts(session, {text}, 60000), qPrintable(text + QStringLiteral(" reads")));
            // Shown a while: what the compositor would draw of it comes in
            // the frames after the first.
            QTest::qWait(3000);
            qInfo("%s: the program's own memory at most %lld MB", m_leading[i].file.constData(), peak >> 20);
            QVERIFY2(peak <= (qint64(600) << 20),
                     qPrintable(QStringLiteral("%1: own peak %2 MB (%3 MB before it)")
                                    .arg(QString::fromUtf8(m_leading[i].file))
                                    .arg(peak >> 20)
                                    .arg(peakBefore >> 20)));
            QCOMPARE(app.state(), QProcess::Running);
        }
        const qint64 closed = closedAndGivenBack(shelf, sampler, from);
        qInfo("The program's own memory: %lld MB before opening, %lld MB at most while the leading shapes were "
              "read, %lld MB 5 s after closing", sampler.before >> 20, peak >> 20, closed >> 20);
    }

    // The book of pictures of an animated, blurred drawing, read in the
    // largest window as a reader would who glances at the next page and
    // back every 2 s, so that its page is moved and settled again and
    // again: its renderer is ended as a page that keeps drawing once it has
    // taken what a page may take over a stretch of its samples that no
    // change of the page starts again, its processor time then, read from
    // the kernel, within that bound and one of the watch's sampling steps
    // at its pace, the chapter is the reader's notice, and the next chapter
    // reads.
    void drawingPicturesEndedWhileTheirPageFlips()
    {
        auto &[fake, profile, app, seen] = session;
        const QImage shelf = largestWindowShelf();
        QVERIFY(!QTest::currentTestFailed());
        const qint64 program = app.processId();
        // What each renderer had taken before the book was opened (none, for
        // one started for it).
        const QHash<qint64, qint64> before = renderersBusyMs(program);
        // Every renderer, sampled every 20 ms from the kernel: its last
        // readings, when, and how much.
        QHash<qint64, QList<std::pair<qint64, qint64>>> readings;
        QElapsedTimer clock;
        clock.start();
        QTimer renderers;
        connect(&renderers, &QTimer::timeout, this, [&] {
            const QHash<qint64, qint64> now = renderersBusyMs(program);
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                auto &kept = readings[it.key()];
                kept.append({clock.elapsed(), it.value()});
                while (kept.size() > 200)
                    kept.removeFirst();
            }
        });
        renderers.start(20);
        const qsizetype from = seen.size();

        focusWindow(window);
        openShownFromShelf(session, window, drawingsTitle);
        QVERIFY(!QTest::currentTestFailed());
        m_reading = true;
        readerComes(app, seen, window);
        const QByteArray past = "The book's renderer ";
        const auto ended = [&] { return seen.indexOf("is past its bound for", from) >= 0; };
        // The next page and back every 2 s, as the page comes in and on,
        // until the watch ends the renderer (or a minute and a half).
        QDeadlineTimer deadline(90000);
        while (!ended() && !deadline.hasExpired() && app.state() == QProcess::Running) {
            pressKeys({QStringLiteral("Right"), QStringLiteral("Left")}, 300);
            for (int i = 0; i < 14 && !ended(); ++i) {
                QTest::qWait(100);
                seen += app.readAll();
            }
        }
        QTest::qWait(200);
        renderers.stop();
        seen += app.readAll();
        QCOMPARE(app.state(), QProcess::Running);
        const qsizetype at = seen.indexOf("is past its bound for", from);
        if (at < 0) {
            // Never ended: what the renderers took meanwhile.
            QStringList took;
            for (auto it = readings.cbegin(); it != readings.cend(); ++it)
                took << QStringLiteral("%1: %2 ms").arg(it.key()).arg(it.value().last().second - before.value(it.key()));
            QFAIL(qPrintable(QStringLiteral("the watch never ended the renderer; the renderers took %1")
                                 .arg(took.join(QStringLiteral(", ")))));
        }
        const qsizetype lineStart = seen.lastIndexOf('\n', at) + 1;
        const qsizetype lineEnd = seen.indexOf('\n', at);
        const QByteArray told = seen.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
        const qsizetype named = told.indexOf(past);
        QVERIFY2(named >= 0, told.constData());
        const qint64 pid = told.mid(named + past.size()).split(' ').value(0).toLongLong();
        QVERIFY2(readings.contains(pid), told.constData());
        const auto &kept = readings.value(pid);
        const qint64 busy = kept.last().second - before.value(pid);
        // One of the watch's sampling steps (the longest, 250 ms) at the
        // pace the renderer kept over its last second.
        qsizetype second = kept.size() - 1;
        while (second > 0 && kept.last().first - kept[second - 1].first <= 1000)
            --second;
        const qint64 paceSpan = qMax<qint64>(1, kept.last().first - kept[second].first);
        const qint64 step = (kept.last().second - kept[second].second) * 250 / paceSpan;
        // What the reader's page may take while a screen reader reads it
        // (this journey reads what the program shows over the accessibility
        // bus, so the program is read so): 20 s over any 40 s.
        const qint64 bound = 20000;
        qInfo("The renderer was ended after %lld ms of processor time (%lld ms before the book was opened; "
              "bound %lld ms, a step %lld ms): %s",
              busy, before.value(pid), bound, step, told.constData());
        QVERIFY2(busy <= bound + step,
                 qPrintable(QStringLiteral("the renderer took %1 ms of processor time").arg(busy)));
        QVERIFY2(told.contains("is past its bound for busy"), told.constData());

        // The page comes back where the reader was (on the next page, if
        // the end came between a turn and its return): back at the chapter
        // of drawings, its notice shows, and the book reads on.
        bool noticed = false;
        QDeadlineTimer back(60000);
        while (!noticed && !back.hasExpired() && app.state() == QProcess::Running) {
            const QStringList shown = shownTexts(session);
            noticed = shown.contains(notice);
            if (!noticed && shown.contains(afterDrawingsText))
                pressKeys({QStringLiteral("Left")});
            if (!noticed)
                QTest::qWait(1000);
            seen += app.readAll();
        }
        QVERIFY2(noticed, "the notice in place of the chapter of drawings");
        turnTo(1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(showsTexts(session, {afterDrawingsText}, 60000), "the next chapter reads");
        QCOMPARE(app.state(), QProcess::Running);
        backToTheShelf(shelf);
    }

    void cleanupTestCase()
    {
        m_sampler.stop();
        JourneySteps::endJourney(session.app, session.seen, QStringLiteral("journey-heavybooks"));
    }
};

QTEST_MAIN(JourneyHeavyBooksTest)
#include "tst_journey_heavybooks.moc"
