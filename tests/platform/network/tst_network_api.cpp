// Every API object of the Network module against the fake service, driven by
// the table in api_cases.json: each call is made once per way the service can
// answer (as asked, refusing, dropping the connection, too late, a broken
// answer, a failure of its own, a token it doesn't take), and must end in
// exactly one answer signal with the arguments the table gives.
#include "networktestsupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

namespace {

// A case without a "modes" list runs in all of these. The names are also keys: a case may hold an
// entry named after a mode, which call() then prefers.
const QStringList Modes{ QStringLiteral("ok"),         QStringLiteral("refuse"),
                         QStringLiteral("fail"),       QStringLiteral("timeout"),
                         QStringLiteral("malformed"),  QStringLiteral("server_error"),
                         QStringLiteral("unauthorized") };

// Gives the values that a case's "$" texts stand for in one mode, so that one expected answer
// serves several modes. For server_error, $message is "Down", $offline false and $retry true; for
// unauthorized, $code is "http_401" and $retry false. A value of "*" stays in the expectation as
// the wildcard of jsonMatches(), for wording the test doesn't fix.
QHash<QString, QJsonValue> modeVars(const QString &mode)
{
    const bool refused = mode == QLatin1String("refuse") || mode == QLatin1String("unauthorized");
    const bool offline = mode == QLatin1String("fail") || mode == QLatin1String("timeout");
    QHash<QString, QJsonValue> vars;
    vars.insert(QStringLiteral("$code"), mode == QLatin1String("refuse") ? QStringLiteral("refused")
                                         : mode == QLatin1String("unauthorized") ? QStringLiteral("http_401")
                                                                                 : QString());
    // "Not today" and "Down" must stay equal to the texts call() gives to refuse().
    vars.insert(QStringLiteral("$message"), mode == QLatin1String("refuse") ? QStringLiteral("Not today")
                                            : mode == QLatin1String("server_error") ? QStringLiteral("Down")
                                                                                    : QStringLiteral("*"));
    vars.insert(QStringLiteral("$usermessage"), mode == QLatin1String("refuse") ? QStringLiteral("Not today")
                                                : mode == QLatin1String("unauthorized") ? QStringLiteral("*")
                                                                                        : QString());
    vars.insert(QStringLiteral("$offline"), offline);
    vars.insert(QStringLiteral("$retry"), !refused);
    vars.insert(QStringLiteral("$refused"), refused);
    return vars;
}

} // namespace

// Qt Test runs call() once per row of call_data(), and the rows share one engine, fake and
// manager, so each row has to build its own state through a NetworkFixture.
class TestNetworkApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void call_data();
    void call();
    void everyTypeHasCases();

private:
    // One engine, fake service and network access manager for all rows.
    QQmlEngine *m_engine = nullptr;
    FakeService *m_fake = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
};

void TestNetworkApi::initTestCase()
{
    // The import path is set here because the sharing constructor of NetworkFixture doesn't add
    // it.
    m_engine = new QQmlEngine(this);
    m_engine->addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
    m_fake = new FakeService(this);
    QVERIFY(m_fake->start());
    m_manager = new QNetworkAccessManager(this);
}

void TestNetworkApi::cleanupTestCase()
{
    // The engine goes now rather than with the test object; deleting a child takes it off its
    // parent's list, so it isn't deleted twice.
    delete m_engine;
    m_engine = nullptr;
}

static QJsonArray loadCases()
{
    QFile file(QStringLiteral(NETWORK_CASES_FILE));
    // An empty array stands for a missing file as well as for broken JSON, and call_data() fails
    // on it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << "api_cases.json:" << error.errorString() << "at" << error.offset;
    return document.array();
}

