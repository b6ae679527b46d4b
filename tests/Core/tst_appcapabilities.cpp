/*
 * Tests the one AppCapabilities instance: the links it opens, its preview texts, its online state,
 * the addresses it takes from the settings and the keys it derives from a stored secret. Network
 * cases make real requests to a fake service on this machine, named by their outcome; key cases
 * run against a fake credential store or a credential file. The instance lives through the whole
 * run, so a test must not count on its earlier state: the online tests first bring it to a known
 * one, and cleanup() deselects the store after each test.
 */
#include "fakeservice.h"

#include <appcapabilities.h>
#include <restservice.h>
#include <wincred.h>

#include <QtCore/qcryptographichash.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/QSettings>
#include <QtNetwork/qtcpserver.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using Reachability = QNetworkInformation::Reachability;

class TstAppCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void updatesLinks_data();
    void updatesLinks();
    void tokenLinks_data();
    void tokenLinks();
    void previewText_data();
    void previewText();
    void previewIdAndPaths();
    void withoutReachabilityBackendRequestsTell_data();
    void withoutReachabilityBackendRequestsTell();
    void reachability();
    void properties();
    void addressesFromSettings_data();
    void addressesFromSettings();
    void keyIsStableForTheSameSecret();
    void legacyKeyUsesFirstEightBytes();
    void newKeyReplacesTheSecret();
    void failingWriteKeepsTheOldSecret();
    void backupKeepsTheSecretItNeeds();
    void transientReadFailureGivesNoKey_data();
    void transientReadFailureGivesNoKey();
    void fileStoreRoundTrip();
    void fileStoreNeverOverwritesWhatItCannotRead();
    void keysThroughTheFileStore();
    void noSecretObtainableStopsTheProcess();
    void childWithUnwritableStore(); // run by the test above in a process of its own

private:
    // The organisation and application names set in initTestCase(), joined by a slash. The secret
    // is filed in the credential store under exactly this name, so a change there has to be made
    // here too.
    static QString target() { return QStringLiteral("PaperloomTests/tst_appcapabilities"); }
    static QByteArray sha256(const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256); }
    AppCapabilities *caps() { return AppCapabilities::instance(); }
    // One request to the service through the shared manager with the
    // outcome named: "answered", "refused" (the service says no),
    // "unreachable" (nothing listens), "dropped" (the connection closes
    // without an answer), "cancelled" (given up here before an answer); or
    // "unreachable elsewhere", a request to another address. Through the
    // service's client with its time-out: "unanswered" (the service takes
    // the connection and answers nothing within it) and "called off" (the
    // caller cancels it before its time-out).
    void request(const QString &outcome);
    void requestThroughTheClient(const QString &outcome);
    FakeService m_service;
    // Handed to setCurrentStore() by address, so it is a member that outlives the test functions.
    // cleanup() empties it by assignment, which also resets its write count and its failure
    // switches.
    WinCred::FakeCredentialStore m_store;
};

void TstAppCapabilities::initTestCase()
{
    // Sends the standard paths to test locations. The two names below also give QSettings an area
    // of its own, apart from a user's settings. All of this comes before the first caps() call, so
    // the instance finds these values from the start.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("PaperloomTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_appcapabilities"));
    // No plug-in folder: no reachability backend can load, as on a system
    // without a network manager.
    QCoreApplication::setLibraryPaths({});
    // Qt Test fails a function in which an announced message does not arrive. The line therefore
    // proves that the instance runs without a reachability backend, which the request tests rely
    // on.
    QTest::ignoreMessage(QtWarningMsg, "QNetworkInformation is not supported on this platform or backend.");
    QVERIFY(caps());
    QVERIFY(m_service.start());
    m_service.setRequireToken(false);
    // Each path is the name of an outcome, so request() can use its argument as the path without a
    // table. The delay on "cancelled" leaves room to abort the request before its answer comes.
    m_service.answer("GET", QStringLiteral("answered"), QJsonObject());
    m_service.refuse("GET", QStringLiteral("refused"), 503, QStringLiteral("unavailable"));
    m_service.fail("GET", QStringLiteral("dropped"));
    m_service.delay("GET", QStringLiteral("cancelled"), 5000);
    m_service.hold("GET", QStringLiteral("unanswered"));
    m_service.hold("GET", QStringLiteral("called off"));
}

// Runs after every test function and after every data row, also when a check failed. The store is
// deselected first: a test may have selected one of its own local variables, whose address is no
// longer valid once the function has returned.
void TstAppCapabilities::cleanup()
{
    WinCred::setCurrentStore(nullptr);
    m_store = WinCred::FakeCredentialStore();
}

