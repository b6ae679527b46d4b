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

const QString shelfName = QStringLiteral("Sea Stories");
const QString fullName = QStringLiteral("Ann Reader");
// The account's highlight colours, not the ones every account starts with.
const QStringList colours{QStringLiteral("#2e86de"), QStringLiteral("#f5d76e")};

// What the fake service lets anyone ask, signed in or not: the version
// check and update feeds, files, speech (its own tokens), signing in, and
// browsing the lending libraries.
bool isPublic(const FakeRequest &r)
{
    static const QStringList open{QStringLiteral("app"), QStringLiteral("updates"), QStringLiteral("files"),
                                  QStringLiteral("speech"), QStringLiteral("auth")};
    const QString first = r.path.value(0);
    if (open.contains(first))
        return true;
    if (first == QLatin1String("lending"))
        return r.path.last() != QLatin1String("membership") && r.path.last() != QLatin1String("loans")
            && r.path.value(1) != QLatin1String("loans");
    return false;
}

// The account's requests of a start, one line each ("GET shelves: no token,
// 401"), that went without the account's token or were not answered 2xx.
QStringList refusedOrTokenless(const QList<FakeRequest> &requests, const QString &token)
{
    QStringList out;
    for (const FakeRequest &r : requests) {
        if (isPublic(r))
            continue;
        const bool withToken = !r.bearer().isEmpty() && r.bearer() == token;
        if (!withToken || r.status < 200 || r.status >= 300)
            out << QStringLiteral("%1 %2: %3, %4")
                       .arg(QString::fromLatin1(r.method), r.pathString(),
                            withToken ? QStringLiteral("token") : QStringLiteral("no token"))
                       .arg(r.status);
    }
    return out;
}

// How many of the requests to `method` `path` went with the token and were
// answered 2xx.
int answeredWithToken(const QList<FakeRequest> &requests, const QByteArray &method, const QString &path,
                      const QString &token)
{
    int n = 0;
    for (const FakeRequest &r : requests)
        n += r.method == method && r.pathString() == path && r.bearer() == token && r.status >= 200 && r.status < 300;
    return n;
}

bool showsOffline(const Session &session)
{
    return shownTexts(session).contains(QStringLiteral("Offline"));
}

} // namespace

// A signed-in account's next start: the program asks the service for the
// account's records only with the account's token, every one is answered,
// and the shelf, the profile and the highlight colours are there; the header
// says "Offline" only while the service cannot be reached.
class SessionJourneyTest : public QObject
{
    Q_OBJECT

private slots:
    void keptSessionAsksWithItsToken()
    {
        Session session;
        session.begin();
        auto &[fake, profile, app, seen] = session;
        const int userId = seedAccount(fake);
        QVERIFY(userId > 0);
        fake.setCollection(QStringLiteral("shelves"),
                           QJsonArray{QJsonObject{{QStringLiteral("id"), 501}, {QStringLiteral("name"), shelfName},
                                                  {QStringLiteral("books_count"), 1}}});
        fake.setDocument(QStringLiteral("users/me/profile"),
                         QJsonObject{{QStringLiteral("id"), userId}, {QStringLiteral("full_name"), fullName},
                                     {QStringLiteral("username"), QStringLiteral("annreader")},
                                     {QStringLiteral("email"), email}});
        fake.setCollection(QStringLiteral("highlight-colors"), QJsonArray{colours.first(), colours.last()});

        // Signed in with a link, then quit.
        session.startWithSignInLink(userId);
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        QTRY_VERIFY_WITH_TIMEOUT(fake.acceptedCount("POST", QStringLiteral("books/search")) >= 1, 30000);
        QTest::qWait(3000);
        keepOutput(app, seen, QStringLiteral("session-signed-in"));
        // The token the account's search went with: the one the link's
        // session gave. (Whether this start also asks who the user is
        // depends on whether the version check answers before the link's
        // session does; the link's answer names the user already.)
        const QString token = lastRequest(fake, "POST", QStringLiteral("books/search")).bearer();
        QVERIFY(!token.isEmpty());
        stop(app);

        // Started again: the kept session.
        fake.clearRequests();
        seen.clear();
        session.start();
        QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
        const WId window = waitForVisibleWindow();
        QVERIFY(window);
        const bool shelfShown =
            showsTexts(session, {QStringLiteral("Moby-Dick"), QStringLiteral("The Salt Road"), shelfName}, 30000);
        settle(window, 2000);
        keepPicture(QStringLiteral("session-restarted"), window);
        keepOutput(app, seen, QStringLiteral("session-restarted"));
        const QList<FakeRequest> start = fake.requests();
        const QStringList refused = refusedOrTokenless(start, token);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QStringLiteral("; "))));
        QVERIFY2(shelfShown, "the account's books and shelf are on the shelf");
        QVERIFY(answeredWithToken(start, "GET", QStringLiteral("shelves"), token) >= 1);
        QVERIFY(answeredWithToken(start, "GET", QStringLiteral("users/me/profile"), token) >= 1);
        QVERIFY(answeredWithToken(start, "GET", QStringLiteral("highlight-colors"), token) >= 1);
        QVERIFY(answeredWithToken(start, "POST", QStringLiteral("books/search"), token) >= 1);
        QVERIFY2(!showsOffline(session), "nothing says offline while the service answers");

        // Past the shelf's wait for its first books and the retries: still
        // online, and nothing of the account refused.
        QTest::qWait(8000);
        QVERIFY2(!showsOffline(session), "nothing says offline while the service answers");
        const QStringList later = refusedOrTokenless(fake.requests(), token);
        QVERIFY2(later.isEmpty(), qPrintable(later.join(QStringLiteral("; "))));

        // The highlight colours the service gave: the highlights' colour
        // filter offers them.
        clickItem(session, window, QStringLiteral("Highlights"));
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 1000);
        clickItem(session, window, QStringLiteral("Color"));
        QVERIFY(!QTest::currentTestFailed());
        const bool offered = showsTexts(session, colours, 10000);
        keepPicture(QStringLiteral("session-colours"), window);
        QVERIFY2(offered, "the account's highlight colours are offered");
        pressKeys({QStringLiteral("Escape")});
        settle(window, 500);

        // The profile, on the settings page of the user menu.
        const int width = grab(window).width();
        click(window, QPoint(width - 44, 31));
        settle(window, 800);
        clickItem(session, window, QStringLiteral("Settings"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(session, QStringLiteral("Full Name")), fullName, 10000);
        keepPicture(QStringLiteral("session-profile"), window);
        clickItem(session, window, QStringLiteral("Shelf"));
        QVERIFY(!QTest::currentTestFailed());
        settle(window, 1000);

        // The service stops: the next request finds nothing there, and the
        // header says so; back, the next answer takes it away.
        fake.stop();
        clickItem(session, window, QStringLiteral("Refresh Shelf"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(showsOffline(session), 20000);
        keepPicture(QStringLiteral("session-service-stopped"), window);
        QVERIFY(fake.start(fake.port()));
        clickItem(session, window, QStringLiteral("Refresh Shelf"));
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!showsOffline(session), 20000);
        QVERIFY2(showsTexts(session, {QStringLiteral("Moby-Dick")}, 20000), "the account's books are back");
        keepPicture(QStringLiteral("session-service-back"), window);
        endJourney(app, seen, QStringLiteral("session-end"));
    }
};

QTEST_MAIN(SessionJourneyTest)
#include "tst_journey_session.moc"
