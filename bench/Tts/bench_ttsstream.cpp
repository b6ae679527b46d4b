// Parsing and decoding a 60-second remote speech stream fed in 4 KB chunks,
// beside opusdec --float decoding the same audio encoded by opusenc with the
// same frame size and bit rate. Prints both speeds (x real time) and their ratio.
#include "../peerbenchmark.h"

#include "opusfixtures.h"
#include "ttsaudioconvertercontroller.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qstandardpaths.h>
#include <QtCore/qloggingcategory.h>
#include <QtCore/qtemporarydir.h>
#include <QtCore/qendian.h>

#include <cmath>

namespace {

// Both sides get their input from these three values: 60 s in frames of 20 ms make 3000 frames.
// The bit rate is in bits per second.
constexpr int seconds = 60;
constexpr int frameMs = 20;
constexpr int bitrate = 24000;

QByteArray g_stream;

void ours(benchmark::State &state)
{
    for (auto _ : state) {
        // Each iteration starts a new parser on the first 4096 bytes, so no state is carried over
        // from the one before.
        RemoteTtsDataEntry first;
        first.isFirstChunk = true;
        first.hasError = false;
        first.isFinished = false;
        first.startOffset = 0;
        first.audioData = g_stream.left(4096);
        RemoteTtsAudioParser parser(first);
        qint64 samples = 0;
        // Connected before the conversion starts, so the first block is counted too. A sample is
        // taken as 4 bytes.
        QObject::connect(&parser, &RemoteTtsAudioParser::pcmDataReady,
                         [&samples](const QByteArray &pcm) { samples += pcm.size() / 4; });
        parser.convertOpusToPcm();
        // mid() stops at the end of the data, so the last piece may be shorter: 10000 bytes arrive
        // as 4096, 4096 and 1808.
        for (qsizetype at = 4096; at < g_stream.size(); at += 4096) {
            RemoteTtsDataEntry next = first;
            next.isFirstChunk = false;
            next.audioData = g_stream.mid(at, 4096);
            parser.appendData(next);
        }
        // 60 s at 48000 Hz must give exactly 2,880,000 samples. No event loop runs here, so they
        // have to arrive within the calls above. A wrong count turns the run into an error instead
        // of a misleading speed.
        if (samples != qint64(seconds) * 48000)
            state.SkipWithError("wrong sample count");
    }
}

void writeWav(const QString &path)
{
    QByteArray pcm;
    for (qint64 t = 0; t < qint64(seconds) * 48000; ++t) {
        // A 220 Hz tone at 0.4 of full scale, so its peak is about 13106 and cannot overflow 16
        // bits.
        const qint16 s = qint16(0.4 * 32767 * std::sin(2.0 * M_PI * 220.0 * double(t) / 48000.0));
        pcm.append(reinterpret_cast<const char *>(&s), 2);
    }
    QByteArray h("RIFF");
    auto u32 = [&h](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&h](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    // The RIFF size leaves out its own first 8 bytes: 36 of header and 5,760,000 of samples give
    // 5,760,036.
    u32(36 + quint32(pcm.size()));
    h.append("WAVEfmt ");
    // Length of the format chunk, PCM, one channel, sample rate, bytes per second (48000 * 2),
    // bytes per frame and bits per sample. A change of the sample format has to touch them
    // together.
    u32(16); u16(1); u16(1); u32(48000); u32(96000); u16(2); u16(16);
    h.append("data");
    u32(quint32(pcm.size()));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(h + pcm);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Built once, before the runs, so encoding is not part of the timing.
    g_stream = OpusFixtures::frame(QByteArrayLiteral("{\"timestamps\":[]}"),
                                   OpusFixtures::encodeTone(seconds * 1000 / frameMs, frameMs, bitrate));
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    const QString opus = dir.filePath(QStringLiteral("tone.opus"));
    writeWav(wav);
    QProcess enc;
    // opusenc takes kilobits per second, so 24000 is passed as 24.
    enc.start(QStringLiteral("opusenc"), {QStringLiteral("--quiet"), QStringLiteral("--bitrate"),
                                         QString::number(bitrate / 1000), QStringLiteral("--framesize"),
                                         QString::number(frameMs), wav, opus});
    // When opusenc cannot start, this returns and the run goes on; the missing output is noticed
    // below, where the peer's label is chosen.
    enc.waitForFinished(-1);

    benchmark::RegisterBenchmark("ours/stream60s", ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opusdec/stream60s", [opus](benchmark::State &state) {
        runPeerTool(state, QStringLiteral("opusdec"),
                    {QStringLiteral("--quiet"), QStringLiteral("--float"), opus, QStringLiteral("/dev/null")},
                    "opusdec is not installed (opus-tools)");
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double o = reporter.times.value(QStringLiteral("ours/stream60s"), -1);
    const double p = reporter.times.value(QStringLiteral("opusdec/stream60s"), -1);
    // Speeds in times real time: above 1 ours is faster. Without opusenc
    // there is no file for opusdec; the line says which tool is missing.
    const char *peer = QStandardPaths::findExecutable(QStringLiteral("opusdec")).isEmpty()
                           ? "opusdec (not installed: opus-tools)"
                       : !QFileInfo::exists(opus) ? "opusdec (no input: opusenc of opus-tools failed or missing)"
                                                  : "opusdec --float";
    std::printf("\n");
    // Turns time into speed: 60 s of audio decoded in 30 ms is 2000 times real time. A missing
    // time stays -1.
    printComparison("60 s stream decoded, speed", o > 0 ? seconds * 1000.0 / o : -1, peer,
                    p > 0 ? seconds * 1000.0 / p : -1, "x real time");
    benchmark::Shutdown();
    return 0;
}