void TstAppCapabilities::updatesLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("key"); // empty: rejected
    const QString k16 = QString(16, QLatin1Char('a'));
    // Four characters repeated 32 times make 128, the longest key accepted. They also cover a
    // capital, a digit, an underscore and a hyphen, the signs that the rows of plain "a" leave
    // out.
    const QString k128 = QStringLiteral("A1_-").repeated(32);
    QTest::newRow("16 characters") << "paperloom://updates/canary/" + k16 << k16;
    QTest::newRow("15 characters") << "paperloom://updates/canary/" + QString(15, QLatin1Char('a')) << QString();
    QTest::newRow("128 characters") << "paperloom://updates/canary/" + k128 << k128;
    QTest::newRow("129 characters") << "paperloom://updates/canary/" + k128 + "x" << QString();
    QTest::newRow("full stop") << "paperloom://updates/canary/abcdefgh.abcdefgh" << QString();
    QTest::newRow("plus sign") << "paperloom://updates/canary/abcdefgh+abcdefgh" << QString();
    // Empty pieces of the path do not count: "//canary//", the key and a final slash still make
    // two pieces. The row "third piece" shows that a real extra piece is refused.
    QTest::newRow("slashes around") << "paperloom://updates//canary//" + k16 + "/" << k16;
    QTest::newRow("capital C") << "paperloom://updates/Canary/" + k16 << QString();
    QTest::newRow("third piece") << "paperloom://updates/canary/" + k16 + "/more" << QString();
    QTest::newRow("one piece") << "paperloom://updates/canary" << QString();
    QTest::newRow("no path") << "paperloom://updates" << QString();
    // The key is reported decoded: %41 becomes "A", and with the 15 letters after it that makes
    // the 16 characters needed.
    QTest::newRow("percent-encoded A") << "paperloom://updates/canary/%41bcdefghijklmnop" << "Abcdefghijklmnop";
    // The host decides and the scheme is not looked at, so an https link to the host "updates" is
    // taken like the app's own.
    QTest::newRow("any scheme") << "https://updates/canary/" + k16 << k16;
}

// Both signals are watched, because a link to the updates host must not come out as a token
// either, not even when its key is refused.
void TstAppCapabilities::updatesLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, key);
    QSignalSpy canary(caps(), &AppCapabilities::canaryUpdatesKeyReceived);
    QSignalSpy token(caps(), &AppCapabilities::temporaryTokenReceived);
    if (key.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "Not an updates link the app knows");
    caps()->openUrl(QUrl(link));
    QCOMPARE(token.size(), 0);
    if (key.isEmpty()) {
        QCOMPARE(canary.size(), 0);
    } else {
        QCOMPARE(canary.size(), 1);
        QCOMPARE(canary.first().first().toString(), key);
    }
}

void TstAppCapabilities::tokenLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("token"); // empty: rejected
    // With a host other than "updates" the token is the path without its first slash; query and
    // fragment are left out. Just one slash goes: "//abc" gives "/abc".
    QTest::newRow("other host with query") << "paperloom://login/abc/def?x=1#f" << "abc/def";
    QTest::newRow("double slash") << "paperloom://login//abc" << "/abc";
    QTest::newRow("single slash") << "paperloom://login/" << QString();
    QTest::newRow("no path") << "paperloom://login" << QString();
    // Without a host the path has no leading slash, so nothing is taken off and "abc" arrives
    // whole.
    QTest::newRow("no host") << "paperloom:abc" << "abc";
    // The host has to be "updates" in full. One that only begins so is an ordinary host, and the
    // canary path under it is passed on as a token.
    QTest::newRow("host like updates") << "paperloom://updates.example/canary/aaaaaaaaaaaaaaaa"
                                       << "canary/aaaaaaaaaaaaaaaa";
    QTest::newRow("encoded") << "paperloom://t/a%20b" << "a b";
}

void TstAppCapabilities::tokenLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, token);
    QSignalSpy canary(caps(), &AppCapabilities::canaryUpdatesKeyReceived);
    QSignalSpy tokens(caps(), &AppCapabilities::temporaryTokenReceived);
    if (token.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "token url is empty");
    caps()->openUrl(QUrl(link));
    QCOMPARE(canary.size(), 0);
    // A refused link emits no signal at all, rather than one with an empty token.
    QCOMPARE(tokens.size(), token.isEmpty() ? 0 : 1);
    if (!token.isEmpty())
        QCOMPARE(tokens.first().first().toString(), token);
}

