#include "cryptfiledevice.h"
#include "cryptotestutil.h"
#include "utils/logger.h"

#include <crashreport.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <memory>

// The logger is a process-wide singleton; one process runs these cases in
// order against one log folder and one crash-report folder.
namespace {

const QByteArray Password = QByteArray::fromHex(
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");
const QByteArray Salt = QByteArray::fromHex("0102030405060708");
constexpr int Rounds = 5000;

QTemporaryDir *g_home = nullptr;

QString crashDir() { return g_home->filePath(QStringLiteral("crash")); }

QList<QJsonObject> events()
{
    QList<QJsonObject> out;
    QDirIterator it(crashDir() + QStringLiteral("/events"), {QStringLiteral("*.json")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}

void clearEvents()
{
    QDir(crashDir() + QStringLiteral("/events")).removeRecursively();
    QDir().mkpath(crashDir() + QStringLiteral("/events"));
}

bool anyEventMentions(const QString &text)
{
    for (const QJsonObject &e : events()) {
        if (QString::fromUtf8(QJsonDocument(e).toJson()).contains(text))
            return true;
    }
    return false;
}

QByteArray readLog(const QString &path)
{
    CryptFileDevice device;
    device.setFileName(path);
    device.setPassword(Password);
    device.setSalt(Salt);
    device.setKeyLength(2);
    device.setNumRounds(Rounds);
    if (!device.open(QIODevice::ReadOnly))
        return {};
    return device.readAll();
}

QString numbered(int i)
{
    const QString current = Logger::instance()->logFilePath();
    if (i == 0)
        return current;
    QString base = current;
    base.chop(int(qstrlen(".rot")));
    return QStringLiteral("%1.%2.rot").arg(base).arg(i);
}

QtMessageHandler g_outerHandler = nullptr;
QAtomicInt g_outerCalls;
QString g_lastOuter;
QMutex g_outerMutex;

void outerHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_outerCalls.fetchAndAddRelaxed(1);
    QMutexLocker lock(&g_outerMutex);
    g_lastOuter = message;
}

// The child's side of linksLoggedAtExitAreMasked: a static made after the
// log started and before the log first masked a link, so destroyed after
// what masking uses was made, logs a link on its way out.
struct LinkLoggedAtExit
{
    ~LinkLoggedAtExit() { qDebug("closing https://example.invalid/?token=late-secret"); }
};

int runAtExitChild()
{
    QCoreApplication::setOrganizationName(QStringLiteral("PaperloomTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logger"));
    Logger::instance()->start();
    static LinkLoggedAtExit lastLink;
    Q_UNUSED(lastLink);
    qDebug("opened https://example.invalid/?token=early-secret");
    return 0;
}

} // namespace

class LoggerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Handler that was there before the logger: it must receive every message.
        g_outerHandler = qInstallMessageHandler(outerHandler);
        qSetMessagePattern(QStringLiteral("%{if-debug}DEBUG     %{endif}%{if-info}INFO      %{endif}"
                                          "%{if-warning}ERROR     %{endif}%{if-critical}CRITICAL  %{endif}"
                                          "%{if-fatal}FATAL     %{endif} [%{function}] %{message}"));
        Logger::instance()->start();
        QVERIFY(QFile::exists(Logger::instance()->logFilePath()));
    }

    void fileNames()
    {
        const QString path = Logger::instance()->logFilePath();
        QVERIFY(path.endsWith(QStringLiteral("/logs/tst_logger_logs.rot")));
        QVERIFY(path.startsWith(g_home->path()));
    }

    void firstRecordAndFormat()
    {
        qDebug() << "hello from the test";
        const QByteArray log = readLog(Logger::instance()->logFilePath());
        QVERIFY(log.startsWith("DEBUG      [") );
        QVERIFY(log.contains("Started logging into file: "));
        QVERIFY(log.contains("hello from the test\r"));
        QVERIFY(!log.contains('\n'));
        QCOMPARE(g_lastOuter, QStringLiteral("hello from the test"));
    }

