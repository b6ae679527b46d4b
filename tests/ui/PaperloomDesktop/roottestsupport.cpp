// What the root's QML tests need beside the shared host (module RootTest):
// the fake service on loopback (FakeServer), the one DataStore on an encrypted
// test database served by its thread (TestStore), the platform settings store
// (PlatformSettings), the speech engine registered under "remote"
// (RemoteEngine) and everything logged meanwhile (LogRecorder).
#include "../../app/AppStorage/library/fulldisk.h"
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/settings.h"
#include "appcapabilities.h"
#include "localttsmodelscontroller.h"
#include "logrecorder.h"
#include "qmlfakeserver.h"
#include "qmlteststore.h"
#include "remotetts.h"
#include "testscreens.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

#include <future>
#include <memory>

// The program's DataStore on a database of its own for the test run.
class TestStore : public QmlTestStore
{
    Q_OBJECT

public:
    using QmlTestStore::QmlTestStore;

    static TestStore *instance()
    {
        static TestStore *store = new TestStore;
        return store;
    }

    // Back to a computer without a session: no token, no guest session, user 0.
    Q_INVOKABLE void signedOut()
    {
        Settings *settings = DataStore::instance()->settings();
        settings->setToken(QString());
        settings->setGuestSession(false);
        settings->setUserId(0);
        settings->setUpdateChannel(QStringLiteral("release"));
        settings->setUpdateCanaryKey(QString());
    }

    Q_INVOKABLE void keepGuestSession() { DataStore::instance()->startGuestSession(); }

    // The disk of the library full (every change fails as its journal is
    // written), or room on it again.
    Q_INVOKABLE void setDiskFull(bool full)
    {
        auto path = std::make_shared<std::promise<QString>>();
        std::future<QString> named = path->get_future();
        DataStore::instance()->databaseThread()->call(
            [path](DataBase *db) { path->set_value(db->databaseFilePath()); });
        FullDisk::file = QFile::encodeName(named.get());
        FullDisk::journalFull = full;
    }
};

// The platform settings store, where the service's addresses are read from.
class PlatformSettings : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE void setValue(const QString &key, const QString &value) { QSettings().setValue(key, value); }
    Q_INVOKABLE void remove(const QString &key) { QSettings().remove(key); }
};

// The service's speech engine, registered once under "remote" as the start-up does.
class RemoteEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE QObject *registerOnce()
    {
        LocalTtsModelsController *controller = LocalTtsModelsController::instance();
        if (!controller->ttsEngineForProvider(QStringLiteral("remote")))
            controller->registerTtsEngine(new RemoteTts(AppCapabilities::instance()));
        return controller->ttsEngineForProvider(QStringLiteral("remote"));
    }
};

static void registerRootTestTypes()
{
    QStandardPaths::setTestModeEnabled(true);
    // Before the library opens: its disk can be made full.
    FullDisk::install();
    // The running version, which the update checks compare.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.46"));
    qmlRegisterType<QmlFakeServer>("RootTest", 1, 0, "FakeServer");
    qmlRegisterSingletonType<TestStore>("RootTest", 1, 0, "TestStore", [](QQmlEngine *, QJSEngine *) {
        QJSEngine::setObjectOwnership(TestStore::instance(), QJSEngine::CppOwnership);
        return TestStore::instance();
    });
    qmlRegisterSingletonType<PlatformSettings>("RootTest", 1, 0, "PlatformSettings",
                                               [](QQmlEngine *, QJSEngine *) { return new PlatformSettings; });
    qmlRegisterSingletonType<RemoteEngine>("RootTest", 1, 0, "RemoteEngine",
                                           [](QQmlEngine *, QJSEngine *) { return new RemoteEngine; });
    qmlRegisterSingletonType<LogRecorder>("RootTest", 1, 0, "LogRecorder",
                                          [](QQmlEngine *, QJSEngine *) { return new LogRecorder; });
    useTestScreens();
}
Q_CONSTRUCTOR_FUNCTION(registerRootTestTypes)

#include "roottestsupport.moc"
