// The service holder and the session: where requests go, what they carry,
// when the token counts as taken, and how signing in and out answers.
#include "auth.h"
#include "networktestsupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtTest/QtTest>

namespace {
// A Qt message handler is a plain function pointer and cannot capture local state, so what it
// catches goes into this global. tokenIsNeverLogged empties it before installing captureMessage.
QStringList g_messages;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // While installed, this handler keeps the text alone: the type and context are dropped, and
    // nothing is passed on to the handler it replaced.
    g_messages.append(message);
}
} // namespace

// QtTest runs the private slots in the order declared and pairs a slot with its "_data" namesake
// by name, so the two must be renamed together. Each test builds its own holder, so tests leave no
// session to one another.
class TestNetworkSession : public QObject
{
    Q_OBJECT

private slots:
    void urlFor_data();
    void urlFor();
    void commonHeaders();
    void tokenAcceptedAndUnauthorized();
    void staleUnauthorizedIsIgnored();
    void noServiceStillAnswers();
    void timeoutEndsInFailure();
    void cancelledRequestIsSilent();
    void theEndDropsWhatIsInFlight_data();
    void theEndDropsWhatIsInFlight();
    void requestsWaitForTheAwaitedToken();
    void awaitedTokenThatNeverComes();
    void tokenNoLongerAwaitedLetsThemGo();
    void refusedForWantOfTokenIsAskedAgainOnce_data();
    void refusedForWantOfTokenIsAskedAgainOnce();

    void signInWithPassword();
    void wrongPasswordKeepsNoToken();
    void failedSignInClearsTokenAfterError();
    void signInWithLink();
    void failedLinkSignInEmptiesToken();
    void emailChallenge_data();
    void emailChallenge();
    void signUp();
    void signUpRefusedAndOffline();
    void restoreToken();
    void restoreRefusedToken();
    void logoutEmptiesTokenBeforeReturning();
    void userMetadataWithoutToken();
    void tokenIsNeverLogged();
};

void TestNetworkSession::urlFor_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("expected");
    // The base path "/v1" is kept and each list entry becomes one more segment.
    QTest::newRow("segments") << "https://api.example.org/v1" << QStringList{ "books", "7" }
                              << "https://api.example.org/v1/books/7";
    // The dots in "a/../b" do no harm once both slashes are encoded, because the whole text then
    // stays a single segment. The base here ends in a slash, which must not be doubled.
    QTest::newRow("slash in an id stays inside its segment")
        << "https://api.example.org/" << QStringList{ "lending", "a/../b" }
        << "https://api.example.org/lending/a%2F..%2Fb";
    QTest::newRow("query and fragment characters are encoded")
        << "https://api.example.org" << QStringList{ "x?y#z" } << "https://api.example.org/x%3Fy%23z";
    // An empty expected text means that urlFor has to give an invalid URL; urlFor() below makes
    // that translation.
    QTest::newRow("dot-dot segment refused") << "https://api.example.org/v1" << QStringList{ "..", "admin" } << "";
    QTest::newRow("empty segment refused") << "https://api.example.org/v1" << QStringList{ "books", "" } << "";
    QTest::newRow("plain http refused") << "http://api.example.org" << QStringList{ "books" } << "";
    // Plain http passes for the loopback address while the row above refuses it for another host.
    // The port has to survive the joining.
    QTest::newRow("loopback http allowed") << "http://127.0.0.1:8080/" << QStringList{ "books" }
                                           << "http://127.0.0.1:8080/books";
    QTest::newRow("other scheme refused") << "ftp://api.example.org" << QStringList{ "books" } << "";
    QTest::newRow("no base") << "" << QStringList{ "books" } << "";
}

void TestNetworkSession::urlFor()
{
    QFETCH(QString, base);
    QFETCH(QStringList, path);
    QFETCH(QString, expected);
    RestService service;
    service.setUrl(QUrl(base));
    const QUrl url = service.urlFor(path);
    // The text is compared fully encoded, since a decoded form could hide the difference between a
    // separator and an encoded character. An invalid URL is turned into an empty string to match
    // the rows that expect a refusal.
    QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), expected);
}

