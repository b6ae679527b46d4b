#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"

#include "bookfile.h"
#include "bookimport.h"
#include "partialdownloads.h"
#include "storedpaths.h"
#include "unfinishedimports.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <functional>

using namespace DbNames;
using namespace BookRows;
using StoredPaths::cleanAbsolute;
using StoredPaths::isInside;
using StoredPaths::liesIn;
using StoredPaths::PathCase;

namespace {

QMutex folderMutex;
QString &folderOverride()
{
    static QString folder;
    return folder;
}

QString localFileOf(const QJsonValue &url)
{
    const QUrl parsed(url.toString());
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

// Whether the picture's outer frame is black, read at a small size (a JPEG
// decodes scaled down cheaply): what a see-through ground became when a
// cover was kept without laying it on white first.
bool blackFrame(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    reader.setScaledSize(size.scaled(QSize(32, 32), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    const auto dark = [&image](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qRed(pixel) <= 12 && qGreen(pixel) <= 12 && qBlue(pixel) <= 12;
    };
    for (int x = 0; x < image.width(); ++x) {
        if (!dark(x, 0) || !dark(x, image.height() - 1))
            return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        if (!dark(0, y) || !dark(image.width() - 1, y))
            return false;
    }
    return true;
}

// Whether any pixel of the picture's outer frame lets the ground through.
bool seeThroughFrame(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return false;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, 0)) < 255 || qAlpha(image.pixel(x, image.height() - 1)) < 255)
            return true;
    }
    for (int y = 0; y < image.height(); ++y) {
        if (qAlpha(image.pixel(0, y)) < 255 || qAlpha(image.pixel(image.width() - 1, y)) < 255)
            return true;
    }
    return false;
}

} // namespace

QString DataBase::booksFolder()
{
    QMutexLocker lock(&folderMutex);
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/books");
}

void DataBase::setBooksFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride() = folder.isEmpty() ? QString() : cleanAbsolute(folder);
}

QString DataBase::appOwnedCoverPath(const QJsonObject &book)
{
    const QString file = localFileOf(book.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")));
    if (file.isEmpty())
        return {};
    // Cleaned first, so that "books/../elsewhere" is judged where it points.
    const QString path = cleanAbsolute(file);
    return isInside(path, cleanAbsolute(booksFolder())) ? path : QString();
}

bool DataBase::coverFileIsPending(const QJsonObject &book, const QString &path)
{
    const QJsonObject fields =
        book.value(QStringLiteral("local_changes")).toObject().value(QStringLiteral("fields")).toObject();
    const QString file = localFileOf(fields.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")));
    return !file.isEmpty() && !path.isEmpty() && cleanAbsolute(file).compare(cleanAbsolute(path), PathCase) == 0;
}

bool DataBase::removeOwnedFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Paths come from book records that the service and the QML side wrote:
    // only a regular file that lies, also after resolving links, inside the
    // program's books folder is ever deleted.
    const QFileInfo info(path);
    const QString folder = cleanAbsolute(booksFolder());
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!isInside(cleanAbsolute(path), folder) || canonical.isEmpty() || !isInside(canonical, canonicalFolder)
        || !QFileInfo(canonical).isFile()) {
        qCWarning(lcDataBase).noquote() << "Refused to remove a file outside the books folder:" << path;
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        qCWarning(lcDataBase).noquote() << "Could not remove file: " << path << "   error: " << file.errorString();
        return false;
    }
    qCInfo(lcDataBase).noquote() << "Removed file successfully: " << path;
    return true;
}

namespace {

bool refuse(const QString &what, const QString &path)
{
    qCWarning(lcDataBase).noquote() << "Kept a file the program did not make for this book:" << what << path;
    return false;
}

} // namespace

void DataBase::recordMadeFile(const QString &path, int localId)
{
    if (path.isEmpty() || localId < 1)
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:path, :localId);")
                      .arg(MadeFiles, Path, LocalBookId));
    query.bindValue(QStringLiteral(":path"), cleanAbsolute(path));
    query.bindValue(QStringLiteral(":localId"), localId);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not record a file made for a book:" << query.lastError().text();
}

bool DataBase::madeFor(const QString &path, int localId)
{
    if (path.isEmpty() || localId < 1)
        return false;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :path AND %3 = :localId;")
                      .arg(MadeFiles, Path, LocalBookId));
    query.bindValue(QStringLiteral(":path"), cleanAbsolute(path));
    query.bindValue(QStringLiteral(":localId"), localId);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

