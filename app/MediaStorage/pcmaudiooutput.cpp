#include "pcmaudiooutput.h"

#include <QtCore/qdebug.h>
#include <QtCore/qloggingcategory.h>
#include <QtMultimedia/qaudiodevice.h>
#include <QtMultimedia/qaudioformat.h>
#include <QtMultimedia/qaudiosink.h>
#include <QtMultimedia/qmediadevices.h>

#include <atomic>

namespace {

// Sizes are passed in bytes and positions counted in frames; this converts between them.
constexpr int frameBytes = 4; // float, mono

PcmAudioOutputFactory &factoryStore()
{
    // Local to the function, so that it is constructed on first use, whichever source file asks
    // first.
    static PcmAudioOutputFactory factory;
    return factory;
}

void warnSilentOnce(const QString &why)
{
    static std::atomic_bool warned{false};
    // exchange returns the old value, so just one caller logs even if several threads get here
    // together.
    if (!warned.exchange(true))
        qWarning().noquote() << "No audio output available (" + why + "): speech plays silently";
}

} // namespace

PcmAudioOutput::~PcmAudioOutput() = default;

namespace PcmAudioOutputs {

void setFactory(PcmAudioOutputFactory factory)
{
    factoryStore() = std::move(factory);
}

void resetFactory()
{
    // With an empty factory create() goes back to createDefault().
    factoryStore() = nullptr;
}

std::unique_ptr<PcmAudioOutput> create()
{
    if (factoryStore())
        return factoryStore()();
    return createDefault();
}

std::unique_ptr<PcmAudioOutput> createDefault()
{
    // Decided once, at creation: a silent output does not turn into a sink when a device appears
    // later.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return std::make_unique<SilentAudioOutput>();
    return std::make_unique<SinkAudioOutput>();
}

} // namespace PcmAudioOutputs

// ---------------------------------------------------------------- sink

SinkAudioOutput::SinkAudioOutput(QObject *parent)
    : PcmAudioOutput(parent)
{
}

SinkAudioOutput::~SinkAudioOutput()
{
    if (m_sink)
        m_sink->stop();
}

// Opens a sink on the current default device at m_sampleRate, for start and followDefaultDevice
// alike. On failure both m_sink and m_io are null, which the other methods read as having no
// output.
bool SinkAudioOutput::openSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(m_sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    m_sink = std::make_unique<QAudioSink>(device, format);
    // Started without a source, the sink returns the device to write into. That device belongs to
    // the sink, so m_io has to be cleared whenever the sink goes.
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        qWarning() << "Audio output" << device.description() << "could not be opened:" << m_sink->error();
        m_sink.reset();
        m_io = nullptr;
        return false;
    }
    // Counts for this sink only; frames given to earlier ones are in m_framesBeforeSink.
    m_framesWrittenToSink = 0;
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        // Running dry is no failure, since the stream may simply deliver more slowly than it is
        // played.
        if (m_sink && m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError)
            emit failed(QStringLiteral("audio output error %1").arg(int(m_sink->error())));
        emit progressed();
    });
    // A device change during a pause must not make the new sink start to sound.
    if (m_suspended)
        m_sink->suspend();
    return true;
}

bool SinkAudioOutput::start(int sampleRate)
{
    stop();
    m_sampleRate = sampleRate;
    m_framesWritten = 0;
    m_framesBeforeSink = 0;
    m_suspended = false;
    return openSink();
}

qint64 SinkAudioOutput::write(const char *data, qint64 size)
{
    if (!m_io || size <= 0)
        return 0;
    // Dividing and multiplying again rounds down to whole frames: 1026 bytes with enough room
    // become 1024. The caller keeps what was not taken.
    const qint64 n = qMin(size, bytesFree()) / frameBytes * frameBytes;
    if (n <= 0)
        return 0;
    const qint64 written = m_io->write(data, n);
    if (written > 0) {
        m_framesWritten += written / frameBytes;
        m_framesWrittenToSink += written / frameBytes;
    }
    // A failed write returns a negative number, which becomes 0 bytes taken.
    return qMax<qint64>(written, 0);
}

qint64 SinkAudioOutput::bytesFree() const
{
    return m_sink ? m_sink->bytesFree() : 0;
}