void TestNetworkApi::call_data()
{
    QTest::addColumn<QJsonObject>("testCase");
    QTest::addColumn<QString>("mode");
    const QJsonArray cases = loadCases();
    QVERIFY2(!cases.isEmpty(), "api_cases.json is missing or broken");
    for (const QJsonValue &v : cases) {
        const QJsonObject c = v.toObject();
        QStringList modes = Modes;
        // A case's own list replaces the full one: ["ok","fail"] makes two rows, an empty list
        // none.
        if (c.contains(QStringLiteral("modes"))) {
            modes.clear();
            for (const QJsonValue &m : c.value(QLatin1String("modes")).toArray())
                modes.append(m.toString());
        }
        for (const QString &mode : std::as_const(modes)) {
            const QString name = c.value(QLatin1String("type")).toString() + QLatin1Char('.')
                + c.value(QLatin1String("call")).toString() + QLatin1Char(' ')
                + c.value(QLatin1String("name")).toString() + QLatin1Char(' ') + mode;
            // A case without a name leaves two spaces in a row, which simplified() reduces to one.
            QTest::newRow(qPrintable(name.simplified())) << c << mode;
        }
    }
}

void TestNetworkApi::call()
{
    QFETCH(QJsonObject, testCase);
    QFETCH(QString, mode);

    // Making the fixture resets the shared fake, so it has to come before the seeds and the
    // overrides.
    NetworkFixture fixture(m_engine, m_fake, m_manager);
    QObject *api = fixture.create(testCase.value(QLatin1String("type")).toString(),
                                  testCase.value(QLatin1String("body")).toString());
    QVERIFY2(api, qPrintable(fixture.lastError()));
    RestService *service = fixture.service();
    // This replaces the 400 ms of the QML text. The delay of 1500 ms in the timeout mode is ten
    // times as long, and in the other modes the fake has to answer within 150 ms.
    service->setTimeout(150);
    FakeService &fake = fixture.fake();
    const int user = fixture.signIn();
    // On a type without this property setProperty() just adds a dynamic one, so the type needs no
    // check.
    api->setProperty("userId", user);

    QHash<QString, QJsonValue> vars = modeVars(mode);
    vars.insert(QStringLiteral("$user"), user);

    // Records the service holds before the call.
    const QJsonObject seed = testCase.value(QLatin1String("seed")).toObject();
    const QJsonObject collections = seed.value(QLatin1String("collections")).toObject();
    for (auto it = collections.begin(); it != collections.end(); ++it)
        fake.setCollection(it.key(), it.value().toArray());
    const QJsonObject documents = seed.value(QLatin1String("documents")).toObject();
    for (auto it = documents.begin(); it != documents.end(); ++it)
        fake.setDocument(it.key(), it.value());

    const QJsonArray route = testCase.value(QLatin1String("route")).toArray();
    const QByteArray method = route.at(0).toString().toLatin1();
    const QString pattern = route.at(1).toString();
    const QJsonObject refusal = testCase.value(QLatin1String("refusal")).toObject();
    if (mode == QLatin1String("refuse")) {
        // Without a "refusal" entry this is status 422 with code "refused", the code that $code
        // expects.
        fake.refuse(method, pattern, refusal.value(QLatin1String("status")).toInt(422),
                    refusal.value(QLatin1String("code")).toString(QStringLiteral("refused")),
                    QStringLiteral("Not today"), refusal.value(QLatin1String("errors")));
    } else if (mode == QLatin1String("fail")) {
        fake.fail(method, pattern);
    } else if (mode == QLatin1String("timeout")) {
        fake.delay(method, pattern, 1500);
    } else if (mode == QLatin1String("malformed")) {
        fake.malformed(method, pattern);
    } else if (mode == QLatin1String("server_error")) {
        fake.refuse(method, pattern, 500, QString(), QStringLiteral("Down"));
    } else if (mode == QLatin1String("unauthorized")) {
        // The token from signIn() is replaced, so the refusal comes from the service's token check
        // and not from an override.
        service->setCommonHeaders(QStringLiteral("a-token-the-service-never-gave"));
    }

    // The most specific entry wins. In mode unauthorized a case's "unauthorized" entry is taken
    // first, then "refused", then "failure"; in mode timeout it is "timeout" or else "failure".
    QString expectKey = QStringLiteral("failure");
    if (mode == QLatin1String("ok"))
        expectKey = QStringLiteral("ok");
    else if ((mode == QLatin1String("refuse") || mode == QLatin1String("unauthorized"))
             && testCase.contains(QStringLiteral("refused")))
        expectKey = QStringLiteral("refused");
    if (testCase.contains(mode))
        expectKey = mode;
    const QJsonArray expected = substituted(testCase.value(expectKey), vars).toArray();
    // An entry is a pair of signal name and argument list; a missing one becomes an empty array
    // and fails here.
    QVERIFY2(expected.size() == 2, qPrintable(QStringLiteral("no expectation '%1'").arg(expectKey)));
    const QString signal = expected.at(0).toString();

    QStringList ignored{ QStringLiteral("serviceChanged"), QStringLiteral("destroyed"),
                         QStringLiteral("objectNameChanged"), QStringLiteral("downloadProgress"),
                         QStringLiteral("progress") };
    // Property notifications would spoil the count of answers, so every method ending in "Changed"
    // is left out of the log.
    for (int i = 0; i < api->metaObject()->methodCount(); ++i) {
        const QString name = QString::fromLatin1(api->metaObject()->method(i).name());
        if (name.endsWith(QLatin1String("Changed")))
            ignored.append(name);
    }
    // The log and the spy must exist before the call, because a call may answer at once without
    // reaching the service.
    SignalLog log(api, ignored);
    QSignalSpy unauthorized(service, &RestService::unauthorized);

    QJsonArray args = substituted(testCase.value(QLatin1String("args")), vars).toArray();
    const QJSValue result = fixture.invoke(api, testCase.value(QLatin1String("call")).toString(), args);
    QVERIFY2(!result.isError(), qPrintable(fixture.lastError()));

    QVERIFY2(log.waitFor(signal, 4000),
             qPrintable(QStringLiteral("no %1; got %2").arg(signal).arg(log.entries().size())));
    QTest::qWait(5); // room for a second answer, which must not come
    const auto all = log.entries();
    // A signal of another name counts too, so a success followed by a failure gives 2 and fails.
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().name, signal);
    const QJsonArray actual = all.first().args;
    QVERIFY2(jsonMatches(expected.at(1), actual),
             qPrintable(QStringLiteral("\nexpected %1\nactual   %2")
                            .arg(QString::fromUtf8(QJsonDocument(expected.at(1).toArray()).toJson(QJsonDocument::Compact)),
                                 QString::fromUtf8(QJsonDocument(actual).toJson(QJsonDocument::Compact)))));
    // The service's own signal must come once for a refused token and not at all for the other
    // failures.
    QCOMPARE(unauthorized.size(), mode == QLatin1String("unauthorized") ? 1 : 0);

    // What went to the service, for the answer as asked.
    if (testCase.value(QLatin1String("noRequest")).toBool()) {
        QCOMPARE(fake.requests().size(), 0);
    } else if (mode == QLatin1String("ok")) {
        QVERIFY(fake.requestCount(method, pattern) >= 1);
        if (testCase.contains(QStringLiteral("sent"))) {
            FakeRequest last;
            for (const FakeRequest &r : fake.requests()) {
                if (r.method == method && FakeService::matches(pattern, r.path))
                    last = r;
            }
            const QJsonValue sent = substituted(testCase.value(QLatin1String("sent")), vars);
            // Without a JSON body the query is compared as one text, so such a case gives "sent"
            // as a string.
            QVERIFY2(jsonMatches(sent, last.json().isUndefined() ? QJsonValue(last.query.toString()) : last.json()),
                     qPrintable(QString::fromUtf8(last.body) + last.query.toString()));
        }
    }
}

void TestNetworkApi::everyTypeHasCases()
{
    QSet<QString> covered;
    for (const QJsonValue &v : loadCases())
        covered.insert(v.toObject().value(QLatin1String("type")).toString());
    // This list is kept by hand: a new type is only checked for once it is added here. One case is
    // enough for a type to count as covered.
    const QStringList types{ "BooksSearch", "LibraryFacets", "LibrarySeries", "LibraryShelves", "FriendLists",
                             "LibraryHighlights", "LibraryReviews", "LendingLibraries", "LendingBooks",
                             "UserProfile", "BookEdits", "ReadingTime", "ReadingPosition", "Highlights",
                             "HighlightColors", "BookBookmarks", "ReaderPresets", "RemoteTtsCredentials",
                             "UpdateChecker" };
    for (const QString &type : types)
        QVERIFY2(covered.contains(type), qPrintable(type));
}

QTEST_MAIN(TestNetworkApi)
#include "tst_network_api.moc"