namespace {

void forgetMadeFile(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :path;").arg(MadeFiles, Path));
    query.bindValue(QStringLiteral(":path"), cleanAbsolute(path));
    query.exec();
}

// The import's cover: "<copy>.<12 hex digits>.jpg" beside the book's own copy.
bool isImportedCover(const QString &copyPath, const QString &coverPath)
{
    static const QRegularExpression importedSuffix(QStringLiteral("^\\.[0-9a-f]{12}\\.jpg$"));
    if (copyPath.isEmpty() || coverPath.isEmpty())
        return false;
    const QString copy = cleanAbsolute(copyPath);
    const QString cover = cleanAbsolute(coverPath);
    return cover.startsWith(copy, PathCase) && importedSuffix.match(cover.mid(copy.size())).hasMatch();
}

} // namespace

// The copy that an import has just made in "books/<userId>/added" (the
// guest's too) and its kept cover, when no row takes them.
bool DataBase::removeImportedCopy(int userId, const QString &path, const QString &coverPath, bool checkRows)
{
    const QString added = cleanAbsolute(booksFolder()) + QLatin1Char('/') + QString::number(userId)
        + QStringLiteral("/added");
    if (path.isEmpty() || userId < 0 || !liesIn(path, added))
        return refuse(QStringLiteral("book file"), path);
    if (checkRows && aRowNames(path, false))
        return refuse(QStringLiteral("book file named by another book"), path);
    if (isImportedCover(path, coverPath) && liesIn(coverPath, added))
        removeOwnedFile(coverPath);
    return removeOwnedFile(path);
}

bool DataBase::removeBookFile(int userId, const QString &path, bool checkRows, int localId)
{
    if (path.isEmpty())
        return false;
    const QString account = cleanAbsolute(booksFolder()) + QLatin1Char('/') + QString::number(userId);
    const bool made = madeFor(path, localId);
    if (!made && (userId <= 0 || !liesIn(path, account)))
        return refuse(QStringLiteral("book file"), path);
    // A row that names another book's file does not take it along.
    if (checkRows && aRowNames(path, false))
        return refuse(QStringLiteral("book file named by another book"), path);
    if (!removeOwnedFile(path))
        return false;
    forgetMadeFile(m_db, path);
    return true;
}

bool DataBase::removeCoverFile(int userId, int localId, const QString &bookPath, const QString &coverPath)
{
    if (coverPath.isEmpty())
        return false;
    const QString cover = cleanAbsolute(coverPath);
    const QString account = cleanAbsolute(booksFolder()) + QLatin1Char('/') + QString::number(userId);
    // The import's cover: "<copy>.<12 hex digits>.jpg" beside the book's own copy.
    static const QRegularExpression importedSuffix(QStringLiteral("^\\.[0-9a-f]{12}\\.jpg$"));
    const QString copy = bookPath.isEmpty() ? QString() : cleanAbsolute(bookPath);
    const bool imported = !copy.isEmpty() && userId > 0 && isInside(copy, account)
        && cover.startsWith(copy, PathCase) && importedSuffix.match(cover.mid(copy.size())).hasMatch()
        && liesIn(cover, account);
    if (imported || madeFor(cover, localId)) {
        if (!removeOwnedFile(cover))
            return false;
        forgetMadeFile(m_db, cover);
        return true;
    }
    // A chosen cover is named by its content, so two books may share it.
    static const QRegularExpression chosenName(QStringLiteral("^[0-9a-f]{16}\\.jpg$"));
    const QString covers = cleanAbsolute(booksFolder()) + QStringLiteral("/covers");
    const QFileInfo info(cover);
    if (!chosenName.match(info.fileName()).hasMatch() || cleanAbsolute(info.absolutePath()) != covers
        || !liesIn(cover, covers))
        return refuse(QStringLiteral("cover"), coverPath);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 != :localId AND INSTR(%3, :name) > 0;")
                      .arg(Books, LocalId, Metadata));
    query.bindValue(QStringLiteral(":localId"), localId);
    query.bindValue(QStringLiteral(":name"), QStringLiteral("/covers/") + info.fileName());
    if (!query.exec() || !query.next() || query.value(0).toInt() != 0)
        return refuse(QStringLiteral("cover named by another book"), coverPath);
    return removeOwnedFile(cover);
}

