#include "restservice.h"

#include "appcapabilities.h"
#include "networklog.h"
#include "urlpolicy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSysInfo>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <utility>

const char *const RestService::ApiVersion = "1";

ApiRequest ApiRequest::json(const QByteArray &verb, const QStringList &path, const QJsonValue &body)
{
    ApiRequest request;
    request.verb = verb;
    request.path = path;
    if (body.isObject())
        request.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        request.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return request;
}

// One request in flight: the reply, its bounds and its single answer.
class ApiCall : public QObject
{
public:
    ApiCall(RestService *service, quint64 handle, const ApiRequest &request, QObject *context,
            std::function<void(const ApiReply &)> done)
        : QObject(service), m_service(service), m_handle(handle), m_request(request),
          m_context(context), m_hasContext(context != nullptr), m_done(std::move(done))
    {
    }

    // Whether the request goes with the service's session token (and not
    // with a token of its own, or none).
    bool wantsSessionToken() const { return m_request.withToken && !m_request.bearer; }

    void start(QNetworkAccessManager *manager, const QUrl &url, const QString &sessionToken,
               int timeout)
    {
        if (m_cancelled)
            return;
        if (m_holdTimer)
            m_holdTimer->stop();
        if (m_reply) {
            // A second attempt: what came of the first is let go.
            letGoOfReply();
        }
        m_buffer.clear();
        m_received = 0;
        m_tooLarge = false;
        m_writeFailed = false;
        m_sessionToken.clear();
        QNetworkRequest req(url);
        req.setRawHeader("Accept", m_request.expectJson ? "application/json" : "*/*");
        req.setRawHeader("X-Api-Version", RestService::ApiVersion);
        req.setRawHeader("X-Device", deviceName());
        req.setRawHeader("X-Application", applicationName());
        req.setHeader(QNetworkRequest::UserAgentHeader, applicationName());
        if (m_request.bearer) {
            if (!m_request.bearer->isEmpty())
                req.setRawHeader("Authorization", "Bearer " + m_request.bearer->toUtf8());
        } else if (m_request.withToken && !sessionToken.isEmpty()) {
            req.setRawHeader("Authorization", "Bearer " + sessionToken.toUtf8());
            m_sessionToken = sessionToken;
        }
        if (m_request.bodyDevice || !m_request.body.isEmpty()) {
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          m_request.contentType.isEmpty() ? QByteArray("application/json")
                                                          : m_request.contentType);
        }
        // The token must not follow a redirect to another host.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
        req.setTransferTimeout(timeout);

        if (m_request.bodyDevice)
            m_reply = manager->sendCustomRequest(req, m_request.verb, m_request.bodyDevice);
        else
            m_reply = manager->sendCustomRequest(req, m_request.verb, m_request.body);
        // The reply stays the manager's child: a manager that goes takes its
        // replies with it, so that none is left to announce its end through a
        // manager that is gone (a reply aborted after its manager was
        // destroyed crashed the program's end).
        qCDebug(lcNetwork).noquote() << "request" << m_request.verb << url.path();

