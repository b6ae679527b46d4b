#pragma once

// The local neural voice ("supertonic"): the engine that the voice-model
// controller registers and the read-aloud controller asks for speech, its
// job thread (which loads the models on first use and runs every
// inference), and the places of its files.

#include "ittsengine.h"

#include <QtCore/qhash.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qmap.h>
#include <QtCore/qmutex.h>
#include <QtCore/qthread.h>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// Where the local voice keeps its files: the provider's main folder holds
// the models ("onnx") and the voice styles ("voice_styles"), its metadata
// folder the cached metadata document. None of these checks that anything
// exists.
namespace SupertonicPaths {
QString providerName();
QString mainDirPath();
QString oldMainDirPath(); // models being removed
QString onnxDirPath();
QString ttsConfigPath();
QString unicodeIndexerPath();
QString durationPredictorPath();
QString textEncoderPath();
QString vectorEstimatorPath();
QString vocoderPath();
QString voiceStylesDirPath();
QString voiceStylePath(const QString &voiceIdentifier);
QString localMetadataPath();
// A voice identifier reaches the file system only as a plain file name:
// not empty, not "." or "..", without "/" or "\".
bool isPlainFileName(const QString &voiceIdentifier);
} // namespace SupertonicPaths

class SupertonicBackendThread : public QThread
{
    Q_OBJECT

public:
    enum JobType : int32_t { Synthesize = 0, Cancel = 1, Preview = 2 };

    struct Job
    {
        JobType type;
        quint64 sequence = 0; // order of queueing, for cancels
    };
    struct SynthesizeJob : Job
    {
        TtsRequestParams params;
    };
    struct CancelJob : Job
    {
        StreamId streamId;
    };
    struct PreviewJob : Job
    {
        QString voice;
        QString language;
        QString text;
        QString previewId;
    };

    SupertonicBackendThread(const QString &providerName, QObject *parent = nullptr);
    ~SupertonicBackendThread() override;

    void synthesize(const TtsRequestParams &params);
    void cancelSynthesis(const StreamId &streamId);
    void synthesizePreview(const QString &voice, const QString &language, const QString &text,
                           const QString &previewId);

    void startWorker();
    void stopWorker();

signals:
    void ttsDataReceived(RemoteTtsDataEntry ttsData);
    void ttsError(QString errorMessage, RemoteTtsDataEntry data);
    void previewDataReceived(QString previewId, QByteArray pcmData, int sampleRate);

protected:
    void run() override;

private:
    struct Worker;

    void enqueue(std::shared_ptr<Job> job);
    // Whether a cancel queued after the job names its stream.
    bool isCancelled(const SynthesizeJob &job);

    std::deque<std::shared_ptr<Job>> m_jobs;
    std::condition_variable m_condition;
    std::mutex m_mutex;
    std::atomic<bool> m_running{false};
    QString m_providerName;
    // Guarded by m_mutex: the sequence of the next job, and per stream the
    // sequence of its latest cancel.
    quint64 m_nextSequence = 1;
    QMap<StreamId, quint64> m_cancels;
};

class SupertonicTts : public ITtsEngine
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SupertonicTts is created and managed by native code.")

public:
    explicit SupertonicTts(QObject *parent = nullptr);
    ~SupertonicTts() override;

    // The address of the voice-model metadata: the base address (the
    // setting "tts/modelsUrl", else the build's default; https, or http to
    // this computer) followed by "/supertonic/meta.json".
    static QString metadataUrl();

    QString name() const override;
    void synthesizeAsync(const TtsRequestParams &params) override;
    void cancelSynthesis(const StreamId &streamId) override;
    void synthesizePreviewAsync(const QString &voice, const QString &language, const QString &text,
                                const QString &previewId) override;
    QString localMetadataPath() const override;
    QString remoteMetadataUrl() const override;
    QJsonObject augmentedMetadata(const QJsonObject &metadata) const override;
    void removeLocalFiles() override;
    QHash<QString, QString> filesForDownloading() const override;

private:
    // Rebuilt at each metadata completion: source URL -> absolute destination.
    mutable QHash<QString, QString> m_filesForDownloading;
    mutable QMutex m_filesMutex;
    SupertonicBackendThread m_backendThread;
};
