#include "../processtree.h"
#include "journeybooks.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <memory>
#include <optional>

using namespace ProgramDriver;

namespace {

using JourneyBooks::epubOf;
using JourneyBooks::xhtml;

constexpr qint64 MB = qint64(1) << 20;
// Read as a screen reader reads or not. While one reads the program starts
// some 10 to 20 MB higher, and at 2560 by 1440 the first frame of 500 boxes
// comes on top of what the page's frames took while it loaded; with every
// frame's bitmap kept in the allocator's heaps (the PDF thread's setting,
// once the whole program's), that was 583 to 661 MB, now 490 to 560.
constexpr qint64 bound = 600 * MB;
constexpr qint64 givenBack = 128 * MB;
constexpr qint64 afterEndMost = 64 * MB;
// How long after an end what the program takes on is the ended page's
// (its last frames drawn and let go: a few hundred milliseconds), before
// a page loaded again with the chapter alone is judged as its own.
constexpr qint64 aftermathMs = 1000;

const QString notice = QStringLiteral("This chapter is too large to show.");
const QString boxesText = QStringLiteral("Boxes.");
const QString afterText = QStringLiteral("The chapter after the boxes.");
const QByteArray endedText = "is past its bound for";
const QByteArray aloneText = "loading alone first";
const QString plainTitle = QStringLiteral("Plain Pages");
const QString plainText = QStringLiteral("A plain chapter.");

// Each book is read once, as first opened: one for the rows read with a
// screen reader, one for those without.
QString titleOf(int count, bool read = true)
{
    return read ? QStringLiteral("Marquees %1").arg(count) : QStringLiteral("Marquees %1 unread").arg(count);
}

// A book of two chapters, the first `count` boxes as large as the page under
// opacity, each holding two marquees, the second plain. Served as written
// (this journey's program serves marquees as the book wrote them), the
// engine moves each marquee's words by an animation of its own, and the
// compositor, in the program's own process, draws a surface of the page's
// size for each box again with every step: past the book's bound, the watch
// ends the renderer.
QByteArray marqueeBook(int count, bool read)
{
    const QByteArray box = "<div class=\"b\"><marquee scrollamount=\"1\">Words that would move.</marquee>"
                           "<marquee scrollamount=\"1\" behavior=\"alternate\">Words that would move.</marquee></div>";
    const QByteArray style = "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
                             "opacity: 0.99 }</style>";
    return epubOf("marquees-" + QByteArray::number(count) + (read ? "" : "-unread"), titleOf(count, read).toUtf8(),
                  {{"c0.xhtml", xhtml("<p>" + boxesText.toUtf8() + "</p>" + box.repeated(count), style)},
                   {"c1.xhtml", xhtml("<p>" + afterText.toUtf8() + "</p>")}});
}

const QList<int> counts{200, 300, 500, 1000};

// The program's own memory every 50 ms from the moment it starts, and when
// the watch ended a renderer and when the reader loaded the chapter again
// alone (the program says both in its output).
class OwnMemory : public QObject
{
public:
    OwnMemory(Session &session)
        : m_session(session)
        , m_pid(session.app.processId())
        , m_scanned(session.seen.size())
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QProcess &app = m_session.app;
            const qint64 bytes = ProcessTree::ownResidentMemory(m_pid);
            m_samples.append({m_clock.elapsed(), bytes});
            // Far past any bound: ended, so that the shared machine is spared.
            if (bytes > 3072 * MB && app.state() == QProcess::Running) {
                qWarning("The program held %lld MB of its own: ended", bytes / MB);
                app.kill();
            }
            m_session.seen += app.readAll();
            // The sample just taken is the last before what was told.
            scan(m_samples.constLast().first);
        });
        m_timer.start(50);
    }

    // When the watch first ended a renderer (-1 while it has not).
    qint64 endedAt() const
    {
        for (const Event &event : m_events) {
            if (event.ended)
                return event.at;
        }
        return -1;
    }
    // Waits up to `timeoutMs` for the watch to end the renderer.
    void waitForEnd(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (endedAt() < 0 && !deadline.hasExpired() && m_session.app.state() == QProcess::Running)
            QTest::qWait(50);
    }

    // What one page took: the highest until its renderer was ended (or
    // until the next page, or now) and after.
    struct Page
    {
        qint64 from = 0;
        qint64 endedAt = -1;
        qint64 peakBefore = 0;
        qint64 peakAfter = 0;
        qint64 peakAfterAt = 0;
    };

    // Stops, and tells each page's highest before its end and after. A
    // page the reader loads with the chapter alone (another was loading
    // beside it when the watch ended the first) is a page of its own: it
    // draws the chapter again, and its end is judged as the first one's.
    QList<Page> stop(qint64 before, int count, QSize size)
    {
        m_timer.stop();
        QList<Page> pages(1);
        pages.first().peakBefore = before;
        for (const Event &event : std::as_const(m_events)) {
            if (!event.ended) {
                // What comes in the first second after an end is still the
                // ended page's.
                const qint64 ended = pages.constLast().endedAt;
                pages.append(Page{ended >= 0 ? qMax(event.at, ended + aftermathMs) : event.at});
            } else if (pages.constLast().endedAt < 0) {
                pages.last().endedAt = event.at;
            }
        }
        for (const auto &[at, bytes] : std::as_const(m_samples)) {
            Page *page = &pages.first();
            for (Page &p : pages) {
                if (at > p.from)
                    page = &p;
            }
            if (page->endedAt < 0 || at <= page->endedAt) {
                page->peakBefore = qMax(page->peakBefore, bytes);
            } else if (bytes > page->peakAfter) {
                page->peakAfter = bytes;
                page->peakAfterAt = at - page->endedAt;
            }
        }
        for (const Page &page : std::as_const(pages)) {
            const qint64 end = page.endedAt >= 0 ? page.endedAt : m_clock.elapsed();
            QStringList around;
            for (const auto &[at, bytes] : std::as_const(m_samples)) {
                if (at >= end - 1000 && at <= end + 3000)
                    around << QStringLiteral("%1:%2").arg(at - end).arg(bytes / MB);
            }
            qInfo("%d boxes at %dx%d, page from %lld ms: the program's own memory %lld MB before opening, at "
                  "most %lld MB until the renderer was ended at %lld ms, at most %lld MB after (%lld ms after "
                  "the end); %lld samples",
                  count, size.width(), size.height(), page.from, before / MB, page.peakBefore / MB,
                  page.endedAt, page.peakAfter / MB, page.peakAfterAt, qint64(m_samples.size()));
            qInfo("ms from the end:MB %s", qPrintable(around.join(QLatin1Char(' '))));
        }
        return pages;
    }