// Turns the callback of send into a plain return value by running the event loop until the answer
// is in. The callback writes to locals of this function, so a request given to it must end, by
// answer or by its own time-out, within the 5000 ms waited here.
static ApiReply sendAndWait(RestService *service, const ApiRequest &request)
{
    ApiReply out;
    bool done = false;
    service->send(request, nullptr, [&](const ApiReply &reply) {
        out = reply;
        done = true;
    });
    // Running out of time only logs a warning and returns a default ApiReply; it is the caller's
    // checks on that reply that fail the test.
    if (!QTest::qWaitFor([&] { return done; }, 5000))
        qWarning("no answer");
    return out;
}

void TestNetworkSession::commonHeaders()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    f.fake().setRequireToken(false);
    sendAndWait(f.service(), ApiRequest::json("GET", { "categories" }));
    FakeRequest r = f.fake().lastRequest();
    QCOMPARE(r.header("x-api-version"), QByteArray("1"));
    QVERIFY(!r.header("x-device").isEmpty());
    QVERIFY(r.header("x-application").startsWith("Paperloom/"));
    // Without a token the header must be absent altogether, not present with an empty value. The
    // fake's header names are looked up in lower case.
    QVERIFY(!r.headers.contains("authorization"));

    const int user = f.signIn();
    Q_UNUSED(user)
    sendAndWait(f.service(), ApiRequest::json("GET", { "categories" }));
    QVERIFY(f.fake().lastRequest().header("authorization").startsWith("Bearer tok-"));

    // An empty token takes the header away again, so a request sent after signing out looks like
    // one sent before signing in.
    f.service()->setCommonHeaders(QString());
    sendAndWait(f.service(), ApiRequest::json("GET", { "categories" }));
    QVERIFY(!f.fake().lastRequest().headers.contains("authorization"));
}

// Holding a token and having it accepted are two states: only a successful answer to a request
// that carried the token moves the holder from the first to the second, and a 401 moves it back.
void TestNetworkSession::tokenAcceptedAndUnauthorized()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    RestService *service = f.service();
    QSignalSpy accepted(service, &RestService::tokenAcceptedChanged);
    QSignalSpy unauthorized(service, &RestService::unauthorized);
    f.signIn();
    // The token is set by now, but no answer has confirmed it yet.
    QVERIFY(!service->tokenAccepted());
    QVERIFY(sendAndWait(service, ApiRequest::json("GET", { "series" })).ok);
    QVERIFY(service->tokenAccepted());
    QCOMPARE(accepted.size(), 1);

    // Revoking happens on the fake's side alone, so the holder learns of it from the next refusal.
    f.fake().revokeToken(service->token());
    const ApiReply refused = sendAndWait(service, ApiRequest::json("GET", { "series" }));
    QCOMPARE(refused.status, 401);
    QCOMPARE(refused.code, QStringLiteral("http_401"));
    QCOMPARE(unauthorized.size(), 1);
    QVERIFY(!service->tokenAccepted());
    // Two changes in all: false to true with the first answer, then true to false with the
    // refusal.
    QCOMPARE(accepted.size(), 2);
}

// A 401 speaks only for the token its request carried. If it were applied to whatever token is
// current, a late answer to an old request would end the session that has just begun.
void TestNetworkSession::staleUnauthorizedIsIgnored()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    RestService *service = f.service();
    QSignalSpy unauthorized(service, &RestService::unauthorized);
    service->setCommonHeaders(QStringLiteral("old-token"));
    // The 200 ms delay keeps the answer back long enough for signIn to replace "old-token" before
    // the refusal arrives.
    f.fake().delay("GET", "series", 200);
    bool done = false;
    service->send(ApiRequest::json("GET", { "series" }), nullptr, [&](const ApiReply &) { done = true; });
    f.signIn(); // a new session while the old one's request is on its way
    QVERIFY(QTest::qWaitFor([&] { return done; }, 3000));
    QCOMPARE(unauthorized.size(), 0);
}

// A holder with no URL set still owes its caller one answer, and gives it from the event loop and
// not from inside send. Callers can therefore finish their own setup after send returns.
void TestNetworkSession::noServiceStillAnswers()
{
    RestService service;
    bool inCall = true;
    int answers = 0;
    ApiReply reply;
    service.send(ApiRequest::json("GET", { "series" }), nullptr, [&](const ApiReply &r) {
        // A failed QVERIFY returns from the lambda alone; the answer then goes uncounted and the
        // wait below fails as well.
        QVERIFY(!inCall);
        reply = r;
        ++answers;
    });
    inCall = false;
    QVERIFY(QTest::qWaitFor([&] { return answers > 0; }, 1000));
    // A short extra run of the event loop, so that a second answer would be counted before the
    // comparison.
    QTest::qWait(20);
    QCOMPARE(answers, 1);
    // An answer made up on this side is marked offline and has no code, but still carries a
    // message that can be shown.
    QVERIFY(reply.offline);
    QVERIFY(reply.code.isEmpty());
    QVERIFY(!reply.message.isEmpty());
}

