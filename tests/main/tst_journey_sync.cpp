#include "fakeservice.h"
#include "journeysteps.h"
#include "programdriver.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

using namespace ProgramDriver;
using namespace JourneySteps;

namespace {

// The part of the window the page is drawn in: below the reader's header,
// above its footer.
QRect pageArea(QSize window)
{
    return QRect(0, 80, window.width(), window.height() - 180);
}

// The title's first line on the paper's first page as the reader lays it
// out in the test's window, from its first letter to its last.
const QPoint titleStart(370, 190);
const QPoint titleEnd(1018, 192);
const QRect titleLine(366, 178, 654, 26);
const QString titleText = QStringLiteral("Trace-based Just-in-Time Type Specialization for Dynamic");

bool yellow(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 110;
}

// The middle of the leftmost yellow patch of the region (the highlight
// menu's first colour), or a null point.
QPoint leftmostYellow(const QImage &picture, const QRect &region)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = region.intersected(image.rect());
    int left = -1;
    for (int col = area.left(); col <= area.right() && left < 0; ++col) {
        for (int row = area.top(); row <= area.bottom(); ++row) {
            if (yellow(image.pixel(col, row))) {
                left = col;
                break;
            }
        }
    }
    if (left < 0)
        return {};
    qint64 sx = 0, sy = 0, n = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int col = left; col <= qMin(area.right(), left + 20); ++col) {
            if (yellow(image.pixel(col, row))) {
                sx += col;
                sy += row;
                ++n;
            }
        }
    }
    return QPoint(int(sx / n), int(sy / n));
}

// The share of the region's pixels tinted by a yellow highlight.
double yellowShare(const QImage &picture, const QRect &region)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect area = region.intersected(image.rect());
    qint64 tinted = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int col = area.left(); col <= area.right(); ++col) {
            const QRgb c = image.pixel(col, row);
            tinted += qBlue(c) + 60 < qRed(c) && qBlue(c) + 40 < qGreen(c);
        }
    }
    return area.isEmpty() ? 0 : double(tinted) / (double(area.width()) * area.height());
}

QList<FakeRequest> highlightPosts(const FakeService &fake)
{
    QList<FakeRequest> posts;
    for (const FakeRequest &r : fake.requests()) {
        if (r.method == "POST" && r.pathString() == QLatin1String("highlights"))
            posts << r;
    }
    return posts;
}

// Waits for the paper's first page to be drawn in the reader.
void waitForPaper(QProcess &app, QByteArray &seen, WId window, const QString &name)
{
    const Seen drawn = watchWindow(app, seen, [](const QImage &picture) {
        return inkShare(picture, pageArea(picture.size())) > 0.02;
    }, 60000);
    keepPicture(name, window);
    keepOutput(app, seen, name);
    QVERIFY2(drawn.ms >= 0, "the paper's first page draws");
}

} // namespace

// A highlight made in an account's PDF while the service refuses it: it is
// kept here, reaches the service once when the service answers again, and
// is still there after signing out and in.
class SyncJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void highlightReachesTheServiceOnce()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedAccount(fake);
        QVERIFY(userId > 0);
        QVERIFY(addAccountPaper(fake));
        fake.refuse("POST", QStringLiteral("highlights"), 503, QStringLiteral("unavailable"),
                    QStringLiteral("Try again later."));

        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        QTest::qWait(2000);
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        keepPicture(QStringLiteral("sync-shelf"), window);
        downloadAndRead(session, window, paperTitle, paperId);
        QVERIFY(!QTest::currentTestFailed());
        waitForPaper(app, seen, window, QStringLiteral("sync-opened"));
        QVERIFY(!QTest::currentTestFailed());

        // The title's first line selected by a drag; the highlight menu
        // comes up below it, its colours first.
        drag(window, titleStart, titleEnd);
        QTest::qWait(1500);
        const QImage menu = keepPicture(QStringLiteral("sync-selected"), window);
        const QPoint firstColour = leftmostYellow(menu, QRect(0, titleLine.bottom() + 4, menu.width(), 120));
        QVERIFY2(!firstColour.isNull(), "the highlight menu shows its colours");
        qInfo() << "the menu's first colour at" << firstColour;
        // The colour is taken; the menu stays for another choice, and
        // Escape closes it.
        click(window, firstColour);
        QTest::qWait(1000);
        keepPicture(QStringLiteral("sync-coloured"), window);
        keepOutput(app, seen, QStringLiteral("sync-coloured"));
        pressKeys({QStringLiteral("Escape")});

        // The service refuses it; the highlight stays on the page.
        QTRY_VERIFY_WITH_TIMEOUT(fake.requestCount("POST", QStringLiteral("highlights")) >= 1, 20000);
        QTest::qWait(2000);
        const int refused = fake.requestCount("POST", QStringLiteral("highlights"));
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("highlights")), 0);
        QCOMPARE(highlightPosts(fake).first().status, 503);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 0);
        const QImage refusedPicture = keepPicture(QStringLiteral("sync-refused"), window);
        keepOutput(app, seen, QStringLiteral("sync-refused"));
        QVERIFY2(yellowShare(refusedPicture, titleLine) > 0.3, "the highlight is drawn over the title");

        // The service answers again, slowly; the book opened again has the
        // program try once more.
        fake.removeOverrides("POST", QStringLiteral("highlights"));
        fake.delay("POST", QStringLiteral("highlights"), 3000);
        click(window, Points::readerBack());
        QTest::qWait(3000);
        keepPicture(QStringLiteral("sync-back-on-shelf"), window);
        openFromShelf(window, 0, true);
        waitForPaper(app, seen, window, QStringLiteral("sync-reopened"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(fake.acceptedCount("POST", QStringLiteral("highlights")) >= 1, 30000);
        QTest::qWait(10000);
        keepOutput(app, seen, QStringLiteral("sync-sent"));
        QCOMPARE(fake.acceptedCount("POST", QStringLiteral("highlights")), 1);
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), refused + 1);
        const QJsonObject sent = highlightPosts(fake).last().json().toObject();
        QCOMPARE(sent.value(QLatin1String("book_id")).toInt(), paperId);
        QVERIFY2(sent.value(QLatin1String("quote_text")).toString().simplified().contains(titleText),
                 qPrintable(sent.value(QLatin1String("quote_text")).toString()));
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 1);

        // Started again: nothing more is sent.
        stop(app);
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTest::qWait(15000);
        keepPicture(QStringLiteral("sync-restarted"));
        keepOutput(app, seen, QStringLiteral("sync-restarted"));
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), refused + 1);
        QCOMPARE(fake.collection(QStringLiteral("highlights")).size(), 1);

        // Out and in again: the highlight comes back from the service.
        signOutThroughTheUserMenu(app, seen);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount("DELETE", QStringLiteral("auth/sessions/current")), 1, 20000);
        signInByKeyboard(session);
        QTest::qWait(4000);
        const WId again = waitForVisibleWindow();
        QVERIFY(again);
        keepPicture(QStringLiteral("sync-signed-in-again"), again);
        openFromShelf(again, 0, true);
        waitForPaper(app, seen, again, QStringLiteral("sync-after-sign-in"));
        QVERIFY(!QTest::currentTestFailed());
        QTest::qWait(3000);
        const QImage after = keepPicture(QStringLiteral("sync-after-sign-in"), again);
        QVERIFY2(yellowShare(after, titleLine) > 0.3, "the highlight is drawn over the title");
        QCOMPARE(fake.requestCount("POST", QStringLiteral("highlights")), refused + 1);
        stop(app);
    }
};

QTEST_MAIN(SyncJourneyTest)
#include "tst_journey_sync.moc"
