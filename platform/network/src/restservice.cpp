#include "restservice.h"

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

    void start(QNetworkAccessManager *manager, const QUrl &url, const QString &sessionToken,
               int timeout)
    {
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
        m_reply->setParent(this);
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
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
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

    void abort()
    {
        m_cancelled = true;
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
    }

private:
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
        deliver(reply);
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
};

RestService::RestService(QObject *parent)
    : QObject(parent)
{
}

RestService::~RestService()
{
    for (ApiCall *call : std::as_const(m_calls))
        call->abort();
    m_calls.clear();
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
    call->start(networkAccessManager(), url, m_token, m_timeout);
    return handle;
}

void RestService::cancel(quint64 handle)
{
    ApiCall *call = m_calls.take(handle);
    if (!call)
        return;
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