// The request's time-out of 100 ms has to win over the fake's delay of 1000 ms.
void TestNetworkSession::timeoutEndsInFailure()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    f.signIn();
    f.service()->setTimeout(100);
    f.fake().delay("GET", "series", 1000);
    QElapsedTimer timer;
    timer.start();
    const ApiReply reply = sendAndWait(f.service(), ApiRequest::json("GET", { "series" }));
    QVERIFY(!reply.ok);
    // Here the request had left, so the time-out counts as offline too. A request that times out
    // while still waiting for its token does not; see awaitedTokenThatNeverComes.
    QVERIFY(reply.offline);
    QVERIFY(reply.timedOut);
    QVERIFY(reply.code.isEmpty());
    // Staying under 900 ms shows that the answer came from the time-out and not from the delayed
    // reply.
    QVERIFY(timer.elapsed() < 900);
}

void TestNetworkSession::cancelledRequestIsSilent()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    f.signIn();
    f.fake().delay("GET", "series", 100);
    int answers = 0;
    const quint64 handle = f.service()->send(ApiRequest::json("GET", { "series" }), nullptr,
                                             [&](const ApiReply &) { ++answers; });
    f.service()->cancel(handle);
    // The wait goes well past the 100 ms delay, so a reply that was merely late would have been
    // counted. Cancelling gives no answer at all, not even a failed one.
    QTest::qWait(300);
    QCOMPARE(answers, 0);
}

// The program's end with a request taken by a service that never answers:
// the manager the holder shares goes first (the application's capabilities
// go with the engine's quit), the application says it is about to quit, or
// the holder itself goes. Whatever the order, no answer is given, nothing
// outlives what it belongs to, and later requests do not leave.
void TestNetworkSession::theEndDropsWhatIsInFlight_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("the manager goes, then the holder") << QStringLiteral("manager");
    QTest::newRow("the application quits, then the manager goes") << QStringLiteral("quit");
    QTest::newRow("the holder goes") << QStringLiteral("holder");
}

// Each branch destroys both the manager and the holder exactly once, in its own order, so the
// manager is a raw pointer and the holder is kept where it can be reset on demand.
void TestNetworkSession::theEndDropsWhatIsInFlight()
{
    QFETCH(QString, ending);
    FakeService fake;
    QVERIFY(fake.start());
    // Held requests reach the fake but are not answered, so both are in flight for certain when
    // the ending starts. The star stands for the book's id, 7 in the request below.
    fake.hold("GET", QStringLiteral("series"));
    fake.hold("POST", QStringLiteral("books/*/bookmarks"));
    auto *manager = new QNetworkAccessManager;
    auto service = std::make_unique<RestService>();
    service->setNetworkAccessManager(manager);
    service->setUrl(fake.url());
    // One request is sent with a context object and the other with nullptr, so that both kinds
    // meet each ending.
    QObject asker;
    int answers = 0;
    service->send(ApiRequest::json("GET", {QStringLiteral("series")}), &asker, [&](const ApiReply &) { ++answers; });
    service->send(ApiRequest::json("POST", {QStringLiteral("books"), QStringLiteral("7"), QStringLiteral("bookmarks")},
                                   QJsonObject{{QStringLiteral("page"), 3}}),
                  nullptr, [&](const ApiReply &) { ++answers; });
    // Without this wait an ending could come before the requests had left, and the test would pass
    // without trying anything.
    QTRY_COMPARE_WITH_TIMEOUT(fake.heldCount(), 2, 10000);

    if (ending == QLatin1String("manager")) {
        delete manager;
        service.reset();
    } else if (ending == QLatin1String("quit")) {
        // What QCoreApplication::exit emits as the event loop ends.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(service->hasEnded());
        // The handles returned by send are not kept above; 1 and 2 stand for the first two
        // requests of a fresh holder.
        QVERIFY(!service->isRunning(1) && !service->isRunning(2));
        delete manager;
        // Nothing goes out once the end has come.
        const int before = int(fake.requests().size());
        // After the end, send breaks with its usual promise: the request neither leaves nor gets
        // the made-up answer that noServiceStillAnswers expects.
        service->send(ApiRequest::json("GET", {QStringLiteral("categories")}), nullptr,
                      [&](const ApiReply &) { ++answers; });
        QTest::qWait(200);
        QCOMPARE(int(fake.requests().size()), before);
        service.reset();
    } else {
        service.reset();
        delete manager;
    }
    // Let whatever was posted run: still no answer.
    QTest::qWait(300);
    // Objects given to deleteLater are destroyed here, so a callback set off by their destruction
    // would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(answers, 0);
}

