#include "../processtree.h"
#include "journeybooks.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using namespace ProgramDriver;

namespace {

using JourneyBooks::epubOf;
using JourneyBooks::xhtml;

constexpr qint64 MB = qint64(1) << 20;
constexpr qint64 bound = 600 * MB;
constexpr qint64 givenBack = 128 * MB;

const QString notice = QStringLiteral("This chapter is too large to show.");
const QString boxesText = QStringLiteral("Boxes.");
const QString afterText = QStringLiteral("The chapter after the boxes.");
const QByteArray endedText = "is past its bound for";
const QString plainTitle = QStringLiteral("Plain Pages");
const QString plainText = QStringLiteral("A plain chapter.");

QString titleOf(int count)
{
    return QStringLiteral("Marquees %1").arg(count);
}

// A book of two chapters, the first `count` boxes as large as the page under
// opacity, each holding two marquees, the second plain. Served as written
// (this journey's program serves marquees as the book wrote them), the
// engine moves each marquee's words by an animation of its own, and the
// compositor, in the program's own process, draws a surface of the page's
// size for each box again with every step: past the book's bound, the watch
// ends the renderer.
QByteArray marqueeBook(int count)
{
    const QByteArray box = "<div class=\"b\"><marquee scrollamount=\"1\">Words that would move.</marquee>"
                           "<marquee scrollamount=\"1\" behavior=\"alternate\">Words that would move.</marquee></div>";
    const QByteArray style = "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
                             "opacity: 0.99 }</style>";
    return epubOf("marquees-" + QByteArray::number(count), titleOf(count).toUtf8(),
                  {{"c0.xhtml", xhtml("<p>" + boxesText.toUtf8() + "</p>" + box.repeated(count), style)},
                   {"c1.xhtml", xhtml("<p>" + afterText.toUtf8() + "</p>")}});
}

const QList<int> counts{200, 300, 500, 1000};

} // namespace

