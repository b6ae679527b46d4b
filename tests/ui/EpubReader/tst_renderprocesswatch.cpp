// The watch over a book's renderer never signals a process it has not
// checked to be a web engine renderer of this program: a process id handed
// to it that names another process (one of this program's own children, or
// a process that is gone) is not watched, and the process lives on.

#include "readerlayers.h"
#include "renderprocesswatch.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/types.h>

class TestRenderProcessWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchesOnlyRenderersOfThisProgram_data();
    void watchesOnlyRenderersOfThisProgram();
    void watchesARendererWhoseTitleHidesItsArguments();
    void takenOutWatchesNothing();
};

void TestRenderProcessWatch::watchesOnlyRenderersOfThisProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a child of this program that is no renderer") << QStringLiteral("child");
    QTest::newRow("this program itself") << QStringLiteral("self");
    QTest::newRow("a process that is gone") << QStringLiteral("gone");
}

void TestRenderProcessWatch::watchesOnlyRenderersOfThisProgram()
{
    QFETCH(QString, kind);
    QProcess child;
    qint64 pid = 0;
    if (kind == QLatin1String("self")) {
        pid = QCoreApplication::applicationPid();
    } else {
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        pid = child.processId();
        if (kind == QLatin1String("gone")) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not a renderer of this program")));

    RenderProcessWatch watch;
    QVERIFY(watch.active());
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    QSignalSpy ended(&watch, &RenderProcessWatch::ended);
    // As the view would hand it over, with the page loading and then
    // settled: the most the watch could make of it.
    watch.setLoading(true);
    watch.setPid(pid);
    QTest::qWait(1000);
    watch.setLoading(false);
    watch.setSettled(true);
    QTest::qWait(500);
    QCOMPARE(sampled.count(), 0);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(watch.residentBytes(), 0);
    QVERIFY(watch.takeEnd().isEmpty());
    if (kind == QLatin1String("child")) {
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        child.waitForFinished();
    }
}

// The engine's helpers set their title over their arguments, as the program
// starts them: one string, its words apart by blanks. Such a renderer is
// watched all the same (a program whose renderers went unwatched held no
// bound at all).
void TestRenderProcessWatch::watchesARendererWhoseTitleHidesItsArguments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString helper = dir.filePath(QStringLiteral("QtWebEngineProcess"));
    QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), helper));
    QVERIFY(QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcess child;
    // exec: the helper takes the shell's place, a child of this program.
    child.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("exec -a \"$1 --type=renderer --lang=en\" \"$1\" 30"),
                 QStringLiteral("bash"), helper});
    QVERIFY(child.waitForStarted());
    // Once the shell has made way for the helper.
    const auto isHelper = [&child] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(child.processId()));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QtWebEngineProc";
    };
    QTRY_VERIFY(isHelper());

    RenderProcessWatch watch;
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    QSignalSpy ended(&watch, &RenderProcessWatch::ended);
    watch.setPid(child.processId());
    QTRY_VERIFY(sampled.count() > 0);
    QVERIFY(watch.residentBytes() > 0);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    child.waitForFinished();
}

void TestRenderProcessWatch::takenOutWatchesNothing()
{
    ReaderLayers::takeOutForTests(ReaderLayers::ProcessWatch);
    RenderProcessWatch watch;
    ReaderLayers::takeOutForTests(0);
    QVERIFY(!watch.active());
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    watch.setPid(QCoreApplication::applicationPid());
    QTest::qWait(600);
    QCOMPARE(sampled.count(), 0);
}

QTEST_GUILESS_MAIN(TestRenderProcessWatch)

#include "tst_renderprocesswatch.moc"