// What the requests sent so far to `path` carried and got: "token 200" or
// "none 401" each, in order.
static QStringList sentTo(const FakeService &fake, const QString &path)
{
    QStringList out;
    // Requests are read in the order in which the fake recorded them. A GET refused without a
    // token and then repeated with one gives "none 401", "token 200".
    for (const FakeRequest &r : fake.requests()) {
        if (r.pathString() == path)
            out << QStringLiteral("%1 %2").arg(r.bearer().isEmpty() ? QStringLiteral("none") : QStringLiteral("token"))
                       .arg(r.status);
    }
    return out;
}

// A holder whose token is awaited or not, and one GET series sent through it:
// its answers counted and the last kept.
struct CountingFixture : NetworkFixture
{
    // This field hides the base's service() method, which is why the base's name is spelled out
    // wherever the method is called in this struct.
    RestService *service = nullptr;
    int answers = 0;
    ApiReply reply;
    explicit CountingFixture(bool tokenAwaited)
    {
        create(QStringLiteral("ApiObject"));
        service = NetworkFixture::service();
        // Set before any request is sent, because the setting decides whether a request without a
        // token is kept back or leaves at once.
        service->setTokenAwaited(tokenAwaited);
    }
    void sendSeries()
    {
        // The callback writes into the fixture, so the fixture has to outlive the request.
        NetworkFixture::service()->send(ApiRequest::json("GET", { "series" }), nullptr, [this](const ApiReply &r) {
            reply = r;
            ++answers;
        });
    }
};

// Waits for the first answer, and a little more for any other: one it is.
static bool answeredOnce(const int &answers)
{
    // The count is taken by reference because it changes while the event loop runs in here; a copy
    // would stay at its first value.
    if (!QTest::qWaitFor([&] { return answers > 0; }, 5000))
        return false;
    QTest::qWait(300);
    return answers == 1;
}

// A session kept here and not resumed yet: what asks for the account's
// records waits for the token and goes with it; what needs no session token
// (a sign-in, a request with a token of its own) does not wait.
void TestNetworkSession::requestsWaitForTheAwaitedToken()
{
    CountingFixture f(true);
    RestService *service = f.service;
    f.sendSeries();
    ApiRequest own = ApiRequest::json("GET", { "categories" });
    // This request opts out of the session token, so it must pass the one that waits. The fake is
    // told for its sake not to ask for a token, and is set back afterwards.
    own.withToken = false;
    f.fake().setRequireToken(false);
    QVERIFY(sendAndWait(service, own).ok);
    f.fake().setRequireToken(true);
    QTest::qWait(300);
    QCOMPARE(f.answers, 0);
    // An empty list says more than a missing answer: the request has not left the holder at all.
    QCOMPARE(sentTo(f.fake(), QStringLiteral("series")), QStringList());

    f.signIn();
    service->setTokenAwaited(false);
    QVERIFY(answeredOnce(f.answers));
    QVERIFY(f.reply.ok);
    // A single entry shows that it went once and with the token, not first without it and then
    // again.
    QCOMPARE(sentTo(f.fake(), QStringLiteral("series")), QStringList{QStringLiteral("token 200")});
}

