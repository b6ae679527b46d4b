#pragma once

#include "apirequest.h"
#include "network_global.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtQml/QQmlListProperty>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;
class ApiCall;

// Holds one base URL of the service with what every request to it shares: the
// network access manager and the common headers (API version, device,
// application and, once set, the session token). The API objects declared
// inside it send their requests through it.
//
// The token is sent only in the Authorization header and only to this base
// URL (redirects are followed within the same origin alone); it is never
// logged.
class NETWORK_EXPORT RestService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QNetworkAccessManager *networkAccessManager READ networkAccessManager WRITE setNetworkAccessManager NOTIFY networkAccessManagerChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool tokenAccepted READ tokenAccepted NOTIFY tokenAcceptedChanged)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)
    Q_PROPERTY(bool tokenAwaited READ tokenAwaited WRITE setTokenAwaited NOTIFY tokenAwaitedChanged)
    Q_PROPERTY(QQmlListProperty<QObject> apis READ apis)
    Q_CLASSINFO("DefaultProperty", "apis")

public:
    static constexpr int DefaultTimeoutMs = 30000;
    static const char *const ApiVersion;

    explicit RestService(QObject *parent = nullptr);
    ~RestService() override;

    QNetworkAccessManager *networkAccessManager() const;
    void setNetworkAccessManager(QNetworkAccessManager *manager);
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    bool tokenAccepted() const;
    int timeout() const { return m_timeout; }
    void setTimeout(int ms);
    QQmlListProperty<QObject> apis();

    // The headers of every later request; the token unless empty.
    Q_INVOKABLE void setCommonHeaders(const QString &token);
    // A session's token is on its way (a session kept on this computer that
    // is about to be resumed): requests that go with the session's token
    // wait for it, at most their time-out, rather than leave without it to be
    // refused. With it false they go as they stand.
    bool tokenAwaited() const { return m_tokenAwaited; }
    void setTokenAwaited(bool awaited);
    QString token() const { return m_token; }

    // The service took this token (a sign-in answered with it, or a request
    // carrying it succeeded).
    void markTokenAccepted(const QString &token);
    // The service turned the session's token down.
    void reportUnauthorized();

    // Sends a request; `done` is called exactly once on this thread unless the
    // request is cancelled or `context` is destroyed first. Returns a handle
    // for cancel().
    quint64 send(const ApiRequest &request, QObject *context,
                 std::function<void(const ApiReply &)> done);
    // Stops a request; its `done` is not called.
    void cancel(quint64 handle);
    bool isRunning(quint64 handle) const { return m_calls.contains(handle); }
    // Stops every request in flight or held, as cancel() does each: no
    // answer of theirs is given.
    void cancelAll();
    // The program's end (the application's aboutToQuit, or this holder
    // going): every request is cancelled, and later ones are not sent.
    void endAll();
    bool hasEnded() const { return m_ended; }

    // The URL a request goes to, or an invalid URL when the request cannot go
    // (no base URL, a base URL that isn't allowed, a bad path segment).
    QUrl urlFor(const QStringList &path, const QUrlQuery &query = {}) const;

signals:
    void networkAccessManagerChanged();
    void urlChanged();
    void tokenAcceptedChanged();
    void timeoutChanged();
    void tokenAwaitedChanged();
    void unauthorized();

private:
    friend class ApiCall;
    void finishCall(ApiCall *call, const ApiReply &reply, bool carriedSessionToken);
    void startCall(ApiCall *call);
    void hold(ApiCall *call);
    void dropHeld(ApiCall *call);
    void releaseHeld();
    // A request refused for want of the session's token: sent again with it
    // when it is there, or held for it while it is on its way. False when
    // no token is to be had, and the refusal stands.
    bool sendAgainWithToken(ApiCall *call);

    static void appendApi(QQmlListProperty<QObject> *list, QObject *object);
    static qsizetype apiCount(QQmlListProperty<QObject> *list);
    static QObject *apiAt(QQmlListProperty<QObject> *list, qsizetype index);
    static void clearApis(QQmlListProperty<QObject> *list);

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkAccessManager *m_ownManager = nullptr;
    QUrl m_url;
    QString m_token;
    QString m_acceptedToken;
    int m_timeout = DefaultTimeoutMs;
    bool m_tokenAwaited = false;
    bool m_ended = false;
    QList<QPointer<ApiCall>> m_held;
    QList<QObject *> m_apis;
    QHash<quint64, ApiCall *> m_calls;
    quint64 m_nextHandle = 1;
};
