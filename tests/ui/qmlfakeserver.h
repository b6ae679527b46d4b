#pragma once

// The fake service on loopback as QML tests drive it: what it answers, and
// what reached it. A module registers it (or a subclass) under its own name.

#include "fakeservice.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

class QmlFakeServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url CONSTANT)

public:
    explicit QmlFakeServer(QObject *parent = nullptr);

    QUrl url() const { return m_fake.url(); }
    Q_INVOKABLE QString address(const QString &below) const { return m_fake.url(below).toString(); }

    // Accounts and tokens.
    Q_INVOKABLE int addUser(const QString &email, const QString &password, const QString &name = {});
    Q_INVOKABLE QString issueToken(int userId) { return m_fake.issueToken(userId); }
    Q_INVOKABLE QString issueLinkToken(int userId) { return m_fake.issueLinkToken(userId); }
    Q_INVOKABLE void revokeToken(const QString &token) { m_fake.revokeToken(token); }
    Q_INVOKABLE void setRequireToken(bool require) { m_fake.setRequireToken(require); }

    // What it serves.
    Q_INVOKABLE void setDocument(const QString &path, const QVariant &json);
    Q_INVOKABLE void setFile(const QString &path, const QString &text);
    Q_INVOKABLE void setCollection(const QString &path, const QVariant &items);
    Q_INVOKABLE QVariant collection(const QString &path) const { return m_fake.collection(path).toVariantList(); }

    // How it answers requests that match a pattern.
    Q_INVOKABLE void answer(const QString &method, const QString &pattern, const QVariant &json, int status = 200);
    Q_INVOKABLE void refuse(const QString &method, const QString &pattern, int status, const QString &code = {},
                            const QString &message = {});
    Q_INVOKABLE void fail(const QString &method, const QString &pattern);
    Q_INVOKABLE void delay(const QString &method, const QString &pattern, int ms);

    // What reached it.
    Q_INVOKABLE int requestCount(const QString &method, const QString &pattern) const;
    // The Authorization headers of the requests that matched, oldest first.
    Q_INVOKABLE QStringList authorizations(const QString &method, const QString &pattern) const;
    // The JSON bodies of the requests that matched, oldest first.
    Q_INVOKABLE QVariantList bodies(const QString &method, const QString &pattern) const;
    Q_INVOKABLE QString sha256(const QString &text) const;

    Q_INVOKABLE void clearRequests() { m_fake.clearRequests(); }
    Q_INVOKABLE void clearOverrides() { m_fake.clearOverrides(); }
    Q_INVOKABLE virtual void reset() { m_fake.reset(); }

private:
    QList<FakeRequest> matching(const QString &method, const QString &pattern) const;

    FakeService m_fake;
};