// No token within the request's time-out: it fails as timed out, once,
// without having left, and not as a lost connection.
void TestNetworkSession::awaitedTokenThatNeverComes()
{
    NetworkFixture f;
    f.create(QStringLiteral("ApiObject"));
    RestService *service = f.service();
    service->setTimeout(200);
    service->setTokenAwaited(true);
    QElapsedTimer timer;
    timer.start();
    const ApiReply reply = sendAndWait(service, ApiRequest::json("GET", { "series" }));
    // The bound is 150 and not 200 ms, leaving room for a timer that fires slightly early.
    QVERIFY(timer.elapsed() >= 150);
    QVERIFY(!reply.ok);
    QVERIFY(reply.timedOut);
    // The connection was never tried, so this failure must not read as a lost one, though it is a
    // time-out.
    QVERIFY(!reply.offline);
    QCOMPARE(reply.status, 0);
    QVERIFY(reply.code.isEmpty());
    QTest::qWait(300);
    QCOMPARE(f.fake().requests().size(), 0);
}

// The token that was on its way is not coming (the kept session given up):
// what waited goes as it stands and gets the service's own answer.
void TestNetworkSession::tokenNoLongerAwaitedLetsThemGo()
{
    CountingFixture f(true);
    RestService *service = f.service;
    f.sendSeries();
    // Gives the request time to leave if it were not being held back.
    QTest::qWait(100);
    service->setTokenAwaited(false);
    QVERIFY(answeredOnce(f.answers));
    QCOMPARE(f.reply.status, 401);
    // One entry only: with no token held and none awaited, the refusal is passed on and the
    // request is not repeated.
    QCOMPARE(sentTo(f.fake(), QStringLiteral("series")), QStringList{QStringLiteral("none 401")});
}

// "sent" lists what the fake should have seen, in order, and "status" is the one answer the caller
// gets. With "token 200" as the second entry, the caller hears 200 and never the 401 before it.
void TestNetworkSession::refusedForWantOfTokenIsAskedAgainOnce_data()
{
    QTest::addColumn<QString>("tokenComes");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("status");
    // The token set while the refused request was out: asked again at once.
    QTest::newRow("token set meanwhile") << "meanwhile" << QStringList{"none 401", "token 200"} << 200;
    // Refused before the token, which was awaited: asked again once it came.
    QTest::newRow("token awaited") << "awaited" << QStringList{"none 401", "token 200"} << 200;
    // No session to be had: the refusal stands, asked once.
    QTest::newRow("no token") << "never" << QStringList{"none 401"} << 401;
}

// A request that left before there was a token and was refused for want of
// it is asked again with the token, once; its caller hears only the answer
// to that.
void TestNetworkSession::refusedForWantOfTokenIsAskedAgainOnce()
{
    QFETCH(QString, tokenComes);
    QFETCH(QStringList, sent);
    QFETCH(int, status);
    CountingFixture f(false);
    RestService *service = f.service;
    // The delay of 300 ms leaves a gap between the request's leaving without a token and its
    // refusal; the token is set, or declared awaited, inside that gap.
    f.fake().delay("GET", "series", 300);
    f.sendSeries();
    if (tokenComes == QLatin1String("meanwhile")) {
        QTest::qWait(50);
        f.signIn();
    } else if (tokenComes == QLatin1String("awaited")) {
        QTest::qWait(50);
        service->setTokenAwaited(true);
        // A recorded status means that the fake has now refused the request. The further 100 ms
        // let the refusal travel back, and the caller must still have heard nothing.
        QVERIFY(QTest::qWaitFor([&] { return f.fake().requests().size() == 1 && f.fake().requests().first().status; }, 3000));
        QTest::qWait(100);
        QCOMPARE(f.answers, 0);
        f.signIn();
    }
    // The "never" row comes straight here: no token is set or awaited, so the first refusal is the
    // answer.
    QVERIFY(answeredOnce(f.answers));
    QCOMPARE(f.reply.status, status);
    QCOMPARE(sentTo(f.fake(), QStringLiteral("series")), sent);
}

// Signing in.

struct AuthFixture : NetworkFixture
{
    Auth *auth = nullptr;
    QJsonObject user;
    AuthFixture()
    {
        // The fixture's factory works by type name, and qobject_cast gives null if it made
        // anything but an Auth. signInWithPassword checks this before going on.
        auth = qobject_cast<Auth *>(create(QStringLiteral("Auth")));
        user = fake().addUser(QStringLiteral("ann@example.org"), QStringLiteral("password1"), QStringLiteral("Ann"));
        // The shell sets the holder's headers at every token change.
        QObject::connect(auth, &Auth::tokenChanged, service(), [this](const QString &token) {
            // This connection is made before those of the tests, and Qt calls slots in the order
            // of connection, so the holder already carries the new token when a test's spy records
            // the change.
            service()->setCommonHeaders(token);
        });
    }
    int userId() const { return user.value(QLatin1String("id")).toInt(); }
};

