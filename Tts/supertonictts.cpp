/*
 * Speaks text with the local voice on one worker thread and manages the model files it needs.
 * SupertonicTts hands requests to SupertonicBackendThread, which numbers and queues them; run()
 * takes the queue in batches, and Worker turns each job into signals that the engine passes on.
 * The queue, the cancels and the sequence counter are shared between threads under m_mutex, while
 * the runtime, the models and the voice styles belong to the worker thread alone and are loaded by
 * the first job that needs them. The signals must be connected before startWorker(), and
 * stopWorker() must have returned before the thread object goes away.
 */
#include "supertonictts.h"

#include "localttsmodelscontroller.h"
#include "supertonichelper.h"
#include "supertonicmetadata.h"
#include "urlpolicy.h"
#include "utils/utils.h"

#include <QtCore/qdebug.h>
#include <QtCore/qdir.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qsettings.h>
#include <QtCore/qurl.h>

#include <optional>

#ifndef PAPERLOOM_TTS_MODELS_URL
// A build can define its own default address; the "tts/modelsUrl" setting takes precedence at run
// time, see metadataUrl().
#define PAPERLOOM_TTS_MODELS_URL "https://files.paperloom.app"
#endif

// ---------------------------------------------------------------------------
// Paths

namespace SupertonicPaths {

QString providerName()
{
    return QStringLiteral("supertonic");
}

QString mainDirPath()
{
    return LocalTtsModelsController::providerMainDir(providerName());
}

QString oldMainDirPath()
{
    // A sibling of the main folder, so removeLocalFiles() can move the models aside by changing
    // only the folder's name.
    return mainDirPath() + QLatin1String(".old");
}

QString onnxDirPath()
{
    return SupertonicFiles::onnxDirPath(mainDirPath());
}

QString ttsConfigPath()
{
    return SupertonicFiles::ttsConfigPath(mainDirPath());
}

QString unicodeIndexerPath()
{
    return SupertonicFiles::unicodeIndexerPath(mainDirPath());
}

QString durationPredictorPath()
{
    return SupertonicFiles::durationPredictorPath(mainDirPath());
}

QString textEncoderPath()
{
    return SupertonicFiles::textEncoderPath(mainDirPath());
}

QString vectorEstimatorPath()
{
    return SupertonicFiles::vectorEstimatorPath(mainDirPath());
}

QString vocoderPath()
{
    return SupertonicFiles::vocoderPath(mainDirPath());
}

QString voiceStylesDirPath()
{
    return SupertonicFiles::voiceStylesDirPath(mainDirPath());
}

QString voiceStylePath(const QString &voiceIdentifier)
{
    return SupertonicFiles::voiceStylePath(mainDirPath(), voiceIdentifier);
}

QString localMetadataPath()
{
    return QStringLiteral("%1/metadata.json").arg(LocalTtsModelsController::providerMetadataDir(providerName()));
}

bool isPlainFileName(const QString &voiceIdentifier)
{
    return SupertonicFiles::isPlainFileName(voiceIdentifier);
}

} // namespace SupertonicPaths

// ---------------------------------------------------------------------------
// Job thread

namespace {

// Synthesis and preview share these three values, so a preview is produced with the same settings
// as the reading. Durations are divided by the speed, so 1.0 leaves them as predicted.
constexpr int32_t denoisingSteps = 6;
constexpr float synthesisSpeed = 1.0f;
constexpr float silenceSeconds = 0.3f;

// Copies what identifies the request, so the receiver can match each record to it. The flags
// describe a chunk from the middle of a stream; callers set those that differ, and the sample rate
// stays 0 until they fill it in.
RemoteTtsDataEntry recordFor(const TtsRequestParams &params)
{
    RemoteTtsDataEntry entry;
    entry.localBookId = params.localBookId;
    entry.chapterIndex = params.chapterIndex;
    entry.startOffset = params.startOffsetInChapter;
    entry.requestId = params.requestId;
    entry.isFullSentence = params.isFullSentence;
    entry.isFirstChunk = false;
    entry.hasError = false;
    entry.isFinished = false;
    entry.sampleRate = 0;
    return entry;
}

std::string languageOf(const QString &code)
{
    return code.isEmpty() ? std::string("en") : code.toStdString();
}

} // namespace