bool DataBase::aRowNames(const QString &path, bool covers)
{
    if (path.isEmpty())
        return false;
    // The same spelling first: one statement, no file looked at.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IN (:path, :clean, :canonical);").arg(Books, Path));
    query.bindValue(QStringLiteral(":path"), path);
    query.bindValue(QStringLiteral(":clean"), cleanAbsolute(path));
    query.bindValue(QStringLiteral(":canonical"), QFileInfo(path).canonicalFilePath());
    // Unanswered, a row may well name it.
    if (!query.exec() || !query.next())
        return true;
    if (query.value(0).toInt() != 0)
        return true;
    query.finish();
    // Rows keep paths as they were named when they were written (through a
    // linked home, a bind mount, with ".." or doubled slashes), and the file
    // may be asked by another name of the same folders: each is compared as
    // the file it reaches. A book's file is asked of the rows that hold its
    // name (every row once, at a start's sweep, covers and all).
    if (covers) {
        query.prepare(QStringLiteral("SELECT %1, CASE WHEN json_valid(%2) THEN json_extract(%2, '$.cover.url') END "
                                     "FROM %3;")
                          .arg(Path, Metadata, Books));
    } else {
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %1 != '' AND INSTR(%1, :name) > 0;").arg(Path, Books));
        query.bindValue(QStringLiteral(":name"), QFileInfo(path).fileName());
    }
    if (!query.exec())
        return true;
    const StoredPaths::FileKey asked = StoredPaths::fileKey(path);
    while (query.next()) {
        const QString named = query.value(0).toString();
        if (!named.isEmpty() && StoredPaths::sameFile(StoredPaths::fileKey(named), asked))
            return true;
        if (!covers)
            continue;
        const QString cover = localFileOf(QJsonValue(query.value(1).toString()));
        if (!cover.isEmpty() && StoredPaths::sameFile(StoredPaths::fileKey(cover), asked))
            return true;
    }
    return query.lastError().isValid();
}

bool DataBase::lacksItsCover(const QJsonObject &book)
{
    // A cover of ours that is there, or one from elsewhere (the service's, a
    // web address), is the book's cover.
    const QString file = appOwnedCoverPath(book);
    if (!file.isEmpty())
        return !QFileInfo(file).isFile();
    return book.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString().isEmpty();
}

bool DataBase::nameCoverInRow(int userId, int localId, const QString &copyPath, const QString &made,
                              const QString &target, QJsonObject cover)
{
    QSqlQuery row(m_db);
    row.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :localId AND %5 = :userId;")
                    .arg(Metadata, Path, Books, LocalId, UserId));
    row.bindValue(QStringLiteral(":localId"), localId);
    row.bindValue(QStringLiteral(":userId"), userId);
    if (!row.exec() || !row.next())
        return false;
    QJsonObject stored = objectOf(row.value(0));
    const QString storedPath = row.value(1).toString();
    row.finish();
    // The row as it is now: it may have been given a cover, or another
    // file, since it was asked for.
    if (storedPath.isEmpty() || cleanAbsolute(storedPath).compare(cleanAbsolute(copyPath), PathCase) != 0
        || !lacksItsCover(stored))
        return false;
    cover.insert(QStringLiteral("url"), fileUrl(target));
    stored.insert(QStringLiteral("cover"), cover);

    const bool moved = cleanAbsolute(made) != cleanAbsolute(target);
    if (moved && !QFile::rename(made, target))
        return false;
    RowsTransaction transaction(m_db);
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata WHERE %3 = :localId;").arg(Books, Metadata, LocalId));
    update.bindValue(QStringLiteral(":metadata"), compactJson(stored));
    update.bindValue(QStringLiteral(":localId"), localId);
    const bool written = transaction.isOpen() && update.exec() && update.numRowsAffected() == 1;
    update.finish();
    if (written)
        recordMadeFile(target, localId);
    if (!written || !transaction.commit()) {
        transaction.rollback();
        // Back where it was: the import's copy and its cover go together.
        if (moved)
            QFile::rename(target, made);
        return false;
    }
    emit bookUpated(withColumns(stored, localId, QVariant(), storedPath));
    return true;
}

