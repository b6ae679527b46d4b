#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

// Paths the library stores (book files, kept covers and pictures) that point
// into an earlier place of the program's books folder: the data folder was
// moved or restored whole (onto another computer, under another user name),
// and what lay below its "books" folder lies below today's.
namespace StoredPaths {

// Case matters where the file system says it does: elsewhere a folder that
// differs only in case is another folder.
constexpr Qt::CaseSensitivity PathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

QString cleanAbsolute(const QString &path);

// A file as the system knows it, however its path is spelt (links, bind
// mounts, "..", doubled slashes): the device and inode the path reaches,
// links followed; for a path that reaches nothing, the canonical path of the
// deepest folder on its way that exists, followed by the rest cleaned.
struct FileKey
{
    QString path;
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    QString where; // only for a path that reaches nothing
};
FileKey fileKey(const QString &path);
// Whether the two keys are one file: the same device and inode when both
// exist, else the same place reached.
bool sameFile(const FileKey &a, const FileKey &b);
bool sameFile(const QString &a, const QString &b);
// The canonical form of a path that may reach nothing (FileKey::where).
QString reachedPath(const QString &path);
// Below the folder, as written (no links resolved).
bool isInside(const QString &path, const QString &folder);
// Below the folder as written and also once links are resolved.
bool liesIn(const QString &path, const QString &folder);

// The same file under today's books folder `booksFolder` for a stored path
// that lies below a folder named "books" elsewhere: the part below that
// "books" kept, and taken only where it stays inside today's folder, names
// a regular file there (links resolved) and holds no "." or ".." segment.
// Empty for any other path: one inside today's folder already, a relative
// one, one in no "books" folder, one whose file is not there.
QString sameFileToday(const QString &stored, const QString &booksFolder);

// The same for a file URL ("file:///.../books/..."); empty for anything
// else.
QString sameFileUrlToday(const QString &storedUrl, const QString &booksFolder);

// Whether a stored path lies outside today's books folder and below a
// folder named "books": one of an earlier place, found there today or not.
bool pointsIntoAnEarlierPlace(const QString &stored, const QString &booksFolder);

// A stored record with each file URL it holds (at any depth) that points
// into an earlier place replaced by today's, where the file is found;
// `changed` tells whether any was, `unresolved` whether one stays behind.
QJsonObject followed(const QJsonObject &record, const QString &booksFolder, bool *changed, bool *unresolved);

} // namespace StoredPaths
