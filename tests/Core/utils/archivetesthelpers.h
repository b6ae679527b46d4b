#pragma once

// Shared by the archive tests: where the sample files are (the made ones
// and, with samplebooks.h, the real sample books), and the Python side
// (zipfile) that gives an independent view of an archive.

#include "../../samplebooks.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

namespace ArchiveTest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

inline QString dataDir()
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR);
}

inline QString toolScript()
{
    return QStringLiteral(PAPERLOOM_ZIPTOOL);
}

// Runs a command; returns its standard output, or a null array on failure.
inline QByteArray run(const QString &program, const QStringList &args, QString *error = nullptr,
                      int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        if (error)
            *error = program + QStringLiteral(": ") + p.errorString();
        return QByteArray();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return QByteArray();
    }
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

// Debian's interpreter when present: a version manager's shim costs a
// second per start.
inline QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

inline bool ziptool(const QStringList &args, QString *error = nullptr)
{
    return !run(python(), QStringList{toolScript()} + args, error).isNull();
}

// zipfile's listing: path, dir, size, crc and sha256 of every entry.
inline QJsonArray pythonListing(const QString &archive, QString *error)
{
    const QByteArray out = run(python(), {toolScript(), QStringLiteral("list"), archive}, error);
    return QJsonDocument::fromJson(out).array();
}

} // namespace ArchiveTest