void TestNetworkSession::signInWithPassword()
{
    AuthFixture f;
    QVERIFY(f.auth);
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    QSignalSpy userId(f.auth, &ApiObject::userIdChanged);
    QSignalSpy metadata(f.auth, &Auth::userMetadataReceived);
    QSignalSpy error(f.auth, &Auth::loginError);
    f.auth->startAuthentication(QStringLiteral("  Ann@example.org "), QStringLiteral("password1"));
    QVERIFY(token.wait(3000));
    QVERIFY(!f.auth->token().isEmpty());
    QCOMPARE(token.first().first().toString(), f.auth->token());
    QVERIFY(f.fake().isValidToken(f.auth->token()));
    QCOMPARE(f.auth->userId(), f.userId());
    // Nothing more is waited for after the token: the user id and the metadata must be in, once
    // each, by the time that wait ends.
    QCOMPARE(userId.size(), 1);
    QCOMPARE(metadata.size(), 1);
    QCOMPARE(metadata.first().at(0).toInt(), f.userId());
    QCOMPARE(metadata.first().at(1).toString(), f.auth->token());
    QCOMPARE(error.size(), 0);
    QVERIFY(f.service()->tokenAccepted());
}

// With no token held before, a refused password gives the error alone; there is nothing to empty,
// so tokenChanged stays silent.
void TestNetworkSession::wrongPasswordKeepsNoToken()
{
    AuthFixture f;
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    QSignalSpy error(f.auth, &Auth::loginError);
    f.auth->startAuthentication(QStringLiteral("ann@example.org"), QStringLiteral("wrong"));
    QVERIFY(error.wait(3000));
    QCOMPARE(error.first().first().toString(), QStringLiteral("The e-mail address or password is wrong."));
    // A tokenChanged sent just after the error would still arrive within this wait.
    QTest::qWait(20);
    QCOMPARE(token.size(), 0);
    QVERIFY(f.auth->token().isEmpty());
    QCOMPARE(QSignalSpy(f.service(), &RestService::unauthorized).size(), 0);
}

// The counterpart of wrongPasswordKeepsNoToken: a token is held when the sign-in fails, so it has
// to be emptied, and listeners must hear the error first.
void TestNetworkSession::failedSignInClearsTokenAfterError()
{
    AuthFixture f;
    f.auth->restoreToken(f.fake().issueToken(f.userId()));
    QVERIFY(!f.auth->token().isEmpty());
    QStringList order;
    // Connected only after restoreToken, so the change caused by restoring is not in the recorded
    // order.
    connect(f.auth, &Auth::loginError, this, [&] { order << QStringLiteral("loginError"); });
    connect(f.auth, &Auth::tokenChanged, this, [&](const QString &t) { order << QStringLiteral("token:") + t; });
    f.fake().fail("POST", "auth/sessions");
    f.auth->startAuthentication(QStringLiteral("ann@example.org"), QStringLiteral("password1"));
    QVERIFY(QTest::qWaitFor([&] { return order.size() >= 2; }, 3000));
    // "token:" with nothing after it is the change to an empty token.
    QCOMPARE(order, (QStringList{ QStringLiteral("loginError"), QStringLiteral("token:") }));
}

void TestNetworkSession::signInWithLink()
{
    AuthFixture f;
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    f.auth->authenticatewithTempToken(f.fake().issueLinkToken(f.userId()));
    QVERIFY(token.wait(3000));
    QVERIFY(!f.auth->token().isEmpty());
    // The user id is polled for, since it may come later than the token.
    QTRY_COMPARE(f.auth->userId(), f.userId());
}

// Unlike a wrong password, a failed link announces an empty token even though none was held, again
// after the error.
void TestNetworkSession::failedLinkSignInEmptiesToken()
{
    AuthFixture f;
    QStringList order;
    connect(f.auth, &Auth::loginError, this, [&](const QString &e) { order << QStringLiteral("loginError:") + e; });
    connect(f.auth, &Auth::tokenChanged, this, [&](const QString &t) { order << QStringLiteral("token:") + t; });
    f.auth->authenticatewithTempToken(QStringLiteral("link-never-issued"));
    QVERIFY(QTest::qWaitFor([&] { return order.size() >= 2; }, 3000));
    QCOMPARE(order, (QStringList{ QStringLiteral("loginError:This sign-in link has expired."), QStringLiteral("token:") }));
}

