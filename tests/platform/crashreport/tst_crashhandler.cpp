#include "crashreport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

// The child's side: set up the reporter in the given folder, then end by the
// crash asked for. Exported and not inlined so the report can name them.
extern "C" {

Q_DECL_EXPORT Q_NEVER_INLINE void paperloomCrashOnPurposeSegv()
{
    volatile int *nowhere = nullptr;
    *nowhere = 42;
}

Q_DECL_EXPORT Q_NEVER_INLINE void paperloomCrashOnPurposeAbort() { std::abort(); }

Q_DECL_EXPORT Q_NEVER_INLINE int paperloomCrashOnPurposeRecurse(int depth)
{
    volatile char pad[512];
    pad[0] = char(depth);
    return paperloomCrashOnPurposeRecurse(depth + 1) + pad[0];
}

Q_DECL_EXPORT Q_NEVER_INLINE int paperloomCrashOnPurposeFpe(int divisor)
{
    volatile int zero = divisor;
    volatile int hundred = 100;
    return hundred / zero;
}

} // extern "C"

namespace {

// What the program's log does at exit: an object made before the reporter
// was first used is destroyed after the reporter's own state, and still
// leaves breadcrumbs (more than are kept) and an event on its way out.
struct LastWordsAtExit
{
    ~LastWordsAtExit()
    {
        for (int i = 0; i < 150; ++i)
            sentry_add_breadcrumb(sentry_value_new_breadcrumb("default", "going"));
        sentry_add_breadcrumb(sentry_value_new_breadcrumb("default", "last breadcrumb"));
        sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "child", "last words"));
    }
};

int runChild(const char *folder, const char *how)
{
    if (!strcmp(how, "at-exit")) {
        static LastWordsAtExit lastWords;
        Q_UNUSED(lastWords);
    }
    sentry_options_t *options = sentry_options_new();
    sentry_options_set_database_path(options, folder);
    sentry_options_set_release(options, "child@1");
    if (sentry_init(options) != 0)
        return 3;
    if (!strcmp(how, "at-exit"))
        sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_WARNING, "child", "first words"));
    if (!strcmp(how, "segv"))
        paperloomCrashOnPurposeSegv();
    else if (!strcmp(how, "abort"))
        paperloomCrashOnPurposeAbort();
    else if (!strcmp(how, "overflow"))
        return paperloomCrashOnPurposeRecurse(0);
    else if (!strcmp(how, "fpe"))
        return paperloomCrashOnPurposeFpe(0);
    else if (!strcmp(how, "clean"))
        sentry_close();
    return 0;
}

