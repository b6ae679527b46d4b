// What the pages' QML tests need beside the shared host (module PagesTest):
// the fake service on loopback, open to requests without a token
// (FakeServer), and the one DataStore on an encrypted test database served by
// its thread (TestStore), with plain SQL run on that thread to lay out a
// library and read back what was kept.
#include "AppStorage/datastore.h"
#include "AppStorage/settings.h"
#include "qmlfakeserver.h"
#include "qmlteststore.h"

#include <QtCore/QStandardPaths>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

class FakeServer : public QmlFakeServer
{
    Q_OBJECT

public:
    explicit FakeServer(QObject *parent = nullptr) : QmlFakeServer(parent) { setRequireToken(false); }

    void reset() override
    {
        QmlFakeServer::reset();
        setRequireToken(false);
    }
};

// One for the whole run: every test file has an engine of its own, the
// database stays open across them and closes as the application ends.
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

    Q_INVOKABLE void setUserId(int userId) { DataStore::instance()->settings()->setUserId(userId); }
    // Used without an account (true) or with one (false).
    Q_INVOKABLE void setGuest(bool guest) { DataStore::instance()->settings()->setGuestSession(guest); }
};

static void registerPagesTestTypes()
{
    QStandardPaths::setTestModeEnabled(true);
    qmlRegisterType<FakeServer>("PagesTest", 1, 0, "FakeServer");
    qmlRegisterSingletonType<TestStore>("PagesTest", 1, 0, "TestStore", [](QQmlEngine *, QJSEngine *) {
        QJSEngine::setObjectOwnership(TestStore::instance(), QJSEngine::CppOwnership);
        return TestStore::instance();
    });
}
Q_CONSTRUCTOR_FUNCTION(registerPagesTestTypes)

#include "pagestestsupport.moc"