// What exists only while run() executes, all on the worker thread.
struct SupertonicBackendThread::Worker
{
    // Not owned: the thread whose run() holds this object, used for its signals and its provider
    // name.
    SupertonicBackendThread *q;
    bool runtimeTried = false;
    QString runtimeError;
    std::optional<Ort::Env> env;
    std::optional<Ort::SessionOptions> sessionOptions;
    std::optional<Ort::MemoryInfo> memoryInfo;
    // Null until a load succeeds. A failed load leaves it null, so the next job tries again.
    std::unique_ptr<TextToSpeech> tts;
    // Styles by voice identifier, kept until the worker ends.
    QMap<QString, std::shared_ptr<Style>> voiceStyles;

    // The sessions inside tts need the environment alive, so env goes last. Spelling the order out
    // keeps it right even if the fields are rearranged.
    ~Worker()
    {
        voiceStyles.clear();
        tts.reset();
        memoryInfo.reset();
        sessionOptions.reset();
        env.reset();
    }

    // The runtime, on first use: the library, the environment, the session
    // options and the memory description. Answers an error text when any of
    // them cannot be had; no job can run then, and each one says so.
    QString ensureRuntime()
    {
        if (runtimeTried)
            return runtimeError;
        // Set before the attempt, so a failure is remembered too: later jobs get the same error
        // text at once and the library is not tried again.
        runtimeTried = true;
        // Must come before any Ort object is made, because it installs the API table their
        // constructors call through. That is also why the fields are optionals and not plain
        // members.
        QString reason = OnnxRuntime::ensureLoaded();
        if (reason.isEmpty()) {
            try {
                env.emplace(ORT_LOGGING_LEVEL_WARNING, "");
                sessionOptions.emplace();
                // Level 2 is ORT_LOGGING_LEVEL_WARNING, the same as the environment's.
                sessionOptions->SetLogSeverityLevel(2);
                memoryInfo.emplace(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault));
            } catch (const std::exception &e) {
                reason = QString::fromUtf8(e.what());
                // Drops whatever was built before the throw, so the three are either all present
                // or all empty.
                memoryInfo.reset();
                sessionOptions.reset();
                env.reset();
            }
        }
        if (!reason.isEmpty()) {
            runtimeError = QStringLiteral("The local voice is unavailable: %1").arg(reason);
            qWarning() << "SupertonicBackendThread:" << runtimeError;
        }
        return runtimeError;
    }

    // Makes everything ready that a job for this voice needs, in three stages: runtime, models,
    // style. An empty answer promises that memoryInfo and tts are set and that voiceStyles holds
    // the voice; synthesize() and preview() dereference them on that promise. Each stage is
    // skipped once it has succeeded.
    QString ensureLoaded(const QString &voice, bool verbose)
    {
        const QString runtime = ensureRuntime();
        if (!runtime.isEmpty())
            return runtime;
        const QString provider = q->m_providerName;
        if (!tts) {
            const QString configPath = SupertonicPaths::ttsConfigPath();
            // Tested first to give a clear message when no models are installed. Other missing or
            // broken files show up as exceptions from the loader. Since nothing is remembered,
            // models installed later are found by the next job.
            if (!QFileInfo::exists(configPath)) {
                qWarning() << "tts.json not found for provider:" << provider << "path:" << configPath;
                return QStringLiteral("TTS model config not found for provider: ") + provider;
            }
            qDebug() << "Loading ONNX models for provider:" << provider;
            try {
                tts = loadTextToSpeech(*env, SupertonicPaths::onnxDirPath(), *sessionOptions);
            } catch (const std::exception &e) {
                const QString what = QString::fromUtf8(e.what());
                qWarning() << "Failed to load TTS for provider:" << provider << "-" << what;
                return QStringLiteral("Failed to load TTS: %1").arg(what);
            }
        }
        if (voiceStyles.contains(voice))
            return {};
        // This only builds a string. The name check below comes first in the condition, and ||
        // stops there for a rejected name, so such a path never reaches the disk.
        const QString stylePath = SupertonicPaths::voiceStylePath(voice);
        // An identifier comes from settings and presets the service can send:
        // it is a file name in the styles folder and nothing else.
        if (!SupertonicPaths::isPlainFileName(voice) || !QFileInfo(stylePath).isFile()) {
            qWarning() << "Voice style file not found for voice:" << voice << "path:" << stylePath;
            return QStringLiteral("Voice style file not found for voice: ") + voice;
        }
        try {
            voiceStyles.insert(voice, std::make_shared<Style>(loadVoiceStyle({stylePath}, verbose)));
        } catch (const std::exception &e) {
            const QString what = QString::fromUtf8(e.what());
            qWarning() << "Failed to load voice style for voice:" << voice << "-" << what;
            return QStringLiteral("Failed to load voice style: %1").arg(what);
        }
        qDebug() << "Loaded voice style for voice:" << voice;
        return {};
    }

    void synthesize(const SynthesizeJob &job)
    {
        const VoiceMetaData &voice = job.params.voiceMetadata;
        qDebug() << "Loading voice style: " << voice.voice;
        // Comes before the test for empty text, because the answer to empty text also reports the
        // model's sample rate.
        const QString error = ensureLoaded(voice.voice, true);
        if (!error.isEmpty()) {
            RemoteTtsDataEntry entry = recordFor(job.params);
            // This is the only record of the request, so it is both first and last. The sample
            // rate stays 0, as there may be no model to ask.
            entry.isFirstChunk = true;
            entry.hasError = true;
            entry.isFinished = true;
            emit q->ttsError(error, entry);
            return;
        }
        // Text of nothing but white space, such as " \n", gets one record without audio that is
        // first and finished at once, so the receiver still sees the stream end.
        if (voice.text.trimmed().isEmpty()) {
            RemoteTtsDataEntry entry = recordFor(job.params);
            entry.isFirstChunk = true;
            entry.isFinished = true;
            entry.sampleRate = tts->sampleRate();
            emit q->ttsDataReceived(entry);
            return;
        }
        const std::string text = voice.text.toStdString();
        const std::string lang = languageOf(voice.languageCode);
        const std::shared_ptr<Style> style = voiceStyles.value(voice.voice);
        bool first = true;
        const int rate = tts->sampleRate();
        try {
            tts->callStreaming(*memoryInfo, text, lang, style, denoisingSteps, synthesisSpeed, silenceSeconds,
                               [&](const float *samples, size_t count, bool isLast) {
                                   RemoteTtsDataEntry entry = recordFor(job.params);
                                   entry.isFirstChunk = first;
                                   entry.isFinished = isLast;
                                   entry.sampleRate = rate;
                                   // This constructor copies the bytes, which is needed because
                                   // the samples are valid only during the call while the signal
                                   // is delivered later on another thread. The data are raw 32-bit
                                   // floats: 1000 samples give 4000 bytes.
                                   entry.audioData = QByteArray(reinterpret_cast<const char *>(samples),
                                                                qsizetype(count * sizeof(float)));
                                   first = false;
                                   emit q->ttsDataReceived(entry);
                               });
        } catch (const std::exception &e) {
            const QString what = QString::fromUtf8(e.what());
            qWarning() << "Synthesis failed:" << what;
            RemoteTtsDataEntry entry = recordFor(job.params);
            // Still true if synthesis failed before the first chunk; false if audio had already
            // gone out, in which case this record closes a stream that has begun.
            entry.isFirstChunk = first;
            entry.hasError = true;
            entry.isFinished = true;
            entry.sampleRate = rate;
            emit q->ttsError(QStringLiteral("Synthesis failed: %1").arg(what), entry);
        }
    }

    // Collects the whole clip and answers with a single signal, unlike synthesize(), which sends
    // chunks as they come. A failure and a result without samples look the same to the receiver:
    // empty data and a sample rate of 0.
    void preview(const PreviewJob &job)
    {
        const QString error = ensureLoaded(job.voice, false);
        if (!error.isEmpty()) {
            emit q->previewDataReceived(job.previewId, QByteArray(), 0);
            return;
        }
        std::vector<float> buffer;
        try {
            tts->callStreaming(*memoryInfo, job.text.toStdString(), languageOf(job.language),
                               voiceStyles.value(job.voice), denoisingSteps, synthesisSpeed, silenceSeconds,
                               [&buffer](const float *samples, size_t count, bool) {
                                   // Appending copies the samples while they are valid. The
                                   // silences between chunks arrive through the same callback and
                                   // so become part of the clip.
                                   buffer.insert(buffer.end(), samples, samples + count);
                               });
        } catch (const std::exception &e) {
            qWarning() << "Preview synthesis failed:" << QString::fromUtf8(e.what());
            emit q->previewDataReceived(job.previewId, QByteArray(), 0);
            return;
        }
        if (buffer.empty()) {
            emit q->previewDataReceived(job.previewId, QByteArray(), 0);
            return;
        }
        const QByteArray pcm(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size() * sizeof(float)));
        qDebug() << "Preview generated for previewId:" << job.previewId << "pcm size:" << pcm.size()
                 << "sampleRate:" << tts->sampleRate();
        emit q->previewDataReceived(job.previewId, pcm, tts->sampleRate());
    }
};