qint64 SinkAudioOutput::playedFrames() const
{
    if (!m_sink)
        return m_framesBeforeSink;
    // What the sink still holds has not been heard yet.
    const qint64 queued = qMax<qint64>(0, m_sink->bufferSize() - m_sink->bytesFree()) / frameBytes;
    // With 4800 frames written and 7200 of the buffer's bytes in use, 1800 frames are queued and
    // 3000 were played. The frames of earlier sinks are added so that the count does not fall back
    // after a device change.
    return m_framesBeforeSink + qMax<qint64>(0, m_framesWrittenToSink - queued);
}

void SinkAudioOutput::suspend()
{
    m_suspended = true;
    if (m_sink)
        m_sink->suspend();
}

void SinkAudioOutput::resume()
{
    m_suspended = false;
    if (m_sink)
        m_sink->resume();
}

void SinkAudioOutput::stop()
{
    if (m_sink) {
        // Disconnected first, so that a deliberate stop is not reported as a change of state.
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink.reset();
    }
    m_io = nullptr;
}

void SinkAudioOutput::followDefaultDevice()
{
    // QAudioSink cannot change its device: a new sink on the new default
    // device takes over.
    if (!m_sink)
        return;
    // What the old sink still held is lost; count it as played so that the
    // position keeps moving and the stream still reaches its end.
    m_framesBeforeSink += m_framesWrittenToSink;
    m_sink->disconnect(this);
    m_sink->stop();
    m_sink.reset();
    m_io = nullptr;
    // The sample rate and the suspended flag were kept, so the new sink carries on as the old one
    // did.
    if (!openSink())
        emit failed(QStringLiteral("the new default audio output could not be opened"));
    emit progressed();
}

// ---------------------------------------------------------------- silent

SilentAudioOutput::SilentAudioOutput(QObject *parent)
    : PcmAudioOutput(parent)
{
    warnSilentOnce(QStringLiteral("no sound device"));
}

// Brings the played count up to the present. There is no timer behind it, so each method that
// depends on the count calls it first.
void SilentAudioOutput::advance() const
{
    if (!m_running || !m_clock.isValid())
        return;
    const qint64 nowMs = m_clock.elapsed();
    // At 48000 Hz, 10 ms since the last call make 480 frames.
    const qint64 frames = (nowMs - m_lastClockMs) * m_sampleRate / 1000;
    if (frames <= 0)
        return;
    // Keep the remainder of a partial frame for the next call.
    m_lastClockMs += frames * 1000 / qMax(1, m_sampleRate);
    // No more can be played than was written, just as a real device runs dry.
    m_playedFrames = qMin(m_framesWritten, m_playedFrames + frames);
}

bool SilentAudioOutput::start(int sampleRate)
{
    m_sampleRate = sampleRate;
    m_framesWritten = 0;
    m_playedFrames = 0;
    m_clock.start();
    m_lastClockMs = 0;
    // A rate of zero or less leaves the clock stopped, and start reports failure.
    m_running = sampleRate > 0;
    return m_running;
}

qint64 SilentAudioOutput::write(const char *, qint64 size)
{
    advance();
    // The samples themselves are dropped; only their number matters here.
    const qint64 n = qMin(size, bytesFree()) / frameBytes * frameBytes;
    if (n <= 0)
        return 0;
    if (m_framesWritten == m_playedFrames && m_running) {
        // After running dry the clock starts again from now.
        m_lastClockMs = m_clock.elapsed();
    }
    m_framesWritten += n / frameBytes;
    return n;
}

qint64 SilentAudioOutput::bytesFree() const
{
    advance();
    // The room is bufferMs worth of frames less those still unplayed, so writers are held to real
    // time as with a real device.
    const qint64 capacity = qint64(m_sampleRate) * bufferMs / 1000;
    return qMax<qint64>(0, capacity - (m_framesWritten - m_playedFrames)) * frameBytes;
}

qint64 SilentAudioOutput::playedFrames() const
{
    advance();
    return m_playedFrames;
}

void SilentAudioOutput::suspend()
{
    // The time up to now still counts as played and has to be added before the flag stops the
    // clock.
    advance();
    m_running = false;
}

void SilentAudioOutput::resume()
{
    if (m_running || m_sampleRate <= 0)
        return;
    m_running = true;
    // Without this the length of the pause would count as playing time.
    m_lastClockMs = m_clock.elapsed();
}

void SilentAudioOutput::stop()
{
    // The counts stay, so playedFrames still gives the final position after a stop.
    advance();
    m_running = false;
}
