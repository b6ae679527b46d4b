// Comic pages and blur-hash placeholders through their image providers,
// beside peer tools on the same input: vipsthumbnail for 100 pages of
// 3000 x 4500 JPEG shrunk to 1000 x 1500, and the npm "blurhash" decoder run
// by node for a 600 x 900 placeholder.

#include "blurhashimageprovider.h"
#include "comicpageimageprovider.h"
#include "peerbenchmark.h"
#include "utils/qzip/qzip.h"

using Helpers::QZipWriter;

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtQuick/QQuickTextureFactory>
#include <QtTest/QSignalSpy>

#include <memory>

namespace {

constexpr int PageCount = 100;
const QSize PageSize(3000, 4500);
const QSize ShownSize(1000, 1500);
// The provider and the node script decode this same string, so a change here reaches both sides of
// the comparison.
const QString Hash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");

// The paths in archive and files point into dir, so they are good for as long as this object
// lives: QTemporaryDir removes its folder when it is destroyed.
struct Pages
{
    QTemporaryDir dir;
    QString archive;
    QStringList names;
    QStringList files; // the same pages as loose files, for the peer
};

// The lambda runs on the first call alone and later calls return the same static object. Both
// comic benchmarks call this ahead of their timed loop, which keeps drawing and encoding the pages
// out of the figures.
Pages &pages()
{
    static Pages p = [] {
        Pages made;
        made.archive = made.dir.filePath(QStringLiteral("pages.cbz"));
        QZipWriter writer(made.archive);
        // JPEG data is already compressed and would hardly shrink further, so the pages are stored
        // as they are.
        writer.setCompressionPolicy(QZipWriter::CompressNever);
        for (int i = 0; i < PageCount; ++i) {
            QImage image(PageSize, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, PageSize.width(), PageSize.height());
            // The remainder keeps the hue within 0 to 359, the range fromHsv accepts. Page 10 runs
            // from hue 10 (370 % 360) to hue 350 (710 % 360).
            gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
            gradient.setColorAt(1, QColor::fromHsv((i * 71) % 360, 200, 90));
            painter.fillRect(image.rect(), gradient);
            painter.setPen(QPen(Qt::black, 12));
            // Eleven lines, at y = 200, 600 and so on to 4200. Their slant depends on the page:
            // page 3 drops 60 pixels from left to right, page 7 none.
            for (int y = 200; y < PageSize.height(); y += 400)
                painter.drawLine(100, y, PageSize.width() - 100, y + (i % 7) * 20);
            // Painting has to be finished before save reads the image.
            painter.end();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 85);
            // Padding to three digits, as in page007.jpg, makes the order by name equal the order
            // by number.
            const QString name = QStringLiteral("page%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            writer.addFile(name, jpeg);
            made.names << name;
            const QString file = made.dir.filePath(name);
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(jpeg);
            made.files << file;
        }
        writer.close();
        return made;
    }();
    return p;
}

// A spy keeps its count, so a response that finished during an earlier pass still counts as done.
// An empty list gives true.
bool finishedAll(const QList<std::shared_ptr<QSignalSpy>> &spies)
{
    for (const auto &spy : spies)
        if (spy->count() == 0)
            return false;
    return true;
}

void BM_ComicProvider(benchmark::State &state)
{
    Pages &p = pages();
    const int key = ComicPageImageProvider::addBook(p.archive, p.names);
    ComicPageImageProvider provider;
    for (auto _ : state) {
        QList<QQuickImageResponse *> responses;
        QList<std::shared_ptr<QSignalSpy>> spies;
        // The requests for the whole book go out before the first wait, so an iteration measures
        // the pages as one batch, as the peer gets them in one argument list.
        for (int i = 0; i < PageCount; ++i) {
            responses << provider.requestImageResponse(QStringLiteral("%1/%2").arg(key).arg(i), ShownSize);
            // The spy can record what is emitted from here on, so the wait below relies on
            // finished coming after requestImageResponse has returned.
            spies << std::make_shared<QSignalSpy>(responses.last(), &QQuickImageResponse::finished);
        }
        // No event loop is running inside a benchmark, so events are processed here to let signals
        // queued for this thread arrive.
        while (!finishedAll(spies))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // An error marks the run as skipped but does not leave the loop, so the remaining
        // responses are still deleted.
        for (auto *response : responses) {
            if (!response->errorString().isEmpty())
                state.SkipWithError(qPrintable(response->errorString()));
            delete response;
        }
    }
    // Pairs with addBook above, once no request for this key is outstanding.
    ComicPageImageProvider::removeBook(key);
}

void BM_VipsThumbnail(benchmark::State &state)
{
    Pages &p = pages();
    // The %s is meant for vipsthumbnail, which puts the input's name there; QString leaves it
    // alone because arg is not called on that literal.
    QStringList arguments{QStringLiteral("--size"), QStringLiteral("%1x%2").arg(ShownSize.width()).arg(ShownSize.height()),
                          QStringLiteral("-o"), QStringLiteral("%s-thumb.jpg[Q=85]")};
    arguments << p.files;
    runPeerTool(state, QStringLiteral("vipsthumbnail"), arguments, "vipsthumbnail is not installed");
}

void BM_BlurHashProvider(benchmark::State &state)
{
    BlurHashImageProvider provider;
    // The wanted size travels in the id, as the requested size passed below is an empty QSize.
    const QString id = Hash + QStringLiteral("/600/900");
    for (auto _ : state) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        finished.wait(10000);
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        // Fetching the image makes the decoded pixels part of the measured work, and DoNotOptimize
        // stops the compiler from dropping the result.
        benchmark::DoNotOptimize(factory->image().constBits());
    }
}

