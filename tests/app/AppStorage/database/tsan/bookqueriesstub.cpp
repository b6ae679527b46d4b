// The database's book queries hand their rows to the smart-query code, which
// this small build leaves out (it pulls in the settings and the query
// engine). The thread's checks never search, so these only satisfy the link.
#include "models/localbooksearch.h"

QJsonObject mergeReadingPositionIntoBook(QJsonObject book, const QJsonObject &)
{
    return book;
}

LocalBooksPage localBooksPage(const QJsonArray &, const QVariantMap &, int)
{
    return {};
}

QJsonObject facetsOfBooks(const QJsonArray &)
{
    return {};
}

QJsonArray localGroups(const QJsonArray &, const QVariantMap &)
{
    return {};
}

LocalBookRecord localBookRecord(const QJsonObject &book)
{
    return LocalBookRecord{book, {}, {}, {}};
}

LocalBooksPage localBooksPage(const LocalBookRecords &, const QVariantMap &, int)
{
    return {};
}

QJsonArray localGroups(const LocalBookRecords &, const QVariantMap &)
{
    return {};
}

// Reading a book file to draw its cover again is the import's work, which
// this build leaves out too; the thread's checks keep no covers.
#include "bookfile.h"
#include "bookimport.h"

BookFile::Info BookFile::read(const QString &)
{
    return {};
}

QImage BookImport::boundedCover(const QImage &image)
{
    return image;
}

QImage BookImport::onWhite(const QImage &image)
{
    return image;
}
