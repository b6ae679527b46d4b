#pragma once

// INTERIM: the two archive facts that the book-file tests of Utils need, until
// the comic archive unit (ComicArchive::format) and the zip reader
// (Helpers::QZipReader) are part of Core. Then bookfilekinds.cpp calls those
// instead and this file and interimbookformats.cpp go.

#include <QtCore/qstring.h>

namespace InterimBookFormats {

enum class Format { Unknown = 0, Zip = 1, Rar = 2 };

// By the first bytes: a ZIP local header or end record, a RAR 4 or RAR 5 mark.
Format format(const QString &path);

// Whether the ZIP's central directory lists a file (not a folder) whose
// normalised path is exactly entryPath. false for anything unreadable.
bool zipHasFileEntry(const QString &path, const QString &entryPath);

} // namespace InterimBookFormats