bool DataBase::giveCoverToCoverless(int userId, const QJsonObject &kept, const QString &copyPath,
                                    const QJsonObject &metadata)
{
    const int localId = kept.value(QStringLiteral("local_id")).toInt(-1);
    const QString keptPath = kept.value(QStringLiteral("path")).toString();
    if (localId < 1 || keptPath.isEmpty() || !lacksItsCover(kept))
        return false;
    const QString made = appOwnedCoverPath(metadata);
    if (made.isEmpty() || !isImportedCover(copyPath, made) || !QFileInfo(made).isFile())
        return false;
    // Named as its import would have named it, beside the row's copy, in
    // the folder where this import made it.
    const QString added = cleanAbsolute(booksFolder()) + QLatin1Char('/') + QString::number(userId)
        + QStringLiteral("/added");
    const QString target = cleanAbsolute(keptPath) + cleanAbsolute(made).mid(cleanAbsolute(copyPath).size());
    // (The cover is not there yet: the row's copy tells where it will be,
    // the cover's name being the copy's and a suffix without a folder.)
    if (!liesIn(made, added) || !liesIn(keptPath, added) || !isImportedCover(keptPath, target)
        || QFileInfo::exists(target))
        return false;
    if (!nameCoverInRow(userId, localId, keptPath, made, target,
                        metadata.value(QStringLiteral("cover")).toObject())) {
        qCWarning(lcDataBase).noquote() << "Could not give a book added again its cover";
        return false;
    }
    qCInfo(lcDataBase) << "Book" << localId << "was kept without its cover; added again, it has it now";
    return true;
}

void DataBase::giveShownBookItsCover(int userId, const QJsonObject &shown, const QJsonObject &cover)
{
    const int localId = shown.value(QStringLiteral("local_id")).toInt(-1);
    const QString path = shown.value(QStringLiteral("path")).toString();
    const QString made = appOwnedCoverPath(QJsonObject{{QStringLiteral("cover"), cover}});
    const QString added = cleanAbsolute(booksFolder()) + QLatin1Char('/') + QString::number(userId)
        + QStringLiteral("/added");
    // Only the picture the import's own rules name, beside the row's copy
    // in the account's folder, is taken, or taken away.
    if (localId < 1 || made.isEmpty() || !isImportedCover(path, made) || !liesIn(path, added)
        || !liesIn(made, added) || !QFileInfo(made).isFile())
        return;
    if (nameCoverInRow(userId, localId, path, made, made, cover)) {
        qCInfo(lcDataBase) << "Book" << localId << "was kept without its cover; it has it now";
        emit pendingUploadsReady(userId, pendingUploads(userId));
        return;
    }
    // The row has a cover by now, or is gone, or could not be written: the
    // picture just made for it is named by nothing.
    qCWarning(lcDataBase).noquote() << "Could not give a book kept without its cover its cover";
    if (!aRowNames(made, true))
        removeOwnedFile(made);
}

void DataBase::sweepUnfinishedImports()
{
    // A copy, or a cover beside it, that any row names stays.
    const auto named = [this](const QString &file) { return aRowNames(file, true); };
    // A library set aside at this start may name the marked copies: they
    // stay with it.
    UnfinishedImports::sweep(booksFolder(), named, !m_setAsideFile.isEmpty());
}

void DataBase::sweepUnfinishedDownloads()
{
    // A book's download ended midway (the program killed) left its partial
    // file beside the books downloaded whole; a file any row names stays,
    // and so does every file while a library set aside at this start, whose
    // rows cannot be asked, may name it.
    if (!m_setAsideFile.isEmpty())
        return;
    PartialDownloads::sweep(booksFolder(), [this](const QString &file) { return aRowNames(file, true); });
}

