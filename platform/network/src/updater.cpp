#include "updater.h"

#include "networklog.h"
#include "partialdownloads.h"
#include "restservice.h"
#include "updatechecker.h"
#include "urlpolicy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

Updater::Updater(QObject *parent)
    : ApiObject(parent)
{
    // What a download of an earlier run left in the folder, once the folder
    // is set (the properties are given before the event loop turns).
    QTimer::singleShot(0, this, [this] { PartialDownloads::sweep(downloadFolder(), {}, true); });
}

Updater::~Updater()
{
    stopDownload();
}

void Updater::setChannel(const QString &channel)
{
    if (m_channel == channel)
        return;
    m_channel = channel;
    emit channelChanged();
}

void Updater::setCanaryKey(const QString &key)
{
    if (m_canaryKey == key)
        return;
    m_canaryKey = key;
    emit canaryKeyChanged();
}

QString Updater::currentVersion() const
{
    return m_currentVersion.isEmpty() ? QCoreApplication::applicationVersion() : m_currentVersion;
}

void Updater::setCurrentVersion(const QString &version)
{
    if (m_currentVersion == version)
        return;
    m_currentVersion = version;
    emit currentVersionChanged();
}

QString Updater::downloadFolder() const
{
    if (!m_downloadFolder.isEmpty())
        return m_downloadFolder;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
}

void Updater::setDownloadFolder(const QString &folder)
{
    if (m_downloadFolder == folder)
        return;
    m_downloadFolder = folder;
    emit downloadFolderChanged();
}

double Updater::downloadProgress() const
{
    if (m_updateReady)
        return 1.0;
    if (!m_downloading)
        return 0.0;
    if (m_downloadSize <= 0)
        return 0.001;
    return qBound(0.001, double(m_downloadedBytes) / double(m_downloadSize), 1.0);
}

QString Updater::effectiveChannel() const
{
    if (m_channel == QLatin1String("beta") || m_channel == QLatin1String("canary"))
        return m_channel;
    return QStringLiteral("release");
}

void Updater::clearFailure()
{
    if (m_failure != NoFailure) {
        m_failure = NoFailure;
        emit failureChanged();
    }
    if (!m_errorString.isEmpty()) {
        m_errorString.clear();
        emit errorStringChanged();
    }
}

void Updater::fail(Failure failure, const QString &message)
{
    // Cleared first, so that the same failure twice is reported twice.
    clearFailure();
    m_failure = failure;
    emit failureChanged();
    m_errorString = message;
    emit errorStringChanged();
}

void Updater::setDownloadedBytes(qint64 bytes)
{
    const double before = downloadProgress();
    if (m_downloadedBytes != bytes) {
        m_downloadedBytes = bytes;
        emit downloadedBytesChanged();
    }
    if (before != downloadProgress())
        emit downloadProgressChanged();
}

void Updater::setDownloadSize(qint64 bytes)
{
    if (m_downloadSize == bytes)
        return;
    m_downloadSize = bytes;
    emit downloadSizeChanged();
}

void Updater::setUpdateReady(bool ready)
{
    if (m_updateReady == ready)
        return;
    const double before = downloadProgress();
    m_updateReady = ready;
    emit updateReadyChanged();
    if (before != downloadProgress())
        emit downloadProgressChanged();
}

void Updater::setCanaryUnavailable(bool unavailable)
{
    if (m_canaryUnavailable == unavailable)
        return;
    m_canaryUnavailable = unavailable;
    emit canaryUnavailableChanged();
}

void Updater::requestUpdateMetadata(bool showAlreadyAtLatestVersion)
{
    const QString channel = effectiveChannel();
    QStringList path;
    if (channel == QLatin1String("canary")) {
        if (m_canaryKey.trimmed().isEmpty()) {
            setCanaryUnavailable(true);
            fail(CheckFailed, QCoreApplication::translate("Network", "No canary builds are offered without a canary link."));
            return;
        }
        path = { channel, m_canaryKey.trimmed(), QStringLiteral("latest.json") };
    } else {
        path = { channel, QStringLiteral("latest.json") };
    }
    if (m_check)
        cancel(m_check);
    ApiRequest request = ApiRequest::json("GET", path);
    request.withToken = false;
    request.reportUnauthorized = false;
    m_check = send(request, [this, channel, showAlreadyAtLatestVersion](const ApiReply &reply) {
        m_check = 0;
        if (channel == QLatin1String("canary"))
            setCanaryUnavailable(reply.status == 404);
        const QJsonObject feed = reply.body.toObject();
        if (!reply.ok || feed.value(QLatin1String("version")).toString().isEmpty()) {
            QString message;
            if (reply.status == 404 && channel == QLatin1String("canary"))
                message = QCoreApplication::translate("Network", "No canary builds are offered under this canary link any more.");
            else if (reply.ok)
                message = QCoreApplication::translate("Network", "The update feed could not be read.");
            else
                message = QCoreApplication::translate("Network", "Could not check for updates: %1").arg(reply.message);
            fail(CheckFailed, message);
            return;
        }
        takeFeed(feed, showAlreadyAtLatestVersion);
    });
}

