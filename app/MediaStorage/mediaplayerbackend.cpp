/*
 * Supplies the two playback backends: one wraps QMediaPlayer, the other plays a PcmStream of float
 * samples while it is still being filled. In the second, pump() does the work: it reads the
 * header, moves bytes into m_input, has resample() turn them into m_pending at the current rate,
 * writes those to the output and updates the position. It runs on new data, on output progress, on
 * a timer and from play(), and each run continues where the last one left off. Input and output
 * frames are counted from the start of the stream, and checkpoints tie the two counts together.
 */
#include "mediaplayerbackend.h"

#include "pcmaudiooutput.h"
#include "pcmstream.h"

#include <QtCore/qdebug.h>
#include <QtCore/qendian.h>
#include <QtCore/qscopeguard.h>
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
#include <QtMultimedia/qplaybackoptions.h>
#endif

#include <cmath>
#include <cstring>

namespace {

// One frame is a single mono sample, a 32-bit float.
constexpr int frameBytes = 4;

MediaPlayerBackendFactory &factoryStore()
{
    static MediaPlayerBackendFactory factory;
    return factory;
}

} // namespace

MediaPlayerBackend::~MediaPlayerBackend() = default;

namespace MediaPlayerBackends {

// Affects backends created later; those already made stay. An empty factory brings back the
// built-in choice.
void setFactory(MediaPlayerBackendFactory factory)
{
    factoryStore() = std::move(factory);
}

// A factory may return null to decline a kind, which then gets the built-in backend. The caller
// owns the result.
MediaPlayerBackend *create(MediaPlayerBackend::Kind kind)
{
    if (factoryStore()) {
        if (MediaPlayerBackend *backend = factoryStore()(kind))
            return backend;
    }
    if (kind == MediaPlayerBackend::Stream)
        return new PcmPlayerBackend;
    return new QtMediaPlayerBackend;
}

} // namespace MediaPlayerBackends

// ---------------------------------------------------------------- media framework

QtMediaPlayerBackend::QtMediaPlayerBackend(QObject *parent)
    : MediaPlayerBackend(parent)
{
    m_player.setAudioOutput(&m_audioOutput);
    // An audio output stays on the device it was given, so a change of the system's default has to
    // be passed on by hand.
    connect(&m_mediaDevices, &QMediaDevices::audioOutputsChanged, this,
            [this] { m_audioOutput.setDevice(QMediaDevices::defaultAudioOutput()); });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayerBackend::playbackStateChanged);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayerBackend::mediaStatusChanged);
    connect(&m_player, &QMediaPlayer::positionChanged, this, &MediaPlayerBackend::positionChanged);
    connect(&m_player, &QMediaPlayer::errorOccurred, this, &MediaPlayerBackend::errorOccurred);
}

QtMediaPlayerBackend::~QtMediaPlayerBackend()
{
    // The player member is destroyed after this body and could still send signals, which would be
    // forwarded from a half-destroyed backend.
    m_player.disconnect(this);
}

void QtMediaPlayerBackend::setSource(const QUrl &url)
{
    m_player.setSource(url);
}

void QtMediaPlayerBackend::setSourceDevice(QIODevice *device, const QUrl &hint)
{
    m_player.setSourceDevice(device, hint);
}

void QtMediaPlayerBackend::play()
{
    m_player.play();
}

void QtMediaPlayerBackend::pause()
{
    m_player.pause();
}

void QtMediaPlayerBackend::stop()
{
    m_player.stop();
}

void QtMediaPlayerBackend::setPosition(qint64 ms)
{
    m_player.setPosition(ms);
}

qint64 QtMediaPlayerBackend::position() const
{
    return m_player.position();
}

QMediaPlayer::PlaybackState QtMediaPlayerBackend::playbackState() const
{
    return m_player.playbackState();
}

QMediaPlayer::MediaStatus QtMediaPlayerBackend::mediaStatus() const
{
    return m_player.mediaStatus();
}

void QtMediaPlayerBackend::setPlaybackRate(qreal rate)
{
    m_player.setPlaybackRate(rate);
}

qreal QtMediaPlayerBackend::playbackRate() const
{
    return m_player.playbackRate();
}