void DataBase::addBookFile(int userId, const QString &fileName, const QString &path, QJsonObject metadata)
{
    // Once the copy is gone the import is no longer unfinished (once its
    // row is kept, below).
    const auto finished = qScopeGuard([&path] { UnfinishedImports::unmark(path); });
    // The copy at `path` was made for this row alone: whenever no row is
    // made, it goes, and its kept cover with it.
    const auto dropCopy = [this, userId, &metadata, &path] {
        // Before the database is ready its rows cannot be asked; the copy
        // was made just now under a name of its own.
        const bool ready = isInitialised();
        removeImportedCopy(userId, path, appOwnedCoverPath(metadata), ready);
    };
    if (!checkInitialised()) {
        dropCopy();
        return;
    }
    const QString digest = metadata.value(QStringLiteral("upload")).toObject().value(QStringLiteral("digest")).toString();
    if (!digest.isEmpty()) {
        for (const QJsonValue &value : pendingUploads(userId)) {
            const QString other =
                value.toObject().value(QStringLiteral("upload")).toObject().value(QStringLiteral("digest")).toString();
            if (other == digest) {
                // The book is here already; the cover it may have been
                // kept without comes with it now.
                if (giveCoverToCoverless(userId, value.toObject(), path, metadata))
                    removeImportedCopy(userId, path, QString(), isInitialised());
                else
                    dropCopy();
                emit bookFileNotAdded(fileName, QStringLiteral("duplicate"));
                return;
            }
        }
    }
    // The series rows, the book's row and the record of its files are kept
    // together, in one write to the disk where there were three or more.
    RowsTransaction transaction(m_db);
    const auto fail = [&](const QString &error) {
        transaction.rollback();
        qCWarning(lcDataBase).noquote() << "Could not add a book from this computer:" << error;
        dropCopy();
        // Inside a change its refusal, with why, tells it (keepChange).
        if (!m_change.active)
            emit bookFileNotAdded(fileName, QStringLiteral("failed"));
    };
    if (!transaction.isOpen()) {
        fail(transaction.lastError());
        return;
    }
    const QJsonArray series = metadata.value(QStringLiteral("series")).toArray();
    const bool namesSeries = !series.isEmpty();
    if (namesSeries)
        metadata.insert(QStringLiteral("series"), withStoredSeries(userId, series));
    if (!transaction.holds()) {
        fail(QStringLiteral("the series rows could not be written"));
        return;
    }

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:userId, :path, :metadata) RETURNING %5;")
                      .arg(Books, UserId, Path, Metadata, LocalId));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":path"), path);
    query.bindValue(QStringLiteral(":metadata"), compactJson(strippedMetadata(metadata)));
    if (!query.exec() || !query.next()) {
        const QString error = query.lastError().text();
        query.finish();
        fail(error);
        return;
    }
    const int localId = query.value(0).toInt();
    query.finish();
    // The copy and its kept cover were made for this row: they go with it.
    recordMadeFile(path, localId);
    const QString cover = appOwnedCoverPath(metadata);
    if (isImportedCover(path, cover))
        recordMadeFile(cover, localId);
    // Every step counts: one that failed (a read among them) leaves nothing.
    if (changeFailedSoFar()) {
        fail(QStringLiteral("a step of the change failed"));
        return;
    }
    if (!transaction.commit()) {
        fail(transaction.lastError());
        return;
    }
    changeCommitted();
    // The row is kept: the mark goes at once, before anything else runs.
    UnfinishedImports::unmark(path);
    emit bookFileAdded(withColumns(metadata, localId, QVariant(), path));
    emit pendingUploadsReady(userId, pendingUploads(userId));
    if (namesSeries)
        emit seriesReady(userId, seriesList(userId));
}

