#pragma once

#include "remotettsdataentry.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qthread.h>

#include <atomic>
#include <memory>
#include <utility>

struct OpusDecoder;

// Parses one remote speech stream: a 32-bit little-endian metadata length, the
// JSON metadata with the word timings, then Opus packets each behind a 16-bit
// little-endian length, a zero length ending the stream. Lives on the stream's
// own thread; every pass hands over all samples it decoded in one block.
class RemoteTtsAudioParser : public QObject
{
    Q_OBJECT

public:
    enum ParseState { ReadingMetadataLength = 0, ReadingMetadata = 1, ReadingPackets = 2 };

    // Metadata longer than this is taken as a broken stream rather than waited for.
    static constexpr quint32 maxMetadataLength = 1024 * 1024;

    explicit RemoteTtsAudioParser(const RemoteTtsDataEntry &data, QObject *parent = nullptr);
    ~RemoteTtsAudioParser() override;

public slots:
    void appendData(RemoteTtsDataEntry data);
    void convertOpusToPcm();

signals:
    void metadataReady(QJsonObject metadata, QList<std::pair<int, int>> wordStartEndOffsetsInChapterCoords,
                       QMap<int, std::pair<int, int>> startEndOffsetsByEndPlaybackTimeMs);
    void pcmDataReady(QByteArray pcmData);
    void streamParsingEnded();
    void streamError();

private:
    static bool marksEnd(const RemoteTtsDataEntry &data);
    void flushPending();
    void finish(bool failed);
    void readMetadata(const QByteArray &json);

    RemoteTtsDataEntry m_entry;
    std::atomic_bool m_streamComplete{false};
    ParseState m_parseState = ReadingMetadataLength;
    QByteArray m_buffer;
    qint64 m_readPos = 0;
    quint32 m_metadataLength = 0;
    quint16 m_packetLength = 0;
    QByteArray m_pendingPcm;
    std::shared_ptr<OpusDecoder> m_decoder;
    bool m_ended = false; // streamParsingEnded has been emitted; the stream says nothing more
};

// Gives one remote speech stream a thread of its own: its parser runs there
// and the parser's reports come back as this object's signals on the thread
// that owns it.
class TtsAudioConverterController : public QObject
{
    Q_OBJECT

public:
    explicit TtsAudioConverterController(const RemoteTtsDataEntry &data, QObject *parent = nullptr);
    ~TtsAudioConverterController() override;

    void appendData(const RemoteTtsDataEntry &data);

    // The stream's own thread, where the parser runs.
    const QThread *conversionThread() const { return &m_thread; }

signals:
    void cancelImmediatelyRequested();
    void startConvertionRequested();
    void newDataAvailable(RemoteTtsDataEntry data);
    void metadataReady(QJsonObject metadata, QList<std::pair<int, int>> wordStartEndOffsetsInChapterCoords,
                       QMap<int, std::pair<int, int>> startEndOffsetsByEndPlaybackTimeMs);
    void pcmDataReady(QByteArray pcmData);
    void streamParsingEnded();
    void streamError();

private:
    void stop();

    QThread m_thread;
    RemoteTtsAudioParser *m_parser = nullptr;
    bool m_cancelled = false;
};