    // An independent tool decrypts the file with the key and IV derived from
    // the configured credentials.
    void opensslReadsTheLog()
    {
        qWarning("readable by openssl");
        QString error;
        const QByteArray plain = decryptWithOpenssl(Logger::instance()->logFilePath(), Password, Salt, Rounds, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(plain.contains("ERROR      ["));
        QVERIFY(plain.contains("readable by openssl\r"));
        QCOMPARE(plain, readLog(Logger::instance()->logFilePath()));
    }

    // Reports are kept for errors; debug, info and warnings travel with
    // them as the steps before.
    void crashReportKinds()
    {
        clearEvents();
        qDebug("a breadcrumb");
        qInfo("an info breadcrumb");
        qWarning("a warning breadcrumb");
        QCOMPARE(events().size(), 0);

        qCritical("a critical event");
        const auto all = events();
        QCOMPARE(all.size(), 1);
        const QJsonObject event = all.first();
        QCOMPARE(event.value(QLatin1String("message")).toString(), QStringLiteral("a critical event"));
        QCOMPARE(event.value(QLatin1String("level")).toString(), QStringLiteral("error"));
        QCOMPARE(event.value(QLatin1String("logger")).toString(), QStringLiteral("Qt"));
        // The breadcrumbs logged before travel with the event.
        const QString crumbs =
            QString::fromUtf8(QJsonDocument(event.value(QLatin1String("breadcrumbs")).toArray()).toJson());
        QVERIFY(crumbs.contains(QStringLiteral("\"an info breadcrumb\"")));
        QVERIFY(crumbs.contains(QStringLiteral("\"level\": \"info\"")));
        QVERIFY(crumbs.contains(QStringLiteral("\"a warning breadcrumb\"")));
        QVERIFY(crumbs.contains(QStringLiteral("\"level\": \"warning\"")));
    }

    // What a session of ordinary use logs: warnings of every kind, QML's
    // among them. None makes a report; an error among them does, and the
    // folder keeps no more than its bound of them.
    void runOfWarningsLeavesNoReports()
    {
        clearEvents();
        for (int i = 0; i < 80; ++i) {
            qWarning("qrc:/qt/qml/Controls/PdfTableView.qml:%d: QML PdfTableView: Binding loop detected", i);
            QMessageLogger("Voices.qml", i, "onError", "js").warning("Could not download the voices list %d", i);
        }
        QCOMPARE(events().size(), 0);
        QVERIFY(readLog(Logger::instance()->logFilePath()).contains("Could not download the voices list 79"));

        qCritical("the database is gone");
        QCOMPARE(events().size(), 1);
        for (int i = 0; i < 60; ++i)
            qCritical("error %d", i);
        const auto kept = events();
        QVERIFY2(kept.size() <= 30, qPrintable(QString::number(kept.size())));
        QVERIFY(anyEventMentions(QStringLiteral("error 59")));
        QVERIFY(!anyEventMentions(QStringLiteral("the database is gone")));
    }

    void ignoredWarnings_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reported");
        QTest::newRow("media request") << QStringLiteral(
            "QWebEngineDesktopMediaRequest is neither a default constructible QObject, nor a default- and "
            "copy-constructible Q_GADGET, nor a QObject marked as uncreatable, and more text") << false;
        QTest::newRow("xChanged") << QStringLiteral(
            "QMetaObject::indexOfSignal: signal xChanged(int) from QQuickWindow redefined in QQuickWindowQmlImpl")
                                  << false;
        QTest::newRow("yChanged") << QStringLiteral(
            "QMetaObject::indexOfSignal: signal yChanged(int) from QQuickWindow redefined in QQuickWindowQmlImpl!")
                                  << false;
        QTest::newRow("other case") << QStringLiteral(
            "qmetaobject::indexOfSignal: signal yChanged(int) from QQuickWindow redefined in QQuickWindowQmlImpl")
                                    << true;
        QTest::newRow("pdf find context")
            << QStringLiteral("search string \"trace\" not found in context \"a tra- ce tree\"") << false;
        QTest::newRow("other pdf warning") << QStringLiteral("search string \"trace\" could not be found") << true;
    }