void DataBase::removeLocalBookPath(int localBookId, QJsonObject metadata, bool deleted)
{
    if (!checkInitialised())
        return;
    QSqlQuery row(m_db);
    row.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :localBookId;")
                    .arg(Metadata, RemoteId, UserId, Path, Books, LocalId));
    row.bindValue(QStringLiteral(":localBookId"), localBookId);
    if (!row.exec()) {
        // Without the row a service book cannot be told from an imported one:
        // nothing is deleted.
        qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << row.lastError().text();
        return;
    }
    const bool exists = row.next();
    const bool imported = exists && row.value(1).isNull();
    const bool keep = !deleted && exists && !imported;
    const QJsonObject stored = exists ? objectOf(row.value(0)) : QJsonObject();
    const int userId = exists ? row.value(2).toInt() : 0;
    const QString path = exists ? row.value(3).toString() : QString();
    row.finish();

    const auto exec = [this, localBookId](const QString &sql, bool withStatement) {
        QSqlQuery query(m_db);
        query.prepare(sql);
        query.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (query.exec())
            return true;
        if (withStatement)
            qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << query.lastError().text()
                                            << " Query: " << sql;
        else
            qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << query.lastError().text();
        return false;
    };

    RowsTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        // Without it the statements would run one by one, unprotected.
        qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << transaction.lastError();
        return;
    }
    // Every step counts: the rows go together or not at all. A step that
    // failed for the disk may have undone the transaction with it, after
    // which the next statements would be kept one by one: nothing more runs.
    const auto whole = [&] { return transaction.holds() && !changeFailedSoFar(); };
    // A position, highlight or review that the service has not received
    // survives a forgotten download; a forgotten book takes them all.
    bool done = exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId%3;")
                         .arg(ReadingPositions, LocalId,
                              keep ? QStringLiteral(" AND %1 = 0").arg(SyncStatus) : QString()),
                     true)
                && whole();
    done = done
           && exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId%3;")
                       .arg(Highlights, LocalBookId,
                            keep ? QStringLiteral(" AND NOT (%1 = 2 OR IFNULL(%2, -1) <= 0 OR INSTR(%3, "
                                                  "'\"local_changes\":') > 0)")
                                       .arg(SyncStatus, RemoteId, Metadata)
                                 : QString()),
                  true)
           && whole();
    if (done) {
        deleteReview(localBookId, keep ? ReviewRowCondition::Synced : ReviewRowCondition::Any);
        done = whole();
    }
    bool rowForgotten = false;
    if (done && keep) {
        rowForgotten = exec(QStringLiteral("UPDATE %1 SET %2 = '', %3 = NULL WHERE %4 = :localBookId;")
                                .arg(Books, Path, HighlightsSince, LocalId),
                            true);
    } else if (done) {
        done = exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId;").arg(Bookmarks, LocalBookId), false)
               && whole();
        rowForgotten =
            done && exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId;").arg(Books, LocalId), true);
    }
    // Every step counts: one that failed (a read among them) forgets nothing.
    if (!done || !whole()) {
        transaction.rollback();
        qCWarning(lcDataBase).noquote() << "Not forgotten: a step of the change failed";
        return;
    }
    if (!transaction.commit()) {
        // Nothing was forgotten: the rows, and so the files, stay.
        qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << transaction.lastError();
        return;
    }
    changeCommitted();

    // Files go only once the rows that name them are gone, so a failed
    // write never leaves a row whose file is missing.
    if (exists && rowForgotten) {
        if (imported) {
            const QString cover = appOwnedCoverPath(stored);
            if (!cover.isEmpty()) {
                removeCoverFile(userId, localBookId, path, cover);
                removeCachedCover(fileUrl(cover));
            }
        }
        if (!path.isEmpty())
            removeBookFile(userId, path, true, localBookId);
    }

    metadata.insert(QStringLiteral("local_id"), keep ? localBookId : -1);
    metadata.remove(QStringLiteral("path"));
    emit bookUpated(metadata);
    if (imported) {
        emit pendingUploadsReady(userId, pendingUploads(userId));
        emit localShelvesReady(userId, localShelves(userId));
    }
}

bool DataBase::holdsUnsentData(int localBookId)
{
    // What the user made here and the service has not received: a reading
    // position, a highlight or note that is new or edited, a review, a
    // bookmark to be made. Deletions still to be sent are not kept for:
    // nothing of the user's is lost with them.
    QSqlQuery query(m_db);
    query.prepare(
        QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = :position AND %3 != :synced)"
            " OR EXISTS (SELECT 1 FROM %4 WHERE %5 = :highlight AND %3 != :removed"
            "            AND (%3 = :pending OR IFNULL(%6, -1) <= 0 OR INSTR(%7, '\"local_changes\":') > 0))"
            " OR EXISTS (SELECT 1 FROM %8 WHERE %2 = :review AND %3 = :pending)"
            " OR EXISTS (SELECT 1 FROM %9 k, json_each(CASE WHEN json_valid(k.%10) THEN k.%10 ELSE '[]' END) e"
            "            WHERE k.%5 = :bookmark AND json_extract(e.value, '$.pending') = 'create');")
            .arg(ReadingPositions, LocalId, SyncStatus, Highlights, LocalBookId, RemoteId, Metadata, Reviews, Bookmarks)
            .arg(BookmarksColumn));
    for (const char *name : {":position", ":highlight", ":review", ":bookmark"})
        query.bindValue(QLatin1String(name), localBookId);
    query.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    query.bindValue(QStringLiteral(":pending"), int(Utils::UpdatePending));
    if (!query.exec() || !query.next()) {
        // Unknown: kept, as with unsent data, rather than lost.
        qCWarning(lcDataBase).noquote() << "error: in looking for a book's unsent notes: " << query.lastError().text();
        return true;
    }
    return query.value(0).toBool();
}

