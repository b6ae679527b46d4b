#pragma once

// The shell's folder operations and its file-name clean-up.

#include "winplatform_global.h"

#include <QtCore/qstring.h>

namespace WinShell {

// Flags answered by pathCleanupSpec, with the shell's values.
enum PathCleanupFlag : int {
    PcsReplacedChar = 0x1,  // invalid characters were replaced
    PcsRemovedChar = 0x2,   // invalid characters were removed
    PcsTruncated = 0x4,     // the name was shortened to fit
    PcsPathTooLong = 0x8,   // the folder leaves no room for a valid name
    PcsFatal = int(0x80000000u), // the result is not a valid name
};

// The longest path, terminator included, that the buffers hold.
constexpr int MaxPath = 260;

// Cleans name in place so that it is a valid file name inside directory and
// answers what was done. Control characters, unpaired surrogates and trailing
// dots and blanks are removed; \ / : * ? " < > | are replaced by "_"; reserved
// device names (CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an
// extension) get "_" after their base; the name is shortened, keeping its
// extension where it can, so that directory/name stays below MaxPath UTF-16
// units and the name below 255 bytes of UTF-8. A name that comes out empty
// ("", ".", "..") is answered with PcsFatal.
WINPLATFORM_EXPORT int pathCleanupSpec(const QString &directory, QString &name);

// Deletes a folder (with everything in it) or a file outright. false when the
// path is empty, relative or missing, or the removal was incomplete.
WINPLATFORM_EXPORT bool deleteItem(const QString &path);

// Gives the folder or file at path the name newName inside its own parent
// folder. false when the path is empty, relative or missing, when newName is
// not a plain name, when something of that name exists already, or when the
// rename fails.
WINPLATFORM_EXPORT bool renameItem(const QString &path, const QString &newName);

} // namespace WinShell
