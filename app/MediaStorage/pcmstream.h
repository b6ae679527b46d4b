#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qiodevice.h>
#include <QtCore/qmutex.h>
#include <QtCore/qwaitcondition.h>

// An open-ended WAV file (32-bit float, mono) served while its audio is still
// being produced. The header's two sizes are left open; samples follow in the
// order they were appended. A reader on another thread blocks in readData until
// audio arrives or the stream is ended or aborted; a reader on the owner's
// thread reads only what bytesAvailable() reports and waits for readyRead,
// which follows every append, the end and an abort.
class PcmStream : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int headerSize = 44;

    explicit PcmStream(int sampleRate, QObject *parent = nullptr);
    ~PcmStream() override;

    static QByteArray openEndedWavHeader(int sampleRate);

    void append(const QByteArray &pcm);
    void markEnded();
    void abort();

    int sampleRate() const { return m_sampleRate; }
    qint64 durationMs() const;
    bool isEnded() const;
    bool isAborted() const;

    bool isSequential() const override;
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    const int m_sampleRate;
    mutable QMutex m_mutex;
    QWaitCondition m_dataAvailable;
    QByteArray m_buffer;
    qint64 m_totalPcmBytes = 0;
    bool m_ended = false;
    bool m_aborted = false;
};
