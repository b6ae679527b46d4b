/*
 * Finds today's place of files whose stored paths point into an earlier books folder, and tells
 * whether two paths reach the same file. A record is walked recursively; each "file:" string in it
 * is cut below its "books" segments, and the pieces are tried against the disk under today's
 * folder. The comparison relies on device and inode, and on resolved paths where a file is
 * missing. Nothing here changes the disk, but answers depend on what exists at the time of the
 * call.
 */
#include "storedpaths.h"

#include "urlpolicy.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <sys/stat.h>

namespace {

using namespace StoredPaths;

const QLatin1String BooksName("books");

// The parts below each folder named "books" of the path, the deepest first;
// none for a path that is not absolute or holds "." or ".." anywhere (it is
// never cleaned first: "books/../.." must not read as a place in "books").
QStringList partsBelowBooks(const QString &stored)
{
    const QString path = QDir::fromNativeSeparators(stored);
    if (!QDir::isAbsolutePath(path))
        return {};
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return {};
    }
    QStringList parts;
    // Starts at the last segment but one, since a final "books" has nothing below it.
    // "/old/books/a/books/b.epub" gives "b.epub" first and then "a/books/b.epub".
    for (qsizetype i = segments.size() - 2; i >= 0; --i) {
        if (segments.at(i).compare(BooksName, PathCase) != 0)
            continue;
        const QString below = segments.mid(i + 1).join(QLatin1Char('/'));
        if (UrlPolicy::isSafeRelativePath(below))
            parts.append(below);
    }
    return parts;
}

// Declared ahead because arrays and values call each other for nested data.
QJsonValue followedValue(const QJsonValue &value, const QString &folder, bool *changed, bool *unresolved);

QJsonArray followedArray(QJsonArray array, const QString &folder, bool *changed, bool *unresolved)
{
    for (qsizetype i = 0; i < array.size(); ++i)
        array.replace(i, followedValue(array.at(i), folder, changed, unresolved));
    return array;
}

// The flags are only ever set to true, so they add up over the whole record; the caller must pass
// valid pointers to bools that start as false.
QJsonValue followedValue(const QJsonValue &value, const QString &folder, bool *changed, bool *unresolved)
{
    if (value.isObject())
        return StoredPaths::followed(value.toObject(), folder, changed, unresolved);
    if (value.isArray())
        return followedArray(value.toArray(), folder, changed, unresolved);
    if (!value.isString() || !value.toString().startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return value;
    const QString text = value.toString();
    const QString today = StoredPaths::sameFileUrlToday(text, folder);
    if (!today.isEmpty()) {
        *changed = true;
        return today;
    }
    const QUrl url(text);
    // Reached only when no file was found today: the value stays as stored and is reported if it
    // belongs to an earlier place.
    if (url.isLocalFile() && StoredPaths::pointsIntoAnEarlierPlace(url.toLocalFile(), folder))
        *unresolved = true;
    return value;
}

} // namespace

namespace StoredPaths {

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString reachedPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    QString absolute = QDir::fromNativeSeparators(path);
    if (!QDir::isAbsolutePath(absolute))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;
    // The segments as written, "." and ".." included: the system resolves
    // "link/.." to the folder above the link's target, not above the link.
    const QStringList segments = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Drops one segment at a time from the end until the head exists. If "/data/link" leads to
    // "/mnt/x" and holds no "new", then "/data/link/new/a.epub" becomes "/mnt/x/new/a.epub".
    for (qsizetype reached = segments.size(); reached > 0; --reached) {
        const QString head = QLatin1Char('/') + segments.mid(0, reached).join(QLatin1Char('/'));
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        const QStringList rest = segments.mid(reached);
        return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest.join(QLatin1Char('/')));
    }
    return QDir::cleanPath(absolute);
}

FileKey fileKey(const QString &path)
{
    FileKey key;
    key.path = path;
    if (path.isEmpty())
        return key;
    struct stat status = {};
    // stat follows links, so a link and its target get the same key. Any failure counts as not
    // existing, and only then is the costlier walk of reachedPath made.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        key.exists = true;
        key.device = quint64(status.st_dev);
        key.inode = quint64(status.st_ino);
    } else {
        key.where = reachedPath(path);
    }
    return key;
}

bool sameFile(const FileKey &a, const FileKey &b)
{
    // An inode number is unique only within its device, so both must match. Two hard links to one
    // file count as the same file.
    if (a.exists && b.exists)
        return a.device == b.device && a.inode == b.inode;
    // One of them reaches nothing: where it would be is all it says (a
    // path as "missing/../file" reaches nothing and still names the file).
    const QString whereA = a.exists ? reachedPath(a.path) : a.where;
    const QString whereB = b.exists ? reachedPath(b.path) : b.where;
    // Two empty paths are not the same file, hence the test for an empty place.
    return !whereA.isEmpty() && whereA.compare(whereB, PathCase) == 0;
}

bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && sameFile(fileKey(a), fileKey(b));
}

// The added slash keeps "/a/books2/x" out of "/a/books", and the folder is not inside itself. Both
// paths must already be in the same form, the folder without a trailing slash.
bool isInside(const QString &path, const QString &folder)
{
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'), PathCase);
}

// A link within the folder that leads out of it passes the first test and fails on the canonical
// paths. Those are empty for what does not exist, so a missing file lies in no folder.
bool liesIn(const QString &path, const QString &folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return isInside(cleanAbsolute(path), cleanAbsolute(folder)) && !canonical.isEmpty()
        && !canonicalFolder.isEmpty() && isInside(canonical, canonicalFolder);
}

QString sameFileToday(const QString &stored, const QString &booksFolder)
{
    const QString folder = cleanAbsolute(booksFolder);
    if (stored.isEmpty() || folder.isEmpty() || isInside(QDir::cleanPath(stored), folder))
        return {};
    // The deepest "books" is tried first and the first file found wins. With today's folder
    // "/new/books", "/old/books/a.epub" becomes "/new/books/a.epub" if that file exists.
    for (const QString &below : partsBelowBooks(stored)) {
        const QString candidate = folder + QLatin1Char('/') + below;
        if (liesIn(candidate, folder) && QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString sameFileUrlToday(const QString &storedUrl, const QString &booksFolder)
{
    const QUrl url(storedUrl);
    if (!url.isLocalFile())
        return {};
    const QString path = sameFileToday(url.toLocalFile(), booksFolder);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

// Judges by the text of the path alone, without looking for the file, so it also holds for paths
// that sameFileToday can resolve.
bool pointsIntoAnEarlierPlace(const QString &stored, const QString &booksFolder)
{
    const QString folder = cleanAbsolute(booksFolder);
    return !stored.isEmpty() && !isInside(QDir::cleanPath(stored), folder) && !partsBelowBooks(stored).isEmpty();
}

QJsonObject followed(const QJsonObject &record, const QString &booksFolder, bool *changed, bool *unresolved)
{
    QJsonObject out = record;
    // Values are replaced in place in a copy, and no member is added or removed, so the iterator
    // stays valid.
    for (auto it = out.begin(); it != out.end(); ++it)
        it.value() = followedValue(it.value(), booksFolder, changed, unresolved);
    return out;
}

} // namespace StoredPaths
