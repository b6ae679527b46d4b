// libFuzzer target over the completion of the local voice's metadata
// document, which comes from the service: every file it lists for download
// lies inside the provider's folder, each destination has one source, and a
// document without a "voices" array gives nothing.

#include "fuzzcommon.h"

#include "supertonicmetadata.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication();
    // Built once per process and shared by all inputs. Opening F1.json for writing creates it
    // empty, so the styles folder already holds one file.
    static const QString mainDir = [] {
        const QString dir = Fuzz::scratchDir() + QStringLiteral("/main");
        QDir().mkpath(dir + QStringLiteral("/voice_styles"));
        QDir().mkpath(dir + QStringLiteral("/onnx"));
        QFile file(dir + QStringLiteral("/voice_styles/F1.json"));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        return dir;
    }();
    // fromRawData does not copy, which is enough here because the input outlives the parse.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Broken JSON or an array at the top gives an empty object, which then takes the path without
    // voices.
    const QJsonObject metadata = doc.object();
    QHash<QString, QString> files;
    const QJsonObject result = SupertonicFiles::augmentMetadata(metadata, mainDir, files);
    const bool hasVoices = metadata.value(QLatin1String("voices")).isArray();
    FUZZ_CHECK(hasVoices || (result.isEmpty() && files.isEmpty()), "no voices, no result");
    if (!hasVoices)
        return 0;
    FUZZ_CHECK(result.value(QLatin1String("voices")).toArray().size()
                   == metadata.value(QLatin1String("voices")).toArray().size(),
               "every voice is kept");
    // An upper bound only: 3 voices allow up to 9 entries, and entries with the same source fall
    // together in the hash.
    FUZZ_CHECK(files.size() <= 6 + metadata.value(QLatin1String("voices")).toArray().size(), "one file per entry");
    QSet<QString> destinations;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty(), "a source for every file");
        // The prefix alone would accept mainDir + "/../x", which the relative path exposes. The
        // cleanPath comparison also refuses "/onnx/../x", which stays inside but is not in its
        // simplest form.
        const QString relative = QDir(mainDir).relativeFilePath(it.value());
        FUZZ_CHECK(it.value().startsWith(mainDir + QLatin1Char('/')) && !relative.startsWith(QLatin1String(".."))
                       && QDir::cleanPath(it.value()) == it.value(),
                   "destinations stay inside the folder");
        // The hash keeps sources unique but not destinations. Comparing strings is enough, as each
        // path was just found to be in its clean form.
        FUZZ_CHECK(!destinations.contains(it.value()), "one source per destination");
        destinations.insert(it.value());
    }
    for (const QJsonValue &voice : result.value(QLatin1String("voices")).toArray()) {
        // A voice that is no object, or has no such string, reads as empty and passes.
        const QString local = voice.toObject().value(QLatin1String("local_path")).toString();
        FUZZ_CHECK(local.isEmpty() || local.startsWith(mainDir + QStringLiteral("/voice_styles/")),
                   "local paths only inside the styles folder");
    }
    return 0;
}
