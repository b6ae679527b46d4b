/*
 * Replaces the audio device with a byte store and a clock moved by hand. The factory hands out
 * outputs that append what they are given to the recorder's list, one recording per start(), and
 * tick() moves the live ones on. Outputs keep a plain pointer to the recorder, so it must outlive
 * their use of it.
 */
#include "recordingaudiooutput.h"

AudioRecorder::AudioRecorder()
{
    PcmAudioOutputs::setFactory([this] { return std::make_unique<RecordingAudioOutput>(this); });
}

AudioRecorder::~AudioRecorder()
{
    PcmAudioOutputs::resetFactory();
}

void AudioRecorder::tick(qint64 ms)
{
    for (const QPointer<RecordingAudioOutput> &output : std::as_const(m_outputs)) {
        // The pointer is null once the output was deleted; 100 ms at 24000 Hz become 2400 frames.
        if (output)
            output->advance(ms * output->sampleRate() / 1000);
    }
}

void AudioRecorder::playAll()
{
    tick(1000LL * 3600);
}

QList<AudioRecorder::Recording> AudioRecorder::recordings() const
{
    return m_recordings;
}

QByteArray AudioRecorder::allBytes() const
{
    QByteArray all;
    for (const Recording &r : m_recordings)
        all += r.bytes;
    return all;
}

RecordingAudioOutput::RecordingAudioOutput(AudioRecorder *recorder)
    : m_recorder(recorder)
{
    recorder->m_outputs.append(this);
}

bool RecordingAudioOutput::start(int sampleRate)
{
    m_sampleRate = sampleRate;
    m_written = 0;
    m_played = 0;
    m_running = true;
    m_suspended = false;
    m_recorder->m_recordings.append(AudioRecorder::Recording{sampleRate, QByteArray()});
    m_recording = m_recorder->m_recordings.size() - 1;
    return true;
}

qint64 RecordingAudioOutput::write(const char *data, qint64 size)
{
    if (!m_running || size <= 0)
        return 0;
    m_recorder->m_recordings[m_recording].bytes.append(data, size);
    m_written += size / 4;
    return size;
}

qint64 RecordingAudioOutput::bytesFree() const
{
    return m_running ? (qint64(1) << 30) : 0;
}

void RecordingAudioOutput::advance(qint64 frames)
{
    if (!m_running || m_suspended || frames <= 0)
        return;
    // Playback cannot pass what was written: with 4800 written and 4700 played, 300 more frames
    // end at 4800.
    m_played = qMin(m_written, m_played + frames);
    emit progressed();
}
