// The local voice's streaming synthesis over the first 50 sentences of
// Moby-Dick (the sample corpus), beside espeak-ng writing the same sentences
// to a WAV file. Prints the real-time factor of each (seconds of audio per
// second of wall time) and the time to the first chunk (ours: from the call
// to the first samples of the first sentence; espeak-ng: a whole WAV of the
// first sentence), with their ratios.
//
// The voice model is the tiny one the tests generate (tests/Tts/supertonicmodel,
// run by /usr/bin/python3 with python3-onnx): it measures the pipeline's own
// cost (text preparation, tensors, four ONNX Runtime sessions, six denoising
// steps), not the cost of a real voice's networks.
#include "../peerbenchmark.h"

#include "utils/qzip/qzip.h"
#include "supertonichelper.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qelapsedtimer.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qregularexpression.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qxmlstream.h>
#include <QtCore/qendian.h>

#include <optional>

namespace {

constexpr int sentenceCount = 50;

std::vector<std::string> g_sentences;
QString g_textFile;
QString g_firstFile;
QString g_wavOut;
// The runtime's objects are optional because they may only be made once main has loaded the ONNX
// Runtime library; a plain global would be constructed before main. Globals of one file are
// destroyed in reverse order of declaration, so g_tts goes before the memory info, the options and
// the environment declared above it.
std::optional<Ort::Env> g_env;
std::optional<Ort::SessionOptions> g_options;
std::optional<Ort::MemoryInfo> g_memory;
std::unique_ptr<TextToSpeech> g_tts;
std::shared_ptr<Style> g_style;

QString corpusBook()
{
    return corpusFile(QStringLiteral("epub/moby-dick.epub"));
}

// The paragraphs' text of the first chapters, cut after ".", "!" or "?"
// followed by white space, until there are enough sentences.
std::vector<std::string> firstSentences(const QString &epub)
{
    // Can hold fewer than sentenceCount entries when the chapters run out; main prints the number
    // really found.
    std::vector<std::string> sentences;
    Helpers::QZipReader zip(epub);
    // The look-behind leaves the mark with its sentence and drops only the white space: "Stop! Go
    // on." gives "Stop!" and "Go on.".
    static const QRegularExpression boundary(QStringLiteral("(?<=[.!?])\\s+"));
    for (int chapter = 1; chapter < 20 && int(sentences.size()) < sentenceCount; ++chapter) {
        // The number is padded to three digits, so chapter 7 is read from OPS/chapter_007.xhtml.
        const QByteArray xhtml = zip.fileData(QStringLiteral("OPS/chapter_%1.xhtml").arg(chapter, 3, 10, QLatin1Char('0')));
        QXmlStreamReader xml(xhtml);
        QString paragraph;
        // Counts the open elements from the paragraph inwards, with 0 meaning outside of one. For
        // <p>a<i>b</i>c</p> it goes 1, 2, 1, 0 and the text collected is "abc", so inline markup
        // does not cut a sentence.
        int depth = 0;
        while (!xml.atEnd() && int(sentences.size()) < sentenceCount) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("p")) {
                depth = 1;
                paragraph.clear();
            } else if (depth && xml.isStartElement()) {
                ++depth;
            } else if (depth && xml.isCharacters()) {
                paragraph += xml.text();
            } else if (depth && xml.isEndElement()) {
                if (--depth == 0) {
                    // simplified() turns line breaks into single spaces, which keeps each sentence
                    // on one line in the text file written for espeak-ng. The limit is tested
                    // again for each piece because one paragraph can pass it half-way.
                    for (const QString &s : paragraph.simplified().split(boundary, Qt::SkipEmptyParts))
                        if (int(sentences.size()) < sentenceCount)
                            sentences.push_back(s.toStdString());
                }
            }
        }
    }
    return sentences;
}

// Gives the length of the audio in the file, or 0 when the file cannot be opened, is not RIFF, or
// has no data chunk after a usable format chunk.
double wavSeconds(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray wav = f.readAll();
    // Walk the chunks: espeak-ng's header is the plain 44 bytes, but be sure.
    if (wav.size() < 12 || !wav.startsWith("RIFF"))
        return 0;
    qint64 byteRate = 0;
    // The chunks begin after the 12 bytes of the RIFF header. Each needs 8 bytes for its name and
    // size, so a shorter rest ends the walk.
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        // The byte rate lies 8 bytes into the chunk's body, thus 16 after its start, and takes 4
        // bytes; hence the test for 20.
        if (id == "fmt " && at + 20 <= wav.size())
            byteRate = qFromLittleEndian<quint32>(wav.constData() + at + 16);
        // The stated size is limited to the bytes that are really there, so an overlong value in
        // the header cannot stretch the result. At 44100 bytes per second, 88200 bytes of data
        // give 2 seconds.
        if (id == "data")
            return byteRate > 0 ? double(qMin<qint64>(size, wav.size() - at - 8)) / double(byteRate) : 0;
        // Past the name, the size and the body: a 16-byte format chunk at 12 leads to 12 + 8 + 16
        // = 36, where the data chunk of a plain header begins.
        at += 8 + qsizetype(size);
    }
    return 0;
}

void ours(benchmark::State &state)
{
    double audioSeconds = 0;
    double firstChunkMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        qint64 samples = 0;
        // Reset for each pass over the sentences, so the time is taken once per pass, at the first
        // samples of the first sentence.
        bool first = true;
        for (const std::string &sentence : g_sentences) {
            g_tts->callStreaming(*g_memory, sentence, "en", g_style, 6, 1.0f, 0.3f,
                                 [&](const float *, size_t count, bool) {
                                     if (first) {
                                         firstChunkMs = double(timer.nsecsElapsed()) / 1e6;
                                         first = false;
                                     }
                                     samples += qint64(count);
                                 });
        }
        // Replaced in each iteration, not summed: it is the audio of one pass and so fits the time
        // per iteration that main divides it by.
        audioSeconds = double(samples) / g_tts->sampleRate();
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["first_chunk_ms"] = firstChunkMs;
}

