// File names that the file system accepts inside a given folder.
#include "utils.h"

#include <winshell.h>

#include <QtCore/qdebug.h>

// The cleanup call edits name in place, and its flags tell whether the result can be used.
QString Utils::sanitizeFilename(const QString &directory, const QString &fileName)
{
    QString name = fileName;
    const int flags = WinShell::pathCleanupSpec(directory, name);
    // A negative result has its high bits set, so the sign must be tested before single flags mean
    // anything.
    if (flags < 0 || (flags & WinShell::PcsPathTooLong)) {
        qWarning() << "Error: Fatal issue occurred while sanitizing filename."
                   << " direcory len: " << directory.size();
        return {};
    }
    // These flags can occur together; each logs its own warning.
    if (flags & WinShell::PcsTruncated)
        qWarning() << "Warning: Filename was truncated.";
    if (flags & WinShell::PcsReplacedChar)
        qWarning() << "Warning: Invalid characters in filename were replaced.";
    if (flags & WinShell::PcsRemovedChar)
        qWarning() << "Warning: Invalid characters in filename were removed.";
    return name;
}
