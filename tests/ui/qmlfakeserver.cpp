/*
 * Lets QML tests script a fake HTTP service and look at the requests it received. The setters turn
 * QML values into the JSON and bytes that the wrapped service takes, and pass them on. The readers
 * filter its request log by method and path pattern through matching().
 */
#include "qmlfakeserver.h"

#include "qmlvalues.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>

QmlFakeServer::QmlFakeServer(QObject *parent) : QObject(parent)
{
    // Without a listening service no test could get an answer, so the whole run ends here.
    if (!m_fake.start())
        qFatal("the fake service could not listen on 127.0.0.1");
}

int QmlFakeServer::addUser(const QString &email, const QString &password, const QString &name)
{
    // An answer without a numeric id gives 0.
    return m_fake.addUser(email, password, name).value(QLatin1String("id")).toInt();
}

void QmlFakeServer::setDocument(const QString &path, const QVariant &json)
{
    m_fake.setDocument(path, QmlValues::json(json));
}

void QmlFakeServer::setFile(const QString &path, const QString &text)
{
    m_fake.setFile(path, text.toUtf8(), "application/octet-stream");
}

void QmlFakeServer::setCollection(const QString &path, const QVariant &items)
{
    // A value that doesn't convert to a JSON array becomes an empty collection, without an error.
    m_fake.setCollection(path, QmlValues::json(items).toArray());
}

void QmlFakeServer::answer(const QString &method, const QString &pattern, const QVariant &json, int status)
{
    m_fake.answer(method.toLatin1(), pattern, QmlValues::json(json), status);
}

void QmlFakeServer::refuse(const QString &method, const QString &pattern, int status, const QString &code,
                           const QString &message)
{
    m_fake.refuse(method.toLatin1(), pattern, status, code, message);
}

void QmlFakeServer::fail(const QString &method, const QString &pattern)
{
    m_fake.fail(method.toLatin1(), pattern);
}

void QmlFakeServer::delay(const QString &method, const QString &pattern, int ms)
{
    m_fake.delay(method.toLatin1(), pattern, ms);
}

int QmlFakeServer::requestCount(const QString &method, const QString &pattern) const
{
    return m_fake.requestCount(method.toLatin1(), pattern);
}

QList<FakeRequest> QmlFakeServer::matching(const QString &method, const QString &pattern) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_fake.requests()) {
        // The method is compared exactly, so "get" finds no "GET" request; the path goes by the
        // service's own pattern rules.
        if (r.method == method.toLatin1() && FakeService::matches(pattern, r.path))
            out << r;
    }
    return out;
}

QStringList QmlFakeServer::authorizations(const QString &method, const QString &pattern) const
{
    QStringList out;
    // Each matching request adds one entry, in the order of the request log, so an index here
    // means the same request as in bodies() for the same arguments.
    for (const FakeRequest &r : matching(method, pattern))
        out << QString::fromUtf8(r.header("authorization"));
    return out;
}

QVariantList QmlFakeServer::bodies(const QString &method, const QString &pattern) const
{
    QVariantList out;
    for (const FakeRequest &r : matching(method, pattern))
        out.append(r.json().toVariant());
    return out;
}

QString QmlFakeServer::sha256(const QString &text) const
{
    // Hashes the same UTF-8 bytes that setFile() serves for this text, so the result is the
    // checksum of such a file, as 64 lowercase hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