void TstAppCapabilities::previewText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected"); // "en", "de" or "numbers"
    // A code that is empty or all blanks falls back to English. Any other code is compared as
    // typed, so "EN" and " en" match no language and get the numbers.
    QTest::newRow("empty") << QString() << "en";
    QTest::newRow("blanks") << "  " << "en";
    QTest::newRow("de") << "de" << "de";
    QTest::newRow("capitals") << "EN" << "numbers";
    QTest::newRow("leading blank") << " en" << "numbers";
    QTest::newRow("unlisted") << "xx" << "numbers";
}

void TstAppCapabilities::previewText()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    const QString text = AppCapabilities::previewTextForLang(code);
    if (expected == QLatin1String("numbers"))
        QCOMPARE(text, QStringLiteral("1, 2, 3, 4, 5, 6, 7, 8, 9, 10"));
    else {
        QCOMPARE(text, AppCapabilities::previewTextForLang(expected));
        QVERIFY(text.contains(QLatin1String("Paperloom")));
    }
    // The rows compare a text with that of the expected code, not with a literal. They could not
    // tell German from English if both gave the same text, so that is ruled out here.
    QVERIFY(AppCapabilities::previewTextForLang("de") != AppCapabilities::previewTextForLang("en"));
}

void TstAppCapabilities::previewIdAndPaths()
{
    QCOMPARE(AppCapabilities::uniqueIdForTtsVoicePreview("v:1", "en", "supertonic"),
             QStringLiteral("v:1:en:supertonic"));
    // The arguments must come out untouched even when they look like place markers. Chained arg()
    // calls on "%1:%2:%3" would give "%1:%2:%3", then "%2:%2:%3", then "x:x:%3".
    QCOMPARE(AppCapabilities::uniqueIdForTtsVoicePreview("%1", "%2", "x"), QStringLiteral("%1:%2:x"));
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // The path is a folder and ends in a slash, so a file name can be appended as it is.
    QCOMPARE(caps()->storeDbPath(), location + "/");
    QCOMPARE(AppCapabilities::generateRandomKey(256).size(), 256);
    QVERIFY(AppCapabilities::generateRandomKey(32) != AppCapabilities::generateRandomKey(32));
    QCOMPARE(AppCapabilities::generateRandomKey(0).size(), 0);
}

// Sends through a RestService, which brings the short time-out, but over the instance's own
// network manager, so that the instance can notice the outcome. The callback writes to locals by
// reference, so the request has to be over before they go out of scope.
void TstAppCapabilities::requestThroughTheClient(const QString &outcome)
{
    QSettings().setValue(QStringLiteral("service/apiUrl"), m_service.url().toString());
    RestService client;
    client.setNetworkAccessManager(caps()->networkAccessManager());
    client.setUrl(m_service.url());
    // Short, to keep the rows quick. The wait of 600 after a cancel is twice as long, so a
    // time-out that cancel() had failed to stop would strike within it and show in the online
    // state the caller checks.
    client.setTimeout(300);
    ApiRequest asked;
    asked.verb = "GET";
    asked.path = QStringList{outcome};
    bool ended = false;
    ApiReply answer;
    const quint64 handle = client.send(asked, nullptr, [&](const ApiReply &reply) {
        ended = true;
        answer = reply;
    });
    if (outcome == QLatin1String("called off")) {
        // The cancel comes only once the service has the request. Cancelled earlier, it might
        // never have been sent, and the row would prove nothing about one under way.
        QTRY_COMPARE(m_service.requestCount("GET", outcome) > 0, true);
        client.cancel(handle);
        // Past the time-out it would have had.
        QTest::qWait(600);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
        // A time-out is reported together with offline, so a caller that looks only at offline
        // treats the silent service like one that cannot be reached.
        QVERIFY(answer.timedOut);
        QVERIFY(answer.offline);
    }
    QSettings().remove(QStringLiteral("service/apiUrl"));
}

void TstAppCapabilities::request(const QString &outcome)
{
    if (outcome == QLatin1String("unanswered") || outcome == QLatin1String("called off")) {
        requestThroughTheClient(outcome);
        return;
    }
    // The service is where the request goes, unless it goes elsewhere.
    QUrl service = m_service.url(QStringLiteral("api"));
    QUrl url = m_service.url(outcome);
    if (outcome.startsWith(QLatin1String("unreachable"))) {
        // Listening for a moment yields a port that was free. The server is closed at the end of
        // this block, so the request sent further down finds nothing there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url.setPort(closed.serverPort());
        // For "unreachable" the configured address moves to the dead port along with the request,
        // so the failure is the service's own. For "unreachable elsewhere" it stays at the fake
        // service, which makes the request one to another address.
        if (outcome == QLatin1String("unreachable"))
            service.setPort(closed.serverPort());
    }
    QSettings().setValue(QStringLiteral("service/apiUrl"), service.toString());
    QNetworkReply *reply = caps()->networkAccessManager()->get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (outcome == QLatin1String("cancelled")) {
        QTRY_COMPARE(m_service.requestCount("GET", outcome) > 0, true);
        reply->abort();
    }
    // abort() emits finished() before it returns, so the count is looked at first. wait() alone
    // would miss that signal, sit out its 10 seconds and return false.
    const bool answered = finished.size() == 1 || finished.wait(10000);
    // The setting is removed before the check below, because a failing QVERIFY returns at once and
    // would leave the address in place for later tests.
    QSettings().remove(QStringLiteral("service/apiUrl"));
    reply->deleteLater();
    QVERIFY(answered);
}

