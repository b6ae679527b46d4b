#include "transactionaldownloader.h"

#include "networklog.h"
#include "urlpolicy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace {
constexpr qint64 MaxFileBytes = qint64(4) * 1024 * 1024 * 1024;
}

TransactionalDownloader::TransactionalDownloader(const QHash<QString, QString> &files,
                                                 const QString &stagingFolder,
                                                 const QString &targetFolder, QObject *parent)
    : QThread(parent), m_files(files), m_staging(stagingFolder), m_target(targetFolder)
{
    setObjectName(QStringLiteral("TransactionalDownloader"));
}

TransactionalDownloader::~TransactionalDownloader()
{
    cancelDownload();
    wait();
}

QString TransactionalDownloader::validate(const QHash<QString, QString> &files, const QString &stagingFolder,
                                          const QString &targetFolder)
{
    if (files.isEmpty())
        return QCoreApplication::translate("Network", "There is nothing to download.");
    if (stagingFolder.isEmpty() || targetFolder.isEmpty())
        return QCoreApplication::translate("Network", "The download has no folder to go to.");
    if (QDir::cleanPath(QDir(stagingFolder).absolutePath()) == QDir::cleanPath(QDir(targetFolder).absolutePath()))
        return QCoreApplication::translate("Network", "The download needs a staging folder of its own.");
    QSet<QString> destinations;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!UrlPolicy::isAllowedUrl(QUrl(it.key())))
            return QCoreApplication::translate("Network", "A file's address is not a secure one.");
        if (!UrlPolicy::isSafeRelativePath(it.value()))
            return QCoreApplication::translate("Network", "A file would be written outside its folder: %1").arg(it.value());
        if (destinations.contains(it.value()))
            return QCoreApplication::translate("Network", "Two files would be written to %1.").arg(it.value());
        destinations.insert(it.value());
    }
    return {};
}

void TransactionalDownloader::startDownloads()
{
    if (isRunning())
        return;
    const QString problem = validate(m_files, m_staging, m_target);
    if (!problem.isEmpty()) {
        qCWarning(lcNetwork).noquote() << "download refused:" << problem;
        QMetaObject::invokeMethod(this, [this, problem] { emit downloadFailed(problem); }, Qt::QueuedConnection);
        return;
    }
    m_cancelled = 0;
    start();
}

void TransactionalDownloader::cancelDownload()
{
    m_cancelled = 1;
}

void TransactionalDownloader::run()
{
    QStringList staged;
    QString error = fetchAll(staged);
    if (error.isEmpty() && !m_cancelled)
        error = moveIntoPlace(staged);
    for (const QString &path : std::as_const(staged))
        QFile::remove(path); // whatever is left in staging
    if (m_cancelled)
        return; // a cancelled download reports nothing more
    if (error.isEmpty())
        emit downloadFinished();
    else
        emit downloadFailed(error);
}

QString TransactionalDownloader::fetchAll(QStringList &staged)
{
    QNetworkAccessManager manager;
    QStringList urls = m_files.keys();
    std::sort(urls.begin(), urls.end(), [this](const QString &a, const QString &b) {
        return m_files.value(a) < m_files.value(b);
    });
    const int total = int(urls.size());
    int done = 0;
    qint64 bytes = 0;
    const QDir staging(m_staging);
    for (const QString &url : std::as_const(urls)) {
        if (m_cancelled)
            return {};
        const QString path = staging.filePath(m_files.value(url));
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QCoreApplication::translate("Network", "The staging folder could not be made.");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QCoreApplication::translate("Network", "A file could not be written: %1").arg(m_files.value(url));
        staged.append(path);

        QNetworkRequest request{ QUrl(url) };
        request.setTransferTimeout(m_timeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = manager.get(request);
        qint64 written = 0;
        bool writeFailed = false;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            const QByteArray data = reply->readAll();
            if (written + data.size() > MaxFileBytes || file.write(data) != data.size()) {
                writeFailed = true;
                reply->abort();
                return;
            }
            written += data.size();
            emit progress(done, total, bytes + written);
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer cancelWatch;
        QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&] {
            if (m_cancelled)
                reply->abort();
        });
        cancelWatch.start(20);
        loop.exec();
        cancelWatch.stop();
        if (reply->isOpen()) {
            const QByteArray rest = reply->readAll();
            if (!writeFailed && file.write(rest) == rest.size())
                written += rest.size();
        }
        file.close();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        const QNetworkReply::NetworkError networkError = reply->error();
        delete reply;
        if (m_cancelled)
            return {};
        if (writeFailed)
            return QCoreApplication::translate("Network", "A file could not be written: %1").arg(m_files.value(url));
        if (networkError != QNetworkReply::NoError || status < 200 || status >= 300)
            return QCoreApplication::translate("Network", "A file could not be downloaded: %1").arg(m_files.value(url));
        if (declared.isValid() && declared.toLongLong() != written)
            return QCoreApplication::translate("Network", "A file did not arrive whole: %1").arg(m_files.value(url));
        bytes += written;
        ++done;
        emit progress(done, total, bytes);
    }
    return {};
}

QString TransactionalDownloader::moveIntoPlace(const QStringList &staged)
{
    QStringList urls = m_files.keys();
    std::sort(urls.begin(), urls.end(), [this](const QString &a, const QString &b) {
        return m_files.value(a) < m_files.value(b);
    });
    const QDir target(m_target);
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString destination = target.filePath(m_files.value(urls.at(i)));
        if (!QDir().mkpath(QFileInfo(destination).absolutePath()))
            return QCoreApplication::translate("Network", "The folder of %1 could not be made.").arg(m_files.value(urls.at(i)));
        QFile::remove(destination);
        if (!QFile::rename(staged.at(i), destination)
            && !(QFile::copy(staged.at(i), destination) && QFile::remove(staged.at(i))))
            return QCoreApplication::translate("Network", "%1 could not be put in place.").arg(m_files.value(urls.at(i)));
    }
    return {};
}