    void ignoredWarnings()
    {
        QFETCH(QString, message);
        QFETCH(bool, reported);
        clearEvents();
        const int before = g_outerCalls.loadRelaxed();
        // As errors: a warning makes no report anyway.
        qCritical("%s", qPrintable(message));
        QCOMPARE(g_outerCalls.loadRelaxed(), before + 1);
        QVERIFY(readLog(Logger::instance()->logFilePath()).contains(message.toUtf8() + '\r'));
        QCOMPARE(events().size(), reported ? 1 : 0);
    }

    void secretsAreRedacted_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("secret");
        QTest::newRow("sign-in link") << QStringLiteral("opening paperloom://login/aVeryS3cretTok3n/part2")
                                      << QStringLiteral("aVeryS3cretTok3n");
        QTest::newRow("canary key") << QStringLiteral("link paperloom://updates/canary/KEYKEYKEYKEYKEY0123")
                                    << QStringLiteral("KEYKEYKEYKEYKEY0123");
        QTest::newRow("bearer") << QStringLiteral("header Authorization: Bearer eyJhbGciOi.payload.sig")
                                << QStringLiteral("eyJhbGciOi");
        QTest::newRow("query token") << QStringLiteral("GET https://api.example.test/x?a=1&access_token=TOPSECRET&b=2")
                                     << QStringLiteral("TOPSECRET");
        QTest::newRow("user info") << QStringLiteral("GET https://bob:hunter2@api.example.test/")
                                   << QStringLiteral("hunter2");
    }

    void secretsAreRedacted()
    {
        QFETCH(QString, message);
        QFETCH(QString, secret);
        clearEvents();
        qWarning("%s", qPrintable(message));
        const QByteArray log = readLog(Logger::instance()->logFilePath());
        QVERIFY(log.contains("<redacted>"));
        QVERIFY(!log.contains(secret.toUtf8()));
        QVERIFY(!anyEventMentions(secret));
        QVERIFY(!g_lastOuter.contains(secret));
    }

    void helpersRedact()
    {
        QCOMPARE(Logger::redactedToken(u"abcdef"), QStringLiteral("<redacted 6 chars>"));
        QCOMPARE(Logger::redactedToken(u""), QString());
        QCOMPARE(Logger::redactedUrl(QUrl(QStringLiteral("paperloom://temp/TOKEN123"))),
                 QStringLiteral("paperloom://temp/<redacted>"));
        // Book-scheme links hold nothing secret and stay readable.
        QCOMPARE(Logger::redact(QStringLiteral("paperloom://reader/12/OEBPS/ch1.xhtml")),
                 QStringLiteral("paperloom://reader/12/OEBPS/ch1.xhtml"));
    }

    void concurrentLoggingKeepsEveryLine()
    {
        constexpr int Threads = 8;
        constexpr int PerThread = 500;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back(QThread::create([t] {
                for (int i = 0; i < PerThread; ++i)
                    qDebug("thread %d line %d end", t, i);
            }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));

        const QByteArray log = readLog(Logger::instance()->logFilePath());
        const QList<QByteArray> records = log.split('\r');
        QSet<QByteArray> seen;
        for (const QByteArray &r : records) {
            const int at = r.indexOf("thread ");
            if (at >= 0)
                seen.insert(r.mid(at));
        }
        for (int t = 0; t < Threads; ++t)
            for (int i = 0; i < PerThread; ++i)
                QVERIFY2(seen.contains(QStringLiteral("thread %1 line %2 end").arg(t).arg(i).toUtf8()),
                         qPrintable(QStringLiteral("lost %1/%2").arg(t).arg(i)));
    }

    // Five numbered files shift up by one, the oldest is dropped, and no
    // record is split between two files.
    void rotationShiftsFilesAndKeepsRecordsWhole()
    {
        for (int i = 1; i <= 5; ++i) {
            QFile f(numbered(i));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("old file ") + QByteArray::number(i));
        }

        const QByteArray filler(4000, 'x');
        int written = 0;
        const int before = readLog(numbered(0)).size();
        // Enough to pass the limit once.
        const int needed = int((Logger::MaxLogBytes - before) / 4000) + 10;
        for (; written < needed; ++written)
            qDebug("record %d %s", written, filler.constData());

        for (int i = 2; i <= 5; ++i) {
            QFile f(numbered(i));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("old file ") + QByteArray::number(i - 1));
        }
        const QByteArray rotated = readLog(numbered(1));
        const QByteArray current = readLog(numbered(0));
        QVERIFY(QFileInfo(numbered(1)).size() <= Logger::MaxLogBytes + CryptFileDevice::HeaderSize);
        QVERIFY(rotated.endsWith('\r'));
        QVERIFY(!current.isEmpty());
        QVERIFY(current.size() < Logger::MaxLogBytes);

        // Every record shows up exactly once, whole, in one of the two files.
        int count = 0;
        for (const QByteArray &part : {rotated, current}) {
            for (const QByteArray &r : part.split('\r')) {
                const int at = r.indexOf("record ");
                if (at < 0)
                    continue;
                QVERIFY(r.endsWith(filler));
                ++count;
            }
        }
        QCOMPARE(count, written);
    }

    void secondStartOnlyReports()
    {
        clearEvents();
        const QString before = Logger::instance()->logFilePath();
        Logger::instance()->start();
        QVERIFY(anyEventMentions(QStringLiteral("Attempted to install message handler when one is already installed")));
        qDebug("still logging");
        QVERIFY(readLog(before).contains("still logging\r"));
    }

    void setUser()
    {
        clearEvents();
        Logger::setUser(QStringLiteral("user-42"));
        qCritical("with user");
        QCOMPARE(events().value(0).value(QLatin1String("user")).toObject().value(QLatin1String("id")).toString(),
                 QStringLiteral("user-42"));
        clearEvents();
        Logger::setUser(QString());
        qCritical("without user");
        QVERIFY(!events().value(0).contains(QLatin1String("user")));
    }

    // The log masks secrets to the very end of the process: a link logged
    // while static objects are destroyed is masked like any other, and the
    // process ends normally. The child's allocator scribbles over freed
    // memory and keeps no per-thread cache, so that state used after its
    // destruction cannot pass unseen.
    void linksLoggedAtExitAreMasked()
    {
        const QString data = g_home->filePath(QStringLiteral("at-exit-data"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--at-exit-child")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray log =
            readLog(QDir(data).filePath(QStringLiteral("PaperloomTest/tst_logger/logs/tst_logger_logs.rot")));
        QVERIFY2(log.contains("closing https://example.invalid/?token=<redacted>"), log.constData());
        QVERIFY(!log.contains("secret"));
        QVERIFY(!output.contains("secret"));
    }

    // Runs last: afterwards Qt's default handler is active, not the one that
    // was installed before the logger.
    void stopRestoresDefaultHandler()
    {
        Logger::instance()->stop();
        const QtMessageHandler current = qInstallMessageHandler(outerHandler);
        QVERIFY(current != outerHandler);
        qInstallMessageHandler(nullptr);
        QVERIFY(readLog(Logger::instance()->logFilePath()).contains("uninstalling logger file\r"));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && !qstrcmp(argv[1], "--at-exit-child"))
        return runAtExitChild();
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("PaperloomTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_logger"));
    {
        QSettings settings;
        settings.setValue(Logger::passwordSettingsKey(), Password.toHex());
        settings.setValue(Logger::saltSettingsKey(), Salt.toHex());
    }

    sentry_options_t *options = sentry_options_new();
    sentry_options_set_database_path(options, crashDir().toUtf8().constData());
    sentry_options_set_release(options, "test");
    sentry_init(options);

    LoggerTest test;
    const int rc = QTest::qExec(&test, argc, argv);
    sentry_close();
    return rc;
}

#include "tst_logger.moc"