void DataBase::removeBooksNotFound(int userId, const QList<int> &remoteIds, const QList<int> &foundRemoteIds)
{
    if (!checkInitialised())
        return;
    for (int remoteId : remoteIds) {
        if (remoteId < 1 || foundRemoteIds.contains(remoteId))
            continue;
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId AND %5 = :remoteId;")
                          .arg(LocalId, Metadata, Books, UserId, RemoteId));
        query.bindValue(QStringLiteral(":userId"), userId);
        query.bindValue(QStringLiteral(":remoteId"), remoteId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving a book to remove: " << query.lastError().text();
            continue;
        }
        if (!query.next())
            continue;
        const int localId = query.value(0).toInt();
        QJsonObject metadata = objectOf(query.value(1));
        query.finish();
        // An answer that leaves a book out, from a service that lost it or
        // answered wrongly, must not take what was never sent with it: the
        // book stays, readable and removable by hand, until nothing of it is
        // left unsent.
        if (holdsUnsentData(localId)) {
            qCInfo(lcDataBase).noquote() << "Keeping book" << remoteId
                                         << "on this computer: the user's library no longer has it, but it holds"
                                            " notes, highlights, bookmarks, a position or a review not yet sent";
            continue;
        }
        metadata.insert(QStringLiteral("remote_id"), remoteId);
        qCInfo(lcDataBase).noquote() << "Removing book" << remoteId
                                     << "from this computer: the user's library no longer has it";
        removeLocalBookPath(localId, metadata, true);
        removeCachedCover(metadata.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString());
    }
}

void DataBase::followBooksFolder()
{
    // What the rows name was last found in this folder: nothing to look for.
    const QString today = cleanAbsolute(booksFolder());
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key;").arg(Metadata, Settings, Key));
    query.bindValue(QStringLiteral(":key"), BooksFolderKey);
    if (!query.exec())
        return;
    if (query.next() && QString::fromUtf8(query.value(0).toByteArray()) == today)
        return;
    query.finish();

    struct Change
    {
        QVariant key;
        QString text;
        QByteArray metadata;
    };
    bool unresolved = false;
    // A stored path of a place the books folder had before, to today's.
    const auto followPath = [&](const QString &stored) {
        const QString moved = StoredPaths::sameFileToday(stored, today);
        if (moved.isEmpty() && StoredPaths::pointsIntoAnEarlierPlace(stored, today))
            unresolved = true;
        return moved;
    };
    const auto followUrl = [&](const QString &stored) {
        const QUrl url(stored);
        const QString moved = url.isLocalFile() ? followPath(url.toLocalFile()) : QString();
        return moved.isEmpty() ? QString() : fileUrl(moved);
    };
    // The file URLs a record holds (a cover, a pending cover, a highlight's
    // picture), each followed where it is found.
    const auto followRecord = [&](const QByteArray &stored, QByteArray *out) {
        if (!stored.contains("file:"))
            return false;
        bool changed = false;
        const QJsonObject record = StoredPaths::followed(objectOf(stored), today, &changed, &unresolved);
        if (changed)
            *out = compactJson(record);
        return changed;
    };

    QList<Change> books;
    if (query.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4;").arg(LocalId, Path, Metadata, Books))) {
        while (query.next()) {
            const QString path = query.value(1).toString();
            const QString moved = path.isEmpty() ? QString() : followPath(path);
            QByteArray metadata = query.value(2).toByteArray();
            const bool recordChanged = followRecord(metadata, &metadata);
            if (!moved.isEmpty() || recordChanged)
                books.append({query.value(0), moved.isEmpty() ? path : moved, metadata});
        }
    }
    query.finish();
    QList<Change> highlights;
    if (query.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE INSTR(%2, 'file:') > 0;").arg(LocalId, Metadata, Highlights))) {
        while (query.next()) {
            QByteArray metadata;
            if (followRecord(query.value(1).toByteArray(), &metadata))
                highlights.append({query.value(0), QString(), metadata});
        }
    }
    query.finish();
    // Rows keyed by the path or URL itself.
    const auto keys = [&query](const QString &sql, const std::function<QString(const QString &)> &follow) {
        QList<Change> changes;
        if (query.exec(sql)) {
            while (query.next()) {
                const QString moved = follow(query.value(0).toString());
                if (!moved.isEmpty())
                    changes.append({query.value(0), moved, {}});
            }
        }
        query.finish();
        return changes;
    };
    const QList<Change> made = keys(QStringLiteral("SELECT %1 FROM %2;").arg(Path, MadeFiles), followPath);
    const QList<Change> cached =
        keys(QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE 'file:%';").arg(Url, CoverImage), followUrl);

    const qsizetype count = books.size() + highlights.size() + made.size() + cached.size();
    if (count > 0) {
        RowsTransaction transaction(m_db);
        bool written = transaction.isOpen();
        const auto run = [&](const QString &sql, const Change &change, bool withText, bool withMetadata) {
            if (!written)
                return;
            QSqlQuery update(m_db);
            update.prepare(sql);
            update.bindValue(QStringLiteral(":key"), change.key);
            if (withText)
                update.bindValue(QStringLiteral(":text"), change.text);
            if (withMetadata)
                update.bindValue(QStringLiteral(":metadata"), change.metadata);
            written = update.exec();
            if (!written)
                qCWarning(lcDataBase).noquote() << "Could not bring a stored path up to date:" << update.lastError().text();
        };
        for (const Change &change : std::as_const(books))
            run(QStringLiteral("UPDATE %1 SET %2 = :text, %3 = :metadata WHERE %4 = :key;").arg(Books, Path, Metadata, LocalId),
                change, true, true);
        for (const Change &change : std::as_const(highlights))
            run(QStringLiteral("UPDATE %1 SET %2 = :metadata WHERE %3 = :key;").arg(Highlights, Metadata, LocalId),
                change, false, true);
        // A row already under today's name (a file made since) stands for
        // the same file.
        for (const Change &change : std::as_const(made))
            run(QStringLiteral("UPDATE OR REPLACE %1 SET %2 = :text WHERE %2 = :key;").arg(MadeFiles, Path), change,
                true, false);
        for (const Change &change : std::as_const(cached))
            run(QStringLiteral("UPDATE OR REPLACE %1 SET %2 = :text WHERE %2 = :key;").arg(CoverImage, Url), change,
                true, false);
        if (!written || !transaction.commit()) {
            // Nothing is changed; the next start looks again.
            qCWarning(lcDataBase).noquote() << "Could not bring stored paths up to date:" << transaction.lastError();
            return;
        }
        qCInfo(lcDataBase).noquote() << "Stored paths brought to the books folder's new place:" << count;
    }
    // A file of an earlier place not found yet is looked for again at the
    // next start.
    if (unresolved)
        return;
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:key, :value);").arg(Settings, Key, Metadata));
    query.bindValue(QStringLiteral(":key"), BooksFolderKey);
    query.bindValue(QStringLiteral(":value"), today.toUtf8());
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not note the books folder's place:" << query.lastError().text();
}

