#include "partialdownloads.h"

#include "networklog.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace PartialDownloads {

namespace {

// When this process began, as near as the library can tell: it is loaded
// with the program, before any download can start.
const QDateTime &processBegan()
{
    static const QDateTime began = QDateTime::currentDateTimeUtc();
    return began;
}
[[maybe_unused]] const QDateTime &takenAtLoad = processBegan();

bool inside(const QString &canonicalPath, const QString &canonicalFolder)
{
    return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty()
        && (canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/')));
}

} // namespace

QString pathFor(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
}

bool isPartialName(const QString &fileName, bool unhidden)
{
    // The whole name: "$" alone would also let a line break end it.
    static const QRegularExpression hidden(
        QRegularExpression::anchoredPattern(QStringLiteral("\\.[\\p{L}\\p{N}_-]+\\.part")));
    static const QRegularExpression earlier(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}\\p{N}_-]+\\.part")));
    return hidden.match(fileName).hasMatch() || (unhidden && earlier.match(fileName).hasMatch());
}

bool isOwnFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppLocalDataLocation,
                                QStandardPaths::CacheLocation}) {
        const QString own = QStandardPaths::writableLocation(location);
        if (!own.isEmpty() && inside(canonical, QFileInfo(own).canonicalFilePath()))
            return true;
    }
    return false;
}

int sweep(const QString &folder, const std::function<bool(const QString &)> &namedByARow, bool unhidden)
{
    const QFileInfo folderInfo(folder);
    if (folderInfo.isSymLink() || !folderInfo.isDir())
        return 0;
    if (!isOwnFolder(folder)) {
        qCDebug(lcNetwork).noquote() << "Not sweeping unfinished downloads outside the program's folders:" << folder;
        return 0;
    }
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    const QDir dir(canonicalFolder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isPartialName(name, unhidden))
            continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile()
            || QFileInfo(info.canonicalFilePath()).absolutePath() != canonicalFolder)
            continue;
        if (!(info.lastModified().toUTC() < processBegan()))
            continue;
        if (namedByARow && namedByARow(path))
            continue;
        QFile file(path);
        if (file.remove()) {
            ++removed;
            qCInfo(lcNetwork).noquote() << "Removed what an unfinished download left:" << path;
        } else {
            qCWarning(lcNetwork).noquote() << "Could not remove what an unfinished download left:" << path
                                           << file.errorString();
        }
    }
    return removed;
}

} // namespace PartialDownloads
