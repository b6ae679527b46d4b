// The kind of a book file, and folder operations.
#include "utils.h"

#include "comicarchive.h"
#include "qzip/qzip.h"

#include <winshell.h>

#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qmimedatabase.h>

#include <algorithm>

namespace {

const QString kEpubMimeType = QStringLiteral("application/epub+zip");

// A ZIP may be an EPUB without looking like one to the MIME database, so a second test searches
// the archive's entry list for the container file.
bool passesEpubContentTest(const QString &path)
{
    const QMimeDatabase db;
    if (db.mimeTypeForFile(path, QMimeDatabase::MatchContent).inherits(kEpubMimeType))
        return true;
    Helpers::QZipReader zip(path, QIODevice::ReadOnly);
    const QList<Helpers::QZipReader::FileInfo> entries = zip.fileInfoList();
    zip.close();
    return std::any_of(entries.cbegin(), entries.cend(), [](const Helpers::QZipReader::FileInfo &info) {
        return info.isFile && info.path == QLatin1String("META-INF/container.xml");
    });
}

// An empty QDir path means the current directory, and a relative one depends on it, so both are
// refused before anything is deleted or renamed.
bool isUsablePath(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

} // namespace

// One of three signs is enough, tried in this order: the first five bytes, the given content type,
// the MIME database. A file that cannot be opened can still pass by its content type.
bool Utils::isPdf(const QString &path, const QString &contentType) const
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.read(5) == QByteArrayLiteral("%PDF-"))
        return true;
    if (contentType.startsWith(QLatin1String("application/pdf")))
        return true;
    const QMimeDatabase db;
    return db.mimeTypeForFile(QFileInfo(path), QMimeDatabase::MatchContent)
        .inherits(QStringLiteral("application/pdf"));
}

bool Utils::isEpub(const QString &path, const QString &contentType) const
{
    // A matching prefix settles it without touching the file, and leaves room for parameters after
    // the type.
    if (contentType.startsWith(kEpubMimeType))
        return true;
    return ComicArchive::format(path) == ComicArchive::Zip && passesEpubContentTest(path);
}

// A ZIP that is not an EPUB counts as a comic whether or not it holds images. Sharing
// passesEpubContentTest() with isEpub() keeps the two verdicts on a ZIP's content opposite.
bool Utils::isComic(const QString &path) const
{
    switch (ComicArchive::format(path)) {
    case ComicArchive::Zip:
        return !passesEpubContentTest(path);
    case ComicArchive::Rar:
        return true;
    case ComicArchive::Unknown:
        break;
    }
    return false;
}

bool Utils::isXhtmlMimeType(QString mimeType)
{
    mimeType = mimeType.toLower();
    return mimeType.startsWith(QLatin1String("application/xhtml+xml"))
           || mimeType.startsWith(QLatin1String("application/xml")) || mimeType.startsWith(QLatin1String("text/xml"));
}

bool Utils::deleteDir(const QString &path)
{
    if (!isUsablePath(path))
        return false;
    return WinShell::deleteItem(QDir::toNativeSeparators(path));
}

bool Utils::moveDir(const QString &source, const QString &destination)
{
    if (!isUsablePath(source) || !isUsablePath(destination))
        return false;
    // The folder gets the destination's last name inside its own parent.
    const QString target = QDir::fromNativeSeparators(destination);
    const QString newName = target.section(QLatin1Char('/'), -1);
    return WinShell::renameItem(QDir::toNativeSeparators(source), newName);
}

// A folder that is already gone counts as success. When false comes from the removal itself, part
// of the folder may be gone.
bool Utils::removeDirIfExists(const QString &path)
{
    if (!isUsablePath(path))
        return false;
    QDir dir(path);
    if (!dir.exists())
        return true;
    return dir.removeRecursively();
}