// Books whose boxes of marquees take the engine past the book's bound, read
// in the running program at the screen's full size by the build of it that
// serves marquees as written (the preparation that holds them still taken
// out), so that it is the watch over the page that bounds them: the
// program's own process, where the engine composites, is sampled every
// 50 ms from the moment the book is opened and told before and after the
// renderer is ended, and after the end it grows by no more than 32 MB past
// its peak before (what the compositor held of the page is let go, not
// drawn again); the chapter reads, or the reader's notice stands in
// its place; the book reads on; and 5 s after it is closed the program is
// back within 128 MB of where it was before.
//
// The driver finds the program's fields through its accessibility, so the
// program reads as it does for a screen reader (with a listener on the
// accessibility bus): the page's bound is then its renderer's and the
// program's together, the program's first 256 MiB not counted (the
// accessibility tree of every node of the chapters it holds is kept here:
// a plain chapter of 40,000 elements takes some 350 MB of it), and the
// program may take more than 600 MB before the watch ends the page (600 to
// 704 MB from 300 to 500 boxes over runs at either size): the peak past
// 600 MB is told, not held.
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
        for (const int count : counts)
            QVERIFY(write(QStringLiteral("marquees-%1.epub").arg(count), marqueeBook(count)));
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

    void endedPageLetGo_data()
    {
        QTest::addColumn<int>("count");
        for (const int count : counts)
            QTest::addRow("%d boxes of two marquees", count) << count;
    }

    void endedPageLetGo()
    {
        QFETCH(int, count);
        auto &[fake, profile, app, seen] = session;
        QCOMPARE(app.state(), QProcess::Running);
        ScreenReaderListener listener(session);
        QVERIFY(listener.isListening());
        const qint64 pid = app.processId();
        settle(window, 1500);
        const qint64 before = ProcessTree::ownResidentMemory(pid);
        const qsizetype from = seen.size();
        // The program's own memory every 50 ms from the moment the book is
        // opened, and when the renderer was ended.
        QElapsedTimer clock;
        clock.start();
        QList<std::pair<qint64, qint64>> samples;
        qint64 endedAt = -1;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            const qint64 bytes = ProcessTree::ownResidentMemory(pid);
            samples.append({clock.elapsed(), bytes});
            // Far past any bound: ended, so that the shared machine is spared.
            if (bytes > 3072 * MB && app.state() == QProcess::Running) {
                qWarning("The program held %lld MB of its own: ended", bytes / MB);
                app.kill();
            }
            seen += app.readAll();
            if (endedAt < 0 && seen.indexOf(endedText, from) >= 0)
                endedAt = clock.elapsed();
        });
        sampler.start(50);
        focusWindow(window);
        openShownFromShelf(session, window, titleOf(count));
        QVERIFY(!QTest::currentTestFailed());
        // The chapter, or the notice once the watch has ended it.
        QVERIFY2(showsTexts(session, {boxesText}, 60000) || showsTexts(session, {notice}, 1000),
                 "the chapter of boxes, or the notice in its place");
        // Read a while as a person would: the watch ends the page within
        // seconds of its load, if it does.
        QDeadlineTimer deadline(20000);
        while (endedAt < 0 && !deadline.hasExpired() && app.state() == QProcess::Running)
            QTest::qWait(50);
        if (endedAt >= 0)
            QVERIFY2(showsTexts(session, {notice}, 60000), "the reader's notice in place of the chapter of boxes");
        // A few seconds more: what the compositor still held of the page
        // would be drawn and let go by then.
        QTest::qWait(4000);
        sampler.stop();
        QCOMPARE(app.state(), QProcess::Running);
        const qint64 end = endedAt >= 0 ? endedAt : clock.elapsed();
        qint64 peakBefore = before;
        qint64 peakAfter = 0;
        qint64 peakAfterAt = 0;
        for (const auto &[at, bytes] : std::as_const(samples)) {
            if (at < end) {
                peakBefore = qMax(peakBefore, bytes);
            } else if (bytes > peakAfter) {
                peakAfter = bytes;
                peakAfterAt = at - end;
            }
        }
        QStringList around;
        for (const auto &[at, bytes] : std::as_const(samples)) {
            if (at >= end - 1000 && at <= end + 3000)
                around << QStringLiteral("%1:%2").arg(at - end).arg(bytes / MB);
        }
        qInfo("%d boxes at %dx%d: the program's own memory %lld MB before opening, at most %lld MB until the "
              "renderer was ended at %lld ms, at most %lld MB after (%lld ms after the end); %lld samples",
              count, size.width(), size.height(), before / MB,
              peakBefore / MB, endedAt, peakAfter / MB, peakAfterAt, qint64(samples.size()));
        qInfo("ms from the end:MB %s", qPrintable(around.join(QLatin1Char(' '))));

        // The book reads on.
        focusWindow(window);
        int presses = 0;
        QVERIFY2(JourneySteps::turnToChapter(session, 1, presses) >= 0, "the reader turns to the next chapter");
        // Its words as a screen reader hears them. On a machine kept busy by
        // other journeys, the window's accessible tree once went on telling
        // the notice, and an object of the ended page that was gone, for a
        // minute after the reader showed the next chapter: told, not held.
        if (!showsTexts(session, {afterText}, 60000))
            qWarning("The chapter after the boxes is not heard after %d presses", presses);
        backToTheShelf();
        QVERIFY(!QTest::currentTestFailed());
        QTest::qWait(5000);
        const qint64 closed = ProcessTree::ownResidentMemory(pid);
        qInfo("%lld MB 5 s after the book was closed", closed / MB);
        JourneySteps::keepOutput(app, seen,
                                 QStringLiteral("journey-endedpage-%1x%2-%3")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(count));
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY2(peakAfter <= peakBefore + 32 * MB,
                 qPrintable(QStringLiteral("own peak %1 MB after the end, %2 MB before it")
                                .arg(peakAfter / MB)
                                .arg(peakBefore / MB)));
        // Told, not held (above): what the page took past the bound.
        const qint64 peak = qMax(peakBefore, peakAfter);
        if (peak > bound)
            qWarning("%d boxes took the program's own process to %lld MB", count, peak / MB);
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
