#pragma once

#include "apiobject.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QPointer>

class QNetworkReply;

// Follows the update feed of a channel ("release", "beta", or "canary" under
// a key) on the base URL of its RestService, downloads the newest build and
// offers it as ready only once its size and SHA-256 match what the feed
// declares. This platform installs updates through its package manager:
// applyUpdate() ends in InstallFailed with a text that says so.
class NETWORK_EXPORT Updater : public ApiObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString canaryKey READ canaryKey WRITE setCanaryKey NOTIFY canaryKeyChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion WRITE setCurrentVersion NOTIFY currentVersionChanged)
    Q_PROPERTY(QString downloadFolder READ downloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(QString latestChannel READ latestChannel NOTIFY latestChannelChanged)
    Q_PROPERTY(QVariant releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
    Q_PROPERTY(double downloadedBytes READ downloadedBytes NOTIFY downloadedBytesChanged)
    Q_PROPERTY(double downloadSize READ downloadSize NOTIFY downloadSizeChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(bool updateReady READ updateReady NOTIFY updateReadyChanged)
    Q_PROPERTY(QString downloadedFile READ downloadedFile NOTIFY updateReadyChanged)
    Q_PROPERTY(Failure failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(bool canaryUnavailable READ canaryUnavailable NOTIFY canaryUnavailableChanged)

public:
    enum Failure { NoFailure, CheckFailed, DownloadFailed, InstallFailed };
    Q_ENUM(Failure)

    explicit Updater(QObject *parent = nullptr);
    ~Updater() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString &channel);
    QString canaryKey() const { return m_canaryKey; }
    void setCanaryKey(const QString &key);
    QString currentVersion() const;
    void setCurrentVersion(const QString &version);
    QString downloadFolder() const;
    void setDownloadFolder(const QString &folder);
    QString latestVersion() const { return m_latestVersion; }
    QString latestChannel() const { return m_latestChannel; }
    QVariant releaseNotes() const { return m_releaseNotes; }
    double downloadedBytes() const { return double(m_downloadedBytes); }
    double downloadSize() const { return double(m_downloadSize); }
    double downloadProgress() const;
    bool updateAvailable() const { return m_updateAvailable; }
    bool updateReady() const { return m_updateReady; }
    QString downloadedFile() const { return m_updateReady ? m_downloadedFile : QString(); }
    Failure failure() const { return m_failure; }
    QString errorString() const { return m_errorString; }
    bool canaryUnavailable() const { return m_canaryUnavailable; }

    Q_INVOKABLE void requestUpdateMetadata(bool showAlreadyAtLatestVersion = false);
    Q_INVOKABLE void startDownload();
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void applyUpdate();
    Q_INVOKABLE QString releaseNotesForLanguage(const QVariant &notes, const QString &language) const;

signals:
    void channelChanged();
    void canaryKeyChanged();
    void currentVersionChanged();
    void downloadFolderChanged();
    void latestVersionChanged();
    void latestChannelChanged();
    void releaseNotesChanged();
    void downloadedBytesChanged();
    void downloadSizeChanged();
    void downloadProgressChanged();
    void updateAvailableChanged();
    void updateReadyChanged();
    void failureChanged();
    void errorStringChanged();
    void canaryUnavailableChanged();
    void updateStatusChanged(bool showAlreadyAtLatestVersion);

private:
    QString effectiveChannel() const;
    void fail(Failure failure, const QString &message);
    void clearFailure();
    void setDownloadedBytes(qint64 bytes);
    void setDownloadSize(qint64 bytes);
    void setUpdateReady(bool ready);
    void setCanaryUnavailable(bool unavailable);
    void takeFeed(const QJsonObject &feed, bool show);
    void downloadFinished();
    void stopDownload();

    QString m_channel = QStringLiteral("release");
    QString m_canaryKey;
    QString m_currentVersion;
    QString m_downloadFolder;
    QString m_latestVersion;
    QString m_latestChannel;
    QVariant m_releaseNotes;
    QUrl m_downloadUrl;
    QByteArray m_expectedSha256;
    qint64 m_declaredSize = 0;
    qint64 m_downloadedBytes = 0;
    qint64 m_downloadSize = 0;
    bool m_downloading = false;
    bool m_updateAvailable = false;
    bool m_updateReady = false;
    bool m_canaryUnavailable = false;
    Failure m_failure = NoFailure;
    QString m_errorString;
    QString m_downloadedFile;
    quint64 m_check = 0;
    QPointer<QNetworkReply> m_reply;
    QFile *m_file = nullptr;
    QCryptographicHash m_hash{ QCryptographicHash::Sha256 };
};