// Without a reachability backend the program's own requests to the service
// tell whether the network is there: online while the service answers them,
// whatever it says, offline once one fails for want of a connection, until
// one is answered again; so does one that the service takes and answers
// nothing within its time-out; a request given up here, or one to another
// address, tells nothing.
void TstAppCapabilities::withoutReachabilityBackendRequestsTell_data()
{
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QList<bool>>("online"); // after each outcome
    // Counts the switches between online and offline, starting from online, not the requests:
    // "unreachable" then "answered" goes from true to false to true and makes 2.
    QTest::addColumn<int>("changes");
    QTest::newRow("answered") << QStringList{"answered"} << QList<bool>{true} << 0;
    QTest::newRow("refused by the service") << QStringList{"refused"} << QList<bool>{true} << 0;
    QTest::newRow("answered, then nothing listens")
        << QStringList{"answered", "unreachable"} << QList<bool>{true, false} << 1;
    QTest::newRow("answered, then the connection drops")
        << QStringList{"answered", "dropped"} << QList<bool>{true, false} << 1;
    QTest::newRow("failing again tells once")
        << QStringList{"unreachable", "dropped", "unreachable"} << QList<bool>{false, false, false} << 1;
    QTest::newRow("back online once answered")
        << QStringList{"unreachable", "answered"} << QList<bool>{false, true} << 2;
    QTest::newRow("back online once refused")
        << QStringList{"unreachable", "refused"} << QList<bool>{false, true} << 2;
    // The expected true is the state left by the answered request that opens every row; this
    // outcome must merely leave it alone.
    QTest::newRow("elsewhere tells nothing")
        << QStringList{"unreachable elsewhere"} << QList<bool>{true} << 0;
    QTest::newRow("answered, then no answer within the time-out")
        << QStringList{"answered", "unanswered"} << QList<bool>{true, false} << 1;
    QTest::newRow("back online once answered after no answer")
        << QStringList{"unanswered", "answered"} << QList<bool>{false, true} << 2;
    QTest::newRow("called off by the caller tells nothing")
        << QStringList{"called off", "unreachable", "called off"} << QList<bool>{true, false, false} << 1;
    // From online, "unreachable" makes the first change and "answered" the second. Each
    // "cancelled" follows a different state, so it is shown to disturb neither offline nor online.
    QTest::newRow("cancelled tells nothing")
        << QStringList{"unreachable", "cancelled", "answered", "cancelled"} << QList<bool>{false, false, true, true}
        << 2;
}

void TstAppCapabilities::withoutReachabilityBackendRequestsTell()
{
    QFETCH(QStringList, outcomes);
    QFETCH(QList<bool>, online);
    QFETCH(int, changes);
    // Each row starts where the service has just answered.
    request(QStringLiteral("answered"));
    QVERIFY(caps()->isOnline());
    // Made after the opening request, so that a return to online from the state the previous row
    // left behind is not counted.
    QSignalSpy changed(caps(), &AppCapabilities::isOnlineChanged);
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        request(outcomes.at(i));
        // A failed check inside request() returns from request() alone. Without this line the row
        // would go on and judge the state after an exchange that did not take place as named.
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(caps()->isOnline() == online.at(i), qPrintable(outcomes.at(i)));
    }
    QCOMPARE(changed.size(), changes);
}

