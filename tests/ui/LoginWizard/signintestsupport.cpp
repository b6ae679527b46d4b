// What the sign-in window's QML tests need beside the shared host: the fake
// service on loopback (module LoginWizardTest, type FakeServer), the log
// (LogRecorder), and screens of a given size for the offscreen platform. The
// pages handed to the desktop are the host's OpenedUrls (module PaperloomTest).
#include "fakeservice.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QMutex>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

namespace {

QJsonValue jsonOf(const QVariant &value)
{
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    return QJsonValue::fromVariant(v);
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

    Q_INVOKABLE int addUser(const QString &email, const QString &password, const QString &name = {})
    {
        return m_fake.addUser(email, password, name).value(QLatin1String("id")).toInt();
    }
    Q_INVOKABLE QString issueLinkToken(int userId) { return m_fake.issueLinkToken(userId); }
    Q_INVOKABLE void answer(const QString &method, const QString &pattern, const QVariant &json, int status = 200)
    {
        m_fake.answer(method.toLatin1(), pattern, jsonOf(json), status);
    }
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
    Q_INVOKABLE void clearOverrides() { m_fake.clearOverrides(); }
    Q_INVOKABLE void reset() { m_fake.reset(); }

private:
    FakeService m_fake;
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
                s_instance->m_messages.append(QString::fromLatin1(context.category ? context.category : "default")
                                              + QStringLiteral(": ") + text);
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    QStringList m_messages;
    static inline LogRecorder *s_instance = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
};

static void registerSignInTestTypes()
{
    qmlRegisterType<FakeServer>("LoginWizardTest", 1, 0, "FakeServer");
    qmlRegisterSingletonType<LogRecorder>("LoginWizardTest", 1, 0, "LogRecorder",
                                          [](QQmlEngine *, QJSEngine *) { return new LogRecorder; });
    // Screens of a given size (a JSON file of the offscreen platform).
    const QString screens = qEnvironmentVariable("PAPERLOOM_TEST_SCREENS");
    if (!screens.isEmpty() && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
}
Q_CONSTRUCTOR_FUNCTION(registerSignInTestTypes)

#include "signintestsupport.moc"
