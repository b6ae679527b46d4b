/*
 * Incoming calls are logged in member lists, and made-up audio leaves through signals, either when
 * a test asks for it or from a zero timer. Synthesis requests live in two parallel lists, the
 * parameters and an answered flag, so both must grow and be emptied together; an index into them
 * names a request until clear() is called. answerSynthesis() checks and sets the flag, then
 * answer() builds the samples and word timings and emits them as two chunks. Previews are looser:
 * their answer methods emit whatever id they are given and never consult the logged preview
 * requests.
 */
#include "scriptablettsengine.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtQml/QJSValue>
#include <QtQml/qqml.h>

#include <cstring>

ScriptableTtsEngine::ScriptableTtsEngine(QObject *parent)
    : ITtsEngine(parent)
{
}

void ScriptableTtsEngine::registerType()
{
    qmlRegisterType<ScriptableTtsEngine>("PaperloomTest", 1, 0, "ScriptableTtsEngine");
}

void ScriptableTtsEngine::setProviderName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit providerNameChanged();
}

void ScriptableTtsEngine::setMetadataPath(const QString &path)
{
    if (m_metadataPath == path)
        return;
    m_metadataPath = path;
    emit metadataPathChanged();
}

void ScriptableTtsEngine::setMetadataUrl(const QString &url)
{
    if (m_metadataUrl == url)
        return;
    m_metadataUrl = url;
    emit metadataUrlChanged();
}

// Unlike the other setters this one does not compare first, so setting an equal map still emits
// filesChanged.
void ScriptableTtsEngine::setFiles(const QVariantMap &files)
{
    m_files = files;
    emit filesChanged();
}

QHash<QString, QString> ScriptableTtsEngine::filesForDownloading() const
{
    QHash<QString, QString> out;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

void ScriptableTtsEngine::synthesizeAsync(const TtsRequestParams &params)
{
    // Both lists are extended before the signal, because a handler may read synthesisRequests() at
    // once, and that indexes m_answered with positions from m_requests.
    m_requests.append(params);
    m_answered.append(false);
    emit callsChanged();
    if (m_answerAtOnce) {
        const int index = int(m_requests.size()) - 1;
        // The answer waits for the event loop, so the caller gets control back before any audio
        // arrives. With `this` as context the timer is dropped if the engine is destroyed, and a
        // clear() in between leaves an index that answerSynthesis() checks against the list again.
        QTimer::singleShot(0, this, [this, index] { answerSynthesis(index); });
    }
}

// Only the stream's identity is noted. The request stays in m_requests and can still be answered,
// which lets a test deliver audio after a cancel.
void ScriptableTtsEngine::cancelSynthesis(const StreamId &streamId)
{
    m_cancelled.append(QVariantMap{{QStringLiteral("localBookId"), streamId.localBookId},
                                   {QStringLiteral("chapterIndex"), streamId.chapterIndex},
                                   {QStringLiteral("startOffset"), streamId.startOffsetInChapter}});
    emit callsChanged();
}

void ScriptableTtsEngine::synthesizePreviewAsync(const QString &voice, const QString &languageCode,
                                                 const QString &text, const QString &previewId)
{
    m_previewRequests.append(QVariantMap{{QStringLiteral("voice"), voice},
                                         {QStringLiteral("languageCode"), languageCode},
                                         {QStringLiteral("text"), text},
                                         {QStringLiteral("previewId"), previewId}});
    emit callsChanged();
}

void ScriptableTtsEngine::removeLocalFiles()
{
    ++m_removeLocalFilesCount;
    emit callsChanged();
}

QVariantList ScriptableTtsEngine::synthesisRequests() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_requests.size(); ++i) {
        const TtsRequestParams &p = m_requests.at(i);
        out.append(QVariantMap{{QStringLiteral("localBookId"), p.localBookId},
                               {QStringLiteral("chapterIndex"), p.chapterIndex},
                               {QStringLiteral("startOffset"), p.startOffsetInChapter},
                               {QStringLiteral("requestId"), p.requestId},
                               {QStringLiteral("text"), p.voiceMetadata.text},
                               {QStringLiteral("voice"), p.voiceMetadata.voice},
                               {QStringLiteral("providerName"), p.voiceMetadata.providerName},
                               {QStringLiteral("answered"), m_answered.at(i)}});
    }
    return out;
}