void TstAppCapabilities::reachability()
{
    QSignalSpy changed(caps(), &AppCapabilities::isOnlineChanged);
    // The slot is called by its name, so the compiler does not check it. invokeMethod() returns
    // false when no such slot takes the argument, and the QVERIFY turns that into a failure.
    const auto set = [this](Reachability r) {
        QVERIFY(QMetaObject::invokeMethod(caps(), "onReachabilityChanged", Q_ARG(QNetworkInformation::Reachability, r)));
    };
    set(Reachability::Disconnected);
    // Disconnected brings the instance offline from whatever state earlier tests left. Whether
    // that was a change is not known, so counting starts only now.
    changed.clear();
    set(Reachability::Local);
    // Local and Site count as offline just as Disconnected does, so neither step is a change. Of
    // the five values only Online means online.
    QCOMPARE(changed.size(), 0);
    set(Reachability::Site);
    QCOMPARE(changed.size(), 0);
    set(Reachability::Online);
    QCOMPARE(changed.size(), 1);
    QVERIFY(caps()->isOnline());
    set(Reachability::Online);
    QCOMPARE(changed.size(), 1);
    set(Reachability::Unknown);
    // Unknown counts as offline too, which makes the second change after the one to Online; the
    // repeated Online in between added none.
    QCOMPARE(changed.size(), 2);
    QVERIFY(!caps()->isOnline());
}

void TstAppCapabilities::addressesFromSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("feed");
    // The defaults are asked of the instance rather than written out, so the rows test only what
    // an override changes. No override may be set while the rows are built, or it would pass for a
    // default.
    const QString defApi = caps()->apiUrl().toString();
    const QString defWeb = caps()->webUrl().toString();
    const QString defFeed = caps()->updatesBucketUrl().toString();
    QTest::newRow("api") << "service/apiUrl" << "http://127.0.0.1:4321/api/" << "http://127.0.0.1:4321/api/"
                         << defWeb << defFeed;
    // The web address loses its trailing slashes, whereas the api and feed rows expect theirs to
    // be kept.
    QTest::newRow("web, trailing slashes dropped") << "service/webUrl" << "http://127.0.0.1:4321//" << defApi
                                                   << "http://127.0.0.1:4321" << defFeed;
    QTest::newRow("feed") << "updates/feedUrl" << "http://127.0.0.1:4321/updates/" << defApi << defWeb
                          << "http://127.0.0.1:4321/updates/";
    // A value of blanks alone is treated as no value, so it cannot leave the program with an empty
    // address.
    QTest::newRow("blank keeps the default") << "service/apiUrl" << "   " << defApi << defWeb << defFeed;
}

void TstAppCapabilities::addressesFromSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // QSettings objects of the same names within one process share their data, so the instance
    // sees the value at once, without a sync().
    QSettings().setValue(key, value);
    const QUrl gotApi = caps()->apiUrl();
    const QUrl gotWeb = caps()->webUrl();
    const QUrl gotFeed = caps()->updatesBucketUrl();
    const QUrl gotCheck = caps()->updateCheckApiUrl();
    // All four addresses are read while the override stands, and it is removed before the first
    // comparison: a failing QCOMPARE returns at once and would leak it into the next row.
    QSettings().remove(key);
    QFETCH(QString, api);
    QFETCH(QString, web);
    QFETCH(QString, feed);
    QCOMPARE(gotApi.toString(), api);
    QCOMPARE(gotWeb.toString(), web);
    QCOMPARE(gotFeed.toString(), feed);
    // Update checks go to the api address. The value follows an override of service/apiUrl, and an
    // override of the feed leaves it alone.
    QCOMPARE(gotCheck, QUrl(api));
}

