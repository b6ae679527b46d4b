#include "../animatedpicture.h"
#include "../app/AppStorage/rawzip.h"
#include "../processtree.h"
#include "journeybooks.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

#include <memory>

using namespace ProgramDriver;

namespace {

using JourneyBooks::BookEntry;
using JourneyBooks::epubOf;
using JourneyBooks::xhtml;

const QString afterText = QStringLiteral("The chapter after the boxes.");
const QString plainTitle = QStringLiteral("Plain Pages");
const QString plainText = QStringLiteral("A plain chapter.");

constexpr qint64 MB = qint64(1) << 20;
// What the program may hold while such a book is read, its own process and
// all below it alike, and how near it comes back once the book is closed.
constexpr qint64 bound = 600 * MB;
constexpr qint64 givenBack = 128 * MB;

// Where the book's boxes are: the chapter itself, or a document in a frame
// of it, plain or sandboxed.
enum class Form { Chapter, Frame, SandboxedFrame };

// What else the engine moves by itself, or could keep apart for its
// compositor, a box's worth each: pictures it animates, a drawing animated
// by SVG's own animations shown as a picture, progress bars without a
// value, details opened, a caret in editable content, and form controls
// alone and together. `still` when nothing of it moves on the page: the
// pictures, the progress bars and the caret keep drawing (the watch bounds
// what that takes: it may end the page, and the chapter then reads as too
// large).
struct Member
{
    const char *name;
    const char *unit;
    bool still;
};

const Member members[] = {
    {"GIF", "<img src=\"a.gif\" alt=\"\" style=\"width: 40vw; height: 40vh\"/>", false},
    {"PNG", "<img src=\"a.png\" alt=\"\" style=\"width: 40vw; height: 40vh\"/>", false},
    {"WebP", "<img src=\"a.webp\" alt=\"\" style=\"width: 40vw; height: 40vh\"/>", false},
    {"SVG picture", "<img src=\"d.svg\" alt=\"\" style=\"width: 40vw; height: 40vh\"/>", false},
    {"progress", "<progress></progress><progress></progress>", false},
    {"details", "<details open=\"\"><summary>Summary</summary><p>Inside.</p></details>", true},
    {"caret", "<div contenteditable=\"true\" autofocus=\"\">Editable.</div>", false},
    {"text field", "<input type=\"text\" value=\"Text.\" autofocus=\"\"/>", false},
    {"slider", "<input type=\"range\"/>", true},
    {"list", "<select><option>a</option><option>b</option></select>", true},
    {"button", "<button>b</button>", true},
    {"checkbox", "<input type=\"checkbox\" checked=\"\"/>", true},
    {"slider, list and button", "<input type=\"range\"/><select><option>a</option></select><button>b</button>", true},
    {"lists and button",
     "<select><option>a</option></select><select><option>a</option></select><button>b</button>", true},
    {"five controls",
     "<input type=\"text\" autofocus=\"\"/><input type=\"range\"/><select><option>a</option></select>"
     "<button>b</button><input type=\"checkbox\" checked=\"\"/>",
     false},
};

// One reading: the book's boxes, where they are, whether the chapter is
// HTML (else XHTML), whether a screen reader's listener is on the
// accessibility bus while it is read (else the program runs with its
// accessibility off, as where none reads), and what each box holds (two
// marquees, or one of the members above).
struct Row
{
    int count;
    Form form;
    bool html;
    bool listener;
    const Member *member = nullptr;
};

QString describe(const Row &row)
{
    const char *form = row.form == Form::Chapter ? "chapter" : row.form == Form::Frame ? "frame" : "sandboxed frame";
    return QStringLiteral("%1 boxes%2, %3 of %4, %5")
        .arg(row.count)
        .arg(row.member ? QStringLiteral(" of ") + QLatin1String(row.member->name) : QString())
        .arg(QLatin1String(form))
        .arg(row.html ? QStringLiteral("HTML") : QStringLiteral("XHTML"))
        .arg(row.listener ? QStringLiteral("listener") : QStringLiteral("no screen reader"));
}

// What each screen reads. Each row opens and closes a book of its own (some
// 15 s, 30 s more for a row where no screen reader reads, as the program
// is started again; the journey's start some 50 s more), so the two
// screens' journeys take some four and three minutes. At 1920 by 1200 (the
// program's largest window on the common screen) every count in the form
// that has the most of the page's own elements for the engine and the
// accessibility tree to hold, the boxes in an XHTML chapter with a screen
// reader's listener, and the other forms once or twice at the larger
// counts; at 2560 by 1440, where a surface of the page's size is 1.6 times
// larger, every form in XHTML and HTML, with the listener and with no
// screen reader, at the larger counts.
//
// Run with PAPERLOOM_TEST_JOURNEY_BOXES=moving, the journey reads instead
// 300 boxes of each member above, in an XHTML chapter with the listener on
// (some four minutes at 1920 by 1200).
QList<Row> rowsFor(QSize screen)
{
    if (qEnvironmentVariable("PAPERLOOM_TEST_JOURNEY_BOXES") == QLatin1String("moving")) {
        QList<Row> rows;
        for (const Member &member : members)
            rows.append({300, Form::Chapter, false, true, &member});
        return rows;
    }
    if (screen.width() > 1920) {
        return {{1000, Form::Chapter, false, true},
                {1000, Form::Chapter, true, false},
                {500, Form::Frame, false, true},
                {300, Form::Frame, true, false},
                {1000, Form::SandboxedFrame, true, false},
                {1000, Form::SandboxedFrame, false, true}};
    }
    return {{200, Form::Chapter, false, true},
            {300, Form::Chapter, false, true},
            {500, Form::Chapter, false, true},
            {1000, Form::Chapter, false, true},
            {300, Form::Chapter, false, false},
            {1000, Form::Chapter, true, false},
            {1000, Form::Frame, false, true},
            {500, Form::SandboxedFrame, true, false}};
}

QByteArray html(const QByteArray &body, const QByteArray &head = QByteArray())
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title>" + head + "</head><body>" + body
           + "</body></html>";
}


