/*
 * Serves a WAV header and then float samples from one byte queue: append() adds at the back on the
 * producer's side, and readData() takes from the front, perhaps on another thread. One mutex
 * guards the queue, the sample count and the two end flags, and a wait condition wakes a blocked
 * reader whenever any of them changes.
 */
#include "pcmstream.h"

#include <QtCore/qdeadlinetimer.h>
#include <QtCore/qdebug.h>
#include <QtCore/qendian.h>

#include <cstring>

PcmStream::PcmStream(int sampleRate, QObject *parent)
    : QIODevice(parent)
    , m_sampleRate(sampleRate)
    , m_buffer(openEndedWavHeader(sampleRate))
{
    // Unbuffered keeps QIODevice from holding a read-ahead copy, so m_buffer is the one place
    // where unread bytes wait and abort() can drop them all.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PcmStream::~PcmStream()
{
    // Whoever owns the stream aborts it first; this only guards against a
    // reader that would otherwise wait on a destroyed condition.
    abort();
}

QByteArray PcmStream::openEndedWavHeader(int sampleRate)
{
    QByteArray h(headerSize, Qt::Uninitialized);
    char *p = h.data();
    std::memcpy(p + 0, "RIFF", 4);
    qToLittleEndian<quint32>(0xFFFFFFFFu, p + 4);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(3, p + 20); // IEEE float
    qToLittleEndian<quint16>(1, p + 22); // mono
    qToLittleEndian<quint32>(quint32(sampleRate), p + 24);
    // Bytes per second, at 4 bytes a frame: 24000 Hz gives 96000.
    qToLittleEndian<quint32>(quint32(sampleRate) * 4u, p + 28);
    qToLittleEndian<quint16>(4, p + 32);
    qToLittleEndian<quint16>(32, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(0xFFFFFFFFu, p + 40);
    return h;
}

void PcmStream::append(const QByteArray &pcm)
{
    if (pcm.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_ended || m_aborted) {
            qWarning() << "PcmStream: audio appended after the end ignored";
            return;
        }
        m_buffer.append(pcm);
        // Counts samples without the header and does not shrink as they are read, so durationMs()
        // covers all audio appended so far.
        m_totalPcmBytes += pcm.size();
    }
    // The lock is released first: a slot run directly by readyRead may call bytesAvailable(),
    // which takes the same non-recursive mutex.
    m_dataAvailable.wakeAll();
    emit readyRead();
}

void PcmStream::markEnded()
{
    {
        QMutexLocker lock(&m_mutex);
        m_ended = true;
    }
    m_dataAvailable.wakeAll();
    emit readyRead();
}

void PcmStream::abort()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_aborted)
            return;
        m_aborted = true;
        // Unread audio is thrown away here, whereas markEnded() leaves it for the reader to
        // finish.
        m_buffer.clear();
    }
    m_dataAvailable.wakeAll();
    emit readyRead();
}

qint64 PcmStream::durationMs() const
{
    QMutexLocker lock(&m_mutex);
    if (m_sampleRate <= 0)
        return 0;
    // For example, 48000 bytes at 24000 Hz are 48000 * 1000 / 96000 = 500 ms.
    return m_totalPcmBytes * 1000 / (qint64(m_sampleRate) * 4);
}

bool PcmStream::isEnded() const
{
    QMutexLocker lock(&m_mutex);
    return m_ended || m_aborted;
}

bool PcmStream::isAborted() const
{
    QMutexLocker lock(&m_mutex);
    return m_aborted;
}

bool PcmStream::isSequential() const
{
    return true;
}

bool PcmStream::atEnd() const
{
    QMutexLocker lock(&m_mutex);
    return m_buffer.isEmpty() && (m_ended || m_aborted);
}

qint64 PcmStream::bytesAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return m_buffer.size() + QIODevice::bytesAvailable();
}

qint64 PcmStream::readData(char *data, qint64 maxSize)
{
    // Asking for nothing never waits, so a caller on the GUI thread may probe.
    if (maxSize <= 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    // The condition is tested again after each wake-up. Past this loop an empty buffer means ended
    // or aborted, so 0 is returned just then.
    while (m_buffer.isEmpty() && !m_ended && !m_aborted)
        m_dataAvailable.wait(&m_mutex, QDeadlineTimer(QDeadlineTimer::Forever));
    const qint64 n = qMin<qint64>(maxSize, m_buffer.size());
    if (n > 0) {
        std::memcpy(data, m_buffer.constData(), size_t(n));
        m_buffer.remove(0, n);
    }
    return n;
}

qint64 PcmStream::writeData(const char *, qint64)
{
    return -1;
}
