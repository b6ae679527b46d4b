// What the pages' QML tests need beside the shared host (module PagesTest):
// the fake service on loopback (FakeServer) and the one DataStore on an
// encrypted test database served by its thread (TestStore), with plain SQL
// run on that thread to lay out a library and read back what was kept.
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "../../app/AppStorage/storesql.h"
#include "fakeservice.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QTest>

#include <future>

namespace {

QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QJsonValue jsonOf(const QVariant &value)
{
    return QJsonValue::fromVariant(plain(value));
}

} // namespace

class FakeServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url CONSTANT)

public:
    explicit FakeServer(QObject *parent = nullptr) : QObject(parent)
    {
        if (!m_fake.start())
            qFatal("the fake service could not listen on 127.0.0.1");
        m_fake.setRequireToken(false);
    }

    QUrl url() const { return m_fake.url(); }

    Q_INVOKABLE void setCollection(const QString &path, const QVariant &items)
    {
        m_fake.setCollection(path, jsonOf(items).toArray());
    }
    Q_INVOKABLE QVariant collection(const QString &path) const { return m_fake.collection(path).toVariantList(); }
    Q_INVOKABLE void answer(const QString &method, const QString &pattern, const QVariant &json, int status = 200)
    {
        m_fake.answer(method.toLatin1(), pattern, jsonOf(json), status);
    }
    Q_INVOKABLE void refuse(const QString &method, const QString &pattern, int status, const QString &code = {},
                            const QString &message = {})
    {
        m_fake.refuse(method.toLatin1(), pattern, status, code, message);
    }
    Q_INVOKABLE void fail(const QString &method, const QString &pattern) { m_fake.fail(method.toLatin1(), pattern); }
    Q_INVOKABLE void delay(const QString &method, const QString &pattern, int ms)
    {
        m_fake.delay(method.toLatin1(), pattern, ms);
    }
    Q_INVOKABLE int requestCount(const QString &method, const QString &pattern) const
    {
        return m_fake.requestCount(method.toLatin1(), pattern);
    }
    // The JSON bodies of the requests that matched, oldest first.
    Q_INVOKABLE QVariantList bodies(const QString &method, const QString &pattern) const
    {
        QVariantList out;
        for (const FakeRequest &r : m_fake.requests()) {
            if (r.method == method.toLatin1() && FakeService::matches(pattern, r.path))
                out.append(r.json().toVariant());
        }
        return out;
    }
    Q_INVOKABLE void clearRequests() { m_fake.clearRequests(); }
    Q_INVOKABLE void clearOverrides() { m_fake.clearOverrides(); }
    Q_INVOKABLE void reset()
    {
        m_fake.reset();
        m_fake.setRequireToken(false);
    }

private:
    FakeService m_fake;
};

// The program's DataStore on a database of its own for the test run.
class TestStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString booksFolder READ booksFolder CONSTANT)

public:
    explicit TestStore(QObject *parent = nullptr) : QObject(parent) {}

    // One for the whole run: every test file has an engine of its own, the
    // database stays open across them and closes as the application ends.
    static TestStore *instance()
    {
        static TestStore *store = [] {
            auto *s = new TestStore;
            qAddPostRoutine([] {
                if (TestStore::instance()->m_opened)
                    DataStore::instance()->databaseThread()->stopThread();
                QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
                TestStore::instance()->m_dir.remove();
            });
            return s;
        }();
        return store;
    }

    QString booksFolder() const { return m_dir.filePath(QStringLiteral("books")); }

    // Opens the database (once) and waits until the store is ready.
    Q_INVOKABLE bool open()
    {
        DataStore *store = DataStore::instance();
        if (!m_opened) {
            m_opened = true;
            DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                                    [] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                                    [] { return QByteArray(); }});
            DataBase::setBooksFolder(booksFolder());
            QDir().mkpath(booksFolder());
            store->openDatabase(m_dir.path());
        }
        return QTest::qWaitFor([store] { return store->ready(); }, 15000);
    }

    Q_INVOKABLE bool isOpenRequested() const { return m_opened; }

    Q_INVOKABLE void setUserId(int userId) { DataStore::instance()->settings()->setUserId(userId); }
    // Used without an account (true) or with one (false).
    Q_INVOKABLE void setGuest(bool guest) { DataStore::instance()->settings()->setGuestSession(guest); }

    // Runs one statement on the database thread after every job queued
    // before it, and gives the rows back as lists of values.
    Q_INVOKABLE QVariantList sql(const QString &statement, const QVariant &binds = {})
    {
        QVariantMap bindMap = plain(binds).toMap();
        for (auto it = bindMap.begin(); it != bindMap.end(); ++it)
            it.value() = plain(it.value());
        QVariantList rows;
        for (const QVariantList &row : StoreSql::sql(statement, bindMap))
            rows << QVariant(row);
        return rows;
    }

    Q_INVOKABLE QString json(const QVariant &value) const
    {
        return QString::fromUtf8(QJsonDocument::fromVariant(plain(value)).toJson(QJsonDocument::Compact));
    }

private:
    QTemporaryDir m_dir;
    bool m_opened = false;
};

static void registerPagesTestTypes()
{
    QStandardPaths::setTestModeEnabled(true);
    qmlRegisterType<FakeServer>("PagesTest", 1, 0, "FakeServer");
    qmlRegisterSingletonType<TestStore>("PagesTest", 1, 0, "TestStore", [](QQmlEngine *, QJSEngine *engine) {
        QJSEngine::setObjectOwnership(TestStore::instance(), QJSEngine::CppOwnership);
        Q_UNUSED(engine)
        return TestStore::instance();
    });
}
Q_CONSTRUCTOR_FUNCTION(registerPagesTestTypes)

#include "pagestestsupport.moc"
