#pragma once

// The tiny voice model of the local voice's tests, generated at test time by
// supertonicmodel/generate.py (see there for what each model computes).

#include <QtCore/qdir.h>
#include <QtCore/qdiriterator.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qprocess.h>
#include <QtCore/qstring.h>

namespace SupertonicFixture {

// The model's constants, as generate.py writes them.
constexpr int sampleRate = 16000;
constexpr int baseChunkSize = 8;
constexpr int chunkCompressFactor = 2;
constexpr int latentDim = 8;

// Writes the model into dir; empty answer on success, else the reason.
inline QString generate(const QString &dir, const QString &baseUrl = {})
{
    QProcess python;
    QStringList args{QStringLiteral(PAPERLOOM_SUPERTONIC_MODEL_SCRIPT), dir};
    if (!baseUrl.isEmpty())
        args << QStringLiteral("--base-url") << baseUrl;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    if (!python.waitForFinished(120000))
        return QStringLiteral("generate.py did not finish: ") + python.errorString();
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QString::fromLocal8Bit(python.readAllStandardError());
    return {};
}

// Writes the model into dir with its addresses under baseUrl and hands each
// of its files but the faulty variants to serve(relativePath, bytes), for a
// fake service to answer; empty answer on success, else the reason.
template <typename Serve>
QString generateServed(const QString &dir, const QString &baseUrl, Serve serve)
{
    const QString error = generate(dir, baseUrl);
    if (!error.isEmpty())
        return error;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        if (relative.startsWith(QLatin1String("variants/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("could not read ") + path;
        serve(relative, file.readAll());
    }
    return {};
}

// Copies a folder tree (the generated model into a provider's main folder).
inline bool copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            if (!copyTree(info.absoluteFilePath(), target))
                return false;
        } else {
            QFile::remove(target);
            if (!QFile::copy(info.absoluteFilePath(), target))
                return false;
        }
    }
    return true;
}

inline bool replaceFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace SupertonicFixture
