#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include "servicehosts.h"

class QNetworkAccessManager;
class QNetworkReply;

// Fetches remote images for the cached image provider, one request per URL at
// a time, through the application's network access manager. Stores nothing.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // Bodies above this size are aborted: no cover or avatar is that large.
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

    DownloadManager(QNetworkAccessManager *manager, QObject *parent = nullptr);

    void append(const QString &url);

    // Whether an image id may be fetched: an address of one of the
    // service's hosts (ServiceHosts), or a file that lies in the books
    // folder (where imported covers are kept). Everything else fails with a
    // reason.
    bool isAllowed(const QString &url, QString *error = nullptr) const;

signals:
    void ready(QString url, QByteArray data);
    void failed(QString url, QString error);

public slots:
    void startNextDownload();

private:
    void finishDownload(QNetworkReply *reply, const QString &url);
    void fail(const QString &url, const QString &error);

    QNetworkAccessManager *m_manager = nullptr;
    // The program's service as it is when the manager is made; read from
    // any thread that asks isAllowed.
    const ServiceHosts m_hosts;
    QList<QString> m_queue;
    QSet<QString> m_inFlight;
};
