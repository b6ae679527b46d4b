#pragma once

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <functional>

class QObject;
class QThreadPool;

// The import of book files added from this computer: each file is told by
// its content, copied into the account's added-books folder, read, and turned
// into a book record in the service's form for the local database to store.
namespace BookImport {

// One file's result, carried from the import thread to the GUI thread.
struct ImportedBook
{
    QString fileName; // the added file's last path component; empty for a URL that is no local file
    QString path;     // the copy in the added-books folder; empty when no copy was attempted
    QJsonObject book; // the record to store; empty unless the import succeeded
    // Empty on success, else "unsupported", "too large", "damaged" (a PDF the
    // PDF layer cannot open, an EPUB cut short), "too complex" (a PDF
    // whose structure cannot be checked within the PDF layer's bounds),
    // "locked" (a PDF that needs a password), "no pages" (a comic archive
    // with no page in it), "full" (the disk had no room for the copy, or
    // the library none for its row), "unwritable" (the books folder or the
    // library's cannot be written) or "failed".
    QString reason;
};

// The whole import of one file; runs on the data store's import thread.
ImportedBook importBook(int userId, const QUrl &url);

// Imports every URL as tasks of pool (the data store's import pool of three
// threads) and hands each result to done on context's thread, in list order.
// A few books ahead of the one being finished are copied already and their
// details asked for, so that a PDF's cover is drawn on the PDF thread while
// the pool goes on with the books after it, and the pool's threads draw one
// book's cover while they copy another. Returns at once. Once stopped
// answers true, no more files are begun; those begun are still finished.
void importBooks(QThreadPool *pool, QObject *context, int userId, const QList<QUrl> &files,
                 std::function<void(const ImportedBook &)> done, std::function<bool()> stopped = {});

// The cover of a book kept without it, drawn again from its copy and written
// beside it as the import writes it ("<copy>.<12 digest chars>.jpg", the
// digest the record's or the copy's): the record's "cover", or empty when
// the file has no cover or it could not be written. A file already under
// that name is kept, and then nothing is written. `unwritten`, when given,
// tells a cover the file has that could not be written (the disk or the
// folder full). Blocks (a PDF's cover comes from the PDF thread); runs on
// the import pool.
QJsonObject coverOfKeptBook(const QString &copyPath, const QString &digest, bool *unwritten = nullptr);

// "<local data>/books/<userId>/added", created on the way.
QDir addedBooksDir(int userId);
// A path in directory under name, or under "<base> (n).<suffix>" on a clash.
QString uniqueFilePath(const QDir &directory, const QString &name);
// The image unchanged when it fits in 540 x 776, else scaled down to fit.
QImage boundedCover(const QImage &image);
// The image laid on white when it has an alpha channel, else unchanged: a
// JPEG keeps no transparency, and what was see-through would come out black.
QImage onWhite(const QImage &image);
// The publication date for "published_at": midnight UTC of the date that the
// text starts with (a bare year counts as its 1st of January), or empty.
QString publishedAt(const QString &dateText);

} // namespace BookImport
