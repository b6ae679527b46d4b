// Behaviour and debug-stream forms of the speech records.
#include "remotettsdataentry.h"
#include "streamid.h"
#include "ttsrequestparams.h"
#include "voicemetadata.h"

// Compares voice, language and provider before the speed. The text takes no part, so records that
// differ only in what is to be spoken can still compare equal.
bool VoiceMetaData::areVoiceParametersEqual(const VoiceMetaData &other) const
{
    if (voice != other.voice || languageCode != other.languageCode || providerName != other.providerName)
        return false;
    if (speed.has_value())
        return *speed == other.speed.value_or(0.0);
    return true;
}

// Only one provider takes a speed of its own: for it an unset speed becomes 0.0, while the others
// get nullopt even when speed is set.
std::optional<double> VoiceMetaData::customSpeedIfAllowed() const
{
    if (providerName == QLatin1String("supertonic"))
        return speed.value_or(0.0);
    return std::nullopt;
}

// An unset speed is written as 0.0, so a reader of the JSON cannot tell it from a speed set to
// 0.0.
QJsonObject VoiceMetaData::toJson() const
{
    return QJsonObject{
        {QStringLiteral("voice"), voice},
        {QStringLiteral("lang"), languageCode},
        {QStringLiteral("provider"), providerName},
        {QStringLiteral("text"), text},
        {QStringLiteral("speed"), speed.value_or(0.0)},
    };
}

QDebug operator<<(QDebug debug, const StreamId &id)
{
    // nospace() changes the caller's stream; the saver puts its spacing back on return, so
    // whatever is logged next is spaced as before.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "StreamId(localBookId: " << id.localBookId << ", chapterIndex: " << id.chapterIndex
                    << ", startOffsetInChapter: " << id.startOffsetInChapter << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const VoiceMetaData &voice)
{
    const QDebugStateSaver saver(debug);
    // The text stays out of the log: it is the user's book.
    debug.nospace() << "VoiceMetaData(voice: " << voice.voice << ", languageCode: " << voice.languageCode
                    << ", providerName: " << voice.providerName << ", speed: " << voice.speed.value_or(0.0)
                    << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const TtsRequestParams &params)
{
    // The nested voiceMetadata goes through its own operator and saver, which restores nospace for
    // the field after it.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "TtsRequestParams(localBookId: " << params.localBookId
                    << "\n    chapterIndex: " << params.chapterIndex
                    << "\n    startOffsetInChapter: " << params.startOffsetInChapter
                    << "\n    requestId: " << params.requestId
                    << "\n    voiceMetadata: " << params.voiceMetadata
                    << "\n    isFullSentence: " << params.isFullSentence << ")";
    return debug;
}

// Prints the size of the audio in place of its bytes, and leaves out isFinished, sampleRate and
// both offset tables.
QDebug operator<<(QDebug debug, const RemoteTtsDataEntry &entry)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "RemoteTtsDataEntry(localBookId: " << entry.localBookId
                    << ", chapterIndex: " << entry.chapterIndex << ", startOffset: " << entry.startOffset
                    << ", requestId: " << entry.requestId << ", isFirstChunk: " << entry.isFirstChunk
                    << ", isFullSentence: " << entry.isFullSentence << ", hasError: " << entry.hasError
                    << ", audioData size: " << entry.audioData.size() << ")";
    return debug;
}
