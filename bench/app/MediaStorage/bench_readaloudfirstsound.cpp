// Time to first sound of reading aloud: a Moby-Dick chapter split into
// sentences by our splitter, handed to the read-aloud controller, and read
// from its start until the first PCM reaches the (recording) output, with an
// engine that answers at once. Beside it: espeak-ng speaking the same chapter
// text to its standard output, until its first audio byte.

#include "coreutils.h"
#include "ittsengine.h"
#include "localttsmodelscontroller.h"
#include "peerbenchmark.h"
#include "qzip/qzip.h"
#include "recordingaudiooutput.h"
#include "ttscontroller.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qprocess.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qtimer.h>

#include <cstring>

namespace {

// Answers every sentence from the event loop with 100 ms of samples.
class InstantEngine : public ITtsEngine
{
public:
    using ITtsEngine::ITtsEngine;
    // The same string as the voice's providerName in ours(); the two have to be changed together.
    QString name() const override { return QStringLiteral("remote"); }
    void synthesizeAsync(const TtsRequestParams &params) override
    {
        // The zero timer delivers the answer from the event loop, after this call has returned, as
        // an asynchronous engine would. params is captured by value because the caller's reference
        // may be gone by then, and passing this as context drops the answer if the engine is
        // destroyed first.
        QTimer::singleShot(0, this, [this, params] {
            RemoteTtsDataEntry e;
            // The request's book, chapter, offset and id are echoed so that the answer can be
            // matched to its sentence.
            e.localBookId = params.localBookId;
            e.chapterIndex = params.chapterIndex;
            e.startOffset = params.startOffsetInChapter;
            e.requestId = params.requestId;
            // First and finished at once: a single chunk is the whole answer.
            e.isFirstChunk = true;
            e.hasError = false;
            e.isFinished = true;
            e.sampleRate = 48000;
            // 4800 frames of 4 bytes are 19200 bytes; at 48000 frames a second that is 0.1 s.
            e.audioData = QByteArray(4800 * 4, '\x01');
            emit ttsDataReceived(e);
        });
    }
    // Nothing is withdrawn here: an answer already scheduled is still emitted.
    void cancelSynthesis(const StreamId &) override {}
    QString localMetadataPath() const override { return {}; }
    QString remoteMetadataUrl() const override { return {}; }
    QJsonObject augmentedMetadata(const QJsonObject &) const override { return {}; }
};

// Filled in by main before the benchmarks run. Both sides use the same text, ours from memory and
// espeak-ng from the file.
QString g_chapterText;
QString g_chapterFile;

QString corpusBook()
{
    return corpusFile(QStringLiteral("epub/moby-dick.epub"));
}

// The chapter's text without markup, whitespace folded.
QString chapterText(const QString &book)
{
    Helpers::QZipReader zip(book);
    QString html = QString::fromUtf8(zip.fileData(QStringLiteral("OPS/chapter_001.xhtml")));
    // The head goes first, with its content; stripping only its tags would leave the title in the
    // text to be read. The dot has to match line breaks because the head may span several lines.
    html.remove(QRegularExpression(QStringLiteral("<head>.*</head>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    // A tag becomes a space, not nothing, so that words on either side stay apart:
    // "<p>one</p><p>two</p>" ends as "one two" once simplified has folded the spaces.
    html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    html.replace(QStringLiteral("&#160;"), QStringLiteral(" "));
    return html.simplified();
}

void ours(benchmark::State &state)
{
    // The recorder and the engine serve all iterations, while each iteration builds a new
    // controller, so no reading carries on from the one before.
    AudioRecorder recorder;
    InstantEngine engine;
    LocalTtsModelsController::instance()->registerTtsEngine(&engine);
    VoiceMetaData voice;
    voice.voice = QStringLiteral("v1");
    voice.languageCode = QStringLiteral("en");
    voice.providerName = QStringLiteral("remote");
    for (auto _ : state) {
        // The recorder keeps counting across iterations; only an output opened after this point
        // belongs to the current reading.
        const int before = recorder.outputsOpened();
        // The splitting is part of what the reader does before reading starts.
        const QList<int> starts = CoreUtils::sentencesFromChapter(g_chapterText, QStringLiteral("en"), 0);
        TtsController controller;
        controller.setLocalBookId(1);
        // The book and the chapter's sentences are handed over before startPlaying, which is given
        // only the chapter, a position and the voice.
        controller.setParagraphsForChapter(0, ParagraphData(g_chapterText, starts));
        controller.startPlaying(0, 0, voice);
        QElapsedTimer guard;
        guard.start();
        // Waits for a new output and then for its first bytes. The order of the tests matters: in
        // the first iteration there may be no recording yet, and last() must not be called on an
        // empty list. The guard gives up after 10 seconds.
        while ((recorder.outputsOpened() == before || recorder.recordings().last().bytes.isEmpty())
               && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (recorder.outputsOpened() == before) {
            state.SkipWithError("no sound reached the output");
            return;
        }
    }
}

void espeak(benchmark::State &state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    if (program.isEmpty()) {
        state.SkipWithError("espeak-ng is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(program, {QStringLiteral("--stdout"), QStringLiteral("-f"), g_chapterFile});
        // Returns as soon as some output can be read, so the measured time covers starting the
        // process and its work up to the first bytes, not the whole chapter.
        if (!p.waitForReadyRead(10000)) {
            state.SkipWithError("espeak-ng gave no audio");
            return;
        }
        // Ending the process is not part of the time to first sound. It is killed and waited for
        // while the clock is stopped, so that p's destructor finds nothing left to end.
        state.PauseTiming();
        p.kill();
        p.waitForFinished(-1);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Debug and warning messages are switched off so that printing them does not add to the
    // timings.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
    const QString book = corpusBook();
    if (book.isEmpty()) {
        std::fprintf(stderr, "moby-dick.epub is not among the sample books\n");
        return 1;
    }
    g_chapterText = chapterText(book);
    // Lives until main returns, so the chapter file is there for every espeak-ng run.
    QTemporaryDir dir;
    g_chapterFile = dir.filePath(QStringLiteral("chapter.txt"));
    {
        // The inner scope closes the file, which writes out what QFile still buffers before
        // espeak-ng opens it.
        QFile f(g_chapterFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(g_chapterText.toUtf8());
    }
    // These names are also the keys looked up in reporter.times below. If a name has no entry
    // there, -1 is passed on as its time.
    benchmark::RegisterBenchmark("ours/firstSound", ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("espeak-ng/firstSound", espeak)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison("time to first sound, Moby-Dick chapter 1 (instant engine)",
                    reporter.times.value(QStringLiteral("ours/firstSound"), -1), "espeak-ng",
                    reporter.times.value(QStringLiteral("espeak-ng/firstSound"), -1), "ms");
    benchmark::Shutdown();
    return 0;
}