void QtMediaPlayerBackend::setStreamingOptions(bool lowLatency)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
    // Starting from default options means that turning low latency off also undoes the intent and
    // probe size set earlier. Before Qt 6.10 the choice has no effect.
    QPlaybackOptions options;
    if (lowLatency) {
        options.setPlaybackIntent(QPlaybackOptions::PlaybackIntent::LowLatencyStreaming);
        options.setProbeSize(4096);
    }
    m_player.setPlaybackOptions(options);
#else
    Q_UNUSED(lowLatency)
#endif
}

// ---------------------------------------------------------------- PCM streams

PcmPlayerBackend::PcmPlayerBackend(QObject *parent)
    : MediaPlayerBackend(parent)
{
    // The timer runs between play() and a pause, stop, failure or end, so the position moves on
    // and leftover samples get written even when no new data arrives.
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &PcmPlayerBackend::pump);
    connect(&m_mediaDevices, &QMediaDevices::audioOutputsChanged, this, [this] {
        if (m_output)
            m_output->followDefaultDevice();
    });
}

PcmPlayerBackend::~PcmPlayerBackend()
{
    if (m_stream)
        m_stream->disconnect(this);
    if (m_output)
        m_output->stop();
}

// Returns to the state before any source, keeping just the playback rate. A sample rate of 0 marks
// the header as unread. The output is disconnected before it is stopped, so that nothing it emits
// while stopping is taken for a failure of the next source.
void PcmPlayerBackend::clear()
{
    m_pollTimer.stop();
    if (m_stream)
        m_stream->disconnect(this);
    m_stream = nullptr;
    if (m_output) {
        m_output->disconnect(this);
        m_output->stop();
        m_output.reset();
    }
    m_header.clear();
    m_sampleRate = 0;
    m_input.clear();
    m_inputBase = 0;
    m_nextInFrame = 0;
    m_pending.clear();
    m_outFrames = 0;
    m_checkpoints.clear();
    m_positionMs = 0;
}

void PcmPlayerBackend::setSource(const QUrl &url)
{
    // An empty URL is how the player lets go of a source; any other is refused as an error.
    if (!url.isEmpty()) {
        fail(QMediaPlayer::FormatError, QStringLiteral("the speech player plays PCM streams only"));
        return;
    }
    setSourceDevice(nullptr, QUrl());
}

void PcmPlayerBackend::setSourceDevice(QIODevice *device, const QUrl &hint)
{
    Q_UNUSED(hint)
    clear();
    setState(QMediaPlayer::StoppedState);
    auto *stream = qobject_cast<PcmStream *>(device);
    if (device && !stream) {
        // Set before the failure is reported, so that a later play() is refused.
        setStatus(QMediaPlayer::InvalidMedia);
        fail(QMediaPlayer::FormatError, QStringLiteral("the speech player plays PCM streams only"));
        return;
    }
    if (!stream) {
        setStatus(QMediaPlayer::NoMedia);
        return;
    }
    m_stream = stream;
    setStatus(QMediaPlayer::LoadingMedia);
    connect(stream, &QIODevice::readyRead, this, &PcmPlayerBackend::pump);
    // Bytes that arrived before the connection send no further signal, so they are fetched here.
    // Until play() they are merely buffered.
    pump();
}

void PcmPlayerBackend::play()
{
    // A stream that has reached its end is not restarted, since its samples are gone once read.
    if (!m_stream || m_status == QMediaPlayer::EndOfMedia || m_status == QMediaPlayer::InvalidMedia)
        return;
    // The state must change before pump(), which stops short of converting and writing unless it
    // is Playing.
    setState(QMediaPlayer::PlayingState);
    if (m_output)
        m_output->resume();
    m_pollTimer.start();
    pump();
}

void PcmPlayerBackend::pause()
{
    if (!m_stream || m_state == QMediaPlayer::PausedState)
        return;
    m_pollTimer.stop();
    if (m_output)
        m_output->suspend();
    // Reported after the output is suspended and before the state changes, so that listeners get
    // the resting position ahead of the pause.
    updatePosition();
    setState(QMediaPlayer::PausedState);
}

void PcmPlayerBackend::stop()
{
    // A stream cannot be rewound: stopping ends what is playing.
    m_pollTimer.stop();
    if (m_output)
        m_output->stop();
    setState(QMediaPlayer::StoppedState);
}

void PcmPlayerBackend::setPosition(qint64 ms)
{
    Q_UNUSED(ms) // streams are played from start to end
}

