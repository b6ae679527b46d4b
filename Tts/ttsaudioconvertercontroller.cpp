/*
 * Turns the bytes of one speech stream into word timings and PCM samples on a worker thread. The
 * controller hands the first chunk to the parser, and later chunks and start requests reach it as
 * queued calls; its reports come back the same way. A pass of the state machine reads as far as
 * the buffer allows and leaves its state and read position for the next pass to resume from. The
 * first chunk is only stored at construction, so parsing waits for a start request or another
 * chunk. Whichever way the stream closes, the end is reported once.
 */
#include "ttsaudioconvertercontroller.h"

#include "opustopcmconverter.h"

#include <QtCore/qdebug.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qendian.h>

#include <opus/opus.h>

#include <cmath>
#include <limits>

namespace {

// Queued signals carry their arguments as meta types, so the types that cross between the two
// threads are registered before the connections are made.
void registerStreamTypes()
{
    qRegisterMetaType<RemoteTtsDataEntry>();
    qRegisterMetaType<QList<std::pair<int, int>>>();
    qRegisterMetaType<QMap<int, std::pair<int, int>>>();
}

// Fractions of a millisecond are cut off, not rounded: 1.2345 s gives 1234.
int endTimeMs(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    // Converting a double outside the range of int is undefined. The negated test also catches
    // NaN, which fails both comparisons, so such a time becomes 0.
    if (!(ms >= double(std::numeric_limits<int>::min()) && ms <= double(std::numeric_limits<int>::max())))
        return 0;
    return int(ms);
}

} // namespace

// ---------------------------------------------------------------------------
// RemoteTtsAudioParser

RemoteTtsAudioParser::RemoteTtsAudioParser(const RemoteTtsDataEntry &data, QObject *parent)
    : QObject(parent)
    , m_entry(data)
    , m_buffer(data.audioData)
{
    if (marksEnd(data))
        m_streamComplete = true;
}

RemoteTtsAudioParser::~RemoteTtsAudioParser() = default;

// An empty chunk is itself an end mark. A chunk flagged as finished or failed may still carry
// bytes, and appendData() keeps those.
bool RemoteTtsAudioParser::marksEnd(const RemoteTtsDataEntry &data)
{
    return data.audioData.isEmpty() || data.hasError || data.isFinished;
}

void RemoteTtsAudioParser::appendData(RemoteTtsDataEntry data)
{
    qDebug() << "appending data to chapterIdx: " << data.chapterIndex << "   startOffset: " << data.startOffset
             << "    data size: " << data.audioData.size();
    // Set before the pass below, which needs it to tell a cut-off stream from one whose next bytes
    // are still on their way.
    if (marksEnd(data))
        m_streamComplete = true;
    // Consumed bytes stay in the buffer; m_readPos is an index, so it stays valid when appending
    // reallocates the storage.
    if (!data.audioData.isEmpty())
        m_buffer.append(data.audioData);
    convertOpusToPcm();
}

void RemoteTtsAudioParser::flushPending()
{
    if (m_pendingPcm.isEmpty())
        return;
    const QByteArray pcm = std::exchange(m_pendingPcm, QByteArray());
    emit pcmDataReady(pcm);
}

// Closes the stream for good: unread bytes are skipped and later passes return at once. A failure
// is announced by streamError first, but streamParsingEnded follows in both cases.
void RemoteTtsAudioParser::finish(bool failed)
{
    m_streamComplete = true;
    m_readPos = m_buffer.size();
    if (m_ended)
        return;
    m_ended = true;
    if (failed)
        emit streamError();
    emit streamParsingEnded();
}

// JSON that does not parse leaves an empty object, so metadataReady still goes out, without words,
// and the packets are read as usual.
void RemoteTtsAudioParser::readMetadata(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qWarning().noquote() << "Error parsing metadata json: " + parseError.errorString() + "\n metadataJson: "
                                    + QString::fromUtf8(json) + "\n m_entry"
                             << m_entry;
    }
    const QJsonObject metadata = doc.object();
    const int s = m_entry.startOffset;
    QList<std::pair<int, int>> words;
    QMap<int, std::pair<int, int>> byEndTime;
    const QJsonArray timestamps = metadata.value(QLatin1String("timestamps")).toArray();
    for (const QJsonValue &value : timestamps) {
        const QJsonObject word = value.toObject();
        const int ms = endTimeMs(word.value(QLatin1String("end_time")).toDouble());
        const int start = word.value(QLatin1String("start_offset")).toInt();
        const int end = word.value(QLatin1String("end_offset")).toInt();
        // The map keeps offsets as received, while the list shifts them by the entry's start. With
        // startOffset 100, a word at 4 to 9 ending at 1.5 s gives 1500 -> {4, 9} here and {104,
        // 109} in the list. Of words ending in the same millisecond the map keeps the last, the
        // list all.
        byEndTime.insert(ms, {start, end});
        words.append({s + start, s + end});
    }
    emit metadataReady(metadata, words, byEndTime);
}