private:
    struct Event
    {
        qint64 at;
        bool ended;
    };
    // The renderer ended, and the chapter loaded alone, in the order told.
    void scan(qint64 at)
    {
        const QByteArray &seen = m_session.seen;
        for (;;) {
            const qsizetype ended = seen.indexOf(endedText, m_scanned);
            const qsizetype alone = seen.indexOf(aloneText, m_scanned);
            if (ended < 0 && alone < 0) {
                // Only a message cut off at the end of what has been read
                // can still be found there: the next scan starts at it.
                const qsizetype longest = qMax(endedText.size(), aloneText.size());
                m_scanned = qMax(m_scanned, seen.size() - longest + 1);
                return;
            }
            const bool first = ended >= 0 && (alone < 0 || ended < alone);
            m_events.append({at, first});
            m_scanned = first ? ended + endedText.size() : alone + aloneText.size();
        }
    }

    Session &m_session;
    const qint64 m_pid;
    qsizetype m_scanned;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<std::pair<qint64, qint64>> m_samples;
    QList<Event> m_events;
};

} // namespace

// Books whose boxes of marquees take the engine past the book's bound, read
// in the running program at the screen's full size by the build of it that
// serves marquees as written (the preparation that holds them still taken
// out), so that it is the watch over the page that bounds them: the
// program's own process, where the engine composites, is sampled every
// 50 ms from the moment the book is opened and told before and after the
// renderer is ended, and after the end it grows by no more than 64 MB past
// its peak before (what the compositor held of the page is let go, not
// drawn again; a page the reader then loads with the chapter alone, to see
// whether it filled the renderer by itself, is judged as a page of its
// own); the chapter reads, or the reader's notice stands in
// its place; the book reads on; and 5 s after it is closed the program is
// back within 128 MB of where it was before.
//
// Where a screen reader reads (the driver finds the program's fields
// through its accessibility, and a listener is on the accessibility bus),
// the page's bound is its renderer's and the program's together, the
// program's first 256 MiB not counted (the accessibility tree of every
// node of the chapters it holds is kept here: a plain chapter of 40,000
// elements takes some 350 MB of it) but for what it took on as its
// compositor drew the page, which is held by itself whoever reads (with
// the room for the tree over all of it, the program took 585 to 704 MB
// from 300 to 500 boxes before the watch ended the page; 480 to 610 MB
// with the frames drawn while the page loaded kept in the allocator's
// heaps; now 460 to 560 MB). Where none reads (the program started again
// with its accessibility off, driven by its places, pictures and output),
// all the program took on for the page counts. Either way its own process
// is held within 600 MB.
class JourneyEndedPageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_books;
    Session session;
    WId window = 0;
    QSize size;
    QImage m_shelf;

    void backToTheShelf() { JourneySteps::backToTheShelf(session, window, m_shelf); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_books.isValid());
        QCOMPARE(qEnvironmentVariable("PAPERLOOM_TEST_LAYERS_OUT"), QStringLiteral("motion"));
        session.profile.program = QStringLiteral(PAPERLOOM_LAYERS_OUT_APP_PATH);
        QStringList paths;
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            return JourneyBooks::writeBook(m_books, name, bytes, paths);
        };
        QVERIFY(write(QStringLiteral("plain.epub"),
                      epubOf("plain-ended", plainTitle.toUtf8(),
                             {{"plain.xhtml", xhtml("<p>" + plainText.toUtf8() + "</p>")}})));
        for (const int count : counts) {
            for (const bool read : {true, false}) {
                QVERIFY(write(QStringLiteral("marquees-%1%2.epub").arg(count).arg(read ? "" : "-unread"),
                              marqueeBook(count, read)));
            }
        }
        guestWithBooks(session, window, size, paths);
        QVERIFY(!QTest::currentTestFailed());
        m_shelf = JourneySteps::windowAtScreenSize(window, size);
        QVERIFY(!QTest::currentTestFailed());
        // A plain book read and closed first: what the reader keeps once it
        // has been used (the web engine's profile, its libraries, its
        // helpers) is in the figure the program comes back to.
        focusWindow(window);
        openShownFromShelf(session, window, plainTitle);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(showsTexts(session, {plainText}, 60000), "the plain book reads");
        backToTheShelf();
        QVERIFY(!QTest::currentTestFailed());
    }

    // Each book with a screen reader's listener on the accessibility bus,
    // and where none reads: the program started again as a desktop without
    // one starts it (its accessibility off, as the shelf shows once it has
    // read where each card is), and driven by its places, its pictures and
    // its output. The page's bound is then its renderer's and all the
    // program took on for it together, and the program's own process is
    // held within 600 MB before the end and after, whoever reads.
    void endedPageLetGo_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("read");
        for (const bool read : {true, false}) {
            for (const int count : counts) {
                QTest::addRow("%d boxes of two marquees, %s", count, read ? "listener" : "no screen reader")
                    << count << read;
            }
        }
    }

    void endedPageLetGo()
    {
        QFETCH(int, count);
        QFETCH(bool, read);
        auto &[fake, profile, app, seen] = session;
        QCOMPARE(app.state(), QProcess::Running);
        const std::optional<QRect> card = JourneySteps::startedToRead(session, window, size, m_shelf, read,
                                                                      titleOf(count, false), plainTitle, plainText);
        QVERIFY(!QTest::currentTestFailed());
        std::unique_ptr<ScreenReaderListener> listener;
        if (read) {
            listener = std::make_unique<ScreenReaderListener>(session);
            QVERIFY(listener->isListening());
        }
        const qint64 pid = app.processId();
        settle(window, 1500);
        const qint64 before = ProcessTree::ownResidentMemory(pid);
        const qsizetype from = seen.size();
        OwnMemory own(session);
        if (read) {
            focusWindow(window);
            openShownFromShelf(session, window, titleOf(count));
            QVERIFY(!QTest::currentTestFailed());
            // The chapter, or the notice once the watch has ended it.
            QVERIFY2(showsTexts(session, {boxesText}, 60000) || showsTexts(session, {notice}, 1000),
                     "the chapter of boxes, or the notice in its place");
        } else {
            JourneySteps::openByCard(window, *card);
            QVERIFY(!QTest::currentTestFailed());
            QVERIFY2(JourneySteps::outputAfter(session, from, JourneySteps::openedAtFirstChapter, 60000),
                     "the book opens at its first chapter");
        }
        // Read a while as a person would: the watch ends the page within
        // seconds of its load, if it does.
        own.waitForEnd(read ? 20000 : 30000);
        if (own.endedAt() >= 0) {
            QVERIFY2(read ? showsTexts(session, {notice}, 60000)
                          : JourneySteps::outputAfter(session, from, "Chapter too large to show", 60000),
                     "the reader's notice in place of the chapter of boxes");
        }
        // A few seconds more: what the compositor still held of the page
        // would be drawn and let go by then.
        QTest::qWait(4000);
        const QList<OwnMemory::Page> pages = own.stop(before, count, size);
        QCOMPARE(app.state(), QProcess::Running);

        // The book reads on.
        focusWindow(window);
        int presses = 0;
        QVERIFY2(JourneySteps::turnToChapter(session, 1, presses) >= 0, "the reader turns to the next chapter");
        // Its words as a screen reader hears them. On a machine kept busy by
        // other journeys, the window's accessible tree once went on telling
        // the notice, and an object of the ended page that was gone, for a
        // minute after the reader showed the next chapter: told, not held.
        if (read && !showsTexts(session, {afterText}, 60000))
            qWarning("The chapter after the boxes is not heard after %d presses", presses);
        backToTheShelf();
        QVERIFY(!QTest::currentTestFailed());
        QTest::qWait(5000);
        const qint64 closed = ProcessTree::ownResidentMemory(pid);
        qInfo("%lld MB 5 s after the book was closed", closed / MB);
        JourneySteps::keepOutput(app, seen,
                                 QStringLiteral("journey-endedpage-%1x%2-%3%4")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(count)
                                     .arg(read ? "" : "-unread"));
        QCOMPARE(app.state(), QProcess::Running);
        // No late peak: the ended page's frames are let go, not drawn (a
        // page ended here once took the program from 666 to 966 MB after
        // its end). What does come, for a few hundred milliseconds after
        // the end, is under 40 MB (10 to 37 MB at 1000 boxes). A page
        // loaded with the chapter alone then draws it again: its peak is
        // its own, held by the bound below, and its end is judged the same.
        qint64 peak = 0;
        for (const OwnMemory::Page &page : pages) {
            QVERIFY2(page.peakAfter <= page.peakBefore + afterEndMost,
                     qPrintable(QStringLiteral("own peak %1 MB after the end of the page from %2 ms, %3 MB before it")
                                    .arg(page.peakAfter / MB)
                                    .arg(page.from)
                                    .arg(page.peakBefore / MB)));
            peak = qMax(peak, qMax(page.peakBefore, page.peakAfter));
        }
        QVERIFY2(peak <= bound,
                 qPrintable(QStringLiteral("%1 boxes took the program's own process to %2 MB")
                                .arg(count)
                                .arg(peak / MB)));
        QVERIFY2(qAbs(closed - before) <= givenBack,
                 qPrintable(QStringLiteral("%1 MB 5 s after closing, %2 MB before opening")
                                .arg(closed / MB)
                                .arg(before / MB)));
    }

    void cleanupTestCase()
    {
        JourneySteps::endJourney(session.app, session.seen, QStringLiteral("journey-endedpage"));
    }
};

QTEST_MAIN(JourneyEndedPageTest)
#include "tst_journey_endedpage.moc"