qint64 PcmPlayerBackend::position() const
{
    return m_positionMs;
}

void PcmPlayerBackend::setPlaybackRate(qreal rate)
{
    // A zero or negative rate would keep resample() from moving forward, so it becomes 1.0. A new
    // rate applies to samples converted from now on; those already pending or written keep the old
    // one.
    m_rate = rate > 0 ? rate : 1.0;
}

void PcmPlayerBackend::setState(QMediaPlayer::PlaybackState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit playbackStateChanged(state);
}

void PcmPlayerBackend::setStatus(QMediaPlayer::MediaStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit mediaStatusChanged(status);
}

void PcmPlayerBackend::fail(QMediaPlayer::Error error, const QString &message)
{
    m_pollTimer.stop();
    if (m_output)
        m_output->stop();
    setState(QMediaPlayer::StoppedState);
    emit errorOccurred(error, message);
}

// Returns false while the header is incomplete and keeps the part it has in m_header for the next
// call. It reads no further than the header, so the samples stay in the stream.
bool PcmPlayerBackend::readHeader()
{
    while (m_header.size() < PcmStream::headerSize) {
        const qint64 available = m_stream->bytesAvailable();
        if (available <= 0)
            return false;
        m_header += m_stream->read(qMin<qint64>(available, PcmStream::headerSize - m_header.size()));
    }
    // The checks expect a fixed layout: format 3 (float) at byte 20, one channel at 22, the sample
    // rate at 24, 32 bits at 34, and the data chunk right behind a 16-byte format chunk. A WAV
    // with other chunks in between is refused.
    const char *h = m_header.constData();
    const bool valid = std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0
                       && qFromLittleEndian<quint16>(h + 20) == 3 && qFromLittleEndian<quint16>(h + 22) == 1
                       && qFromLittleEndian<quint16>(h + 34) == 32 && std::memcmp(h + 36, "data", 4) == 0;
    const quint32 rate = qFromLittleEndian<quint32>(h + 24);
    if (!valid || rate == 0 || rate > 384000) {
        setStatus(QMediaPlayer::InvalidMedia);
        fail(QMediaPlayer::FormatError, QStringLiteral("not a 32-bit float mono WAV stream"));
        return false;
    }
    m_sampleRate = int(rate);
    setStatus(QMediaPlayer::LoadedMedia);
    return true;
}

void PcmPlayerBackend::startOutput()
{
    m_output = PcmAudioOutputs::create();
    // If the device does not start, a silent output takes its place instead of an error. An output
    // that is already silent is not replaced.
    if (!m_output->start(m_sampleRate) && !m_output->isSilent()) {
        m_output = std::make_unique<SilentAudioOutput>();
        m_output->start(m_sampleRate);
    }
    // Queued, because a direct call made during write() would meet m_pumping and be lost. Failures
    // are connected after the start, whose result is checked above instead.
    connect(m_output.get(), &PcmAudioOutput::progressed, this, &PcmPlayerBackend::pump, Qt::QueuedConnection);
    connect(m_output.get(), &PcmAudioOutput::failed, this,
            [this](const QString &message) { fail(QMediaPlayer::ResourceError, message); });
}

