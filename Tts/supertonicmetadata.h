#pragma once

// The local voice's model files below a provider's main folder, and the
// completion of its metadata document with what is installed there. Kept
// apart from the engine so that the reading of the service's document can
// be exercised on its own.

#include <QtCore/qhash.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qstring.h>

namespace SupertonicFiles {
QString onnxDirPath(const QString &mainDir);
QString ttsConfigPath(const QString &mainDir);
QString unicodeIndexerPath(const QString &mainDir);
QString durationPredictorPath(const QString &mainDir);
QString textEncoderPath(const QString &mainDir);
QString vectorEstimatorPath(const QString &mainDir);
QString vocoderPath(const QString &mainDir);
QString voiceStylesDirPath(const QString &mainDir);
QString voiceStylePath(const QString &mainDir, const QString &voiceIdentifier);

// A voice identifier reaches the file system only as a plain file name:
// not empty, not "." or "..", without "/", "\" or NUL.
bool isPlainFileName(const QString &voiceIdentifier);

// The metadata document completed with each file's "local_path" (its
// absolute path when it exists, else "") and the top-level "size" (the sum
// of the declared sizes). files receives one source URL per destination file
// (source URL -> absolute path). A document without a "voices" array gives
// an empty object and leaves files empty.
QJsonObject augmentMetadata(const QJsonObject &metadata, const QString &mainDir, QHash<QString, QString> &files);
} // namespace SupertonicFiles