// "signal" names the single signal each case must end in, and an empty "mode" leaves the fake
// answering normally. An unknown address, a lost connection and an unreadable answer all end in
// loginError.
void TestNetworkSession::emailChallenge_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("signal");
    QTest::newRow("password") << "ann@example.org" << "" << "passwordRequired";
    QTest::newRow("single sign-on") << "sso@corp.example" << "" << "ssoUrlReceived";
    QTest::newRow("unknown") << "nobody@example.org" << "" << "loginError";
    QTest::newRow("no connection") << "ann@example.org" << "fail" << "loginError";
    QTest::newRow("broken answer") << "ann@example.org" << "malformed" << "loginError";
}

void TestNetworkSession::emailChallenge()
{
    QFETCH(QString, email);
    QFETCH(QString, mode);
    QFETCH(QString, signal);
    AuthFixture f;
    QJsonObject sso = f.fake().addRecord(QStringLiteral("users"), { { QStringLiteral("email"), QStringLiteral("sso@corp.example") },
                                                                    { QStringLiteral("sso_url"), QStringLiteral("https://sso.corp.example/start") } });
    Q_UNUSED(sso)
    if (mode == QLatin1String("fail"))
        f.fake().fail("POST", "auth/email-challenge");
    else if (mode == QLatin1String("malformed"))
        f.fake().malformed("POST", "auth/email-challenge");
    // The listed signals are left out of the log, so that the count below covers the outcome
    // alone.
    SignalLog log(f.auth, { "userIdChanged", "serviceChanged", "destroyed", "objectNameChanged" });
    f.auth->startEmailChallenge(email);
    QVERIFY(log.waitFor(signal, 3000));
    QTest::qWait(20);
    // Exactly one outcome: an address that needs single sign-on, for example, must not also ask
    // for a password.
    QCOMPARE(log.entries().size(), 1);
    if (signal == QLatin1String("ssoUrlReceived"))
        QCOMPARE(log.entries().first().args.first().toString(), QStringLiteral("https://sso.corp.example/start"));
    if (signal == QLatin1String("loginError"))
        QVERIFY(!log.entries().first().args.first().toString().isEmpty());
}

void TestNetworkSession::signUp()
{
    AuthFixture f;
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    f.auth->signUp(QStringLiteral(" Bea "), QStringLiteral("bea@example.org"), QStringLiteral("long enough"), false,
                   QStringLiteral("2010-04-01"));
    QVERIFY(token.wait(3000));
    QVERIFY(!f.auth->token().isEmpty());
    // The sign-up is the first request this fixture's fake receives, so its body can be read from
    // the front of the list.
    const QJsonObject sent = f.fake().requests().first().json().toObject();
    // The name typed as " Bea " has to leave without its spaces.
    QCOMPARE(sent.value(QLatin1String("full_name")).toString(), QStringLiteral("Bea"));
    QCOMPARE(sent.value(QLatin1String("date_of_birth")).toString(), QStringLiteral("2010-04-01"));
    QCOMPARE(sent.value(QLatin1String("adult_confirmed")).toBool(), false);
}

void TestNetworkSession::signUpRefusedAndOffline()
{
    AuthFixture f;
    QSignalSpy failed(f.auth, &Auth::signUpFailed);
    f.auth->signUp(QStringLiteral("Ann"), QStringLiteral("ann@example.org"), QStringLiteral("long enough"), true, QString());
    QVERIFY(failed.wait(3000));
    // The address is already taken by the fixture's own user, and the errors come keyed by the
    // field they concern.
    QVERIFY(failed.first().at(0).toJsonObject().contains(QStringLiteral("email")));
    QCOMPARE(failed.first().at(1).toBool(), true);

    f.fake().fail("POST", "users");
    f.auth->signUp(QStringLiteral("Cy"), QStringLiteral("cy@example.org"), QStringLiteral("long enough"), true, QString());
    QVERIFY(failed.wait(3000));
    QVERIFY(failed.last().at(0).toJsonObject().contains(QString()));
    // The flag is true above, where the service itself refused, and false here, where it gave no
    // answer. A failure that belongs to no field is filed under an empty key.
    QCOMPARE(failed.last().at(1).toBool(), false);
}

