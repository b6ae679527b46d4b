/*
 * Decides whether a file lies in a folder by comparing their canonical paths as text, once both
 * are known to exist and be of the right kind.
 */
#include "localfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

LocalFiles::LocalFiles(QObject *parent) : QObject(parent) {}

bool LocalFiles::isRegularFileInside(const QString &path, const QString &folder) const
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo folderInfo(folder);
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    if (canonicalFolder.isEmpty() || !QFileInfo(canonicalFolder).isDir())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    // The folder itself ends without a separator except at the root.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder
                                                                      : canonicalFolder + QLatin1Char('/');
    // The separator ending the prefix keeps siblings out: without it, "/data/books2/a.pdf" would
    // pass as inside "/data/books".
    return canonical.startsWith(prefix);
}
