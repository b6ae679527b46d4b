#pragma once

// What the files of a chapter's preparation share (the preparation itself,
// a spine entry's page and a file served as it is, is epubchapterprep.cpp):
// the bounds of what is read and the refusals past them
// (epubchapterprepbounds.cpp), and the reader's style sheets put into what
// is served with the book's surface styles left out of it
// (epubchapterprepstyles.cpp). The book's statistics
// (epubbookstatistics.cpp) count within the same bounds.
// Takes: nothing. Gives: the helpers of EpubUtils::ChapterPrep.

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

namespace EpubUtils {

class EpubArchive;
enum class DocumentSyntax;
struct ReadEpubArchiveOptions;

namespace ChapterPrep {

// ---- Bounds and refusals (epubchapterprepbounds.cpp) ---------------------------

// A size in megabytes, as the messages give it ("1.5").
QString megabytes(qint64 bytes);
// The error of a document past MaxChapterMarkupSize.
QString tooLargeText(const QString &path, qint64 size);
// What a file of the book that is not a document may be, at most.
qint64 entryBound(const QString &mediaType);
// The error of a file past its entryBound(), by what kind of file it is.
QString tooLargeEntryText(const QString &path, const QString &mediaType, qint64 size);
// An HTML document without the end tags of names no element of it opens.
QByteArray withoutEndTagsNothingOpened(const QByteArray &document, DocumentSyntax syntax);
// Whether the document nests past MaxNestingDepth (and is not shown).
bool nestedTooDeeply(const QByteArray &document, DocumentSyntax syntax, const QString &path);

// How much of a picture is read to find the size it declares: most headers
// lie in its first bytes, a JPEG's behind its other segments (a camera's
// thumbnail, a colour profile), which real pictures keep well inside the
// larger bound.
constexpr qint64 PictureHeadBytes = qint64(64) << 10;
constexpr qint64 MaxPictureHeadBytes = qint64(1) << 20;

// The size the picture at `path` declares in its first bytes; `sized`
// tells whether they are those of a kind whose header declares its size.
QSize headerPictureSize(EpubArchive &archive, const QString &path, qint64 size, bool *sized = nullptr);
// Empty when the read's admission lets the entry be read, else the error.
QString refusedBeforeReading(const ReadEpubArchiveOptions &options, EpubArchive &archive, const QString &path,
                             qint64 size, bool document, bool styleSheet);

// ---- The reader's style sheets, the book's styles (epubchapterprepstyles.cpp) ---

// Whether the engine may read an entry served under `mediaType` as a style
// sheet.
bool isStyleSheetAsServed(const QString &mediaType);
// A book's styles as they are served, without its surface styles.
QByteArray servedStyles(const QByteArray &bytes, DocumentSyntax syntax);
// The link to the reader's guard, first in a document's head.
QByteArray guardLink();
// The instruction of the reader's guard, ahead of an XML document's prolog.
QByteArray guardInstruction();
// The reader's style sheets in a chapter's head, after the guard.
QByteArray styleBlock(bool isFixedLayout);
// What goes last in a chapter's head.
QByteArray tailBlock(bool isFixedLayout);

} // namespace ChapterPrep

} // namespace EpubUtils