QStringList filesIn(const QString &dir, const QString &pattern)
{
    return QDir(dir).entryList({pattern}, QDir::Files);
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { sentry_close(); }

    void crashLeavesReport_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("function");
        QTest::newRow("segmentation fault") << "segv" << SIGSEGV << "SIGSEGV" << "paperloomCrashOnPurposeSegv";
        QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT" << "paperloomCrashOnPurposeAbort";
        QTest::newRow("stack overflow") << "overflow" << SIGSEGV << "SIGSEGV" << "paperloomCrashOnPurposeRecurse";
        QTest::newRow("arithmetic") << "fpe" << SIGFPE << "SIGFPE" << "paperloomCrashOnPurposeFpe";
    }

    // A child that crashes ends by its signal as it would have, leaving one
    // dump; the next set-up reads it into a fatal event with the stack and
    // removes the dump.
    void crashLeavesReport()
    {
        QFETCH(QString, how);
        QFETCH(int, signal);
        QFETCH(QString, name);
        QFETCH(QString, function);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString events = dir.filePath(QStringLiteral("events"));

        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--crash-child"), dir.path(), how});
        child.start();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), signal);
        QCOMPARE(filesIn(events, QStringLiteral("*.crash")).size(), 1);
        QCOMPARE(filesIn(events, QStringLiteral("*.json")).size(), 0);
        const QString dumpId = filesIn(events, QStringLiteral("*.crash")).first().chopped(6);

        // The next start.
        sentry_options_t *options = sentry_options_new();
        sentry_options_set_database_path(options, dir.path().toUtf8().constData());
        sentry_options_set_release(options, "desktop@2");
        QCOMPARE(sentry_init(options), 0);
        QVERIFY(filesIn(events, QStringLiteral("*.crash")).isEmpty());
        const QStringList reports = filesIn(events, QStringLiteral("*.json"));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first(), dumpId + QStringLiteral(".json"));
        QFile file(QDir(events).filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject event = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(event.value("event_id").toString(), dumpId);
        QCOMPARE(event.value("level").toString(), QStringLiteral("fatal"));
        QCOMPARE(event.value("signal").toInt(), signal);
        QCOMPARE(event.value("signal_name").toString(), name);
        QCOMPARE(event.value("release").toString(), QStringLiteral("desktop@2"));
        QVERIFY(event.value("message").toObject().value("formatted").toString().contains(name));
        QVERIFY(QDateTime::fromString(event.value("timestamp").toString(), Qt::ISODateWithMs).isValid());
        const QJsonArray stack = event.value("stack").toArray();
        QVERIFY(!stack.isEmpty());
        QStringList lines;
        for (const QJsonValue &line : stack)
            lines.append(line.toString());
        const QString text = lines.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(function), qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), qPrintable(text));

        // A report is read once.
        sentry_close();
        sentry_options_t *again = sentry_options_new();
        sentry_options_set_database_path(again, dir.path().toUtf8().constData());
        QCOMPARE(sentry_init(again), 0);
        QCOMPARE(filesIn(events, QStringLiteral("*.json")), reports);
    }

    // A clean run leaves nothing; a file in the folder that is not a dump is
    // left alone.
    void cleanRunLeavesNothing()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("events"));
        QVERIFY(QDir().mkpath(events));
        QFile stray(QDir(events).filePath(QStringLiteral("stray.crash")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("not a dump");
        stray.close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crash-child"), dir.path(), "clean"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(filesIn(events, QStringLiteral("*.crash")), QStringList{QStringLiteral("stray.crash")});
        QVERIFY(filesIn(events, QStringLiteral("*.json")).isEmpty());
    }

    // What is reported while the process's static objects are destroyed
    // reaches a reporter that still stands: the process ends normally and
    // the event is kept with its breadcrumbs, the last ones included (after
    // an event reported while the process ran, as the program's are). The
    // child's allocator scribbles over freed memory and keeps no per-thread
    // cache, so that state used after its destruction cannot pass unseen.
    void reportsAtExitAreKept()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("events"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("165"));
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--crash-child"), dir.path(), QStringLiteral("at-exit")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(filesIn(events, QStringLiteral("*.crash")).isEmpty());
        const QStringList reports = filesIn(events, QStringLiteral("*.json"));
        QCOMPARE(reports.size(), 2);
        QMap<QString, QJsonObject> byMessage;
        for (const QString &name : reports) {
            QFile file(QDir(events).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject event = QJsonDocument::fromJson(file.readAll()).object();
            byMessage.insert(event.value("message").toObject().value("formatted").toString(), event);
        }
        QCOMPARE(byMessage.keys(), (QStringList{QStringLiteral("first words"), QStringLiteral("last words")}));
        const QJsonObject event = byMessage.value(QStringLiteral("last words"));
        QCOMPARE(event.value("release").toString(), QStringLiteral("child@1"));
        const QJsonArray crumbs = event.value("breadcrumbs").toArray();
        QCOMPARE(crumbs.size(), 100);
        QCOMPARE(crumbs.last().toObject().value("message").toString(), QStringLiteral("last breadcrumb"));
    }

    // Reports are sent nowhere: the folder keeps the newest ones, at most
    // 30 of them and 2 MiB, those of an earlier run going first.
    void folderKeepsTheNewestReports_data()
    {
        QTest::addColumn<int>("earlier"); // left by an earlier run
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("messageBytes");
        QTest::addColumn<int>("keptAtMost");
        QTest::newRow("many small") << 0 << 45 << 100 << 30;
        QTest::newRow("large ones") << 0 << 40 << 200 * 1024 << 10;
        QTest::newRow("after an earlier run's") << 20 << 15 << 100 << 30;
    }
    void folderKeepsTheNewestReports()
    {
        QFETCH(int, earlier);
        QFETCH(int, count);
        QFETCH(int, messageBytes);
        QFETCH(int, keptAtMost);
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("events"));
        const auto start = [&dir] {
            sentry_options_t *options = sentry_options_new();
            sentry_options_set_database_path(options, dir.path().toUtf8().constData());
            return sentry_init(options);
        };
        const auto capture = [messageBytes](const QByteArray &name) {
            const QByteArray text = name + ' ' + QByteArray(messageBytes, 'x');
            const sentry_uuid_t id =
                sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "test", text.constData()));
            return !sentry_uuid_is_nil(&id);
        };
        QCOMPARE(start(), 0);
        for (int i = 0; i < earlier; ++i)
            QVERIFY(capture("earlier " + QByteArray::number(i)));
        sentry_close();

        QCOMPARE(start(), 0);
        for (int i = 0; i < count; ++i)
            QVERIFY(capture("report " + QByteArray::number(i)));

        qint64 bytes = 0;
        QStringList kept;
        for (const QFileInfo &file : QDir(events).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
            bytes += file.size();
            QFile read(file.filePath());
            QVERIFY(read.open(QIODevice::ReadOnly));
            const QJsonObject event = QJsonDocument::fromJson(read.readAll()).object();
            kept << event.value("message").toObject().value("formatted").toString().section(u' ', 0, 1);
        }
        QVERIFY2(kept.size() <= keptAtMost, qPrintable(QString::number(kept.size())));
        QVERIFY2(kept.size() <= 30 && bytes <= qint64(2) << 20, qPrintable(QString::number(bytes)));
        // As many as the bounds allow, the newest ones: those of this run
        // from the last one back, the earlier run's going first.
        QVERIFY(kept.size() >= std::min(count + earlier, keptAtMost) - 1);
        const int ofThisRun = std::min<int>(kept.size(), count);
        for (int i = count - ofThisRun; i < count; ++i)
            QVERIFY2(kept.contains(QStringLiteral("report %1").arg(i)), qPrintable(kept.join(u',')));
    }

    // Closing the reporter puts the earlier handler back.
    void closeRestoresHandlers()
    {
        QTemporaryDir dir;
        struct sigaction before{};
        sigaction(SIGSEGV, nullptr, &before);
        sentry_options_t *options = sentry_options_new();
        sentry_options_set_database_path(options, dir.path().toUtf8().constData());
        QCOMPARE(sentry_init(options), 0);
        struct sigaction during{};
        sigaction(SIGSEGV, nullptr, &during);
        QVERIFY(during.sa_sigaction != before.sa_sigaction);
        sentry_close();
        struct sigaction after{};
        sigaction(SIGSEGV, nullptr, &after);
        QVERIFY(after.sa_sigaction == before.sa_sigaction);
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "--crash-child"))
        return runChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestCrashHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashhandler.moc"
