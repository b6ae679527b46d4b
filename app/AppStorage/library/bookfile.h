#pragma once

#include <QtCore/QFileDevice>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>

#include <utility>

struct PdfFileInfo;

// Inspection of a book file added from this computer: its format told from its
// content, the metadata the import stores with the book, the names of the
// format and the digest by which a file added twice is recognised. Free
// functions over paths, no state; each blocks until it is done (the import
// runs them on its own thread).
namespace BookFile {

enum Format : int {
    Unknown = 0,
    Epub = 1,
    Pdf = 2,
    ComicZip = 3,
    ComicRar = 4
};

struct Info
{
    Format format = Unknown;
    QString title;
    QStringList authors;
    QString language;
    QString description;
    QString publisher;
    QString date;
    QString isbn;
    QStringList subjects;
    QList<std::pair<QString, QString>> series; // (name, position; may be empty)
    QImage cover;
    // The file is a book that the reader would refuse as too large to open
    // (its package past the reader's bounds); format is Unknown then.
    bool tooLarge = false;
    // The file is a PDF that the PDF layer cannot open, so the reader never
    // could: damaged (or no PDF after all), or locked with a password; or an
    // EPUB whose package is missing or no XML, which no reader opens. The
    // format is Unknown then.
    bool damaged = false;
    bool locked = false;
    // The file is a PDF whose structure the PDF layer could not check
    // within its bounds (a sound file of a few hundred thousand pages, or
    // one made to take the check past them): too large or too complex to
    // open here, which is not damage. The format is Unknown then.
    bool tooComplex = false;
    // The file is a comic archive that holds no page to show (a RAR of
    // other files only); the format is Unknown then.
    bool noPages = false;
};

// Bounds that every reader of an untrusted file keeps to.
// The container's and the package's are the reader's own (EpubUtils).
inline constexpr qint64 maxContainerSize = qint64(1) << 20;  // META-INF/container.xml
inline constexpr qint64 maxPackageSize = qint64(16) << 20;   // the OPF package document
inline constexpr qint64 maxCoverFileSize = qint64(64) << 20; // a cover entry's encoded bytes
inline constexpr int coverAllocationLimitMb = 128;           // a decoded cover picture
inline constexpr int coverMaxWidth = 540;
inline constexpr int coverMaxHeight = 776;
inline constexpr int coverJpegQuality = 85;                  // covers are kept as JPEG at this quality

// The largest size within coverMaxWidth x coverMaxHeight with the aspect
// ratio of size (the side that does not touch the bound truncated, at least
// 1); size itself when it fits already.
QSize boundedCoverSize(const QSize &size);

// Decodes a picture from bytes or a file, format told by content, scaled down
// to boundedCoverSize, and refused when its full frame would need more than
// coverAllocationLimitMb. A JPEG at least twice the bound is shrunk while it
// is decoded; any other picture is decoded whole (within that allowance) and
// shrunk after.
QImage decodeBoundedPicture(const QByteArray &bytes);
QImage decodeBoundedPicture(const QString &path);

// Only local regular files are read: no directories, devices, pipes or
// sockets, which could block or never end.
bool isRegularFile(const QString &path);

Format detectFormat(const QString &path);
// A file named as a comic zip (".cbz") that is a zip archive, no EPUB, and
// holds no page: empty, or only of files that are no pictures. Told Unknown
// by detectFormat, as any other zip without pages; this tells it apart from
// a file of another kind, so that it is refused for having no pages.
bool isComicZipWithoutPages(const QString &path);
// A file that begins as every EPUB does (a zip whose first entry is its
// stored "mimetype" of "application/epub+zip") and that detectFormat still
// does not take for a book: an EPUB whose file is damaged (cut short, its
// directory or package lost), told so rather than told it is no book.
bool isDamagedEpub(const QString &path);
Info read(const QString &path);
// The same for a file whose format the caller has told from its content
// already (detectFormat), so that it is not told again.
Info read(const QString &path, Format format);
// A PDF's details and cover are read on the PDF thread: they can be asked
// for first and taken later, so that the caller goes on with other work
// meanwhile. readPdf waits for them (at most pdfInfoTimeoutMs() from then).
// A PDF that the PDF thread cannot open gives format Unknown; one whose
// details do not come (no answer in time, the thread gone) is a PDF without
// them.
QFuture<PdfFileInfo> askPdfDetails(const QString &path);
Info readPdf(const QString &path, const QFuture<PdfFileInfo> &asked);
QString digest(const QString &path);
// Copies the file at from into a new file at to, never over an existing one,
// reading the source once: answers the copy's digest (what digest(to) would
// answer), or an empty string when the copy failed, and then nothing is left
// at to. The copy is not flushed to the disk. A failed write of the copy
// leaves its error in `writeError` (ResourceError: the disk is full).
QString copyWithDigest(const QString &from, const QString &to, QFileDevice::FileError *writeError = nullptr);
std::pair<QString, QString> formatNames(Format format); // (display name, MIME type)
QString formatKey(Format format);

// How long reading a PDF's details waits for the PDF service before the
// record is built without them. The PDF thread is shared with the reader, so
// a damaged file must not hold the import for ever.
int pdfInfoTimeoutMs();
void setPdfInfoTimeoutMs(int milliseconds);

} // namespace BookFile