void TstAppCapabilities::properties()
{
    QCOMPARE(caps()->apiUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(caps()->apiUrl().path(), QStringLiteral("/api/"));
    QCOMPARE(caps()->updateCheckApiUrl(), caps()->apiUrl());
    QCOMPARE(caps()->webUrl().scheme(), QStringLiteral("https"));
    QVERIFY(!caps()->webUrl().toString().endsWith(u'/'));
    QCOMPARE(caps()->updatesBucketUrl().path(), QStringLiteral("/"));
    QCOMPARE(caps()->supportedDocumentMimeTypes(),
             (QStringList{"application/pdf", "application/epub+zip", "application/vnd.comicbook+zip",
                          "application/vnd.comicbook-rar"}));
    // Thirty seconds without any data end a transfer on the shared manager. request() waits only
    // 10 for its reply, so this limit does not decide an outcome there.
    QCOMPARE(caps()->networkAccessManager()->transferTimeout(), 30000);
    // The instance owns the manager as its parent, so code that borrows it, like the client in
    // requestThroughTheClient(), must not delete it.
    QCOMPARE(caps()->networkAccessManager()->parent(), caps());
    QCOMPARE(AppCapabilities::displayName(), QStringLiteral("tst_appcapabilities"));
    // The About line is the build's name and version, whatever the
    // application was called, and the version description once given.
    QCOMPARE(AppCapabilities::productName(), QStringLiteral("Paperloom"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(AppCapabilities::buildVersion()).hasMatch(),
             qPrintable(AppCapabilities::buildVersion()));
    // Read by name through property(), which also proves that the property exists: an unknown name
    // would give an empty string. This check has to precede setVersionDescription(), since the
    // description stays set on the shared instance.
    QCOMPARE(caps()->property("aboutLine").toString(), QStringLiteral("Paperloom ") + AppCapabilities::buildVersion());
    caps()->setVersionDescription(QStringLiteral("1.5.46 (abc)"));
    QCOMPARE(caps()->property("versionDescription").toString(), QStringLiteral("1.5.46 (abc)"));
    QCOMPARE(caps()->property("aboutLine").toString(), QStringLiteral("Paperloom 1.5.46 (abc)"));
    // create() must hand out the instance that exists, here even with null arguments. A second
    // object would have an online state and signals of its own.
    QCOMPARE(AppCapabilities::create(nullptr, nullptr), caps());
    QSignalSpy reload(caps(), &AppCapabilities::reloadQml);
    caps()->triggerReloadQml();
    QCOMPARE(reload.size(), 1);
    QVERIFY(!caps()->deviceId().isEmpty());
}

void TstAppCapabilities::keyIsStableForTheSameSecret()
{
    WinCred::setCurrentStore(&m_store);
    // The store is empty, so this first request makes a secret of 256 bytes, writes it once and
    // derives the key of 32 bytes from it. What is stored is the secret, not the key.
    const QByteArray key = caps()->decryptionKey();
    QCOMPARE(key.size(), 32);
    QCOMPARE(m_store.writes, 1);
    QCOMPARE(m_store.entries.keys(), QStringList{target()});
    QCOMPARE(m_store.entries.value(target()).size(), 256);
    // A second request reads the same secret and writes nothing.
    QCOMPARE(caps()->decryptionKey(), key);
    QCOMPARE(m_store.writes, 1);
    // The same secret gives the same key; another secret another key.
    const QByteArray secret = m_store.entries.value(target());
    m_store.entries[target()] = secret;
    QCOMPARE(caps()->decryptionKey(), key);
    // A changed byte, whatever the random secret held there.
    QByteArray other = secret;
    // Byte 200 lies far behind the first eight, so the changed key shows that the current
    // derivation does not stop where the legacy one does. The XOR flips one bit, so the byte is
    // sure to differ.
    other[200] = char(other.at(200) ^ 0x01);
    m_store.entries[target()] = other;
    QVERIFY(caps()->decryptionKey() != key);
}

void TstAppCapabilities::legacyKeyUsesFirstEightBytes()
{
    WinCred::setCurrentStore(&m_store);
    // 8 + 248 bytes make the usual 256. The two secrets share their first eight bytes and differ
    // in all the others, so the legacy keys must agree while the current ones must not.
    const QByteArray first = QByteArray("12345678") + QByteArray(248, 'a');
    const QByteArray second = QByteArray("12345678") + QByteArray(248, 'b');
    m_store.entries[target()] = first;
    const QByteArray legacyFirst = caps()->decryptionKey_1_2_1();
    const QByteArray currentFirst = caps()->decryptionKey();
    m_store.entries[target()] = second;
    QCOMPARE(caps()->decryptionKey_1_2_1(), legacyFirst);
    QVERIFY(caps()->decryptionKey() != currentFirst);
    // With a secret of at least 8 bytes the legacy key is the digest of those alone.
    QCOMPARE(legacyFirst, sha256("12345678"));
    // The reverse case: the tail is that of the first secret and only the first eight bytes
    // differ, which must change the legacy key.
    m_store.entries[target()] = QByteArray("87654321") + QByteArray(248, 'a');
    QVERIFY(caps()->decryptionKey_1_2_1() != legacyFirst);
    // Every call here found a secret, and deriving either key from one that exists must not write
    // to the store.
    QCOMPARE(m_store.writes, 0);
}

void TstAppCapabilities::newKeyReplacesTheSecret()
{
    WinCred::setCurrentStore(&m_store);
    const QByteArray before = caps()->decryptionKey();
    const QByteArray oldSecret = m_store.entries.value(target());
    const QByteArray fresh = caps()->createAndReturnNewKey();
    QCOMPARE(fresh.size(), 32);
    QVERIFY(fresh != before);
    QVERIFY(m_store.entries.value(target()) != oldSecret);
    QCOMPARE(m_store.entries.value(target()).size(), 256);
    // The key handed out has to be the one a later read derives from the store; otherwise data
    // written under it could not be opened again.
    QCOMPARE(caps()->decryptionKey(), fresh);
}

void TstAppCapabilities::failingWriteKeepsTheOldSecret()
{
    WinCred::setCurrentStore(&m_store);
    const QByteArray before = caps()->decryptionKey();
    m_store.failWrites = true;
    QTest::ignoreMessage(QtWarningMsg, "Failed to store decryption key in Credential Manager.");
    // The new secret could not be stored, so the old one stays in force and its key is returned. A
    // key made from an unsaved secret would be lost at exit, along with whatever was encrypted
    // under it.
    QCOMPARE(caps()->createAndReturnNewKey(), before);
    QCOMPARE(caps()->decryptionKey(), before);
}

void TstAppCapabilities::backupKeepsTheSecretItNeeds()
{
    WinCred::setCurrentStore(&m_store);
    const QString backup = QStringLiteral("settings.db_old_20261218_010203");
    // A backup that no secret was kept for gives an empty array, not the current key, so a caller
    // can tell the two apart.
    QCOMPARE(caps()->decryptionKeyForBackup(backup), QByteArray());
    const QByteArray before = caps()->decryptionKey();
    // Has to come before createAndReturnNewKey(), which replaces the current secret. After that
    // the secret the backup depends on would no longer be there to keep.
    QVERIFY(caps()->keepKeyForBackup(backup));
    const QByteArray fresh = caps()->createAndReturnNewKey();
    QVERIFY(fresh != before);
    // The backup still opens with the key of the secret kept for it.
    QCOMPARE(caps()->decryptionKeyForBackup(backup), before);
    // This name differs from the kept one in its last digit alone: secrets are looked up by the
    // exact name of the backup.
    QCOMPARE(caps()->decryptionKeyForBackup(QStringLiteral("settings.db_old_20261218_010204")), QByteArray());
    QCOMPARE(caps()->decryptionKey(), fresh);

    // A secret that cannot be read is not kept, and says so.
    m_store.readError = WinCred::ErrorAccessDenied;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Transient CredReadW error: .+")));
    QVERIFY(!caps()->keepKeyForBackup(QStringLiteral("other")));
    m_store.readError = WinCred::ErrorSuccess;
    // Nor one that cannot be written.
    m_store.failWrites = true;
    QTest::ignoreMessage(QtWarningMsg, "Failed to keep the secret of a database backup in Credential Manager.");
    QVERIFY(!caps()->keepKeyForBackup(QStringLiteral("other")));
}

void TstAppCapabilities::transientReadFailureGivesNoKey_data()
{
    // These errors differ in kind from "not found". That one means there is no secret yet and one
    // may be made; these mean there may be one that just could not be read.
    QTest::addColumn<quint32>("error");
    QTest::newRow("access denied") << quint32(WinCred::ErrorAccessDenied);
    QTest::newRow("invalid data") << quint32(WinCred::ErrorInvalidData);
    QTest::newRow("read fault") << quint32(WinCred::ErrorReadFault);
}

void TstAppCapabilities::transientReadFailureGivesNoKey()
{
    QFETCH(quint32, error);
    WinCred::setCurrentStore(&m_store);
    m_store.entries[target()] = QByteArray(256, 'k');
    m_store.readError = error;
    const QRegularExpression transient(QStringLiteral("^Transient CredReadW error: .+"));
    QTest::ignoreMessage(QtWarningMsg, transient);
    QCOMPARE(caps()->decryptionKey(), QByteArray());
    // An announcement is used up by one message, so each of the three calls needs its own, and
    // each call is thereby shown to give the warning.
    QTest::ignoreMessage(QtWarningMsg, transient);
    QCOMPARE(caps()->decryptionKey_1_2_1(), QByteArray());
    // Asked for a fresh key now, it must not replace a secret it could not read.
    QTest::ignoreMessage(QtWarningMsg, transient);
    QCOMPARE(caps()->createAndReturnNewKey(), QByteArray());
    QCOMPARE(m_store.writes, 0);
    QCOMPARE(m_store.entries.value(target()), QByteArray(256, 'k'));
    // Once the store reads again, the old key is back.
    m_store.readError = WinCred::ErrorSuccess;
    // The planted secret is still in use: a 32-byte key comes back and the write count stays at 0,
    // so no new secret was made on the way.
    QCOMPARE(caps()->decryptionKey().size(), 32);
    QCOMPARE(m_store.writes, 0);
}

void TstAppCapabilities::fileStoreRoundTrip()
{
    QTemporaryDir dir;
    // The folder "conf" does not exist yet, so the first write has to create it as well as the
    // file.
    const QString path = dir.filePath(QStringLiteral("conf/credentials"));
    WinCred::FileCredentialStore store(path);
    QByteArray blob;
    // A file that does not exist is reported as "not found", just like a missing entry in an
    // existing file at the end. Both mean that a secret may be created.
    QVERIFY(!store.read(target(), &blob));
    QCOMPARE(WinCred::lastError(), quint32(WinCred::ErrorNotFound));
    const QByteArray secret = AppCapabilities::generateRandomKey(256);
    QVERIFY(store.write(target(), secret));
    // A second entry must not displace the first, which is read back right after. The first holds
    // random bytes rather than text, so the store has to carry bytes of any value unchanged.
    QVERIFY(store.write(QStringLiteral("other/app"), "x"));
    QVERIFY(store.read(target(), &blob));
    QCOMPARE(blob, secret);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The file holds the secrets, so no permission bit for the group or for others may be left on
    // it; the owner needs both reading and writing.
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(path).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The folder is closed to them as well: without its execute bit they cannot reach a file
    // inside, whatever that file's own permissions are.
    QCOMPARE(QFileInfo(dir.filePath("conf")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                                 | QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QVERIFY(!store.read(QStringLiteral("missing"), &blob));
    QCOMPARE(WinCred::lastError(), quint32(WinCred::ErrorNotFound));
}

void TstAppCapabilities::fileStoreNeverOverwritesWhatItCannotRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("credentials"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    WinCred::FileCredentialStore store(path);
    QByteArray blob;
    QVERIFY(!store.read(target(), &blob));
    // The damaged file must count as unreadable and not as "not found", since the latter would
    // invite the caller to make a new secret over whatever the file still holds.
    QCOMPARE(WinCred::lastError(), quint32(WinCred::ErrorInvalidData));
    // The write is refused for the same reason, and the bytes read back below must be exactly
    // those put in.
    QVERIFY(!store.write(target(), "new"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{ not json"));
    file.close();

    // Through AppCapabilities: no key, no new secret, the file untouched.
    WinCred::setCurrentStore(&store);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Transient CredReadW error: The data is invalid"));
    QCOMPARE(caps()->decryptionKey(), QByteArray());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Transient CredReadW error: "));
    QCOMPARE(caps()->createAndReturnNewKey(), QByteArray());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{ not json"));
}

void TstAppCapabilities::keysThroughTheFileStore()
{
    // No store is selected here, as cleanup() has set it to null. The key functions then use the
    // credential file at this default path.
    const QString path = WinCred::FileCredentialStore::defaultFilePath();
    QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
    // The credential file lies outside the folder that storeDbPath() names, so the secret is not
    // kept beside the database it opens.
    QVERIFY(!path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    // A file left by an earlier run would already hold a secret. Without it the first request has
    // to create one, which the check for the file then proves.
    QFile::remove(path);
    const QByteArray key = caps()->decryptionKey();
    QCOMPARE(key.size(), 32);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QCOMPARE(caps()->decryptionKey(), key);
    const QByteArray fresh = caps()->createAndReturnNewKey();
    QVERIFY(fresh != key);
    QCOMPARE(caps()->decryptionKey(), fresh);
    QFile::remove(path);
}

void TstAppCapabilities::noSecretObtainableStopsTheProcess()
{
    // With no secret stored and none storable, going on would key the library
    // with something that is lost at exit: the process stops instead.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Tells childWithUnwritableStore() that it runs in the child. In the ordinary run the variable
    // is absent and that slot returns at once.
    env.insert(QStringLiteral("PAPERLOOM_TST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Starts this same program with a single test function named. The option turns off Qt Test's
    // own crash handling, so that a deliberate abort simply ends the child.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-nocrashhandler"), QStringLiteral("childWithUnwritableStore")});
    QVERIFY(child.waitForFinished(30000));
    // An abort may show as a crash or as a plain exit code other than 0, depending on the
    // platform, so either is accepted.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // This is the check that decides. Had the child gone on to its QFAIL, its exit code would not
    // be 0 either, so only the message proves that it stopped for want of a secret.
    QVERIFY2(output.contains("Cannot construct decryption key. Exiting."), output.constData());
}

void TstAppCapabilities::childWithUnwritableStore()
{
    if (qEnvironmentVariableIsEmpty("PAPERLOOM_TST_CHILD"))
        return; // only meaningful in the child process
    // The store is empty and refuses writes, so there is neither a secret to read nor a way to
    // keep a new one.
    m_store.failWrites = true;
    WinCred::setCurrentStore(&m_store);
    caps()->decryptionKey();
    // Reached only if decryptionKey() returned, which it must not do in this state.
    QFAIL("the process should have stopped");
}

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why its generated moc code is included below.
QTEST_GUILESS_MAIN(TstAppCapabilities)
#include "tst_appcapabilities.moc"
