/*
 * Speech engine that hands requests to the remote voices service and turns the encoded chunks it
 * sends back into PCM records. The first chunk of a stream creates a converter, filed under book,
 * chapter and start offset; later chunks with the same key are appended to it. The converter's
 * signals then become ttsDataReceived records: audio as it is decoded, then one finished record
 * that closes the stream. Cancelling or replacing a stream drops its entry from the shared map,
 * and this is what silences its late signals.
 */
#include "remotetts.h"

#include "ttsaudioconvertercontroller.h"

#include <QtCore/qdebug.h>

RemoteTts::RemoteTts(QObject *parent)
    : ITtsEngine(parent)
{
}

RemoteTts::~RemoteTts()
{
    // Each converter stops and waits for its thread as it goes.
    m_activeConverters.clear();
}

void RemoteTts::setRemoteVoicesApi(RemoteVoices *api)
{
    // Setting the same object again must not connect the signals twice, or each chunk would be
    // handled twice.
    if (api == m_remoteVoices.data())
        return;
    if (m_remoteVoices)
        disconnect(m_remoteVoices.data(), nullptr, this, nullptr);
    m_remoteVoices = api;
    if (api) {
        // Speech data takes the detour through the converters; errors and preview audio are
        // relayed unchanged.
        connect(api, &RemoteVoices::ttsDataReceived, this, &RemoteTts::onDataReceivedFromNetwork);
        connect(api, &RemoteVoices::ttsError, this, &ITtsEngine::ttsError);
        connect(api, &RemoteVoices::previewVoiceReceived, this, &ITtsEngine::previewDataStreamReceived);
    }
    emit remoteVoicesChanged();
}

QString RemoteTts::name() const
{
    return QStringLiteral("remote");
}

void RemoteTts::synthesizeAsync(const TtsRequestParams &params)
{
    qDebug().nospace() << "RemoteTts::synthesizeAsync called with params: " << params.localBookId << ", "
                       << params.chapterIndex << ", " << params.startOffsetInChapter << ", " << params.requestId
                       << ", voiceMetadata: " << params.voiceMetadata << ", isFullSentence: " << params.isFullSentence;
    if (m_remoteVoices) {
        m_remoteVoices->requestTtsDataForSentence(params, 0);
        return;
    }
    qWarning() << "remoteVoices is not set in RemoteTts. Cannot process TTS request.";
    // The error carries the request's own stream key and id, so that the listener can match it to
    // what it asked for.
    emit ttsError(StreamId{params.localBookId, params.chapterIndex, params.startOffsetInChapter}, params.requestId,
                  QStringLiteral("TTS engine not properly initialized"));
}

void RemoteTts::cancelSynthesis(const StreamId &streamId)
{
    const auto it = m_activeConverters.find(streamId);
    if (it == m_activeConverters.end())
        return;
    // The stop request goes out before the erase, because the erase gives up the map's hold on the
    // converter. An unknown stream is ignored, so cancelling twice is harmless.
    emit it->converter->cancelImmediatelyRequested();
    m_activeConverters.erase(it);
}

// Only the voice and the language reach the service. The audio comes back through the
// previewVoiceReceived connection made in setRemoteVoicesApi.
void RemoteTts::synthesizePreviewAsync(const QString &voiceIdentifier, const QString &languageCode,
                                       const QString &text, const QString &previewId)
{
    Q_UNUSED(text)
    Q_UNUSED(previewId)
    if (!m_remoteVoices) {
        qWarning() << "remoteVoices is not set in RemoteTts. Cannot process TTS preview request.";
        return;
    }
    m_remoteVoices->previewVoice(voiceIdentifier, languageCode, false);
}

// This engine has no metadata file, address or additions of its own, so this and the next two
// methods return empty values.
QString RemoteTts::localMetadataPath() const
{
    return {};
}

QString RemoteTts::remoteMetadataUrl() const
{
    return {};
}

QJsonObject RemoteTts::augmentedMetadata(const QJsonObject &metadata) const
{
    Q_UNUSED(metadata)
    return {};
}