void BM_NodeBlurHash(benchmark::State &state)
{
    const QString module = QStringLiteral(PAPERLOOM_SOURCE_DIR "/deps/node_modules/blurhash");
    // Google Benchmark lets a function return without entering its loop once SkipWithError was
    // called.
    if (!QFileInfo::exists(module)) {
        state.SkipWithError("the npm package blurhash is not in deps/node_modules");
        return;
    }
    // One decode per process, as the provider makes one per request.
    const QString script = QStringLiteral("const {decode} = require(%1); const p = decode(%2, 600, 900, 1);"
                                          "if (p.length !== 600 * 900 * 4) process.exit(1);")
                               .arg(QStringLiteral("'%1'").arg(module), QStringLiteral("'%1'").arg(Hash));
    // The script exits with 1 unless the decoder returned 600 * 900 * 4 = 2,160,000 bytes, four
    // per pixel.
    runPeerTool(state, QStringLiteral("node"), {QStringLiteral("-e"), script}, "node is not installed");
}

} // namespace

// Iterations and UseRealTime become part of the reported name,
// "BM_ComicProvider/iterations:3/real_time", which main looks up as text: change the count here
// and there together. Wall-clock time is needed because the peers work in processes of their own.
BENCHMARK(BM_ComicProvider)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_VipsThumbnail)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BlurHashProvider)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NodeBlurHash)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

int main(int argc, char **argv)
{
    // Must precede QGuiApplication, which picks its platform plugin while it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A peer that did not run leaves no time: the line names what it lacks.
    const auto ratio = [&](const char *ours, const char *peer, const std::string &peerName, const char *what) {
        printComparison(what, reporter.times.value(QString::fromLatin1(ours), -1), peerName,
                        reporter.times.value(QString::fromLatin1(peer), -1), "ms");
    };
    const bool haveVips = !QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail")).isEmpty();
    const bool haveNode = !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();
    const bool haveBlurHash = QFileInfo::exists(QStringLiteral(PAPERLOOM_SOURCE_DIR "/deps/node_modules/blurhash"));
    ratio("BM_ComicProvider/iterations:3/real_time", "BM_VipsThumbnail/iterations:3/real_time",
          haveVips ? "vipsthumbnail" : "vipsthumbnail (not installed: libvips-tools)",
          "100 comic pages 3000x4500 -> 1000x1500");
    // Node is tested first, so with both node and the package absent the label names node.
    ratio("BM_BlurHashProvider/real_time", "BM_NodeBlurHash/iterations:10/real_time",
          !haveNode       ? "node blurhash (node not installed)"
          : haveBlurHash ? "node blurhash"
                         : "node blurhash (npm package blurhash not in deps/node_modules: scripts/setup)",
          "blur hash 600x900");
    benchmark::Shutdown();
    return 0;
}
