/*
 * Decides whether a web address belongs to the service and holds requests and their redirects to
 * that answer. ServicePicturesNetwork makes a ServiceOnlyManager on demand, which tests each
 * request before it is sent. Redirects need two calls in order: withRedirectsAsked on the request,
 * so that the reply stops and asks, then keepRedirectsOn on the reply, so that someone answers.
 */
#include "servicehosts.h"

#include "appcapabilities.h"
#include "urlpolicy.h"

#include <QtCore/QLoggingCategory>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <algorithm>

Q_LOGGING_CATEGORY(lcServiceHosts, "paperloom.images.hosts")

namespace {

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

// Path, query and user info play no part. An empty host is refused first, since two addresses
// without a host would otherwise compare equal.
bool sameOrigin(const QUrl &url, const QUrl &service)
{
    const QString scheme = url.scheme().toLower();
    return !url.host().isEmpty() && scheme == service.scheme().toLower()
        && url.host().compare(service.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort(scheme)) == service.port(defaultPort(scheme));
}

class ServiceOnlyManager : public QNetworkAccessManager
{
public:
    ServiceOnlyManager(const ServiceHosts &hosts, QObject *parent)
        : QNetworkAccessManager(parent)
        , m_hosts(hosts)
    {
    }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        const QUrl url = request.url();
        const QString scheme = url.scheme().toLower();
        // Only web schemes are tested; a request with another scheme goes on to the base class.
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !m_hosts.serves(url)) {
            // Its host only: the rest of an address may carry what is
            // nobody's business.
            qCWarning(lcServiceHosts).noquote() << "Refused an address off the service's hosts:"
                                                << url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery
                                                                | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                                       .toString();
            // A scheme no handler knows fails at once, with nothing sent.
            return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl(QStringLiteral("refused:"))), data);
        }
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, ServiceHosts::withRedirectsAsked(request), data);
        m_hosts.keepRedirectsOn(reply);
        return reply;
    }

private:
    // A copy, so the manager does not depend on the factory that made it staying alive.
    const ServiceHosts m_hosts;
};

} // namespace

ServiceHosts::ServiceHosts()
    : ServiceHosts({AppCapabilities::instance()->apiUrl(), AppCapabilities::instance()->webUrl()})
{
}

ServiceHosts::ServiceHosts(const QList<QUrl> &addresses)
    : m_addresses(addresses)
{
}

bool ServiceHosts::serves(const QUrl &url) const
{
    // Both tests must pass. A service address that is not valid is skipped, so with no valid one
    // nothing is served.
    return UrlPolicy::isAllowedUrl(url)
        && std::any_of(m_addresses.cbegin(), m_addresses.cend(),
                       [&url](const QUrl &service) { return service.isValid() && sameOrigin(url, service); });
}

QNetworkRequest ServiceHosts::withRedirectsAsked(QNetworkRequest request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

// The handler holds its own copy of the hosts, so this object may go before the reply does.
void ServiceHosts::keepRedirectsOn(QNetworkReply *reply) const
{
    if (!reply)
        return;
    // The reply's own thread tells of the redirect; it is followed only
    // once allowed here.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [hosts = *this, reply](const QUrl &target) {
        const QUrl url = reply->url().resolved(target);
        if (hosts.serves(url)) {
            emit reply->redirectAllowed();
            return;
        }
        qCWarning(lcServiceHosts).noquote()
            << "Refused a redirect off the service's hosts:"
            << url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                   .toString();
        reply->abort();
    });
}

ServicePicturesNetwork::ServicePicturesNetwork(const ServiceHosts &hosts)
    : m_hosts(hosts)
{
}

QNetworkAccessManager *ServicePicturesNetwork::create(QObject *parent)
{
    return new ServiceOnlyManager(m_hosts, parent);
}
