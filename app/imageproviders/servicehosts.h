#pragma once

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <QtQml/QQmlNetworkAccessManagerFactory>

class QNetworkReply;

// The service's own hosts: the only ones from which the program fetches a
// picture that a service record names (a cover, an avatar, a library's
// logo, a highlight's picture). Such an address is outside input: were it
// followed anywhere, a record could make the program call another service
// of this computer, or tell a stranger's server that it is read.
class ServiceHosts
{
public:
    // The program's service: its API and web addresses.
    ServiceHosts();
    explicit ServiceHosts(const QList<QUrl> &addresses);

    // Whether the address is one of the hosts' (the same scheme, host and
    // port), over https or, on this computer, plain http.
    bool serves(const QUrl &url) const;

    // The request, its redirects left to `keepRedirectsOn`.
    static QNetworkRequest withRedirectsAsked(QNetworkRequest request);
    // Follows the reply's redirects only to the hosts; one that leads
    // anywhere else ends the reply before that host is asked anything.
    void keepRedirectsOn(QNetworkReply *reply) const;

private:
    QList<QUrl> m_addresses;
};

// The network access of the QML engine's own loads (an Image given a web
// address): requests to a host of the service go out, any other web
// address fails as an unreachable one would, without a byte sent.
class ServicePicturesNetwork : public QQmlNetworkAccessManagerFactory
{
public:
    explicit ServicePicturesNetwork(const ServiceHosts &hosts = ServiceHosts());
    QNetworkAccessManager *create(QObject *parent) override;

private:
    const ServiceHosts m_hosts;
};