void DataBase::mendBlackCovers()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key;").arg(Metadata, Settings, Key));
    query.bindValue(QStringLiteral(":key"), CoversOnWhiteKey);
    if (!query.exec() || query.next())
        return;
    query.finish();

    struct Candidate
    {
        QString bookPath;
        QString coverPath;
        QString coverUrl;
    };
    QList<Candidate> candidates;
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IS NOT NULL AND %1 != '';").arg(Path, Metadata, Books)))
        return;
    // The import's cover only: "<copy>.<12 hex digits>.jpg" beside the copy.
    static const QRegularExpression importedSuffix(QStringLiteral("^\\.[0-9a-f]{12}\\.jpg$"));
    while (query.next()) {
        const QString bookPath = cleanAbsolute(query.value(0).toString());
        const QJsonObject book = QJsonDocument::fromJson(query.value(1).toByteArray()).object();
        // PDF pages are drawn on white already.
        if (book.value(QStringLiteral("format")).toString() == QLatin1String("pdf"))
            continue;
        const QString cover = appOwnedCoverPath(book);
        if (cover.isEmpty() || !cover.startsWith(bookPath, PathCase)
            || !importedSuffix.match(cover.mid(bookPath.size())).hasMatch())
            continue;
        candidates.append({bookPath, cover, book.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString()});
    }
    query.finish();

    int mended = 0;
    for (const Candidate &candidate : std::as_const(candidates)) {
        // Only a cover framed in black is read from its book again, and it
        // is drawn anew only when the book's picture is see-through there.
        if (!QFileInfo(candidate.bookPath).isFile() || !blackFrame(candidate.coverPath))
            continue;
        const QImage source = BookFile::read(candidate.bookPath).cover;
        if (source.isNull() || !seeThroughFrame(source))
            continue;
        const QImage flat = BookImport::onWhite(BookImport::boundedCover(source));
        QSaveFile file(candidate.coverPath);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        QImageWriter writer(&file, "jpg");
        writer.setQuality(BookFile::coverJpegQuality);
        if (!writer.write(flat) || !file.commit())
            continue;
        removeCachedCover(candidate.coverUrl);
        ++mended;
    }
    if (mended > 0)
        qCInfo(lcDataBase).noquote() << "Covers drawn again on white:" << mended;

    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:key, :value);").arg(Settings, Key, Metadata));
    query.bindValue(QStringLiteral(":key"), CoversOnWhiteKey);
    query.bindValue(QStringLiteral(":value"), QByteArray("1"));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not note the covers mended:" << query.lastError().text();
}
