#pragma once

#include "filedownloadmanager.h"
#include "networklog.h"
#include "urlpolicy.h"

#include <QtCore/QHash>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

// The part of FileDownloadManager that lives on its thread.
class FileDownloadWorker : public QObject
{
    Q_OBJECT

public:
    void start(int id, const QNetworkRequest &request, int timeoutMs)
    {
        cancel(id); // a new request of the same id replaces the old one
        if (!UrlPolicy::isAllowedUrl(request.url())) {
            qCWarning(lcNetwork) << "download refused: not a secure address";
            emit finished(id, QByteArray());
            return;
        }
        QNetworkRequest req(request);
        req.setTransferTimeout(timeoutMs > 0 ? timeoutMs : 30000);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_manager.get(req);
        m_replies.insert(id, reply);
        connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
            if (received > FileDownloadManager::MaxBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, id, reply] {
            reply->deleteLater();
            if (m_replies.value(id) != reply)
                return; // cancelled or replaced
            m_replies.remove(id);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QByteArray data;
            if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
                data = reply->readAll();
            emit finished(id, data);
        });
    }

    void cancel(int id)
    {
        if (QNetworkReply *reply = m_replies.take(id)) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }

signals:
    void finished(int id, QByteArray data);

private:
    QNetworkAccessManager m_manager;
    QHash<int, QNetworkReply *> m_replies;
};

