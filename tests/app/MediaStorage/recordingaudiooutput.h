#pragma once

#include "pcmaudiooutput.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qpointer.h>

class RecordingAudioOutput;

// Stands in for the speaker in tests: every output the players open records
// what reaches it, and time passes only when the test says so.
class AudioRecorder : public QObject
{
    Q_OBJECT

public:
    struct Recording
    {
        int sampleRate = 0;
        QByteArray bytes;
    };

    AudioRecorder();
    ~AudioRecorder() override;

    // Moves the clock of every running output on by ms.
    void tick(qint64 ms);
    // Plays everything written so far on every running output.
    void playAll();

    QList<Recording> recordings() const;
    QByteArray allBytes() const;
    int outputsOpened() const { return int(m_recordings.size()); }

private:
    friend class RecordingAudioOutput;
    QList<Recording> m_recordings;
    QList<QPointer<RecordingAudioOutput>> m_outputs;
};

class RecordingAudioOutput : public PcmAudioOutput
{
    Q_OBJECT

public:
    explicit RecordingAudioOutput(AudioRecorder *recorder);

    bool start(int sampleRate) override;
    qint64 write(const char *data, qint64 size) override;
    qint64 bytesFree() const override;
    qint64 playedFrames() const override { return m_played; }
    void suspend() override { m_suspended = true; }
    void resume() override { m_suspended = false; }
    void stop() override { m_running = false; }

    void advance(qint64 frames);
    int sampleRate() const { return m_sampleRate; }

private:
    AudioRecorder *m_recorder;
    qsizetype m_recording = -1;
    int m_sampleRate = 0;
    qint64 m_written = 0;
    qint64 m_played = 0;
    bool m_running = false;
    bool m_suspended = false;
};