void espeak(benchmark::State &state, const QString &input)
{
    double audioSeconds = 0;
    runPeerTool(state, QStringLiteral("espeak-ng"), {QStringLiteral("-w"), g_wavOut, QStringLiteral("-f"), input},
                "espeak-ng is not installed");
    // Read after the timed loop, so parsing the file costs the peer nothing. Both espeak-ng
    // benchmarks write to this one path, so the length has to be taken before the next one runs.
    audioSeconds = wavSeconds(g_wavOut);
    state.counters["audio_s"] = audioSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Keeps debug messages out of the output and their cost out of the timings.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString book = corpusBook();
    if (book.isEmpty()) {
        std::fprintf(stderr, "bench_supertonic: moby-dick.epub is not among the sample books\n");
        return 1;
    }
    g_sentences = firstSentences(book);
    QTemporaryDir dir;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/Tts/supertonicmodel/generate.py"), dir.filePath("m")});
    // Waits without a time limit. The first test catches an interpreter that does not start, the
    // second a script that ends with an error.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "bench_supertonic: the model could not be generated: %s\n",
                     python.readAllStandardError().constData());
        return 1;
    }
    // An empty string means success, otherwise it is the message to show. This has to come before
    // the first Ort object is made below.
    const QString runtime = OnnxRuntime::ensureLoaded();
    if (!runtime.isEmpty()) {
        std::fprintf(stderr, "bench_supertonic: %s\n", qPrintable(runtime));
        return 1;
    }
    g_env.emplace(ORT_LOGGING_LEVEL_WARNING, "");
    g_options.emplace();
    g_options->SetLogSeverityLevel(2);
    g_memory.emplace(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault));
    // The environment has to exist before the sessions and outlive them, so it is made first.
    g_tts = loadTextToSpeech(*g_env, dir.filePath("m/onnx"), *g_options);
    g_style = std::make_shared<Style>(loadVoiceStyle({dir.filePath("m/voice_styles/F1.json")}, false));

    g_textFile = dir.filePath("sentences.txt");
    g_firstFile = dir.filePath("first.txt");
    g_wavOut = dir.filePath("espeak.wav");
    {
        // Both files are flushed and closed when this block ends, before espeak-ng is started on
        // them.
        QFile all(g_textFile);
        QFile first(g_firstFile);
        if (!all.open(QIODevice::WriteOnly) || !first.open(QIODevice::WriteOnly))
            return 1;
        for (const std::string &s : g_sentences)
            all.write(QByteArray::fromStdString(s) + "\n");
        first.write(QByteArray::fromStdString(g_sentences.at(0)) + "\n");
    }
    std::printf("%zu sentences of Moby-Dick; the generated test model measures the pipeline's own cost "
                "(text preparation, tensors, four sessions), not a real voice's\n",
                g_sentences.size());

    double oursAudio = 0;
    double espeakAudio = 0;
    // The library may call this several times while it looks for an iteration count; the last
    // call's audio length stays. It is captured by reference, so the variable has to live until
    // the runs are over.
    benchmark::RegisterBenchmark("ours/callStreaming50", [&oursAudio](benchmark::State &state) {
        ours(state);
        oursAudio = state.counters["audio_s"];
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("espeak-ng/w50", [&espeakAudio](benchmark::State &state) {
        espeak(state, g_textFile);
        espeakAudio = state.counters["audio_s"];
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("espeak-ng/w1", [](benchmark::State &state) { espeak(state, g_firstFile); })
        ->Unit(benchmark::kMillisecond);
    double firstChunk = 0;
    benchmark::RegisterBenchmark("ours/firstChunk", [&firstChunk](benchmark::State &state) {
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            bool first = true;
            g_tts->callStreaming(*g_memory, g_sentences.at(0), "en", g_style, 6, 1.0f, 0.3f,
                                 [&](const float *, size_t, bool) {
                                     if (first)
                                         firstChunk = double(timer.nsecsElapsed()) / 1e6;
                                     first = false;
                                 });
        }
    })->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double oursMs = reporter.times.value(QStringLiteral("ours/callStreaming50"), -1);
    const double espeakMs = reporter.times.value(QStringLiteral("espeak-ng/w50"), -1);
    const double espeakFirstMs = reporter.times.value(QStringLiteral("espeak-ng/w1"), -1);
    const double oursFirstMs = reporter.times.value(QStringLiteral("ours/firstChunk"), -1);
    // Seconds of audio by seconds of work, with the time taken as milliseconds: 120 s of audio
    // made in 3000 ms give 40. Without a time the result is -1.
    const double oursRtf = oursMs > 0 ? oursAudio / (oursMs / 1000.0) : -1;
    // The audio length is tested as well, because wavSeconds answers 0 when there is no usable
    // file.
    const double espeakRtf = espeakMs > 0 && espeakAudio > 0 ? espeakAudio / (espeakMs / 1000.0) : -1;
    printComparison("real-time factor over 50 sentences (audio s per wall s, generated test model)", oursRtf,
                    "espeak-ng -w", espeakRtf, "x");
    printComparison("time to the first chunk of the first sentence (generated test model)", oursFirstMs,
                    "espeak-ng -w (whole first sentence)", espeakFirstMs, "ms");
    benchmark::Shutdown();
    return 0;
}