        connect(m_reply, &QNetworkReply::readyRead, this, [this] { readAvailable(); });
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (m_request.onDownloadProgress)
                m_request.onDownloadProgress(received, total);
        });
        connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (m_request.onUploadProgress && total > 0)
                m_request.onUploadProgress(sent, total);
        });
        // The request's time-out ends it as a cancel would: told apart
        // here, since this call cancels only after letting go of the reply,
        // and marked on it before its end is announced, so that whoever
        // follows the service's reach hears of an unanswered service.
        connect(m_reply, &QNetworkReply::errorOccurred, this, [this](QNetworkReply::NetworkError error) {
            if (error == QNetworkReply::OperationCanceledError && !m_cancelled && !m_tooLarge && !m_writeFailed)
                m_reply->setProperty(AppCapabilities::unansweredProperty, true);
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

    // Keeps the request back until the session's token is there; it fails
    // as timed out when none comes within its time-out, having never left.
    void holdForToken(int timeout)
    {
        if (!m_holdTimer) {
            m_holdTimer = new QTimer(this);
            m_holdTimer->setSingleShot(true);
            connect(m_holdTimer, &QTimer::timeout, this, [this] {
                m_service->dropHeld(this);
                ApiReply reply;
                reply.timedOut = true;
                reply.message = QCoreApplication::translate("Network", "You are not signed in to the service yet.");
                deliver(reply);
            });
        }
        m_holdTimer->start(timeout);
    }

    // Ends a request that could not be sent, on a later turn of the event loop
    // so that the caller's answer never arrives inside its own call.
    void failLater(const QString &message)
    {
        QTimer::singleShot(0, this, [this, message] {
            ApiReply reply;
            reply.offline = true;
            reply.message = message;
            deliver(reply);
        });
    }

    // Stops the request for good: nothing of its reply reaches this call
    // any more (its connections go first), and its answer is never given.
    void abort()
    {
        m_cancelled = true;
        m_done = nullptr;
        if (m_holdTimer)
            m_holdTimer->stop();
        letGoOfReply(true);
    }

    ~ApiCall() override { letGoOfReply(true); }

private:
    void letGoOfReply(bool stop = false)
    {
        if (!m_reply)
            return;
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        if (stop && reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }

    static QByteArray deviceName()
    {
        return (QSysInfo::productType() + QLatin1Char('-') + QSysInfo::currentCpuArchitecture()).toUtf8();
    }

    static QByteArray applicationName()
    {
        const QString version = QCoreApplication::applicationVersion();
        return ("Paperloom/" + (version.isEmpty() ? QStringLiteral("0") : version)).toUtf8();
    }

    int status() const
    {
        return m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    }

    void readAvailable()
    {
        if (!m_reply || m_cancelled || !m_reply->isOpen())
            return;
        const int code = status();
        const QByteArray data = m_reply->readAll();
        const bool success = code >= 200 && code < 300;
        if (success && m_request.sink) {
            if (m_request.sink->write(data) != data.size()) {
                m_writeFailed = true;
                m_reply->abort();
            }
            m_received += data.size();
            return;
        }
        if (success && m_request.onChunk && !data.isEmpty())
            m_request.onChunk(data);
        m_received += data.size();
        if (m_buffer.size() + data.size() > m_request.maxBytes) {
            m_tooLarge = true;
            m_reply->abort();
            return;
        }
        m_buffer.append(data);
    }

    void finished()
    {
        if (m_cancelled)
            return;
        readAvailable();
        ApiReply reply;
        reply.status = status();
        reply.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        reply.declaredSize = length.isValid() ? length.toLongLong() : -1;
        const QNetworkReply::NetworkError error = m_reply->error();

        if (m_writeFailed) {
            reply.message = QCoreApplication::translate("Network", "The file could not be written.");
        } else if (m_tooLarge) {
            reply.message = QCoreApplication::translate("Network", "The service's answer was too large.");
        } else if (reply.status == 0) {
            reply.offline = true;
            reply.timedOut = error == QNetworkReply::OperationCanceledError
                || error == QNetworkReply::TimeoutError;
            reply.message = reply.timedOut
                ? QCoreApplication::translate("Network", "The service did not answer in time.")
                : QCoreApplication::translate("Network", "The service could not be reached.");
        } else {
            reply.raw = m_buffer;
            QJsonParseError parseError{};
            const QJsonDocument document = m_buffer.trimmed().isEmpty()
                ? QJsonDocument()
                : QJsonDocument::fromJson(m_buffer, &parseError);
            const bool parsed = !m_buffer.trimmed().isEmpty() && parseError.error == QJsonParseError::NoError;
            if (parsed)
                reply.body = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
            else
                reply.body = QJsonValue(QJsonValue::Null);

            if (reply.status >= 200 && reply.status < 300) {
                if (m_request.expectJson && !m_request.sink && !m_buffer.trimmed().isEmpty() && !parsed) {
                    reply.message = QCoreApplication::translate("Network", "The service's answer could not be read.");
                } else {
                    reply.ok = true;
                }
            } else {
                const QJsonObject object = reply.body.toObject();
                reply.errors = object.value(QLatin1String("errors"));
                reply.message = object.value(QLatin1String("message")).toString();
                if (reply.status == 404 || reply.status == 401) {
                    reply.code = QStringLiteral("http_%1").arg(reply.status);
                } else if (reply.status >= 400 && reply.status < 500) {
                    reply.code = object.value(QLatin1String("code")).toString();
                    if (reply.code.isEmpty())
                        reply.code = QStringLiteral("http_%1").arg(reply.status);
                }
                // A failure of the service itself (5xx) keeps an empty code:
                // nothing was refused, and the caller may try again later.
                if (reply.message.isEmpty()) {
                    reply.message = reply.status >= 500
                        ? QCoreApplication::translate("Network", "The service had a problem. Please try again later.")
                        : QCoreApplication::translate("Network", "The service refused the request.");
                }
            }
        }
        qCDebug(lcNetwork).noquote() << "answer" << m_request.verb << m_reply->url().path()
                                     << reply.status << (reply.ok ? "ok" : "failed");
        // Refused for want of the session's token, which the program has by
        // now or is about to have: asked once more with it, not dropped.
        if (reply.status == 401 && wantsSessionToken() && m_sessionToken.isEmpty() && !m_retried
            && canSendAgain() && m_service->sendAgainWithToken(this)) {
            return;
        }
        deliver(reply);
    }

    // A body read from a device goes again only when it can be read again.
    bool canSendAgain() const
    {
        return !m_request.bodyDevice || (!m_request.bodyDevice->isSequential() && m_request.bodyDevice->seek(0));
    }

    void deliver(const ApiReply &reply)
    {
        if (m_delivered || m_cancelled)
            return;
        m_delivered = true;
        m_service->finishCall(this, reply, !m_sessionToken.isEmpty());
        // Answers go only to a context that still exists.
        if (m_done && (!m_hasContext || m_context))
            m_done(reply);
        deleteLater();
    }

public:
    RestService *m_service;
    quint64 m_handle;
    ApiRequest m_request;
    QPointer<QObject> m_context;
    bool m_hasContext;
    std::function<void(const ApiReply &)> m_done;
    QPointer<QNetworkReply> m_reply;
    QString m_sessionToken;
    QByteArray m_buffer;
    qint64 m_received = 0;
    bool m_cancelled = false;
    bool m_delivered = false;
    bool m_tooLarge = false;
    bool m_writeFailed = false;
    bool m_retried = false;
    QTimer *m_holdTimer = nullptr;
};

RestService::RestService(QObject *parent)
    : QObject(parent)
{
    // The program's end: nothing sent is answered any more. Emitted as the
    // event loop ends, while every object that asked is still there, so
    // that no answer finds its asker half gone and no reply is left to
    // outlive the network access manager it came from.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &RestService::endAll);
}

RestService::~RestService()
{
    endAll();
}

void RestService::endAll()
{
    m_ended = true;
    cancelAll();
}

void RestService::cancelAll()
{
    const QHash<quint64, ApiCall *> calls = std::exchange(m_calls, {});
    m_held.clear();
    if (!calls.isEmpty())
        qCDebug(lcNetwork) << "requests cancelled:" << calls.size();
    for (ApiCall *call : calls) {
        call->abort();
        call->deleteLater();
    }
}

QNetworkAccessManager *RestService::networkAccessManager() const
{
    if (m_manager)
        return m_manager;
    auto *self = const_cast<RestService *>(this);
    if (!m_ownManager)
        self->m_ownManager = new QNetworkAccessManager(self);
    return m_ownManager;
}

void RestService::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    if (m_manager == manager)
        return;
    m_manager = manager;
    emit networkAccessManagerChanged();
}

void RestService::setUrl(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

bool RestService::tokenAccepted() const
{
    return !m_token.isEmpty() && m_token == m_acceptedToken;
}

void RestService::setTimeout(int ms)
{
    ms = qMax(1, ms);
    if (m_timeout == ms)
        return;
    m_timeout = ms;
    emit timeoutChanged();
}

void RestService::setCommonHeaders(const QString &token)
{
    const bool wasAccepted = tokenAccepted();
    m_token = token;
    if (wasAccepted != tokenAccepted())
        emit tokenAcceptedChanged();
    if (!m_token.isEmpty())
        releaseHeld();
}

void RestService::setTokenAwaited(bool awaited)
{
    if (m_tokenAwaited == awaited)
        return;
    m_tokenAwaited = awaited;
    emit tokenAwaitedChanged();
    // The token that was on its way is not coming (signed out, or the kept
    // session given up): what waited for it goes as it stands. Later in the
    // turn, so that a token set in the same turn still goes with it.
    if (!m_tokenAwaited) {
        QTimer::singleShot(0, this, [this] {
            if (!m_tokenAwaited)
                releaseHeld();
        });
    }
}

void RestService::hold(ApiCall *call)
{
    qCDebug(lcNetwork).noquote() << "request held for the session's token" << call->m_request.verb
                                 << call->m_request.path.join(QLatin1Char('/'));
    m_held.append(call);
    call->holdForToken(m_timeout);
}

void RestService::dropHeld(ApiCall *call)
{
    m_held.removeAll(call);
}

void RestService::releaseHeld()
{
    const QList<QPointer<ApiCall>> held = std::exchange(m_held, {});
    for (const QPointer<ApiCall> &call : held) {
        if (call && m_calls.contains(call->m_handle))
            startCall(call);
    }
}

void RestService::startCall(ApiCall *call)
{
    const QUrl url = urlFor(call->m_request.path, call->m_request.query);
    if (!url.isValid()) {
        call->failLater(QCoreApplication::translate("Network", "The service's address is not allowed."));
        return;
    }
    call->start(networkAccessManager(), url, m_token, m_timeout);
}

bool RestService::sendAgainWithToken(ApiCall *call)
{
    if (!m_token.isEmpty()) {
        call->m_retried = true;
        qCDebug(lcNetwork).noquote() << "request sent again with the session's token" << call->m_request.verb
                                     << call->m_request.path.join(QLatin1Char('/'));
        startCall(call);
        return true;
    }
    if (m_tokenAwaited) {
        call->m_retried = true;
        hold(call);
        return true;
    }
    return false;
}

void RestService::markTokenAccepted(const QString &token)
{
    const bool wasAccepted = tokenAccepted();
    m_acceptedToken = token;
    if (wasAccepted != tokenAccepted())
        emit tokenAcceptedChanged();
}

void RestService::reportUnauthorized()
{
    markTokenAccepted(QString());
    emit unauthorized();
}

QUrl RestService::urlFor(const QStringList &path, const QUrlQuery &query) const
{
    if (!UrlPolicy::isAllowedUrl(m_url))
        return {};
    QByteArray encoded = m_url.path(QUrl::FullyEncoded).toUtf8();
    if (!encoded.endsWith('/'))
        encoded.append('/');
    for (const QString &segment : path) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
        encoded.append(QUrl::toPercentEncoding(segment));
        encoded.append('/');
    }
    if (!path.isEmpty())
        encoded.chop(1);
    QUrl url = m_url;
    url.setPath(QString::fromLatin1(encoded), QUrl::StrictMode);
    url.setFragment(QString());
    url.setQuery(query.isEmpty() ? QString() : query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid() || url.host() != m_url.host() || url.port() != m_url.port()
        || url.scheme() != m_url.scheme())
        return {};
    return url;
}

quint64 RestService::send(const ApiRequest &request, QObject *context,
                          std::function<void(const ApiReply &)> done)
{
    const quint64 handle = m_nextHandle++;
    if (m_ended) {
        // The program is ending: nothing leaves any more, and nobody is
        // left to take an answer.
        qCDebug(lcNetwork).noquote() << "request not sent: the program is ending" << request.verb
                                     << request.path.join(QLatin1Char('/'));
        return handle;
    }
    auto *call = new ApiCall(this, handle, request, context, std::move(done));
    m_calls.insert(handle, call);
    const QUrl url = urlFor(request.path, request.query);
    if (!url.isValid()) {
        qCDebug(lcNetwork) << "request not sent: no usable service address";
        call->failLater(m_url.isEmpty()
                            ? QCoreApplication::translate("Network", "No service is configured.")
                            : QCoreApplication::translate("Network", "The service's address is not allowed."));
        return handle;
    }
    if (call->wantsSessionToken() && m_token.isEmpty() && m_tokenAwaited) {
        // Without the token the service could only refuse it.
        hold(call);
        return handle;
    }
    call->start(networkAccessManager(), url, m_token, m_timeout);
    return handle;
}

void RestService::cancel(quint64 handle)
{
    ApiCall *call = m_calls.take(handle);
    if (!call)
        return;
    m_held.removeAll(call);
    call->abort();
    call->deleteLater();
}

void RestService::finishCall(ApiCall *call, const ApiReply &reply, bool carriedSessionToken)
{
    m_calls.remove(call->m_handle);
    if (!carriedSessionToken || call->m_sessionToken != m_token)
        return; // an answer about a token no longer in use says nothing
    if (reply.status == 401 && call->m_request.reportUnauthorized) {
        reportUnauthorized();
    } else if (reply.status >= 200 && reply.status < 300) {
        markTokenAccepted(m_token);
    }
}

QQmlListProperty<QObject> RestService::apis()
{
    return QQmlListProperty<QObject>(this, nullptr, &RestService::appendApi, &RestService::apiCount,
                                     &RestService::apiAt, &RestService::clearApis);
}

void RestService::appendApi(QQmlListProperty<QObject> *list, QObject *object)
{
    auto *self = static_cast<RestService *>(list->object);
    if (!object)
        return;
    object->setParent(self);
    self->m_apis.append(object);
}

qsizetype RestService::apiCount(QQmlListProperty<QObject> *list)
{
    return static_cast<RestService *>(list->object)->m_apis.size();
}

QObject *RestService::apiAt(QQmlListProperty<QObject> *list, qsizetype index)
{
    return static_cast<RestService *>(list->object)->m_apis.value(index);
}

void RestService::clearApis(QQmlListProperty<QObject> *list)
{
    static_cast<RestService *>(list->object)->m_apis.clear();
}