void RemoteTtsAudioParser::convertOpusToPcm()
{
    if (m_ended)
        return;
    // Created on the first pass and kept for the following ones, because Opus decoding carries
    // state from packet to packet.
    if (!m_decoder) {
        int error = OPUS_OK;
        m_decoder = MediaUtils::createOpusDecoder(&error);
        if (error != OPUS_OK) {
            m_decoder.reset();
            finish(true);
            return;
        }
        if (!m_decoder) {
            qWarning() << "no opus decoder";
            finish(true);
            return;
        }
    }

    for (;;) {
        const qint64 left = m_buffer.size() - m_readPos;
        const auto *at = reinterpret_cast<const uchar *>(m_buffer.constData()) + m_readPos;
        // An empty metadata block is still read (and reported) at the buffer's end.
        const bool emptyMetadataDue = m_parseState == ReadingMetadata && m_metadataLength == 0;
        if (left <= 0 && !emptyMetadataDue) {
            flushPending();
            if (m_streamComplete) {
                // A stream that stops inside its metadata is broken: the listener
                // would otherwise wait for words that never come. A stream with no
                // bytes at all, or one that stops after a whole packet, just ends.
                finish(m_parseState == ReadingMetadata);
            }
            return;
        }
        switch (m_parseState) {
        case ReadingMetadataLength:
            // A partial length is left unread, so the next pass starts again at its first byte.
            if (left < 4) {
                if (m_streamComplete) {
                    qWarning() << "Speech stream ended inside its metadata length." << m_entry;
                    finish(true);
                }
                return;
            }
            m_metadataLength = qFromLittleEndian<quint32>(at);
            m_readPos += 4;
            // The limit itself is still accepted. Without this check a corrupt length could keep
            // the parser waiting for gigabytes.
            if (m_metadataLength > maxMetadataLength) {
                qWarning() << "Speech stream metadata length too large:" << m_metadataLength << m_entry;
                finish(true);
                return;
            }
            m_parseState = ReadingMetadata;
            break;
        case ReadingMetadata:
            if (left < qint64(m_metadataLength)) {
                if (m_streamComplete) {
                    qWarning() << "Speech stream ended inside its metadata." << m_entry;
                    finish(true);
                }
                return;
            }
            {
                const QByteArray json = m_buffer.mid(m_readPos, m_metadataLength);
                m_readPos += m_metadataLength;
                m_parseState = ReadingPackets;
                readMetadata(json);
            }
            break;
        case ReadingPackets:
            if (left < 2) {
                flushPending();
                if (m_streamComplete) {
                    qWarning() << "Speech stream ended inside a packet length." << m_entry;
                    finish(true);
                }
                return;
            }
            m_packetLength = qFromLittleEndian<quint16>(at);
            if (m_packetLength == 0) {
                flushPending();
                finish(false);
                return;
            }
            // The length prefix counts too: a packet of 120 bytes needs 122. With 100 there the
            // read position stays put, and the length is read again on the next pass.
            if (left < 2 + qint64(m_packetLength)) {
                flushPending();
                if (m_streamComplete) {
                    qWarning() << " Expected More Data for Frame, but got less. " << m_entry;
                    finish(false);
                }
                return;
            }
            {
                bool failed = false;
                const auto *packet = reinterpret_cast<const std::byte *>(at + 2);
                const QByteArray pcm = MediaUtils::convertOpusToPcm(
                    m_decoder, std::span<const std::byte>(packet, m_packetLength), &failed);
                m_readPos += 2 + qint64(m_packetLength);
                if (failed) {
                    qWarning() << "Error in opus decoding for chapterIdx: " << m_entry.chapterIndex
                               << "   startOffset: " << m_entry.startOffset;
                    // Samples decoded earlier in this pass are still delivered, ahead of the
                    // error.
                    flushPending();
                    finish(true);
                    return;
                }
                m_pendingPcm.append(pcm);
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// TtsAudioConverterController

TtsAudioConverterController::TtsAudioConverterController(const RemoteTtsDataEntry &data, QObject *parent)
    : QObject(parent)
{
    registerStreamTypes();
    m_thread.setObjectName(QStringLiteral("TtsAudioConvThread_for_offset_%1").arg(data.startOffset));
    // Created without a parent, since Qt does not move an object that has one to another thread.
    m_parser = new RemoteTtsAudioParser(data);
    m_parser->moveToThread(&m_thread);

    connect(&m_thread, &QThread::finished, m_parser, &QObject::deleteLater);
    connect(this, &TtsAudioConverterController::startConvertionRequested, m_parser,
            &RemoteTtsAudioParser::convertOpusToPcm);
    connect(this, &TtsAudioConverterController::newDataAvailable, m_parser, &RemoteTtsAudioParser::appendData);
    // Direct, so the parser is gone when the emit returns. stop() waits for the worker, so this
    // signal must not be emitted from that thread.
    connect(this, &TtsAudioConverterController::cancelImmediatelyRequested, this, [this] { stop(); },
            Qt::DirectConnection);
    connect(m_parser, &RemoteTtsAudioParser::metadataReady, this, &TtsAudioConverterController::metadataReady);
    connect(m_parser, &RemoteTtsAudioParser::pcmDataReady, this, &TtsAudioConverterController::pcmDataReady);
    connect(m_parser, &RemoteTtsAudioParser::streamParsingEnded, this, &TtsAudioConverterController::streamParsingEnded);
    connect(m_parser, &RemoteTtsAudioParser::streamError, this, &TtsAudioConverterController::streamError);

    m_thread.start(QThread::InheritPriority);
}

TtsAudioConverterController::~TtsAudioConverterController()
{
    stop();
}

// After stop() the parser's connections are gone with it, and a chunk passed here is dropped.
void TtsAudioConverterController::appendData(const RemoteTtsDataEntry &data)
{
    emit newDataAvailable(data);
}

void TtsAudioConverterController::stop()
{
    // The destructor calls this again after a cancel, when m_parser is already null.
    if (m_cancelled)
        return;
    m_cancelled = true;
    // The parser is deleted on its own thread as that thread finishes; the
    // pass that runs now completes first, queued requests are dropped.
    m_parser->deleteLater();
    m_parser = nullptr;
    if (m_thread.isRunning()) {
        m_thread.quit();
        // Blocks the caller until the running pass is done. Reports already queued for this object
        // can still arrive afterwards.
        m_thread.wait();
    }
}