SupertonicBackendThread::SupertonicBackendThread(const QString &providerName, QObject *parent)
    : QThread(parent)
    , m_providerName(providerName)
{
    setObjectName(QStringLiteral("SupertonicBackendThread"));
    // removeLocalFiles() leaves this folder behind when it cannot delete it at once. Here no
    // worker is running yet, so no model is loaded by this object.
    const QString old = LocalTtsModelsController::providerMainDir(providerName) + QLatin1String(".old");
    if (!Utils::removeDirIfExists(old))
        qWarning() << "SupertonicBackendThread: failed to clean up leftover .old folder:" << old;
}

SupertonicBackendThread::~SupertonicBackendThread()
{
    // Destroying a QThread that still runs is fatal. A second call after the engine's own is
    // harmless: the flag is already false and wait() returns at once for a finished thread.
    stopWorker();
}

void SupertonicBackendThread::enqueue(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        // Numbered under the same lock that guards the queue, so queue order and number order
        // agree; run() and isCancelled() rely on that.
        job->sequence = m_nextSequence++;
        // A cancel takes effect here and not when its turn comes, so it also reaches jobs that
        // run() has already moved into its batch. The latest number replaces an earlier one for
        // the same stream.
        if (job->type == Cancel) {
            const auto &cancel = static_cast<const CancelJob &>(*job);
            m_cancels.insert(cancel.streamId, job->sequence);
        }
        m_jobs.push_back(std::move(job));
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    m_condition.notify_all();
}