void Updater::takeFeed(const QJsonObject &feed, bool show)
{
    const QString version = feed.value(QLatin1String("version")).toString();
    const QJsonObject download = feed.value(QLatin1String("download")).toObject();
    if (version != m_latestVersion) {
        if (!m_downloading)
            setUpdateReady(false);
        m_latestVersion = version;
        emit latestVersionChanged();
    }
    const QString channel = feed.value(QLatin1String("channel")).toString(effectiveChannel());
    if (channel != m_latestChannel) {
        m_latestChannel = channel;
        emit latestChannelChanged();
    }
    const QVariant notes = feed.value(QLatin1String("release_notes")).toVariant();
    if (notes != m_releaseNotes) {
        m_releaseNotes = notes;
        emit releaseNotesChanged();
    }
    if (!m_downloading) {
        m_downloadUrl = QUrl(download.value(QLatin1String("url")).toString());
        m_expectedSha256 = download.value(QLatin1String("sha256")).toString().trimmed().toLower().toLatin1();
        m_declaredSize = qint64(download.value(QLatin1String("size")).toDouble(-1));
        setDownloadSize(qMax<qint64>(0, m_declaredSize));
    }
    const bool available = UpdateChecker::isVersionBelow(currentVersion(), version);
    if (available != m_updateAvailable) {
        m_updateAvailable = available;
        emit updateAvailableChanged();
    }
    if (m_failure == CheckFailed)
        clearFailure();
    emit updateStatusChanged(show);
}

void Updater::startDownload()
{
    if (m_downloading)
        return;
    if (!m_updateAvailable) {
        fail(DownloadFailed, QCoreApplication::translate("Network", "There is no newer version to download."));
        return;
    }
    if (!UrlPolicy::isAllowedUrl(m_downloadUrl)) {
        fail(DownloadFailed, QCoreApplication::translate("Network", "The update's address is not a secure one."));
        return;
    }
    if (m_expectedSha256.size() != 64 || m_declaredSize <= 0) {
        fail(DownloadFailed, QCoreApplication::translate("Network", "The update feed does not say how to check the download."));
        return;
    }
    if (!QDir().mkpath(downloadFolder())) {
        fail(DownloadFailed, QCoreApplication::translate("Network", "The download folder could not be made."));
        return;
    }
    const QString name = UrlPolicy::safeFileName(QStringLiteral("Paperloom-") + m_latestVersion, QStringLiteral("update"))
        + QLatin1Char('-') + UrlPolicy::safeFileName(m_downloadUrl.fileName(), QStringLiteral("package"));
    m_downloadedFile = QDir(downloadFolder()).filePath(name);
    m_file = new QFile(PartialDownloads::pathFor(downloadFolder(), name), this);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete m_file;
        m_file = nullptr;
        fail(DownloadFailed, QCoreApplication::translate("Network", "The update could not be written."));
        return;
    }
    clearFailure();
    setUpdateReady(false);
    m_hash.reset();
    m_downloading = true;
    setDownloadSize(m_declaredSize);
    setDownloadedBytes(0);
    emit downloadProgressChanged();

    RestService *holder = service();
    QNetworkAccessManager *manager = holder ? holder->networkAccessManager() : nullptr;
    if (!manager) {
        stopDownload();
        fail(DownloadFailed, QCoreApplication::translate("Network", "No service is configured."));
        return;
    }
    QNetworkRequest request(m_downloadUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(holder->timeout());
    m_reply = manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        const QByteArray data = m_reply->readAll();
        if (m_downloadedBytes + data.size() > m_declaredSize) {
            m_reply->abort(); // more than declared: not the file the feed describes
            return;
        }
        m_hash.addData(data);
        if (m_file->write(data) != data.size()) {
            m_reply->abort();
            return;
        }
        setDownloadedBytes(m_downloadedBytes + data.size());
    });
    connect(m_reply, &QNetworkReply::finished, this, &Updater::downloadFinished);
}

void Updater::downloadFinished()
{
    QNetworkReply *reply = m_reply;
    const bool networkOk = reply && reply->error() == QNetworkReply::NoError;
    const bool sizeOk = m_downloadedBytes == m_declaredSize;
    const bool hashOk = m_hash.result().toHex() == m_expectedSha256;
    const QString partPath = m_file ? m_file->fileName() : QString();
    if (m_file)
        m_file->close();
    bool moved = false;
    if (networkOk && sizeOk && hashOk) {
        QFile::remove(m_downloadedFile);
        moved = QFile::rename(partPath, m_downloadedFile);
    }
    stopDownload();
    if (!moved)
        QFile::remove(partPath);
    setDownloadedBytes(moved ? m_declaredSize : 0);
    if (moved) {
        setUpdateReady(true);
        return;
    }
    QString message;
    if (!networkOk)
        message = QCoreApplication::translate("Network", "The update could not be downloaded.");
    else if (!sizeOk)
        message = QCoreApplication::translate("Network", "The update did not arrive whole.");
    else if (!hashOk)
        message = QCoreApplication::translate("Network", "The downloaded update does not match its checksum.");
    else
        message = QCoreApplication::translate("Network", "The update could not be written.");
    emit downloadProgressChanged();
    fail(DownloadFailed, message);
}

void Updater::stopDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    if (m_file) {
        m_file->close();
        m_file->deleteLater();
        m_file = nullptr;
    }
    m_downloading = false;
}

void Updater::cancelDownload()
{
    if (!m_downloading)
        return;
    const QString partPath = m_file ? m_file->fileName() : QString();
    stopDownload();
    if (!partPath.isEmpty())
        QFile::remove(partPath);
    setDownloadedBytes(0);
    emit downloadProgressChanged();
}

void Updater::applyUpdate()
{
    fail(InstallFailed,
         QCoreApplication::translate("Network",
                                     "Updates can't be installed from within Paperloom on this system. "
                                     "Please install version %1 with your system's package manager.")
             .arg(m_latestVersion));
}

QString Updater::releaseNotesForLanguage(const QVariant &notes, const QString &language) const
{
    QVariant value = notes;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return {};
    QString code = language;
    code.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList tries{ code, code.section(QLatin1Char('_'), 0, 0), QStringLiteral("en") };
    for (const QString &key : tries) {
        if (!key.isEmpty() && map.contains(key))
            return map.value(key).toString();
    }
    return map.cbegin().value().toString();
}
