#pragma once

#include "ittsengine.h"
#include "remotettsdataentry.h"
#include "ttsrequestparams.h"

#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qtimer.h>

#include <cstring>

// A speech engine the test scripts: it records every request and, when told
// to answer at once, sends each sentence back (from the event loop) as two
// chunks of a tone whose length follows the text, with one word timing per
// word.
class ScriptedEngine : public ITtsEngine
{
    Q_OBJECT

public:
    explicit ScriptedEngine(QString name, QObject *parent = nullptr)
        : ITtsEngine(parent)
        , m_name(std::move(name))
    {
    }

    QString name() const override { return m_name; }
    void synthesizeAsync(const TtsRequestParams &params) override
    {
        requests.append(params);
        if (answerAtOnce)
            QTimer::singleShot(0, this, [this, params] { answer(params); });
    }
    void cancelSynthesis(const StreamId &streamId) override { cancelled.append(streamId); }
    QString localMetadataPath() const override { return {}; }
    QString remoteMetadataUrl() const override { return {}; }
    QJsonObject augmentedMetadata(const QJsonObject &) const override { return {}; }

    // 10 ms of samples per character of text.
    static QByteArray pcmFor(const TtsRequestParams &params, int sampleRate = 48000)
    {
        const int frames = int(params.voiceMetadata.text.size()) * sampleRate / 100;
        QByteArray out(frames * 4, Qt::Uninitialized);
        for (int i = 0; i < frames; ++i) {
            const float v = float(params.startOffsetInChapter % 97) / 100.0f + float(i % 50) / 1000.0f;
            std::memcpy(out.data() + 4 * i, &v, 4);
        }
        return out;
    }

    static RemoteTtsDataEntry chunkFor(const TtsRequestParams &params)
    {
        RemoteTtsDataEntry e;
        e.localBookId = params.localBookId;
        e.chapterIndex = params.chapterIndex;
        e.startOffset = params.startOffsetInChapter;
        e.requestId = params.requestId;
        e.isFullSentence = params.isFullSentence;
        e.hasError = false;
        e.isFinished = false;
        e.sampleRate = 48000;
        return e;
    }

    // Word timings of a text: each word ends at 10 ms per character from the
    // start of the text to its end.
    static void addWords(RemoteTtsDataEntry &e, const TtsRequestParams &params, const QString &chapterText)
    {
        const QString text = params.voiceMetadata.text;
        const int base = int(chapterText.indexOf(text, params.startOffsetInChapter)) - params.startOffsetInChapter;
        int i = 0;
        while (i < text.size()) {
            while (i < text.size() && !text.at(i).isLetterOrNumber())
                ++i;
            const int start = i;
            while (i < text.size() && text.at(i).isLetterOrNumber())
                ++i;
            if (i > start) {
                e.startEndOffsetsByEndPlaybackTimeMs.insert(i * 10, {base + start, base + i - 1});
                e.wordStartEndOffsetsInChapterCoords.append(
                    {params.startOffsetInChapter + base + start, params.startOffsetInChapter + base + i - 1});
            }
        }
    }

    void answer(const TtsRequestParams &params)
    {
        const QByteArray pcm = pcmFor(params);
        RemoteTtsDataEntry first = chunkFor(params);
        first.isFirstChunk = true;
        first.audioData = pcm.left(pcm.size() / 2 / 4 * 4);
        addWords(first, params, chapterText);
        emit ttsDataReceived(first);
        RemoteTtsDataEntry last = chunkFor(params);
        last.audioData = pcm.mid(first.audioData.size());
        last.isFinished = true;
        emit ttsDataReceived(last);
    }

    QString m_name;
    QString chapterText;
    bool answerAtOnce = false;
    QList<TtsRequestParams> requests;
    QList<StreamId> cancelled;
};