// Turns the whole frames in m_input into output frames. At rate 1.5 with frames 0 to 3 held and
// more to come, it makes output from positions 0 and 1.5 and stops at 3.0, because frame 3 still
// needs its neighbour. Frame 3 then stays as the new start of m_input. Bytes of an incomplete
// frame stay too.
void PcmPlayerBackend::resample(bool streamEnded)
{
    const qint64 inFrames = m_input.size() / frameBytes;
    if (inFrames == 0)
        return;
    const double rate = m_rate;
    const float *in = reinterpret_cast<const float *>(m_input.constData());
    const qint64 end = m_inputBase + inFrames; // one past the last frame held
    // Notes which input frame this batch starts from and at what rate, so that updatePosition()
    // can convert played frames back even after the rate has changed.
    m_checkpoints.append({m_outFrames, m_nextInFrame, rate});
    if (rate == 1.0 && m_nextInFrame == std::floor(m_nextInFrame)) {
        // The usual case needs no arithmetic: the samples pass as they are.
        const qint64 first = qint64(m_nextInFrame) - m_inputBase;
        m_pending.append(m_input.constData() + first * frameBytes, (inFrames - first) * frameBytes);
        m_outFrames += inFrames - first;
        m_nextInFrame = double(end);
    } else {
        QByteArray out;
        // Linear interpolation between neighbouring frames; the last frame of
        // an ended stream pairs with itself.
        while (true) {
            const qint64 i = qint64(std::floor(m_nextInFrame));
            // While the stream goes on, the last frame held waits for the next one; once it has
            // ended, that frame is used up as well.
            if (i >= end || (i + 1 >= end && !streamEnded))
                break;
            const double t = m_nextInFrame - double(i);
            const float a = in[i - m_inputBase];
            const float b = i + 1 < end ? in[i + 1 - m_inputBase] : a;
            const float v = float(a + (b - a) * t);
            out.append(reinterpret_cast<const char *>(&v), frameBytes);
            ++m_outFrames;
            m_nextInFrame += rate;
        }
        m_pending.append(out);
    }
    // Keep only the frames that later output frames may still need.
    const qint64 keepFrom = qMin(end, qint64(std::floor(m_nextInFrame)));
    m_input.remove(0, (keepFrom - m_inputBase) * frameBytes);
    m_inputBase = keepFrom;
    if (m_checkpoints.size() > 1 && m_checkpoints.last().outFrame == m_outFrames)
        m_checkpoints.removeLast(); // produced nothing
}

void PcmPlayerBackend::updatePosition()
{
    if (!m_output || m_sampleRate <= 0 || m_checkpoints.isEmpty())
        return;
    // The output's count is capped at the frames produced here, so the position cannot run beyond
    // converted audio.
    const qint64 played = qMin(m_output->playedFrames(), m_outFrames);
    // Drop checkpoints that playback has left behind.
    while (m_checkpoints.size() > 1 && m_checkpoints.at(1).outFrame <= played)
        m_checkpoints.removeFirst();
    const Checkpoint &c = m_checkpoints.first();
    // The position is time within the stream, not time spent listening. From a checkpoint at
    // output and input frame 48000 with rate 2, 72000 played frames give input frame 96000, which
    // is 2000 ms at 48000 Hz.
    const double inFrame = c.inFrame + double(played - c.outFrame) * c.rate;
    const qint64 ms = qint64(inFrame * 1000.0 / m_sampleRate);
    if (ms != m_positionMs) {
        m_positionMs = ms;
        emit positionChanged(ms);
    }
}

void PcmPlayerBackend::pump()
{
    // An aborted stream ends the work here without a report.
    if (!m_stream || m_pumping || m_stream->isAborted())
        return;
    // Signals sent from here may lead back into pump (through a stream
    // append); the outer call finishes the work.
    m_pumping = true;
    const auto done = qScopeGuard([this] { m_pumping = false; });

    if (m_sampleRate == 0 && !readHeader())
        return;
    const qint64 available = m_stream->bytesAvailable();
    if (available > 0) {
        QByteArray bytes = m_stream->read(available);
        m_input.append(bytes);
    }
    // Before play() and during a pause the stream is still read, but nothing is converted and no
    // output is opened.
    if (m_state != QMediaPlayer::PlayingState)
        return;
    if (!m_output)
        startOutput();

    // Asked after the read, as the answer depends on what has been taken out. It lets resample()
    // release the last frame it held back.
    const bool ended = m_stream->atEnd();
    resample(ended);
    if (!m_pending.isEmpty()) {
        // The output may take fewer bytes than offered; the rest leads the next write.
        const qint64 taken = m_output->write(m_pending.constData(), m_pending.size());
        if (taken > 0)
            m_pending.remove(0, taken);
    }
    updatePosition();

    // The end counts once everything is converted, written and heard. Up to three stray bytes of
    // an incomplete frame do not hold it up.
    if (ended && m_input.size() < frameBytes && m_pending.isEmpty() && m_output
        && m_output->playedFrames() >= m_outFrames) {
        m_pollTimer.stop();
        m_output->stop();
        // The whole stream was heard: report its full length.
        const qint64 total = m_inputBase * 1000 / m_sampleRate;
        if (total > m_positionMs) {
            m_positionMs = total;
            emit positionChanged(total);
        }
        // The status goes first, so that whoever handles the Stopped state finds EndOfMedia and
        // can tell a finished stream from an interrupted one.
        setStatus(QMediaPlayer::EndOfMedia);
        setState(QMediaPlayer::StoppedState);
    }
}