void TestNetworkSession::restoreToken()
{
    AuthFixture f;
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    QSignalSpy accepted(f.service(), &RestService::tokenAcceptedChanged);
    QSignalSpy metadata(f.auth, &Auth::userMetadataReceived);
    const QString kept = f.fake().issueToken(f.userId());
    f.auth->restoreToken(kept);
    // Checked without waiting: the kept token is in use before restoreToken returns, and its
    // confirmation by the service comes later.
    QCOMPARE(token.size(), 1);
    QCOMPARE(f.service()->token(), kept);
    QVERIFY(accepted.wait(3000));
    QVERIFY(f.service()->tokenAccepted());
    QTRY_COMPARE(metadata.size(), 1);
    QCOMPARE(f.auth->userId(), f.userId());

    f.auth->restoreToken(QString()); // no session kept: nothing to confirm
    QCOMPARE(token.size(), 1);
}

void TestNetworkSession::restoreRefusedToken()
{
    AuthFixture f;
    QSignalSpy unauthorized(f.service(), &RestService::unauthorized);
    QSignalSpy error(f.auth, &Auth::userMetadataError);
    f.auth->restoreToken(QStringLiteral("tok-revoked-elsewhere"));
    QVERIFY(unauthorized.wait(3000));
    QVERIFY(!f.service()->tokenAccepted());
    // A refused token is reported through the holder's unauthorized signal alone, so that one
    // refusal is not announced twice.
    QCOMPARE(error.size(), 0);

    // No answer at all is no verdict.
    f.fake().fail("GET", "users/me");
    f.auth->restoreToken(f.fake().issueToken(f.userId()));
    QTest::qWait(200);
    // Still the one refusal from before. The new token stays in an open state, neither accepted
    // nor refused.
    QCOMPARE(unauthorized.size(), 1);
    QVERIFY(!f.service()->tokenAccepted());
}

void TestNetworkSession::logoutEmptiesTokenBeforeReturning()
{
    AuthFixture f;
    const QString kept = f.fake().issueToken(f.userId());
    f.auth->restoreToken(kept);
    // Waits for the session to be fully resumed, so that the user id of 0 checked below is the
    // work of logout.
    QTRY_COMPARE(f.auth->userId(), f.userId());
    QSignalSpy token(f.auth, &Auth::tokenChanged);
    f.auth->logout();
    // No event loop has run since the call, so the token was emptied inside logout itself.
    QCOMPARE(token.size(), 1);
    QCOMPARE(token.first().first().toString(), QString());
    QVERIFY(f.auth->token().isEmpty());
    QCOMPARE(f.auth->userId(), 0);
    // Ending the session on the service takes a request, so that part is polled for.
    QTRY_VERIFY(!f.fake().isValidToken(kept));
}

void TestNetworkSession::userMetadataWithoutToken()
{
    AuthFixture f;
    QSignalSpy error(f.auth, &Auth::userMetadataError);
    f.auth->requestUserMetadata();
    QCOMPARE(error.size(), 0); // never inside the call
    QVERIFY(error.wait(1000));
    // With no token to send, the error is made on this side and nothing goes out.
    QCOMPARE(f.fake().requests().size(), 0);
}

void TestNetworkSession::tokenIsNeverLogged()
{
    // Debug output of the network category is switched on, so that its messages are among those
    // searched.
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.network.debug=true"));
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    {
        AuthFixture f;
        QSignalSpy token(f.auth, &Auth::tokenChanged);
        f.auth->startAuthentication(QStringLiteral("ann@example.org"), QStringLiteral("password1"));
        QVERIFY(token.wait(3000));
        const QString secret = f.auth->token();
        NetworkFixture other;
        sendAndWait(f.service(), ApiRequest::json("GET", { "series" }));
        // The second request is refused, so messages written on a failing path are searched as
        // well as those of a successful one.
        f.fake().revokeToken(secret);
        sendAndWait(f.service(), ApiRequest::json("GET", { "series" }));
        qInstallMessageHandler(previous);
        // An empty list would let the loop below pass without checking anything.
        QVERIFY(!g_messages.isEmpty());
        for (const QString &message : std::as_const(g_messages)) {
            QVERIFY2(!message.contains(secret), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("password1")), qPrintable(message));
        }
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}

QTEST_MAIN(TestNetworkSession)
#include "tst_network_session.moc"