QString titleOf(int index)
{
    return QStringLiteral("Marquee Boxes %1").arg(index + 1);
}

// What the first chapter of the row's book reads.
QString firstTextOf(const Row &row)
{
    return QStringLiteral("Boxes of %1: %2.")
        .arg(row.member ? QStringLiteral("moving things") : QStringLiteral("marquees"), describe(row));
}

// The row's book: its first chapter `count` boxes as large as the page
// under opacity, each holding two marquees that move by a step a frame
// (in the chapter, or in a document of the same kind in a frame of it), and
// a plain chapter after it. Drawn as written, the engine moves every
// marquee's words by an animation of its own, and the compositor, in the
// program's own process, draws a surface of the page's size for each box
// again at every step. A row of a member has its unit in each box instead,
// and the book carries the pictures the members show.
QByteArray marqueeBook(int index, const Row &row)
{
    const QByteArray box = row.member
                               ? "<div class=\"b\">" + QByteArray(row.member->unit) + "</div>"
                               : "<div class=\"b\"><marquee scrollamount=\"1\">Words that would move.</marquee>"
                                 "<marquee scrollamount=\"1\">Words that would move too.</marquee></div>";
    const QByteArray style = "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
                             "opacity: 0.99 }</style>";
    const QByteArray type = row.html ? "text/html" : "application/xhtml+xml";
    const QByteArray suffix = row.html ? ".html" : ".xhtml";
    const auto document = [&](const QByteArray &body, const QByteArray &head = QByteArray()) {
        return row.html ? html(body, head) : xhtml(body, head);
    };
    const QByteArray text = firstTextOf(row).toUtf8();
    const QByteArray boxes = box.repeated(row.count);
    QList<BookEntry> chapters;
    QList<BookEntry> others;
    if (row.form == Form::Chapter) {
        chapters.append({"boxes" + suffix, document("<p>" + text + "</p>" + boxes, style), type});
    } else {
        others.append({"framed" + suffix, document("<p>Framed boxes.</p>" + boxes, style), type});
        const QByteArray sandbox = row.form == Form::SandboxedFrame ? " sandbox=\"\"" : "";
        chapters.append({"frame" + suffix,
                         document("<p>" + text + "</p><iframe src=\"framed" + suffix + "\"" + sandbox
                                  + " style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"),
                         type});
    }
    chapters.append({"after" + suffix, document("<p>" + afterText.toUtf8() + "</p>"), type});
    if (row.member) {
        others.append({"a.gif", AnimatedPicture::picture(QStringLiteral("GIF"), 1, 1), "image/gif"});
        others.append({"a.png", AnimatedPicture::picture(QStringLiteral("PNG"), 64, 64), "image/png"});
        others.append({"a.webp", AnimatedPicture::picture(QStringLiteral("WEBP"), 64, 64), "image/webp"});
        others.append({"d.svg",
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\"><rect width=\"300\" "
                       "height=\"200\" fill=\"#eee\"><animate attributeName=\"x\" from=\"0\" to=\"50\" dur=\"1s\" "
                       "repeatCount=\"indefinite\"/></rect></svg>",
                       "image/svg+xml"});
    }
    return epubOf("marquee-boxes-" + QByteArray::number(index + 1), titleOf(index).toUtf8(), chapters, others);
}