bool ScriptableTtsEngine::writeMetadata(const QVariant &json) const
{
    QVariant v = json;
    // An object literal from QML can arrive wrapped in a QJSValue, which has to be unwrapped to a
    // plain map before QJsonDocument can convert it.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    const QJsonDocument doc = QJsonDocument::fromVariant(v);
    // An array, a bare value or an unset path gives false before any folder or file is made.
    if (m_metadataPath.isEmpty() || !doc.isObject())
        return false;
    QDir().mkpath(QFileInfo(m_metadataPath).absolutePath());
    QFile file(m_metadataPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(doc.toJson()) > 0;
}

void ScriptableTtsEngine::answerPreviewPcm(const QString &previewId, int frames, int sampleRate)
{
    // Four bytes per mono float sample. A negative count gives an empty array, and the loop below
    // then writes nothing; otherwise it fills every byte, so the uninitialized memory is not sent
    // out.
    QByteArray pcm(qMax(0, frames) * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // A quiet sawtooth that climbs from 0 to 39/400 = 0.0975 and starts again every 40 frames.
        const float v = float(i % 40) / 400.0f;
        std::memcpy(pcm.data() + 4 * i, &v, 4);
    }
    emit previewDataReceived(previewId, pcm, sampleRate);
}

void ScriptableTtsEngine::answerPreviewChunk(const QString &previewId, const QByteArray &data, bool isFirstChunk)
{
    emit previewDataStreamReceived(previewId, data, isFirstChunk);
}

void ScriptableTtsEngine::failGeneral(const QString &message)
{
    emit generalError(message);
}

void ScriptableTtsEngine::setChapterText(int chapterIndex, const QString &text)
{
    m_chapterTexts.insert(chapterIndex, text);
}

bool ScriptableTtsEngine::answerSynthesis(int index)
{
    if (index < 0 || index >= m_requests.size() || m_answered.at(index))
        return false;
    // The flag is set and the parameters are copied before any signal goes out: a handler may call
    // back into this object, where it must not get the same request answered twice, and may append
    // to or clear the list that a reference would point into.
    m_answered[index] = true;
    const TtsRequestParams params = m_requests.at(index);
    emit callsChanged();
    answer(params);
    return true;
}

int ScriptableTtsEngine::answerAllSynthesis()
{
    int count = 0;
    // The size is read again on each pass, so requests added by handlers during the loop are
    // answered too. Those answered earlier add nothing to the count.
    for (int i = 0; i < m_requests.size(); ++i)
        count += answerSynthesis(i) ? 1 : 0;
    return count;
}

void ScriptableTtsEngine::answer(const TtsRequestParams &params)
{
    const QString text = params.voiceMetadata.text;
    const int sampleRate = 48000;
    // 480 frames per character: a text of 5 characters gives 2400 frames, 9600 bytes, 50 ms.
    const int frames = int(text.size()) * sampleRate / 100;
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        // The level depends on the sentence's offset, so samples can be told apart by sentence:
        // offset 12 gives values from 0.12 to 0.169. Offsets 97 apart share a level.
        const float v = float(params.startOffsetInChapter % 97) / 100.0f + float(i % 50) / 1000.0f;
        std::memcpy(pcm.data() + 4 * i, &v, 4);
    }
    auto entryFor = [&params, sampleRate] {
        RemoteTtsDataEntry e;
        e.localBookId = params.localBookId;
        e.chapterIndex = params.chapterIndex;
        e.startOffset = params.startOffsetInChapter;
        e.requestId = params.requestId;
        e.isFullSentence = params.isFullSentence;
        e.hasError = false;
        e.isFinished = false;
        e.sampleRate = sampleRate;
        return e;
    };
    RemoteTtsDataEntry first = entryFor();
    first.isFirstChunk = true;
    // Dividing by 4 and multiplying again keeps the cut on a whole float; the second chunk takes
    // whatever remains from there.
    first.audioData = pcm.left(pcm.size() / 2 / 4 * 4);
    // One word timing per word: each ends at 10 ms per character of the text.
    const QString chapter = m_chapterTexts.value(params.chapterIndex);
    // The text may start later in the chapter than the request's offset, for instance after white
    // space. With the offset 0, the chapter "  Hi you." and the text "Hi you.", base is 2. Without
    // a match, as when no chapter text was set, base is 0.
    const qsizetype found = chapter.indexOf(text, params.startOffsetInChapter);
    const int base = found < 0 ? 0 : int(found) - params.startOffsetInChapter;
    int i = 0;
    while (i < text.size()) {
        while (i < text.size() && !text.at(i).isLetterOrNumber())
            ++i;
        const int start = i;
        while (i < text.size() && text.at(i).isLetterOrNumber())
            ++i;
        if (i > start) {
            // Offsets are inclusive at both ends, and the key is the word's end in milliseconds.
            // With base 0, "Hi you." gives 20 -> {0, 1} and 60 -> {3, 5}; the final full stop
            // leaves i == start and adds nothing. An apostrophe splits a word in two.
            first.startEndOffsetsByEndPlaybackTimeMs.insert(i * 10, {base + start, base + i - 1});
            first.wordStartEndOffsetsInChapterCoords.append(
                {params.startOffsetInChapter + base + start, params.startOffsetInChapter + base + i - 1});
        }
    }
    emit ttsDataReceived(first);
    RemoteTtsDataEntry last = entryFor();
    last.audioData = pcm.mid(first.audioData.size());
    last.isFinished = true;
    emit ttsDataReceived(last);
}

// Only the record of calls is emptied. The provider name, paths, files, chapter texts and
// answerAtOnce keep their values.
void ScriptableTtsEngine::clear()
{
    m_previewRequests.clear();
    m_requests.clear();
    m_answered.clear();
    m_cancelled.clear();
    m_removeLocalFilesCount = 0;
    emit callsChanged();
}
