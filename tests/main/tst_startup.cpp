#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Starts the real program on the test X server and checks that it comes up
// and stays up with its QML loaded.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void startsAndStaysUp()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(PAPERLOOM_APP_PATH), {});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));

        // Still running after start-up means the root QML object was created
        // (a failure exits with -1 straight away).
        QVERIFY2(!app.waitForFinished(4000),
                 qPrintable(QStringLiteral("exited with %1: %2")
                                .arg(app.exitCode())
                                .arg(QString::fromLocal8Bit(app.readAll()))));
        const QString output = QString::fromLocal8Bit(app.readAll());
        QVERIFY2(!output.contains(QLatin1String("qrc:/qt/qml/")) || !output.contains(QLatin1String("rror")),
                 qPrintable(output));

        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
