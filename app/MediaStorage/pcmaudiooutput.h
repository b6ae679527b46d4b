#pragma once

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

#include <functional>
#include <memory>

class QAudioSink;
class QIODevice;

// Where decoded speech ends up: 32-bit float mono frames at one sample rate,
// pushed in as the output has room. The PCM player asks it how many frames
// have reached the listener to report its position and to know when a stream
// has been heard to its end.
class PcmAudioOutput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PcmAudioOutput() override;

    // Opens the output for frames at sampleRate; false when it cannot.
    virtual bool start(int sampleRate) = 0;
    // Takes at most bytesFree() bytes; answers how many it took.
    virtual qint64 write(const char *data, qint64 size) = 0;
    virtual qint64 bytesFree() const = 0;
    // Frames written since start() that have been played.
    virtual qint64 playedFrames() const = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
    // The system's default output changed; outputs bound to a device move to it.
    virtual void followDefaultDevice() {}
    // Outputs without a device fall back to the silent one.
    virtual bool isSilent() const { return false; }

signals:
    // The output's clock moved or it took data: the player may push more.
    void progressed();
    // The output failed while playing.
    void failed(QString message);
};

using PcmAudioOutputFactory = std::function<std::unique_ptr<PcmAudioOutput>()>;

// The outputs the PCM player plays through. The default factory plays to the
// system's default output and falls back to the silent output when there is
// none (or it cannot be opened); tests install a factory of their own.
namespace PcmAudioOutputs {
void setFactory(PcmAudioOutputFactory factory);
void resetFactory();
std::unique_ptr<PcmAudioOutput> create();
// The output of the default factory for a sample rate: a sound device when
// one opens, otherwise the silent output.
std::unique_ptr<PcmAudioOutput> createDefault();
} // namespace PcmAudioOutputs

// Plays into QAudioSink in push mode on the system's default output device.
class SinkAudioOutput : public PcmAudioOutput
{
    Q_OBJECT

public:
    explicit SinkAudioOutput(QObject *parent = nullptr);
    ~SinkAudioOutput() override;

    bool start(int sampleRate) override;
    qint64 write(const char *data, qint64 size) override;
    qint64 bytesFree() const override;
    qint64 playedFrames() const override;
    void suspend() override;
    void resume() override;
    void stop() override;
    void followDefaultDevice() override;

private:
    bool openSink();

    std::unique_ptr<QAudioSink> m_sink;
    QPointer<QIODevice> m_io;
    int m_sampleRate = 0;
    qint64 m_framesWritten = 0;
    // Frames counted as played by sinks replaced after a device change.
    qint64 m_framesBeforeSink = 0;
    qint64 m_framesWrittenToSink = 0;
    bool m_suspended = false;
};

// Plays nothing but takes the frames at real-time pace, so reading aloud and
// its highlights advance on a machine without sound.
class SilentAudioOutput : public PcmAudioOutput
{
    Q_OBJECT

public:
    // How much the silent output holds ahead of its clock.
    static constexpr int bufferMs = 200;

    explicit SilentAudioOutput(QObject *parent = nullptr);

    bool start(int sampleRate) override;
    qint64 write(const char *data, qint64 size) override;
    qint64 bytesFree() const override;
    qint64 playedFrames() const override;
    void suspend() override;
    void resume() override;
    void stop() override;
    bool isSilent() const override { return true; }

private:
    // Moves the played count on by the time passed, never past what was
    // written: like a device, an output that runs dry loses that time.
    void advance() const;

    mutable QElapsedTimer m_clock;
    mutable qint64 m_lastClockMs = 0;
    mutable qint64 m_playedFrames = 0;
    int m_sampleRate = 0;
    qint64 m_framesWritten = 0;
    bool m_running = false;
};
