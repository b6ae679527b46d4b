#include "fakeservice.h"
#include "localttsmodelscontroller.h"
#include "mediastore.h"
#include "opusfixtures.h"
#include "recordingaudiooutput.h"
#include "remotetts.h"
#include "remotevoices.h"
#include "restservice.h"
#include "ttscontroller.h"

#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtest.h>

using namespace OpusFixtures;

namespace {

using Range = std::pair<int, int>;

struct Sentence
{
    QString text;
    int start;
    QList<Range> words; // chapter offsets, end inclusive
};

// Each sentence's answer: a word ending every 40 ms, two 20 ms Opus packets
// per word and one more, a different tone per sentence.
QList<QByteArray> packetsFor(const QString &text)
{
    const qsizetype words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    return encodeTone(int(words) * 2 + 1, 20, 24000, 200.0 + 10.0 * text.size());
}

QByteArray metadataFor(const QString &text)
{
    QJsonArray stamps;
    int t = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !text.at(i).isLetter())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isLetter())
            ++i;
        if (i > start) {
            t += 40;
            stamps.append(QJsonObject{{"end_time", t / 1000.0}, {"start_offset", int(start)}, {"end_offset", int(i - 1)}});
        }
    }
    return QJsonDocument(QJsonObject{{"timestamps", stamps}}).toJson(QJsonDocument::Compact);
}

QList<Range> collapse(const QSignalSpy &spy)
{
    QList<Range> out;
    for (const auto &args : spy) {
        const Range r{args.at(1).toInt(), args.at(2).toInt()};
        if (r.first < 0 || (!out.isEmpty() && out.last() == r))
            continue;
        out.append(r);
    }
    return out;
}

} // namespace

class TestReadAloudEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // A chapter read through the real remote engine against the fake service
    // reaches the speaker as the PCM libopus decodes from the service's
    // streams, sentence after sentence, with the highlights in order.
    void chapterThroughTheRemoteEngine()
    {
        FakeService fake;
        fake.start();
        RestService service;
        service.setUrl(fake.url(QStringLiteral("speech")));
        fake.setSpeechTokens(QStringLiteral("tts-1"), QStringLiteral("preview-1"));
        RemoteVoices voices(&service);
        voices.setTtsToken(QStringLiteral("tts-1"));
        RemoteTts engine;
        engine.setRemoteVoicesApi(&voices);
        LocalTtsModelsController::instance()->registerTtsEngine(&engine);

        QStringList served;
        fake.on("POST", "speech/synthesize", [&served](const FakeRequest &r) {
            const QString text = r.json().toObject().value("text").toString();
            served << text;
            return FakeResponse::bytes(frame(metadataFor(text), packetsFor(text)), "application/octet-stream");
        });

        const QString chapter = QStringLiteral("Call me Ishmael. Some years ago I went to sea. It is a way I have. "
                                               "Whenever I find myself growing grim");
        QList<int> starts{0};
        for (qsizetype i = chapter.indexOf(". "); i >= 0; i = chapter.indexOf(". ", i + 1))
            starts.append(int(i + 2));
        QList<Sentence> sentences;
        for (int k = 0; k < starts.size(); ++k) {
            const int end = k + 1 < starts.size() ? starts.at(k + 1) - 1 : int(chapter.size()) - 1;
            Sentence s{chapter.mid(starts.at(k), end - starts.at(k) + 1).trimmed(), starts.at(k), {}};
            for (const QJsonValue &w : QJsonDocument::fromJson(metadataFor(s.text)).object().value("timestamps").toArray())
                s.words.append({s.start + w["start_offset"].toInt(), s.start + w["end_offset"].toInt()});
            sentences.append(s);
        }

        AudioRecorder recorder;
        TtsController controller;
        controller.setLocalBookId(1);
        controller.setParagraphsForChapter(0, ParagraphData(chapter, starts));
        QSignalSpy sentenceMarks(&controller, &TtsController::sentenceHighlightRequested);
        QSignalSpy wordMarks(&controller, &TtsController::wordHighlightRequested);
        QSignalSpy next(&controller, &TtsController::newChapterIndexRequested);
        QSignalSpy errors(&controller, &TtsController::errorOccurred);
        VoiceMetaData voice;
        voice.voice = QStringLiteral("v1");
        voice.languageCode = QStringLiteral("en");
        voice.providerName = QStringLiteral("remote");
        controller.startPlaying(0, 0, voice);

        // Play in 20 ms steps, a little slower than real time so that the
        // word timer releases caught-up words between two steps.
        QElapsedTimer guard;
        guard.start();
        // The wait is taken in slices, each of which handles the events due:
        // on a loaded machine one wait of 25 ms can return after a single
        // pass, so the word timer would release one caught-up word where
        // several were due, and the next mark past the sentence's end drops
        // the rest.
        while (next.isEmpty() && guard.elapsed() < 30000) {
            recorder.tick(20);
            for (int slice = 0; slice < 5; ++slice)
                QTest::qWait(5);
        }
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.at(0).at(0).toInt(), 1);
        QCOMPARE(errors.size(), 0);

        QStringList texts;
        QByteArray expected;
        QList<Range> expectedWords;
        for (const Sentence &s : sentences) {
            texts << s.text;
            expected += decodeReference(packetsFor(s.text));
            expectedWords += s.words;
        }
        QCOMPARE(served, texts);
        // One output per sentence, each at the service's 48000 Hz.
        QCOMPARE(recorder.outputsOpened(), sentences.size());
        for (const AudioRecorder::Recording &r : recorder.recordings())
            QCOMPARE(r.sampleRate, 48000);
        QCOMPARE(recorder.allBytes().size(), expected.size());
        QVERIFY(recorder.allBytes() == expected);
        // Sentences highlighted in reading order (the inclusive sentence ends
        // of the finders), and every word in order.
        QList<Range> sentenceOrder = collapse(sentenceMarks);
        QCOMPARE(sentenceOrder.size(), sentences.size());
        for (int k = 0; k < sentences.size(); ++k)
            QCOMPARE(sentenceOrder.at(k).first, sentences.at(k).start);
        QCOMPARE(collapse(wordMarks), expectedWords);
    }
};

QTEST_MAIN(TestReadAloudEndToEnd)
#include "tst_readaloudendtoend.moc"
