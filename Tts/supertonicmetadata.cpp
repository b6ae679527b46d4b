/*
 * Builds the paths of the model and voice files below a provider's main folder and completes the
 * service's metadata with them. augmentMetadata() walks the fixed model sections and then the
 * voices, adds up their sizes, notes which files are on disk and collects a source URL for each
 * destination. The path functions only build strings; the disk is read through localPathOf(), and
 * a voice identifier gets that far only after isPlainFileName() accepts it. No state is kept
 * between calls.
 */
#include "supertonicmetadata.h"

#include <QtCore/qfileinfo.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qstringlist.h>

namespace SupertonicFiles {

QString onnxDirPath(const QString &mainDir)
{
    return QStringLiteral("%1/onnx").arg(mainDir);
}

QString ttsConfigPath(const QString &mainDir)
{
    return QStringLiteral("%1/tts.json").arg(onnxDirPath(mainDir));
}

QString unicodeIndexerPath(const QString &mainDir)
{
    return QStringLiteral("%1/unicode_indexer.json").arg(onnxDirPath(mainDir));
}

QString durationPredictorPath(const QString &mainDir)
{
    return QStringLiteral("%1/duration_predictor.onnx").arg(onnxDirPath(mainDir));
}

QString textEncoderPath(const QString &mainDir)
{
    return QStringLiteral("%1/text_encoder.onnx").arg(onnxDirPath(mainDir));
}

QString vectorEstimatorPath(const QString &mainDir)
{
    return QStringLiteral("%1/vector_estimator.onnx").arg(onnxDirPath(mainDir));
}

QString vocoderPath(const QString &mainDir)
{
    return QStringLiteral("%1/vocoder.onnx").arg(onnxDirPath(mainDir));
}

QString voiceStylesDirPath(const QString &mainDir)
{
    return QStringLiteral("%1/voice_styles").arg(mainDir);
}

QString voiceStylePath(const QString &mainDir, const QString &voiceIdentifier)
{
    // One arg() call fills in both values, so a "%1" or "%2" inside the folder name stays as it
    // is. The identifier is not checked here; callers do that with isPlainFileName().
    return QStringLiteral("%1/%2.json").arg(voiceStylesDirPath(mainDir), voiceIdentifier);
}

bool isPlainFileName(const QString &voiceIdentifier)
{
    return !voiceIdentifier.isEmpty() && voiceIdentifier != QLatin1String(".")
           && voiceIdentifier != QLatin1String("..") && !voiceIdentifier.contains(QLatin1Char('/'))
           && !voiceIdentifier.contains(QLatin1Char('\\')) && !voiceIdentifier.contains(QChar(0));
}

namespace {

// A JSON number or a numeric string; anything else counts as 0.
qint64 sizeOf(const QJsonObject &object)
{
    const QJsonValue size = object.value(QLatin1String("size"));
    if (size.isString()) {
        bool ok = false;
        // Text such as " 1024 " counts as 1024, while "12 MB" does not parse and counts as 0.
        const qint64 value = size.toString().trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    return size.toInteger(0);
}

QString localPathOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.absoluteFilePath() : QString();
}

} // namespace

QJsonObject augmentMetadata(const QJsonObject &metadata, const QString &mainDir, QHash<QString, QString> &files)
{
    files.clear();
    const QJsonValue voicesValue = metadata.value(QLatin1String("voices"));
    if (!voicesValue.isArray())
        return {};
    // Starts as a copy, so keys that are not handled below pass through unchanged.
    QJsonObject result = metadata;
    qint64 total = 0;
    // One URL per destination: a later entry for the same file replaces an
    // earlier one, so the downloader never gets two sources for one file.
    QHash<QString, QString> urlByDestination;
    QStringList destinations; // in the document's order
    auto add = [&](const QString &url, const QString &destination) {
        if (url.isEmpty())
            return;
        // The list takes a destination once: two voices named "a" with URLs u1 and u2 leave one
        // entry here and u2 in the hash.
        if (!urlByDestination.contains(destination))
            destinations << destination;
        urlByDestination.insert(destination, url);
    };
    // Sizes are the service's numbers: the sum wraps rather than overflows.
    auto addSize = [&total](qint64 size) { total = qint64(quint64(total) + quint64(size)); };

    const struct
    {
        const char *key;
        QString path;
    } sections[] = {
        {"configuration", ttsConfigPath(mainDir)},
        {"unicode_indexer", unicodeIndexerPath(mainDir)},
        {"duration_predictor_model", durationPredictorPath(mainDir)},
        {"text_encoder_model", textEncoderPath(mainDir)},
        {"vector_estimator_model", vectorEstimatorPath(mainDir)},
        {"vocoder_model", vocoderPath(mainDir)},
    };
    // A section missing from the document becomes an empty object: it adds 0 to the total, still
    // gets a "local_path" and queues no download, because its URL is empty.
    for (const auto &section : sections) {
        QJsonObject object = metadata.value(QLatin1String(section.key)).toObject();
        addSize(sizeOf(object));
        object.insert(QLatin1String("local_path"), localPathOf(section.path));
        result.insert(QLatin1String(section.key), object);
        add(object.value(QLatin1String("url")).toString(), section.path);
    }

    QJsonArray voices;
    for (const QJsonValue &value : voicesValue.toArray()) {
        // An entry that is not an object turns into an empty one, whose empty identifier fails the
        // check below. It is still appended, so the array keeps its length.
        QJsonObject voice = value.toObject();
        const QString identifier = voice.value(QLatin1String("identifier")).toString();
        addSize(sizeOf(voice));
        if (isPlainFileName(identifier)) {
            const QString path = voiceStylePath(mainDir, identifier);
            voice.insert(QLatin1String("local_path"), localPathOf(path));
            add(voice.value(QLatin1String("url")).toString(), path);
        } else {
            // Outside the styles folder: neither looked at nor downloaded.
            voice.insert(QLatin1String("local_path"), QString());
        }
        voices.append(voice);
    }
    result.insert(QLatin1String("voices"), voices);
    result.insert(QLatin1String("size"), total);

    // Turns the mapping round to URL -> destination. If two destinations share a URL, the later
    // one in the list wins; walking the QHash instead would leave that choice to its unspecified
    // order.
    for (const QString &destination : std::as_const(destinations))
        files.insert(urlByDestination.value(destination), destination);
    return result;
}

} // namespace SupertonicFiles
