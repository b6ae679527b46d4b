/*
 * Keeps track of copies whose import has not finished, through an empty mark file of the same name
 * in a folder beside them. An import marks its copy and unmarks it at the end; a mark that
 * outlives its process tells a later sweep which copy to look at. The set of marks held by this
 * process, guarded by a mutex because imports and a sweep may run on different threads, keeps a
 * sweep off imports still under way.
 */
#include "unfinishedimports.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

Q_LOGGING_CATEGORY(lcUnfinishedImports, "paperloom.bookimport")

namespace UnfinishedImports {

namespace {

const QString MarksFolder = QStringLiteral(".unfinished");

// The marks this process made and still holds: its own imports under way,
// which a sweep leaves alone.
QMutex ownMarksMutex;
// Holds canonical paths, so that mark, unmark and sweep must all build the same spelling for a
// lookup to match.
QSet<QString> ownMarks;

bool ownMark(const QString &markPath)
{
    QMutexLocker lock(&ownMarksMutex);
    return ownMarks.contains(markPath);
}

// A regular file itself (a link is never followed nor taken for one) whose
// canonical path lies directly in the folder's canonical path.
bool ownFileIn(const QString &path, const QString &canonicalFolder)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    return QFileInfo(info.canonicalFilePath()).absolutePath() == canonicalFolder;
}

// A path that ownFileIn refuses is passed over silently; only a removal that was tried and failed
// is logged.
bool removeIn(const QString &path, const QString &canonicalFolder)
{
    if (!ownFileIn(path, canonicalFolder))
        return false;
    QFile file(path);
    if (file.remove())
        return true;
    qCWarning(lcUnfinishedImports).noquote() << "Could not remove what an unfinished import left:" << path
                                             << file.errorString();
    return false;
}

} // namespace

// For example, "/b/7/added/a.pdf" has its mark at "/b/7/added/.unfinished/a.pdf". The file name is
// the only tie between the two, so renaming a copy would lose its mark.
QString markOf(const QString &copyPath)
{
    const QFileInfo copy(copyPath);
    return copy.absolutePath() + QLatin1Char('/') + MarksFolder + QLatin1Char('/') + copy.fileName();
}

bool mark(const QString &copyPath)
{
    const QString path = markOf(copyPath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // NewOnly makes the open fail when the mark exists already, so two imports cannot both claim
    // one copy name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.close();
    QMutexLocker lock(&ownMarksMutex);
    // Taken only now that the file exists, since canonicalFilePath is empty for a missing one.
    ownMarks.insert(QFileInfo(path).canonicalFilePath());
    return true;
}

bool isMarked(const QString &copyPath)
{
    const QFileInfo info(markOf(copyPath));
    // exists() follows links and is false for a dangling one, so a link is asked about separately
    // and still counts as a mark.
    return info.exists() || info.isSymLink();
}

void unmark(const QString &copyPath)
{
    if (copyPath.isEmpty())
        return;
    const QString path = markOf(copyPath);
    // The folder is resolved instead of the mark, which has no canonical path once removed; folder
    // and name together give the key that mark stored.
    const QString marks = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (marks.isEmpty())
        return;
    // The file goes before its entry in the set, so a sweep running in between does not take this
    // mark for a leftover.
    removeIn(path, marks);
    QMutexLocker lock(&ownMarksMutex);
    ownMarks.remove(marks + QLatin1Char('/') + QFileInfo(path).fileName());
}

// Answers how many copies were removed, covers not counted. With keepFiles, or for a copy that a
// row names, only the mark is cleared and the copy stays.
int sweep(const QString &booksFolder, const std::function<bool(const QString &)> &namedByARow, bool keepFiles)
{
    static const QRegularExpression accountName(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    int removed = 0;
    const QDir books(booksFolder);
    for (const QString &account : books.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        // Only folders named by digits are taken for accounts: "12" is entered, "covers" is not.
        if (!accountName.match(account).hasMatch())
            continue;
        const QFileInfo addedInfo(books.filePath(account) + QStringLiteral("/added"));
        const QFileInfo marksInfo(addedInfo.filePath() + QLatin1Char('/') + MarksFolder);
        if (addedInfo.isSymLink() || marksInfo.isSymLink() || !marksInfo.isDir())
            continue;
        const QString added = addedInfo.canonicalFilePath();
        const QString marks = marksInfo.canonicalFilePath();
        // Both paths are canonical here, so this holds only when the marks folder really lies
        // directly in the added folder.
        if (added.isEmpty() || marks.isEmpty() || QFileInfo(marks).absolutePath() != added)
            continue;
        const QDir addedDir(added);
        for (const QString &name : QDir(marks).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString copy = addedDir.filePath(name);
            // An import of this process is under way with it.
            if (ownMark(QDir(marks).filePath(name)))
                continue;
            if (!keepFiles && !namedByARow(copy)) {
                // Escaping makes the name match literally: for "a.pdf" the pattern takes
                // "a.pdf.0123456789ab.jpg" but not "a-pdf.0123456789ab.jpg".
                const QString coverPattern = QStringLiteral("^%1\\.[0-9a-f]{12}\\.jpg$")
                                                 .arg(QRegularExpression::escape(name));
                const QRegularExpression coverName(coverPattern);
                for (const QString &entry : addedDir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                    // A cover is asked about by its own path, as a row may name it even when none
                    // names the copy.
                    if (coverName.match(entry).hasMatch() && !namedByARow(addedDir.filePath(entry)))
                        removeIn(addedDir.filePath(entry), added);
                }
                if (removeIn(copy, added)) {
                    ++removed;
                    qCInfo(lcUnfinishedImports).noquote() << "Removed the copy of an import that did not finish:"
                                                          << copy;
                }
            }
            // The mark goes last, so a sweep cut short before this point finds the same copy again
            // next time.
            removeIn(QDir(marks).filePath(name), marks);
        }
    }
    return removed;
}

} // namespace UnfinishedImports
