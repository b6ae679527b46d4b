// What the root's QML tests need beside the shared host (module RootTest):
// the fake service on loopback (FakeServer), the one DataStore on an encrypted
// test database served by its thread (TestStore), the platform settings store
// (PlatformSettings), the speech engine registered under "remote"
// (RemoteEngine) and everything logged meanwhile (LogRecorder).
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "../../app/AppStorage/storesql.h"
#include "AppStorage/settings.h"
#include "appcapabilities.h"
#include "fakeservice.h"
#include "localttsmodelscontroller.h"
#include "remotetts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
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
    }

    QUrl url() const { return m_fake.url(); }
    Q_INVOKABLE QString address(const QString &below) const { return m_fake.url(below).toString(); }

    Q_INVOKABLE int addUser(const QString &email, const QString &password)
    {
        return m_fake.addUser(email, password).value(QLatin1String("id")).toInt();
    }
    Q_INVOKABLE QString issueToken(int userId) { return m_fake.issueToken(userId); }
    Q_INVOKABLE QString issueLinkToken(int userId) { return m_fake.issueLinkToken(userId); }
    Q_INVOKABLE void revokeToken(const QString &token) { m_fake.revokeToken(token); }
    Q_INVOKABLE void setRequireToken(bool require) { m_fake.setRequireToken(require); }
    Q_INVOKABLE void setDocument(const QString &path, const QVariant &json) { m_fake.setDocument(path, jsonOf(json)); }
    Q_INVOKABLE void setFile(const QString &path, const QString &text)
    {
        m_fake.setFile(path, text.toUtf8(), "application/octet-stream");
    }
    Q_INVOKABLE void setCollection(const QString &path, const QVariant &items)
    {
        m_fake.setCollection(path, jsonOf(items).toArray());
    }
    Q_INVOKABLE void answer(const QString &method, const QString &pattern, const QVariant &json, int status = 200)
    {
        m_fake.answer(method.toLatin1(), pattern, jsonOf(json), status);
    }
    Q_INVOKABLE void refuse(const QString &method, const QString &pattern, int status)
    {
        m_fake.refuse(method.toLatin1(), pattern, status);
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
    // The Authorization headers of the requests that matched, oldest first.
    Q_INVOKABLE QStringList authorizations(const QString &method, const QString &pattern) const
    {
        QStringList out;
        for (const FakeRequest &r : m_fake.requests()) {
            if (r.method == method.toLatin1() && FakeService::matches(pattern, r.path))
                out << QString::fromUtf8(r.header("authorization"));
        }
        return out;
    }
    Q_INVOKABLE QVariantList bodies(const QString &method, const QString &pattern) const
    {
        QVariantList out;
        for (const FakeRequest &r : m_fake.requests()) {
            if (r.method == method.toLatin1() && FakeService::matches(pattern, r.path))
                out.append(r.json().toVariant());
        }
        return out;
    }
    Q_INVOKABLE QString sha256(const QString &text) const
    {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    Q_INVOKABLE void clearRequests() { m_fake.clearRequests(); }
    Q_INVOKABLE void clearOverrides() { m_fake.clearOverrides(); }
    Q_INVOKABLE void reset() { m_fake.reset(); }

private:
    FakeService m_fake;
};

// The program's DataStore on a database of its own for the test run.
class TestStore : public QObject
{
    Q_OBJECT

public:
    explicit TestStore(QObject *parent = nullptr) : QObject(parent) {}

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

    // Opens the database (once) and waits until the store is ready.
    Q_INVOKABLE bool open()
    {
        DataStore *store = DataStore::instance();
        if (!m_opened) {
            m_opened = true;
            DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5b')); },
                                    [] { return std::optional<QByteArray>(QByteArray(32, '\x5b')); },
                                    [] { return QByteArray(); }});
            const QString books = m_dir.filePath(QStringLiteral("books"));
            DataBase::setBooksFolder(books);
            QDir().mkpath(books);
            store->openDatabase(m_dir.path());
        }
        return QTest::qWaitFor([store] { return store->ready(); }, 15000);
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

// Every message logged while the test runs, as "<category>: <text>".
class LogRecorder : public QObject
{
    Q_OBJECT

public:
    explicit LogRecorder(QObject *parent = nullptr) : QObject(parent)
    {
        s_instance = this;
        s_previous = qInstallMessageHandler(&LogRecorder::handle);
    }
    ~LogRecorder() override
    {
        qInstallMessageHandler(s_previous);
        s_instance = nullptr;
    }

    Q_INVOKABLE QStringList messages() const
    {
        QMutexLocker lock(&s_mutex);
        return m_messages;
    }
    Q_INVOKABLE QString text() const { return messages().join(QLatin1Char('\n')); }
    Q_INVOKABLE void clear()
    {
        QMutexLocker lock(&s_mutex);
        m_messages.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        {
            QMutexLocker lock(&s_mutex);
            if (s_instance)
                s_instance->m_messages.append(text);
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    QStringList m_messages;
    static inline LogRecorder *s_instance = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
};

static void registerRootTestTypes()
{
    QStandardPaths::setTestModeEnabled(true);
    // The running version, which the update checks compare.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.46"));
    qmlRegisterType<FakeServer>("RootTest", 1, 0, "FakeServer");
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
    const QString screens = qEnvironmentVariable("PAPERLOOM_TEST_SCREENS");
    if (!screens.isEmpty() && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
}
Q_CONSTRUCTOR_FUNCTION(registerRootTestTypes)

#include "roottestsupport.moc"