void SupertonicBackendThread::synthesize(const TtsRequestParams &params)
{
    auto job = std::make_shared<SynthesizeJob>();
    // The type must match the struct created above, because run() picks its static_cast by this
    // value alone.
    job->type = Synthesize;
    job->params = params;
    enqueue(job);
}

void SupertonicBackendThread::cancelSynthesis(const StreamId &streamId)
{
    auto job = std::make_shared<CancelJob>();
    job->type = Cancel;
    job->streamId = streamId;
    enqueue(job);
}

void SupertonicBackendThread::synthesizePreview(const QString &voice, const QString &language, const QString &text,
                                                const QString &previewId)
{
    auto job = std::make_shared<PreviewJob>();
    job->type = Preview;
    job->voice = voice;
    job->language = language;
    job->text = text;
    job->previewId = previewId;
    enqueue(job);
}

void SupertonicBackendThread::startWorker()
{
    // Set before start(), or run() could find it false and leave at once.
    m_running = true;
    start(QThread::InheritPriority);
}

void SupertonicBackendThread::stopWorker()
{
    {
        // The flag changes under the mutex so that the worker cannot test it, miss the
        // notification and then sleep for good.
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_condition.notify_all();
    // Waits with the mutex released, since the worker needs it to wake up. Jobs still in the queue
    // are dropped, but a batch already taken is worked through first, so this can block for as
    // long as that takes.
    wait();
}

// A cancel hits only jobs queued before it. With a job numbered 5, a cancel 6 and a new job 7 for
// the same stream, 6 > 5 drops the first and 6 > 7 is false, so the second runs. The request id
// plays no part.
bool SupertonicBackendThread::isCancelled(const SynthesizeJob &job)
{
    std::lock_guard lock(m_mutex);
    const StreamId stream{job.params.localBookId, job.params.chapterIndex, job.params.startOffsetInChapter};
    const auto it = m_cancels.constFind(stream);
    return it != m_cancels.cend() && it.value() > job.sequence;
}

void SupertonicBackendThread::run()
{
    // Local to run(), so models and sessions are created, used and destroyed on this thread.
    Worker worker{this};
    for (;;) {
        std::deque<std::shared_ptr<Job>> batch;
        {
            std::unique_lock lock(m_mutex);
            // A cancel matters only to jobs queued before it that have not run.
            const quint64 oldestPending = m_jobs.empty() ? m_nextSequence : m_jobs.front()->sequence;
            // The previous batch is done here, so the front of the queue is the oldest job left.
            // If it has number 8, a cancel 6 can hit nothing more and goes, while a cancel 9
            // stays. With an empty queue the limit is the next number to be given, which clears
            // them all.
            for (auto it = m_cancels.begin(); it != m_cancels.end();) {
                if (it.value() <= oldestPending)
                    it = m_cancels.erase(it);
                else
                    ++it;
            }
            // Sleeps with the mutex released. The condition is tested before sleeping and after
            // each wake-up, so neither a job queued earlier nor a spurious wake-up causes trouble.
            m_condition.wait(lock, [this] { return !m_jobs.empty() || !m_running; });
            // Stopping comes before pending work: queued jobs are left unrun.
            if (!m_running)
                break;
            // Takes the whole queue at once, so the lock is free during synthesis and enqueue()
            // never waits for a job to finish.
            batch.swap(m_jobs);
        }
        for (const std::shared_ptr<Job> &job : batch) {
            if (!job)
                continue;
            try {
                switch (job->type) {
                case Synthesize: {
                    const auto &synthesis = static_cast<const SynthesizeJob &>(*job);
                    // Asked right before each job and not once per batch, so a cancel that arrives
                    // while an earlier job runs still counts.
                    if (!isCancelled(synthesis))
                        worker.synthesize(synthesis);
                    break;
                }
                case Preview:
                    // Previews have no stream id, so cancelSynthesis() does not affect them.
                    worker.preview(static_cast<const PreviewJob &>(*job));
                    break;
                case Cancel:
                    break; // its effect was recorded when it was queued
                }
            } catch (const std::exception &e) {
                // Signals and Qt containers can throw only on exhausted memory;
                // the thread goes on with the next job.
                qWarning() << "SupertonicBackendThread: job failed:" << e.what();
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Engine

SupertonicTts::SupertonicTts(QObject *parent)
    : ITtsEngine(parent)
    , m_backendThread(SupertonicPaths::providerName(), this)
{
    const QString old = SupertonicPaths::oldMainDirPath();
    if (!Utils::removeDirIfExists(old))
        qWarning() << "Failed to clean up leftover .old folder on startup:" << old;
    // The worker emits from its own thread while this object lives in the one that created it, so
    // Qt queues these connections and the handlers run on this object's thread.
    connect(&m_backendThread, &SupertonicBackendThread::ttsDataReceived, this, &ITtsEngine::ttsDataReceived);
    connect(&m_backendThread, &SupertonicBackendThread::ttsError, this,
            [this](const QString &errorMessage, const RemoteTtsDataEntry &data) {
                // An error goes out twice: first as a finished record with hasError set, which
                // ends the data stream, then as an error signal with the message.
                emit ttsDataReceived(data);
                emit ttsError(StreamId{data.localBookId, data.chapterIndex, data.startOffset}, data.requestId,
                              errorMessage);
            });
    connect(&m_backendThread, &SupertonicBackendThread::previewDataReceived, this,
            &ITtsEngine::previewDataReceived);
    // Comes last, when the connections are in place.
    m_backendThread.startWorker();
}

// The thread is a member and also a child of this object. The member is destroyed first and
// removes itself from the parent's children, so it is not deleted twice.
SupertonicTts::~SupertonicTts()
{
    m_backendThread.stopWorker();
}

QString SupertonicTts::metadataUrl()
{
    const QString fallback = QStringLiteral(PAPERLOOM_TTS_MODELS_URL);
    const QSettings settings;
    QString base = settings.value(QStringLiteral("tts/modelsUrl")).toString().trimmed();
    if (!base.isEmpty()) {
        // Strict mode makes a malformed address invalid instead of repairing it.
        const QUrl url(base, QUrl::StrictMode);
        const bool secure = url.scheme() == QLatin1String("https");
        // Plain http is accepted only for this machine itself, for instance a local test server.
        const bool loopback = url.scheme() == QLatin1String("http") && UrlPolicy::isLoopbackHost(url.host());
        // A query or fragment is refused because the path appended below would end up inside it.
        if (!url.isValid() || url.host().isEmpty() || !(secure || loopback) || url.hasQuery() || url.hasFragment()) {
            qWarning() << "SupertonicTts: ignoring the voice-model address of the settings; it must be https";
            base.clear();
        }
    }
    // Reached both when the setting is absent and when it was rejected above.
    if (base.isEmpty())
        base = fallback;
    // Avoids a double slash: a base ending in "/models//" gives "/models/supertonic/meta.json".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String("/supertonic/meta.json");
}

QString SupertonicTts::name() const
{
    return SupertonicPaths::providerName();
}

void SupertonicTts::synthesizeAsync(const TtsRequestParams &params)
{
    m_backendThread.synthesize(params);
}

void SupertonicTts::cancelSynthesis(const StreamId &streamId)
{
    m_backendThread.cancelSynthesis(streamId);
}

void SupertonicTts::synthesizePreviewAsync(const QString &voice, const QString &language, const QString &text,
                                           const QString &previewId)
{
    m_backendThread.synthesizePreview(voice, language, text, previewId);
}

QString SupertonicTts::localMetadataPath() const
{
    return SupertonicPaths::localMetadataPath();
}

QString SupertonicTts::remoteMetadataUrl() const
{
    return metadataUrl();
}

QJsonObject SupertonicTts::augmentedMetadata(const QJsonObject &metadata) const
{
    // Returns before the download list is touched, so a document without voices leaves the
    // previous list in place.
    if (!metadata.value(QLatin1String("voices")).isArray()) {
        qWarning() << "Supertonic metadata does not contain 'voices' array";
        return {};
    }
    QHash<QString, QString> files;
    const QJsonObject result = SupertonicFiles::augmentMetadata(metadata, SupertonicPaths::mainDirPath(), files);
    // Rebuilt, not merged: after a metadata update a file has only its new source.
    QMutexLocker lock(&m_filesMutex);
    // The list is built in a local first, so the lock is held only for this assignment.
    // filesForDownloading() reads under the same mutex.
    m_filesForDownloading = files;
    return result;
}

void SupertonicTts::removeLocalFiles()
{
    const QString mainDir = SupertonicPaths::mainDirPath();
    if (!QFileInfo(mainDir).isDir())
        return;
    const QString oldDir = SupertonicPaths::oldMainDirPath();
    // Clears a leftover from an earlier removal, so the move below finds its target name free.
    Utils::removeDirIfExists(oldDir);
    // Moving first frees the main folder's name in one step, even if the files themselves cannot
    // be deleted yet. What remains in the .old folder is tried again at the next start, so a
    // failed deletion is only logged.
    if (Utils::moveDir(mainDir, oldDir)) {
        if (!Utils::removeDirIfExists(oldDir))
            qWarning() << "Could not immediately delete .old folder, will retry on next launch:" << oldDir;
        return;
    }
    qWarning() << "Utils::moveDir failed, falling back to Utils::deleteDir:" << mainDir;
    // Without the move the files are deleted in place. Only a failure here reaches the user,
    // because the models are then still under their normal name.
    if (!Utils::deleteDir(mainDir)) {
        qWarning() << "Utils::deleteDir failed:" << mainDir;
        emit generalError(
            tr("Could not remove TTS model files - they may be in use. Please restart the app and try again."));
    }
}

QHash<QString, QString> SupertonicTts::filesForDownloading() const
{
    // Returns a copy taken under the lock, so the caller can walk it while a metadata update
    // replaces the member.
    QMutexLocker lock(&m_filesMutex);
    return m_filesForDownloading;
}
