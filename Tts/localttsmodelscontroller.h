#pragma once

#include "ittsengine.h"
#include "localttsmodel.h"

#include <QtCore/qhash.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qthreadpool.h>
#include <QtQml/qqmlregistration.h>

class FileDownloadManager;
class QJSEngine;
class QQmlEngine;
class TransactionalDownloader;

// The one object through which the rest of the program reaches the speech
// engines (by provider name) and the downloadable voice models: it relays the
// engines' results, keeps each local provider's metadata cache fresh, starts
// previews, and downloads or removes model files.
class LocalTtsModelsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LocalTtsModel *metaDataModel READ metaDataModel CONSTANT FINAL)
    // The list of voice models that can be downloaded comes from the voice
    // server: while it is being fetched, and whether the last fetch brought
    // nothing usable (no connection, an answer that is not a list).
    Q_PROPERTY(bool voiceListFetching READ voiceListFetching NOTIFY voiceListStateChanged FINAL)
    Q_PROPERTY(bool voiceListFailed READ voiceListFailed NOTIFY voiceListStateChanged FINAL)

public:
    // Keys of the local additions to a provider's metadata document.
    static constexpr const char *localPathKey = "local_path";
    static constexpr const char *sizeKey = "size";
    // A model file entry may carry its digest; a download is checked against it.
    static constexpr const char *sha256Key = "sha256";

    // A metadata cache younger than this (by its modification time) is used as it is.
    static constexpr qint64 metadataMaxAgeMs = 86400000;
    static constexpr int metadataDownloadId = 1;

    enum MetadataStatus { Unavailable = 0, Stale = 1, Fresh = 2 };

    struct MetadataCheckResult
    {
        int status = Unavailable;
        QString providerName;
        QString metadataUrl;
        QJsonObject metadata;
    };

    ~LocalTtsModelsController() override;

    static LocalTtsModelsController *instance();
    static LocalTtsModelsController *create(QQmlEngine *, QJSEngine *);

    // Start-up clean-up: staging folders of downloads that never ended.
    void init();
    // Stops the download manager, the running downloads and the metadata pool.
    // The controller is a static object that outlives the application object;
    // its threads must not.
    void shutdown();

    static QString ttsRootDir();
    static QString providerMainDir(const QString &providerName);
    static QString providerMetadataDir(const QString &providerName);
    static QString providerTempDir(const QString &providerName);

    LocalTtsModel *metaDataModel() const { return m_metaDataModel; }
    bool voiceListFetching() const { return m_voiceListFetching; }
    bool voiceListFailed() const { return m_voiceListFailed; }

    Q_INVOKABLE void requestRemoteMetadata(const QString &providerName, const QString &metadataUrl);
    // Reads each local provider's voice list again, and fetches it from the
    // voice server where it is missing or stale: what a reader with no
    // voice to download can ask for once the server can be reached.
    Q_INVOKABLE void refreshVoiceLists();
    Q_INVOKABLE void registerTtsEngine(ITtsEngine *engine);
    Q_INVOKABLE ITtsEngine *ttsEngineForProvider(const QString &providerName) const;
    Q_INVOKABLE void downloadProvider(const QString &providerName);
    Q_INVOKABLE void removeProviderLocalFiles(const QString &providerName);
    Q_INVOKABLE void cancelDownloadProvider(const QString &providerName);
    Q_INVOKABLE QString generatePreviewAsync(const QString &voiceIdentifier, const QString &providerName,
                                             const QString &bookLang);
    Q_INVOKABLE QString previewId(const QString &voiceIdentifier, const QString &providerName,
                                  const QString &bookLang) const;

signals:
    void previewDataStreamReceived(QString previewId, QByteArray audioData, bool isFirstChunk);
    void ttsDataReceived(RemoteTtsDataEntry ttsData);
    void ttsError(StreamId streamId, int requestId, QString errorMessage);
    void previewDataReceived(QString previewId, QByteArray pcmData, int sampleRate);
    void generalError(QString errorMessage);
    void voiceListStateChanged();

private:
    friend class TestLocalTtsModelsController;

    explicit LocalTtsModelsController(QObject *parent = nullptr);

    void checkLocalMetadataAsync(ITtsEngine *engine);
    // After a cache write an unusable result ends the cycle instead of fetching again.
    void checkLocalMetadataAsync(ITtsEngine *engine, bool afterCacheWrite);
    static MetadataCheckResult checkMetadata(ITtsEngine *engine, const QString &path, const QString &name,
                                             const QString &url);
    void onMetadataDownloaded(int id, const QByteArray &data);
    void setVoiceListState(bool fetching, bool failed);
    bool writeMetadataCache(const QByteArray &data) const;
    // The engine's file list as the downloader takes it, or an empty map (with
    // the reason logged, and said to the reader in `refusal`) when any
    // address or destination is not acceptable.
    QHash<QString, QString> acceptedFiles(const QString &providerName, ITtsEngine *engine, QString &refusal) const;

    LocalTtsModel *m_metaDataModel = nullptr;
    FileDownloadManager *m_fileDownloadManager = nullptr;
    // Held weakly: an engine belongs to whoever made it and may go first.
    QMap<QString, QPointer<ITtsEngine>> m_engines;
    QMap<QString, TransactionalDownloader *> m_activeDownloads;
    // The last metadata of each provider that reached the voice list: the
    // per-file sizes and digests that a download is checked against.
    QHash<QString, QJsonObject> m_lastMetadata;
    QThreadPool m_metadataThreadPool;
    bool m_voiceListFetching = false;
    bool m_voiceListFailed = false;
    bool m_initialized = false;
    bool m_shutDown = false;
};
