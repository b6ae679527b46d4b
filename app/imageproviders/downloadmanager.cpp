/*
 * Takes image addresses into a queue and answers with ready and the body, or failed and a reason.
 * An address that append accepts waits in m_queue until a posted startNextDownload moves it to
 * m_inFlight and sends the request; finishDownload takes it out again and reports. The two
 * containers together keep one address from being fetched twice at once. No download waits for an
 * earlier one, so several can run side by side.
 */
#include "downloadmanager.h"

#include "databasebackend.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

Q_LOGGING_CATEGORY(lcDownloads, "paperloom.images.downloads")

DownloadManager::DownloadManager(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
}

bool DownloadManager::isAllowed(const QString &id, QString *error) const
{
    const QUrl url(id, QUrl::TolerantMode);
    if (url.isLocalFile()) {
        // The canonical path has links and ".." resolved and is empty for a file that does not
        // exist, so a link in the folder is judged by its target.
        const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
        const QString folder = QFileInfo(DataBase::booksFolder()).canonicalFilePath();
        const QFileInfo info(canonical);
        // The added slash keeps a sibling out: with the folder /data/books, the file
        // /data/books2/a.png does not match.
        if (!canonical.isEmpty() && !folder.isEmpty() && info.isFile()
            && canonical.startsWith(folder + QLatin1Char('/')))
            return true;
        if (error)
            *error = QStringLiteral("Not a cover of the library: %1").arg(id);
        return false;
    }
    if (m_hosts.serves(url))
        return true;
    if (error)
        *error = QStringLiteral("Image address not allowed: %1").arg(id);
    return false;
}

void DownloadManager::append(const QString &url)
{
    // Dropped without a signal of its own: the running request's signal carries the same address
    // and answers both.
    if (m_queue.contains(url) || m_inFlight.contains(url)) {
        qCDebug(lcDownloads) << "url already in queue" << url;
        return;
    }
    QString error;
    if (!isAllowed(url, &error)) {
        // Told on a later pass, as a download that fails would be.
        QTimer::singleShot(0, this, [this, url, error] { fail(url, error); });
        return;
    }
    m_queue.append(url);
    QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
}

void DownloadManager::startNextDownload()
{
    if (m_queue.isEmpty()) {
        qCDebug(lcDownloads) << "download queue empty";
        return;
    }
    const QString url = m_queue.takeFirst();
    m_inFlight.insert(url);
    QNetworkReply *reply =
        m_manager ? m_manager->get(ServiceHosts::withRedirectsAsked(QNetworkRequest(QUrl(url, QUrl::TolerantMode))))
                  : nullptr;
    if (!reply) {
        finishDownload(nullptr, url);
        return;
    }
    // A redirect stays on the service's hosts, as the address itself does.
    m_hosts.keepRedirectsOn(reply);
    // A body that announces or reaches more than the cap is cut off.
    const auto checkSize = [reply](qint64 received, qint64 total) {
        // An unknown total is -1 and never trips this, so the received count decides then. Exactly
        // 16777216 bytes pass, one more does not.
        if (received > MaxBodyBytes || total > MaxBodyBytes) {
            // Set before abort, which makes the reply emit finished: finishDownload reads the mark
            // to give the real reason instead of a cancelled operation.
            reply->setProperty("paperloomTooLarge", true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::downloadProgress, this, checkSize);
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, checkSize] {
        checkSize(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finishDownload(reply, url); });
}

void DownloadManager::finishDownload(QNetworkReply *reply, const QString &url)
{
    // Removed before any signal goes out, so that a slot which appends the same address again is
    // not turned away as a duplicate.
    m_inFlight.remove(url);
    if (!reply) {
        qCWarning(lcDownloads) << "reply is null";
        fail(url, QStringLiteral("No network access"));
        return;
    }
    reply->deleteLater();
    if (reply->property("paperloomTooLarge").toBool()) {
        qCDebug(lcDownloads) << "error downloading" << url << "body too large";
        fail(url, QStringLiteral("Image larger than 16 MiB"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcDownloads) << "error downloading" << url << reply->errorString();
        fail(url, reply->errorString());
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > MaxBodyBytes) {
        fail(url, QStringLiteral("Image larger than 16 MiB"));
        return;
    }
    emit ready(url, body);
}

void DownloadManager::fail(const QString &url, const QString &error)
{
    emit failed(url, error);
}