void RemoteTts::onDataReceivedFromNetwork(const RemoteTtsDataEntry &entry)
{
    const StreamId id{entry.localBookId, entry.chapterIndex, entry.startOffset};
    if (!entry.isFirstChunk) {
        const auto it = m_activeConverters.find(id);
        if (it == m_activeConverters.end()) {
            // Chunks still arriving after a cancel or after the end of the stream land here and
            // are dropped.
            qWarning() << "RemoteTts: no active converter for streamId:" << id;
            return;
        }
        it->converter->appendData(entry);
        return;
    }
    // A stream that fails at its first chunk has nothing to decode, so the entry is passed on as
    // it came and no converter is made.
    if (entry.hasError) {
        emit ttsDataReceived(entry);
        return;
    }

    ActiveConverter active;
    active.converter = std::make_shared<TtsAudioConverterController>(entry, nullptr);
    active.firstEntry = entry;
    TtsAudioConverterController *converter = active.converter.get();
    // Replacing a record releases the old stream's converter without a word.
    m_activeConverters.insert(id, std::move(active));

    // The handlers look the stream up each time: a report of a cancelled or
    // replaced stream finds no record (or another converter) and is dropped.
    auto current = [this, id, converter]() -> ActiveConverter * {
        const auto it = m_activeConverters.find(id);
        if (it == m_activeConverters.end() || it->converter.get() != converter)
            return nullptr;
        return &*it;
    };
    // Word timings are only stored here; they travel with the first audio record if they arrive
    // before it.
    connect(converter, &TtsAudioConverterController::metadataReady, this,
            [current](const QJsonObject &, const QList<std::pair<int, int>> &words,
                      const QMap<int, std::pair<int, int>> &byEndTime) {
                if (ActiveConverter *a = current()) {
                    a->metadataReceived = true;
                    a->wordStartEndOffsetsInChapterCoords = words;
                    a->startEndOffsetsByEndPlaybackTimeMs = byEndTime;
                }
            });
    connect(converter, &TtsAudioConverterController::pcmDataReady, this,
            [this, id, current](const QByteArray &pcm) {
                ActiveConverter *a = current();
                if (!a)
                    return;
                // Built before firstChunkSent is set, since recordFor derives isFirstChunk from
                // that flag: the first PCM block gives true, the following ones false.
                RemoteTtsDataEntry record = recordFor(id, *a);
                record.hasError = false;
                record.isFinished = false;
                record.audioData = pcm;
                if (!a->firstChunkSent && a->metadataReceived) {
                    record.wordStartEndOffsetsInChapterCoords = a->wordStartEndOffsetsInChapterCoords;
                    record.startEndOffsetsByEndPlaybackTimeMs = a->startEndOffsetsByEndPlaybackTimeMs;
                }
                a->firstChunkSent = true;
                emit ttsDataReceived(record);
            });
    connect(converter, &TtsAudioConverterController::streamParsingEnded, this, [this, id, current] {
        if (current())
            endStream(id, false);
    });
    connect(converter, &TtsAudioConverterController::streamError, this, [this, id, current] {
        if (current())
            endStream(id, true);
    });
    // Conversion starts only after the handlers are connected, so no early signal is missed.
    emit converter->startConvertionRequested();
}

// Fills the fields that a stream's records share. The request id and sentence flag come from the
// first network chunk; the caller sets the audio and the error and finished flags.
RemoteTtsDataEntry RemoteTts::recordFor(const StreamId &id, const ActiveConverter &active) const
{
    RemoteTtsDataEntry record;
    record.localBookId = id.localBookId;
    record.chapterIndex = id.chapterIndex;
    record.startOffset = id.startOffsetInChapter;
    record.requestId = active.firstEntry.requestId;
    record.isFullSentence = active.firstEntry.isFullSentence;
    record.isFirstChunk = !active.firstChunkSent;
    record.sampleRate = sampleRate;
    return record;
}

// The stream must still be in the map, as the lookup is not checked; both callers test current()
// first. A stream that ends before any audio sends a single record that is both first and
// finished.
void RemoteTts::endStream(const StreamId &id, bool failed)
{
    const auto it = m_activeConverters.find(id);
    RemoteTtsDataEntry record = recordFor(id, *it);
    record.hasError = failed;
    record.isFinished = true;
    // The record goes now; the converter itself, whose signal is being
    // delivered, is released once control is back in the event loop (its
    // thread is idle by now, so that is quick).
    std::shared_ptr<TtsAudioConverterController> converter = std::move(it->converter);
    m_activeConverters.erase(it);
    QMetaObject::invokeMethod(this, [converter = std::move(converter)]() mutable { converter.reset(); },
                              Qt::QueuedConnection);
    // Emitted last, when the map no longer holds the stream, so a listener may request or cancel
    // the same key from its handler without touching the ended entry.
    emit ttsDataReceived(record);
}