// The size of the virtual screen the journey runs on (the test's
// environment asks for it), which the program's window is given.
QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

// The program's own process (where the engine composites) and all of its
// process tree (the engine's helpers too), sampled four times a second from
// the sampler's start. Far past any bound the program is ended, so that a
// failing run cannot take the shared machine's memory with it.
class MemorySampler
{
public:
    explicit MemorySampler(QProcess &app) : pid(app.processId())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &app] {
            const qint64 own = ProcessTree::ownResidentMemory(pid);
            qint64 proportional = 0;
            qint64 files = 0;
            const qint64 tree = ProcessTree::treeMemory(pid, &proportional, &files);
            const qint64 resident = ProcessTree::residentMemory(pid);
            ownPeak = qMax(ownPeak, own);
            if (tree > treePeak) {
                treePeak = tree;
                filesAtTreePeak = files;
            }
            proportionalPeak = qMax(proportionalPeak, proportional);
            residentPeak = qMax(residentPeak, resident);
            ++samples;
            if ((own > 2048 * MB || resident > 4096 * MB) && !ended && app.state() == QProcess::Running) {
                ended = true;
                qWarning("The program held %lld MB of its own, %lld MB with its helpers: ended", own / MB,
                         tree / MB);
                app.kill();
            }
        });
        m_timer.start(250);
    }
    void stop() { m_timer.stop(); }

    const qint64 pid;
    qint64 ownPeak = 0;
    qint64 treePeak = 0;
    // Of the tree's peak, the pages of the files its processes map (the
    // engine's and the graphics driver's libraries above all), which a
    // plain book has them map as much: the rest is what they made.
    qint64 filesAtTreePeak = 0;
    // The tree's proportional sets summed (a page that n processes share,
    // here or in other programs, counts 1/n in each) and its resident sets
    // summed (the engine's libraries once for each process), told beside
    // it.
    qint64 proportionalPeak = 0;
    qint64 residentPeak = 0;
    int samples = 0;
    bool ended = false;

private:
    QTimer m_timer;
};

// The build of the program this journey reads with: the program itself, or
// the build that takes out the layers PAPERLOOM_TEST_LAYERS_OUT names, when
// the run names any, to show what those layers hold.
QString programToRead()
{
    if (qEnvironmentVariableIsEmpty("PAPERLOOM_TEST_LAYERS_OUT"))
        return QStringLiteral(PAPERLOOM_APP_PATH);
    return QStringLiteral(PAPERLOOM_LAYERS_OUT_APP_PATH);
}

} // namespace

