/*
 * Declares an API object inside a RestService from QML text, calls its methods as script would and
 * turns what its signals carried into JSON that a test can compare. A test calls create() first,
 * then signIn() if it needs a token, makes a SignalLog on the returned object, and only then calls
 * invoke(), because the log holds just what is emitted after it was made. Expected values pass
 * through substituted() and then jsonMatches(). The fixture works through plain pointers that lead
 * either to its own engine and fake or to the caller's, which must outlive it.
 */
#include "networktestsupport.h"

#include "highlightchanges.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaMethod>
#include <QtQml/QQmlComponent>
#include <QtTest/QTest>

NetworkFixture::NetworkFixture()
    : m_ownEngine(std::make_unique<QQmlEngine>()), m_ownFake(std::make_unique<FakeService>())
{
    m_engine = m_ownEngine.get();
    m_fake = m_ownFake.get();
    m_engine->addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
    if (!m_fake->start())
        qFatal("the fake service could not listen on 127.0.0.1");
}

NetworkFixture::NetworkFixture(QQmlEngine *engine, FakeService *fake, QNetworkAccessManager *manager)
    : m_engine(engine), m_fake(fake), m_manager(manager)
{
    m_fake->reset();
}

NetworkFixture::~NetworkFixture()
{
    // The QML object goes before the engine that made it; an engine and fake of the fixture's own
    // follow when the members are destroyed.
    m_root.reset();
}

QObject *NetworkFixture::create(const QString &type, const QString &body)
{
    // The object of an earlier create() dies here, so pointers got from that call or from
    // service() no longer hold.
    m_root.reset();
    m_service = nullptr;
    // The two-text form of arg() fills both places in one pass, so a "%1" inside the body stays as
    // written.
    const QByteArray source = QStringLiteral(
        "import QtQml\nimport Network\nRestService {\n    timeout: 400\n    %1 { %2 }\n}\n")
        .arg(type, body).toUtf8();
    QQmlComponent component(m_engine);
    component.setData(source, QUrl::fromLocalFile(QStringLiteral("/network-tests/Holder.qml")));
    m_root.reset(component.create());
    if (!m_root) {
        m_error = component.errorString();
        qWarning().noquote() << "cannot make" << type << m_error;
        return nullptr;
    }
    m_service = qobject_cast<RestService *>(m_root.get());
    m_service->setUrl(m_fake->url());
    if (m_manager)
        m_service->setNetworkAccessManager(m_manager);
    auto list = m_service->apis();
    return list.count(&list) ? list.at(&list, 0) : nullptr;
}

int NetworkFixture::signIn()
{
    const QJsonObject user = m_fake->addUser(QStringLiteral("reader%1@example.org").arg(QDateTime::currentMSecsSinceEpoch()),
                                            QStringLiteral("password1"));
    const int id = user.value(QLatin1String("id")).toInt();
    m_service->setCommonHeaders(m_fake->issueToken(id));
    return id;
}

QJSValue NetworkFixture::invoke(QObject *object, const QString &method, const QJsonArray &args)
{
    QJSValue self = m_engine->newQObject(object);
    QJSValue function = self.property(method);
    if (!function.isCallable()) {
        // A missing method gives undefined, not an error value, so lastError() is what tells it
        // from a method that returns nothing.
        m_error = QStringLiteral("no method %1").arg(method);
        return QJSValue(QJSValue::UndefinedValue);
    }
    QJSValueList values;
    for (const QJsonValue &arg : args)
        values.append(m_engine->toScriptValue(arg));
    const QJSValue result = function.callWithInstance(self, values);
    if (result.isError())
        m_error = result.toString();
    return result;
}

QJsonValue toJson(const QVariant &value)
{
    QVariant v = value;
    // A script value is unwrapped first, so that the checks below see the type inside it.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<HighlightChanges>())
        return QJsonObject{ { QStringLiteral("changes"), v.value<HighlightChanges>().changes } };
    if (v.metaType() == QMetaType::fromType<QJsonObject>())
        return v.toJsonObject();
    if (v.metaType() == QMetaType::fromType<QJsonArray>())
        return v.toJsonArray();
    if (v.metaType() == QMetaType::fromType<QJsonValue>())
        return v.toJsonValue();
    if (v.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromLatin1(v.toByteArray());
    return QJsonValue::fromVariant(v);
}

QJsonValue substituted(const QJsonValue &value, const QHash<QString, QJsonValue> &vars)
{
    // The whole text must be the name: with $user as 12, "$user" becomes the number 12, while
    // "$user-x" is looked up under that full text and stays if unknown. A replaced value is not
    // searched again.
    if (value.isString() && value.toString().startsWith(QLatin1Char('$')))
        return vars.value(value.toString(), value);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(substituted(v, vars));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), substituted(it.value(), vars));
        return out;
    }
    return value;
}

bool jsonMatches(const QJsonValue &expected, const QJsonValue &actual)
{
    // A member that is absent reads as undefined, and "*" accepts that as well.
    if (expected.isString() && expected.toString() == QLatin1String("*"))
        return true;
    // qFuzzyCompare works relative to the size of its operands, so against 0 even 1e-13 would
    // fail; adding 1 to both makes it compare 1 with 1.0000000000001, which passes.
    if (expected.isDouble())
        return actual.isDouble() && qFuzzyCompare(expected.toDouble() + 1, actual.toDouble() + 1);
    if (expected.isObject()) {
        if (!actual.isObject())
            return false;
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        if (e.isEmpty())
            return a.isEmpty(); // {} asks for an empty object
        // Only the expected members are looked at: {"id":1} accepts {"id":1,"title":"x"}.
        for (auto it = e.begin(); it != e.end(); ++it) {
            if (!jsonMatches(it.value(), a.value(it.key())))
                return false;
        }
        return true;
    }
    if (expected.isArray()) {
        if (!actual.isArray() || expected.toArray().size() != actual.toArray().size())
            return false;
        for (qsizetype i = 0; i < expected.toArray().size(); ++i) {
            if (!jsonMatches(expected.toArray().at(i), actual.toArray().at(i)))
                return false;
        }
        return true;
    }
    return expected == actual;
}

SignalLog::SignalLog(QObject *target, const QStringList &ignored)
{
    const QMetaObject *meta = target->metaObject();
    // Starting after QObject's own methods leaves out destroyed and objectNameChanged, while
    // signals of classes in between are kept.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Signal || ignored.contains(name))
            continue;
        m_spies.append({ name, std::make_shared<QSignalSpy>(target, method) });
    }
}

QList<SignalLog::Entry> SignalLog::entries() const
{
    QList<Entry> out;
    for (const auto &[name, spy] : m_spies) {
        for (const QList<QVariant> &args : *spy) {
            QJsonArray json;
            for (const QVariant &arg : args)
                json.append(toJson(arg));
            out.append({ name, json });
        }
    }
    return out;
}

QList<SignalLog::Entry> SignalLog::entries(const QString &name) const
{
    QList<Entry> out;
    for (const Entry &e : entries()) {
        if (e.name == name)
            out.append(e);
    }
    return out;
}

bool SignalLog::waitFor(const QString &name, int timeout) const
{
    return waitForAny({ name }, timeout);
}

bool SignalLog::waitForAny(const QStringList &names, int timeout) const
{
    // An emission recorded before the call counts too, so this returns at once when an answer has
    // already come. An ignored signal has no spy and would run into the timeout.
    return QTest::qWaitFor([&] {
        for (const auto &[name, spy] : m_spies) {
            if (names.contains(name) && !spy->isEmpty())
                return true;
        }
        return false;
    }, timeout);
}
