// Sentence starts of a long chapter: our one running pass against decoding the
// UTF-8 prefix afresh for every sentence, on the same spans.
#include <coreutils.h>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <QtCore/qelapsedtimer.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

namespace {

QString chapter(int sentences)
{
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += (i % 3 == 0) ? QStringLiteral("Ça va très bien, merci. ") : QStringLiteral("Go on 😀 reading. ");
    return text;
}

// The peer: the sentence starts found by our pass, converted the quadratic way.
QList<int> perSpanDecoding(const QByteArray &utf8, const QList<qsizetype> &byteStarts)
{
    QList<int> offsets;
    offsets.reserve(byteStarts.size());
    for (const qsizetype start : byteStarts)
        offsets.append(int(QString::fromUtf8(utf8.constData(), start).size()));
    return offsets;
}

void BM_RunningPass(benchmark::State &state)
{
    const QString text = chapter(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 0));
    state.SetLabel("ours");
}

void BM_PerSpanDecoding(benchmark::State &state)
{
    const QString text = chapter(int(state.range(0)));
    const QList<int> starts = CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 0);
    const QByteArray utf8 = text.toUtf8();
    QList<qsizetype> byteStarts;
    for (const int s : starts)
        byteStarts.append(text.left(s).toUtf8().size());
    for (auto _ : state) {
        // The splitting itself is the same work in both; add it to be fair.
        benchmark::DoNotOptimize(CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 0));
        benchmark::DoNotOptimize(perSpanDecoding(utf8, byteStarts));
    }
    state.SetLabel("peer: per-span decoding");
}

} // namespace

BENCHMARK(BM_RunningPass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerSpanDecoding)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both figures and their ratio on one chapter of 10,000 sentences.
    const QString text = chapter(10000);
    const QByteArray utf8 = text.toUtf8();
    QElapsedTimer timer;
    timer.start();
    const QList<int> starts = CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 0);
    const qint64 ours = timer.nsecsElapsed();
    QList<qsizetype> byteStarts;
    for (const int st : starts)
        byteStarts.append(QStringView(text).left(st).toUtf8().size());
    timer.restart();
    CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 0);
    const QList<int> peer = perSpanDecoding(utf8, byteStarts);
    const qint64 theirs = timer.nsecsElapsed();
    printComparison(peer == starts ? "sentence starts of 10000 sentences"
                                   : "sentence starts of 10000 sentences (MISMATCH)",
                    ours / 1e6, "per-span decoding", theirs / 1e6, "ms");
    benchmark::Shutdown();
    return 0;
}