// Books whose first chapter holds a few hundred to a thousand page-sized
// boxes under opacity, each with two marquees, read in the running program
// at the screen's full size, in the chapter itself and in a plain and a
// sandboxed frame of it, XHTML and HTML, with a screen reader's listener on
// the accessibility bus and with none reading (the program started again
// with its accessibility off, driven by its places, pictures and output):
// the page shows and nothing of it moves (two pictures of it a second apart
// are alike), the program's own process (its resident set) and its whole
// process tree (each page counted once), sampled four times a second from
// before the book is opened: the program's own stays within 600 MB, and
// its tree too, nothing is refused or ended, the reader answers and turns
// to the next chapter, and 5 s after the book is closed both are back
// within 128 MB of where they were before it was opened. The same for 300
// boxes of each thing else the engine moves by itself (or keeps apart for its
// compositor), with the listener: within the bounds, and still where it
// does not keep drawing by design.
class JourneyMarqueeBoxesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_books;
    Session session;
    WId window = 0;
    QSize size;
    QImage m_shelf;
    QList<Row> m_rows;

    void backToTheShelf() { JourneySteps::backToTheShelf(session, window, m_shelf); }

    void openToText(const QString &title, const QString &text)
    {
        auto &[fake, profile, app, seen] = session;
        focusWindow(window);
        openShownFromShelf(session, window, title);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(showsTexts(session, {text}, 60000), qPrintable(QStringLiteral("%1 reads").arg(title)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        session.profile.program = programToRead();
        qInfo("Reading with %s (layers out: \"%s\")", qPrintable(session.profile.program),
              qPrintable(qEnvironmentVariable("PAPERLOOM_TEST_LAYERS_OUT")));
        m_rows = rowsFor(screenSize());
        QStringList paths;
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            return JourneyBooks::writeBook(m_books, name, bytes, paths);
        };
        QVERIFY(write(QStringLiteral("plain.epub"),
                      epubOf("plain-marquee-boxes", plainTitle.toUtf8(),
                             {{"plain.xhtml", xhtml("<p>" + plainText.toUtf8() + "</p>"), "application/xhtml+xml"}})));
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            QVERIFY(write(QStringLiteral("marquee-boxes-%1.epub").arg(i + 1), marqueeBook(int(i), m_rows[i])));
        guestWithBooks(session, window, size, paths);
        QVERIFY(!QTest::currentTestFailed());
        m_shelf = JourneySteps::windowAtScreenSize(window, size);
        QVERIFY(!QTest::currentTestFailed());
        // A plain book read and closed first: what the reader keeps once it
        // has been used (the web engine's profile, its libraries, its
        // helpers) is in the figures the program comes back to.
        openToText(plainTitle, plainText);
        QVERIFY(!QTest::currentTestFailed());
        backToTheShelf();
    }

    void marqueeBoxesReadStill_data()
    {
        QTest::addColumn<int>("index");
        const QList<Row> rows = rowsFor(screenSize());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QTest::newRow(qPrintable(describe(rows[i]))) << int(i);
    }

    void marqueeBoxesReadStill()
    {
        QFETCH(int, index);
        QVERIFY(index < m_rows.size());
        const Row row = m_rows[index];
        auto &[fake, profile, app, seen] = session;
        QCOMPARE(app.state(), QProcess::Running);
        // Where no screen reader reads, the program is started again with
        // its accessibility off.
        const std::optional<QRect> card = JourneySteps::startedToRead(session, window, size, m_shelf, row.listener,
                                                                      titleOf(index), plainTitle, plainText);
        QVERIFY(!QTest::currentTestFailed());
        std::unique_ptr<ScreenReaderListener> listener;
        if (row.listener) {
            listener = std::make_unique<ScreenReaderListener>(session);
            QVERIFY(listener->isListening());
        }
        settle(window, 1500);
        const qint64 pid = app.processId();
        const qint64 ownBefore = ProcessTree::ownResidentMemory(pid);
        qint64 proportionalBefore = 0;
        const qint64 treeBefore = ProcessTree::treeMemory(pid, &proportionalBefore);
        const qint64 residentBefore = ProcessTree::residentMemory(pid);
        MemorySampler sampler(app);
        const qsizetype from = seen.size();
        const QString tag = QStringLiteral("journey-marqueeboxes-%1x%2-row%3")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(index + 1);

        QElapsedTimer took;
        took.start();
        // Opened from the shelf; whether its first chapter reads is held
        // once the figures are told, so that a failing row tells them too.
        if (row.listener) {
            focusWindow(window);
            openShownFromShelf(session, window, titleOf(index));
        } else {
            JourneySteps::openByCard(window, *card);
        }
        QVERIFY(!QTest::currentTestFailed());
        // The reader is known by the text it shows: its page, white at
        // these sizes like the details it replaces, changes too little of
        // the window for a picture to tell. Where no screen reader reads,
        // by the place it tells it is at (its text is heard in the rows
        // with one).
        const bool reads = row.listener ? showsTexts(session, {firstTextOf(row)}, 60000)
                                        : JourneySteps::outputAfter(session, from, JourneySteps::openedAtFirstChapter, 60000);
        const qint64 readMs = took.elapsed();
        // Shown a while, as a person looks at it: what the engine would move
        // and the compositor draw of it comes in the frames after the first.
        QTest::qWait(2000);
        const QImage first = grab(window);
        QTest::qWait(1000);
        const QImage second = grab(window);
        const double moved = differingShare(first, second);
        if (moved > 0) {
            first.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + tag + QStringLiteral("-a.png"));
            second.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + tag + QStringLiteral("-b.png"));
        }
        QCOMPARE(app.state(), QProcess::Running);
        const qint64 ownShown = ProcessTree::ownResidentMemory(pid);

        // The reader answers: the next chapter comes at the key.
        focusWindow(window);
        // The boxes, as tall as the page below the chapter's first line,
        // take a second page of the chapter: Right, as a reader turns, page
        // by page until the next chapter.
        int presses = 0;
        const qint64 answeredMs = JourneySteps::turnToChapter(session, 1, presses);
        const bool turned = answeredMs >= 0 && (!row.listener || showsTexts(session, {afterText}, 60000));
        if (!turned)
            JourneySteps::keepPicture(tag + QStringLiteral("-not-turned"), window);
        qInfo("turned to the next chapter in %lld ms by %d presses", answeredMs, presses);
        const qint64 turnedMs = took.elapsed();
        if (turned)
            backToTheShelf();
        const qint64 backMs = took.elapsed();
        const bool back = turned && !QTest::currentTestFailed();
        sampler.stop();
        QTest::qWait(5000);
        const qint64 ownClosed = ProcessTree::ownResidentMemory(pid);
        qint64 proportionalClosed = 0;
        const qint64 treeClosed = ProcessTree::treeMemory(pid, &proportionalClosed);
        const qint64 residentClosed = ProcessTree::residentMemory(pid);
        qInfo("%s at %dx%d: own %lld MB before, peak %lld MB (%lld MB shown), %lld MB 5 s after closing; "
              "tree %lld MB before, peak %lld MB (the files' pages %lld MB of it), %lld MB after closing "
              "(proportional sets summed: %lld, %lld, %lld MB; resident sets summed: %lld, %lld, %lld MB); "
              "%d samples; %.5f of the page moved in 1 s",
              qPrintable(describe(row)), size.width(), size.height(), ownBefore / MB, sampler.ownPeak / MB,
              ownShown / MB, ownClosed / MB, treeBefore / MB, sampler.treePeak / MB, sampler.filesAtTreePeak / MB,
              treeClosed / MB, proportionalBefore / MB, sampler.proportionalPeak / MB, proportionalClosed / MB,
              residentBefore / MB, sampler.residentPeak / MB, residentClosed / MB, sampler.samples, moved);
        qInfo("read after %lld ms, turned after %lld ms, back on the shelf after %lld ms, row %lld ms", readMs,
              turnedMs, backMs, took.elapsed());
        JourneySteps::keepOutput(app, seen, tag);
        QVERIFY2(!sampler.ended, "the program was ended far past its bound");
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY2(reads, "the chapter of boxes reads");
        const bool still = !row.member || row.member->still;
        QVERIFY2(!still || moved == 0, qPrintable(QStringLiteral("%1 of the page changed between two pictures 1 s apart "
                                                       "(kept as %2-a/-b)")
                                            .arg(moved)
                                            .arg(tag)));
        QVERIFY2(turned, "the reader turns to the chapter after the boxes");
        QVERIFY(back);
        QVERIFY2(sampler.ownPeak <= bound,
                 qPrintable(QStringLiteral("the program's own peak %1 MB").arg(sampler.ownPeak / MB)));
        // The tree, each page counted once, whoever reads: 450 to 550 MB
        // where none reads, 460 to 580 MB while one does (the engine then
        // keeps an accessibility tree of the page in the renderer and in
        // this program both; 480 to 640 MB over runs, past 600 MB with
        // 1,000 boxes at 2560 by 1440 and five controls in each box, while
        // the frames drawn as a chapter loaded were kept in the allocator's
        // heaps).
        QVERIFY2(sampler.treePeak <= bound,
                 qPrintable(QStringLiteral("the program's tree's peak %1 MB").arg(sampler.treePeak / MB)));
        QVERIFY2(qAbs(ownClosed - ownBefore) <= givenBack,
                 qPrintable(QStringLiteral("own: %1 MB 5 s after closing, %2 MB before opening")
                                .arg(ownClosed / MB)
                                .arg(ownBefore / MB)));
        QVERIFY2(qAbs(treeClosed - treeBefore) <= givenBack,
                 qPrintable(QStringLiteral("tree: %1 MB 5 s after closing, %2 MB before opening")
                                .arg(treeClosed / MB)
                                .arg(treeBefore / MB)));
        // Nothing of the book was refused or ended: it reads, still. What
        // keeps drawing is the watch's to bound, and may be ended for it.
        const QByteArray told = seen.mid(from);
        if (!still) {
            qInfo("ended by the watch: %s", told.contains("is past its bound for") ? "yes" : "no");
            return;
        }
        QVERIFY2(!told.contains("is past its bound for"), "the watch ended the book's renderer");
        QVERIFY2(!told.contains("Chapter refused"), "a chapter was refused");
    }

    // A row that failed in the reader leaves it for the shelf, so that the
    // next one opens its book from there.
    void cleanup()
    {
        if (!QTest::currentTestFailed() || session.app.state() != QProcess::Running)
            return;
        if (!showsShelfFrame(grab(window), m_shelf))
            backToTheShelf();
    }

    void cleanupTestCase()
    {
        JourneySteps::endJourney(session.app, session.seen, QStringLiteral("journey-marqueeboxes"));
    }
};

QTEST_MAIN(JourneyMarqueeBoxesTest)
#include "tst_journey_marqueeboxes.moc"
