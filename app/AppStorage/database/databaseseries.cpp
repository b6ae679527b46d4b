/*
 * Keeps a user's series both as rows of their own and as id and title entries inside the book
 * records, and holds the two in step. A change usually goes to the row first, then through
 * changeBooksSeries() into the books that name it, inside one transaction, and afterwards a fresh
 * list is emitted. A series without a service id is known by minus its local id; when the
 * service's id arrives, the row is linked and the negative id in the books is replaced. The sync
 * status says what still has to go out: requestSeriesForSync() hands those rows over, and the
 * store functions take in what the service answers.
 */
#include "databasebackend.h"

#include "databasenames.h"
#include "databaserows_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace BookRows;
using namespace SyncedRows;

namespace {

const QString SeriesKey = QStringLiteral("series");
const QString TitleKey = QStringLiteral("title");
const QString IdKey = QStringLiteral("id");
// The service's title, kept in a row while a local rename waits to be sent. Its presence is what
// tells a waiting rename from a waiting creation.
const QString PreviousTitle = QStringLiteral("previous_title");
// A random id given to a series made here. It lets a list from the service be matched to the local
// row even when the answer to the creation was not stored.
const QString CreationToken = QStringLiteral("creation_token");
const QString AddedAtKey = QStringLiteral("added_at");
const QString UpdatedAtKey = QStringLiteral("updated_at");
// A book's pending edit: an object whose "fields" and "previous" parts can each hold a series
// array too.
const QString LocalChangesKey = QStringLiteral("local_changes");
// Book records are compact JSON: one whose "series" array begins with an
// entry holds this text, and no other book is read.
const QString NamesSeries = QStringLiteral("%\"series\":[{%");

using SeriesRow = SyncedRow;

QString titleOf(const SeriesRow &row)
{
    return row.metadata.value(TitleKey).toString();
}

// UTC with milliseconds, as text.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// ok tells a failed read from a user without series; both give an empty list.
QList<SeriesRow> seriesRows(QSqlDatabase &db, int userId, bool *ok = nullptr)
{
    return readRows(db, Series, userId, QStringLiteral("Could not read the series:"), ok);
}

// Looks a row up by its public id, reading all of the user's rows. A result with localId 0 means
// "not found". Rows marked as removed are found too, so callers check the status themselves. Once
// a row with local id 4 is linked to service id 50, it answers to 50 and no longer to -4.
SeriesRow seriesRow(QSqlDatabase &db, int userId, int id)
{
    for (const SeriesRow &row : seriesRows(db, userId)) {
        if (row.publicId() == id)
            return row;
    }
    return {};
}

int insertSeriesRow(QSqlDatabase &db, int userId, const SeriesRow &row)
{
    return insertRow(db, Series, userId, row, QStringLiteral("Could not keep a series:"));
}

bool storeSeriesRow(QSqlDatabase &db, const SeriesRow &row)
{
    return storeRow(db, Series, row, QStringLiteral("Could not store a series:"));
}

bool removeSeriesRow(QSqlDatabase &db, int localId)
{
    return removeRow(db, Series, localId, QStringLiteral("Could not remove a series:"));
}

using SeriesChange = std::function<QJsonArray(const QJsonArray &)>;

// Rewrites the series arrays of one book record: its own and those of its
// pending edit. True when any of them changed.
bool changeBookSeries(QJsonObject &book, const SeriesChange &change)
{
    // The change function must return an equal array when it has nothing to do: the comparison
    // with the old array decides whether the book is written and announced at all.
    bool changed = false;
    if (book.value(SeriesKey).isArray()) {
        const QJsonArray old = book.value(SeriesKey).toArray();
        const QJsonArray updated = change(old);
        if (updated != old) {
            book.insert(SeriesKey, updated);
            changed = true;
        }
    }
    // Both parts of the pending edit are rewritten along with the record itself, otherwise an old
    // id or title would survive there and come back with the edit.
    if (book.contains(LocalChangesKey)) {
        QJsonObject changes = book.value(LocalChangesKey).toObject();
        for (const QString &part : {QStringLiteral("fields"), QStringLiteral("previous")}) {
            QJsonObject members = changes.value(part).toObject();
            if (members.value(SeriesKey).isArray()) {
                const QJsonArray old = members.value(SeriesKey).toArray();
                const QJsonArray updated = change(old);
                if (updated != old) {
                    members.insert(SeriesKey, updated);
                    changed = true;
                }
            }
            // A nested QJsonObject is a copy, so each level has to be put back for a change to
            // reach the book.
            changes.insert(part, members);
        }
        book.insert(LocalChangesKey, changes);
    }
    return changed;
}

// Ties a row to the service's record of it.
void linkSeriesRow(SeriesRow &row, const QJsonObject &serverSeries, const QString &sentTitle)
{
    // From here publicId() gives the service's id. Callers that need the old negative id must take
    // it before this call.
    row.remoteId = serverSeries.value(IdKey).toInt();
    row.syncedAt = QDateTime::currentMSecsSinceEpoch();
    // The service's times win; one it does not give is removed rather than left at the local
    // value.
    for (const QString &key : {AddedAtKey, UpdatedAtKey}) {
        if (serverSeries.contains(key))
            row.metadata.insert(key, serverSeries.value(key));
        else
            row.metadata.remove(key);
    }
    row.metadata.remove(PreviousTitle);
    if (row.syncStatus == Utils::LocallyRemoved)
        return; // it now has the remote id its deletion needs
    const QString serverTitle = serverSeries.value(TitleKey).toString();
    // The local title counts as unchanged if it equals the service's, or what was sent apart from
    // case. Sent "space", answered "Space", still "space" here: the row becomes "Space" and is
    // synced. If it was renamed to "Planets" meanwhile, "Space" becomes the previous title and the
    // rename waits.
    if (titleOf(row) == serverTitle || titleOf(row).compare(sentTitle, Qt::CaseInsensitive) == 0) {
        row.metadata.insert(TitleKey, serverTitle);
        row.syncStatus = Utils::Synced;
    } else {
        // Renamed here while the creation was under way: the local title
        // goes out as a rename.
        row.metadata.insert(PreviousTitle, serverTitle);
        row.syncStatus = Utils::UpdatePending;
    }
}

// Picks the four members a row keeps; one that the service left out becomes an empty string.
QJsonObject librarySeriesMetadata(const QJsonObject &serverSeries)
{
    return {{TitleKey, serverSeries.value(TitleKey).toString()},
            {CreationToken, serverSeries.value(CreationToken).toString()},
            {AddedAtKey, serverSeries.value(AddedAtKey).toString()},
            {UpdatedAtKey, serverSeries.value(UpdatedAtKey).toString()}};
}

} // namespace

// ---- series arrays ----

QJsonArray withoutSeriesEntry(QJsonArray series, int id)
{
    // Runs backwards because removeAt() shifts the later entries down. Goes on after a hit, so
    // repeated entries go as well.
    for (qsizetype i = series.size() - 1; i >= 0; --i) {
        if (series.at(i).toObject().value(IdKey).toInt() == id)
            series.removeAt(i);
    }
    return series;
}

// Touches an entry just when its title differs, so a book that already has the new title compares
// equal and is not written again. Order and other members stay.
QJsonArray retitledSeries(QJsonArray series, int id, const QString &title)
{
    for (qsizetype i = 0; i < series.size(); ++i) {
        QJsonObject entry = series.at(i).toObject();
        if (entry.value(IdKey).toInt() == id && entry.value(TitleKey).toString() != title) {
            entry.insert(TitleKey, title);
            series.replace(i, entry);
        }
    }
    return series;
}

// Moves a book from one series id to another. [-4, 8] with -4 replaced by 50 becomes [50, 8]; [-4,
// 50] becomes [50], since the book would otherwise name the series twice. Id and title are
// replaced in place and the entry's other members stay. The old id must differ from the new one:
// an entry that already had it would count as its own duplicate and be removed.
QJsonArray replacedSeriesEntry(QJsonArray series, int id, const QJsonObject &serverSeries)
{
    const int newId = serverSeries.value(IdKey).toInt();
    bool hasNew = false;
    for (const QJsonValue &value : std::as_const(series))
        hasNew = hasNew || value.toObject().value(IdKey).toInt() == newId;
    for (qsizetype i = series.size() - 1; i >= 0; --i) {
        QJsonObject entry = series.at(i).toObject();
        if (entry.value(IdKey).toInt() != id)
            continue;
        if (hasNew) {
            series.removeAt(i);
        } else {
            entry.insert(IdKey, newId);
            entry.insert(TitleKey, serverSeries.value(TitleKey));
            series.replace(i, entry);
        }
    }
    return series;
}

// Gives an id to each entry that has a title but none yet: that of a row with the same title, or
// that of a new row made here. Entries with an id or a blank title come back as they were. It
// writes rows and reports trouble through stepFailed(), so callers run it inside a transaction.
QJsonArray DataBase::withStoredSeries(int userId, QJsonArray series)
{
    QList<SeriesRow> rows;
    bool rowsRead = false;
    for (qsizetype i = 0; i < series.size(); ++i) {
        QJsonObject entry = series.at(i).toObject();
        const QString title = entry.value(TitleKey).toString().trimmed();
        if (entry.value(IdKey).toInt() != 0 || title.isEmpty())
            continue;
        // Read at the first entry that needs it: an array whose entries all have ids costs no
        // query.
        if (!rowsRead) {
            bool ok = true;
            rows = seriesRows(m_db, userId, &ok);
            if (!ok)
                stepFailed();
            rowsRead = true;
        }
        // Case is ignored and the row's spelling wins: " space opera" takes over the id and title
        // of "Space Opera". Rows marked as removed do not match, so naming a deleted series again
        // makes a new one.
        const auto found = std::find_if(rows.cbegin(), rows.cend(), [&title](const SeriesRow &row) {
            return row.syncStatus != Utils::LocallyRemoved && titleOf(row).compare(title, Qt::CaseInsensitive) == 0;
        });
        if (found != rows.cend()) {
            entry.insert(IdKey, found->publicId());
            entry.insert(TitleKey, titleOf(*found));
            series.replace(i, entry);
            continue;
        }
        SeriesRow row;
        const QString now = nowText();
        row.metadata = {{TitleKey, title},
                        {CreationToken, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {AddedAtKey, now},
                        {UpdatedAtKey, now}};
        // Pending without a service id means the creation still has to be sent.
        row.syncStatus = Utils::UpdatePending;
        row.localId = insertSeriesRow(m_db, userId, row);
        // Without a row there is no id to give, so the entry stays as it was.
        if (row.localId == 0) {
            stepFailed();
            continue;
        }
        // Lets a later entry of the same array with the same title find this row instead of making
        // a second one.
        rows << row;
        entry.insert(IdKey, row.publicId());
        entry.insert(TitleKey, title);
        series.replace(i, entry);
    }
    return series;
}

// Applies one change to the series arrays of all the user's books and announces each book that
// really changed. It neither opens a transaction nor checks for a ready database; the callers here
// do both.
void DataBase::changeBooksSeries(int userId, const std::function<QJsonArray(const QJsonArray &)> &change)
{
    struct Book
    {
        int localId;
        QVariant remoteId;
        QString path;
        QJsonObject record;
    };
    // All books are read before the first is written, and the inner block ends the query, so no
    // SELECT is open on the table while its rows are updated.
    QList<Book> books;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :userId AND %4 LIKE :series;")
                          .arg(LocalId, RemoteId, Path, Metadata, Books, UserId));
        query.bindValue(QStringLiteral(":userId"), userId);
        query.bindValue(QStringLiteral(":series"), NamesSeries);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "Could not find the books of a series:" << query.lastError().text();
            stepFailed();
            return;
        }
        while (query.next())
            books.append({query.value(0).toInt(), query.value(1), query.value(2).toString(),
                          objectOf(query.value(3))});
    }
    bool localChanged = false;
    for (Book &book : books) {
        // Kept from before the change, to tell below whether the pending edit itself was altered.
        const QJsonObject oldFields =
            book.record.value(LocalChangesKey).toObject().value(QStringLiteral("fields")).toObject();
        if (!changeBookSeries(book.record, change))
            continue;
        // A failed write marks the step as failed, and the book is not announced with a state that
        // was not stored.
        if (!storeMetadata(book.localId, book.record)) {
            stepFailed();
            continue;
        }
        const bool local = book.remoteId.isNull();
        const QJsonObject announced = withColumns(book.record, book.localId, book.remoteId, book.path);
        // The lambdas hold copies, not references to the loop's book, so they stay valid whenever
        // announce() runs them.
        announce([this, announced] { emit bookUpated(announced); });
        const QJsonObject fields =
            book.record.value(LocalChangesKey).toObject().value(QStringLiteral("fields")).toObject();
        // A book the service knows is offered for sync just when its pending fields are there and
        // differ from before. A change to its own array alone, such as a new title, is not an edit
        // of the book.
        if (!local && !fields.isEmpty() && fields != oldFields)
            announce([this, userId, announced, fields] { emit bookChangesForSyncFound(userId, announced, fields); });
        // Books without a service id are gathered into one upload announcement after the loop
        // instead of one for each book.
        localChanged = localChanged || local;
    }
    if (localChanged)
        announce([this, userId] { emit pendingUploadsReady(userId, pendingUploads(userId)); });
}

// Builds the list shown to callers: the user's rows that are not marked as removed, each with
// counts taken from the books. Just books with a path that have not expired are counted. Articles
// are in both numbers, so a count of 5 with an articleCount of 2 means three other books.
QJsonArray DataBase::seriesList(int userId)
{
    QHash<int, int> counts;
    QHash<int, int> articleCounts;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :userId AND IFNULL(%4, '') != '' AND %1 LIKE :series;")
                      .arg(Metadata, Books, UserId, Path));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":series"), NamesSeries);
    // A failed count does not hold back the list: the series are still given, with counts of 0.
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not count the books of the series:" << query.lastError().text();
    } else {
        while (query.next()) {
            const QJsonObject book = objectOf(query.value(0));
            if (Utils::isDateExpiredCpp(book.value(QStringLiteral("expires_at")).toString()))
                continue;
            const bool article = book.value(QStringLiteral("type")).toString() == QLatin1String("article");
            for (const QJsonValue &entry : book.value(SeriesKey).toArray()) {
                const int id = entry.toObject().value(IdKey).toInt();
                // Keyed by the id in the book's entry. It meets the row's publicId() below because
                // linking a row also replaces the id in the books.
                ++counts[id];
                if (article)
                    ++articleCounts[id];
            }
        }
    }
    query.finish();
    QJsonArray list;
    for (const SeriesRow &row : seriesRows(m_db, userId)) {
        if (row.syncStatus == Utils::LocallyRemoved)
            continue;
        QJsonObject entry{{IdKey, row.publicId()},
                          {TitleKey, titleOf(row)},
                          {QStringLiteral("count"), counts.value(row.publicId())},
                          {QStringLiteral("articleCount"), articleCounts.value(row.publicId())}};
        for (const QString &key : {AddedAtKey, UpdatedAtKey}) {
            if (row.metadata.contains(key))
                entry.insert(key, row.metadata.value(key));
        }
        list.append(entry);
    }
    return list;
}

// Books of older versions named their series in their own records only; once
// the series table exists, each named series gets a row of its own.
void DataBase::keepNamedSeries()
{
    struct Book
    {
        int localId;
        int userId;
        QJsonObject record;
    };
    // Read in full before the writing starts, for all users at once; each record keeps its user id
    // so that its series go to the right owner.
    QList<Book> books;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 LIKE :series;").arg(LocalId, UserId, Metadata, Books));
        query.bindValue(QStringLiteral(":series"), NamesSeries);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "Could not find the series books name:" << query.lastError().text();
            return;
        }
        while (query.next())
            books.append({query.value(0).toInt(), query.value(1).toInt(), objectOf(query.value(2))});
    }
    // One transaction: with durable writes each statement would otherwise
    // be a sync of its own. What could be written is kept.
    inTransaction(
        [&] {
            // withStoredSeries() reads the rows anew for each book, so when two books of one user
            // name the same series, the second finds the row made for the first. A record is
            // stored just when an entry got an id or another spelling.
            for (Book &book : books) {
                const int userId = book.userId;
                const auto named = [this, userId](const QJsonArray &series) { return withStoredSeries(userId, series); };
                if (changeBookSeries(book.record, named))
                    storeMetadata(book.localId, book.record);
            }
        },
        false);
}

// ---- series made, renamed and deleted here ----

void DataBase::requestSeries(int userId)
{
    if (!checkInitialised())
        return;
    emit seriesReady(userId, seriesList(userId));
}

// Goes through the same path as a series named in a book, with one entry that has no id. A title
// that exists already therefore gives the existing id and no second row, while a blank one leaves
// the id at 0 and seriesAdded is not emitted.
void DataBase::addSeries(int userId, const QString &title)
{
    if (!checkInitialised())
        return;
    int id = 0;
    const bool written = inTransaction([&] {
        const QJsonArray series = withStoredSeries(userId, QJsonArray{QJsonObject{{TitleKey, title}}});
        id = series.at(0).toObject().value(IdKey).toInt();
    });
    emit seriesReady(userId, seriesList(userId));
    if (written && id != 0)
        emit seriesAdded(userId, id);
}

// Renames a series here and, if the service has it, leaves the rename waiting to be sent. An
// unknown or removed series, a blank title or an unchanged one ends the call without a write or a
// signal.
void DataBase::renameSeries(int userId, int id, const QString &title)
{
    if (!checkInitialised())
        return;
    bool acted = false;
    const bool written = inTransaction([&] {
        SeriesRow row = seriesRow(m_db, userId, id);
        const QString newTitle = title.trimmed();
        if (row.localId == 0 || row.syncStatus == Utils::LocallyRemoved || newTitle.isEmpty() || newTitle == titleOf(row))
            return;
        // The previous title is taken just when leaving the synced state, so it stays the
        // service's through several renames: "A" to "B" keeps "A", then "C" still keeps "A", and
        // going back to "A" clears it. A row without a service id needs none of this; its creation
        // simply goes out with the newest title.
        if (row.remoteId > 0) {
            if (row.syncStatus == Utils::Synced)
                row.metadata.insert(PreviousTitle, titleOf(row));
            if (row.metadata.value(PreviousTitle).toString() == newTitle) {
                // Back to the service's title: nothing to send.
                row.metadata.remove(PreviousTitle);
                row.syncStatus = Utils::Synced;
            } else {
                row.syncStatus = Utils::UpdatePending;
            }
        }
        row.metadata.insert(TitleKey, newTitle);
        row.metadata.insert(UpdatedAtKey, nowText());
        // Leaves before the books are touched, so they do not get a title that the row failed to
        // take.
        if (!storeSeriesRow(m_db, row)) {
            stepFailed();
            return;
        }
        acted = true;
        changeBooksSeries(userId, [id, newTitle](const QJsonArray &series) { return retitledSeries(series, id, newTitle); });
    });
    if (written && acted)
        emit seriesReady(userId, seriesList(userId));
}

// Takes the series out of the books at once, while its row may stay, marked as removed, until the
// service has been told.
void DataBase::deleteSeries(int userId, int id)
{
    if (!checkInitialised())
        return;
    bool acted = false;
    inTransaction([&] {
        SeriesRow row = seriesRow(m_db, userId, id);
        if (row.localId == 0 || row.syncStatus == Utils::LocallyRemoved)
            return;
        acted = true;
        bool stored = true;
        // For a signed-in user the row is kept even without a service id: its creation may be
        // under way, and the answer then supplies the id that the deletion needs.
        if (row.remoteId > 0 || userId != GuestUserId) {
            row.syncStatus = Utils::LocallyRemoved;
            row.metadata.remove(PreviousTitle);
            stored = storeSeriesRow(m_db, row);
        } else {
            // The guest's series that the service never had.
            stored = removeSeriesRow(m_db, row.localId);
        }
        if (!stored)
            stepFailed();
        // The books carry the same public id as the row had: marking a row as removed does not
        // change it.
        changeBooksSeries(userId, [id](const QJsonArray &series) { return withoutSeriesEntry(series, id); });
    });
    if (acted)
        emit seriesReady(userId, seriesList(userId));
}

// Undoes a waiting rename: the service's title returns to the row and to the books. A series whose
// creation is still waiting has no previous title and is left alone.
void DataBase::dropSeriesRename(int userId, int id)
{
    if (!checkInitialised())
        return;
    bool acted = false;
    inTransaction([&] {
        SeriesRow row = seriesRow(m_db, userId, id);
        if (row.localId == 0 || row.syncStatus != Utils::UpdatePending || !row.metadata.contains(PreviousTitle))
            return;
        acted = true;
        // take() also removes the key, so the row no longer counts as renamed.
        const QString title = row.metadata.take(PreviousTitle).toString();
        row.metadata.insert(TitleKey, title);
        row.syncStatus = Utils::Synced;
        if (!storeSeriesRow(m_db, row))
            stepFailed();
        changeBooksSeries(userId, [id, title](const QJsonArray &series) { return retitledSeries(series, id, title); });
    });
    if (acted)
        emit seriesReady(userId, seriesList(userId));
}

// Deletes the row outright whatever its status, and its entries in the books with it. Unlike
// deleteSeries(), it leaves no mark behind, so nothing remains to be sent.
void DataBase::forgetSeries(int userId, int id)
{
    if (!checkInitialised())
        return;
    bool acted = false;
    inTransaction([&] {
        const SeriesRow row = seriesRow(m_db, userId, id);
        if (row.localId == 0)
            return;
        acted = true;
        if (!removeSeriesRow(m_db, row.localId))
            stepFailed();
        changeBooksSeries(userId, [id](const QJsonArray &series) { return withoutSeriesEntry(series, id); });
    });
    if (acted)
        emit seriesReady(userId, seriesList(userId));
}

// Hands over each row with something to send. The receiver can tell the cases apart: deleted set
// is a deletion, remote_id 0 a creation, and anything else a rename with its previous title.
void DataBase::requestSeriesForSync(int userId)
{
    if (!checkInitialised())
        return;
    QJsonArray list;
    for (const SeriesRow &row : seriesRows(m_db, userId)) {
        // A removed row without a service id is held back, as there is nothing on the service to
        // name in a deletion yet.
        if (row.syncStatus == Utils::Synced || (row.syncStatus == Utils::LocallyRemoved && row.remoteId == 0))
            continue;
        QJsonObject entry = row.metadata;
        entry.insert(IdKey, row.publicId());
        entry.insert(QStringLiteral("local_id"), row.localId);
        entry.insert(QStringLiteral("remote_id"), row.remoteId);
        entry.insert(QStringLiteral("deleted"), row.syncStatus == Utils::LocallyRemoved);
        list.append(entry);
    }
    emit seriesForSyncFound(userId, list);
}

// ---- the service's answers ----

void DataBase::storeCreatedSeries(int userId, int id, const QJsonObject &series, const QString &sentTitle)
{
    // Takes in the answer to a creation. id is the negative id the series had when it was sent,
    // and sentTitle shows whether it has been renamed since.
    if (!checkInitialised())
        return;
    const int remoteId = series.value(IdKey).toInt();
    bool acted = false;
    const bool written = inTransaction([&] {
        SeriesRow row = seriesRow(m_db, userId, id);
        // A row already linked is skipped, so the same answer arriving twice changes nothing. An
        // answer without a positive id is ignored.
        if (row.localId == 0 || row.remoteId >= 1 || remoteId <= 0)
            return;
        acted = true;
        // Looked up before the row is linked; afterwards the row itself would answer to the
        // service's id.
        const SeriesRow other = seriesRow(m_db, userId, remoteId);
        QJsonObject entry{{IdKey, remoteId}, {TitleKey, series.value(TitleKey)}};
        if (other.localId != 0) {
            // A list merge stored the service's series first: keep that row.
            if (!removeSeriesRow(m_db, row.localId))
                stepFailed();
            entry.insert(TitleKey, titleOf(other));
        } else {
            // May leave the row with a newer local title, which is why the title for the books is
            // read from the row afterwards and not from the answer.
            linkSeriesRow(row, series, sentTitle);
            if (!storeSeriesRow(m_db, row))
                stepFailed();
            entry.insert(TitleKey, titleOf(row));
        }
        // If either row is marked as removed, the books must not get the entry back under its new
        // id.
        const bool removed = row.syncStatus == Utils::LocallyRemoved
            || (other.localId != 0 && other.syncStatus == Utils::LocallyRemoved);
        if (removed)
            changeBooksSeries(userId, [id](const QJsonArray &s) { return withoutSeriesEntry(s, id); });
        else
            changeBooksSeries(userId, [id, entry](const QJsonArray &s) { return replacedSeriesEntry(s, id, entry); });
        // Tells holders of the old id which one replaces it, for example -4 by 50.
        announce([this, userId, id, remoteId] { emit seriesLinked(userId, id, remoteId); });
    });
    if (acted)
        emit seriesReady(userId, seriesList(userId));
    Q_UNUSED(written);
}

// Takes in the answer to a rename. The row is found by the service's id and must still be pending;
// an answer for a rename dropped meanwhile is ignored.
void DataBase::storeRenamedSeries(int userId, const QJsonObject &series, const QString &sentTitle)
{
    if (!checkInitialised())
        return;
    bool retitled = false;
    const bool written = inTransaction([&] {
        SeriesRow row = seriesRow(m_db, userId, series.value(IdKey).toInt());
        if (row.localId == 0 || row.remoteId <= 0 || row.syncStatus != Utils::UpdatePending)
            return;
        row.syncedAt = QDateTime::currentMSecsSinceEpoch();
        row.metadata.insert(UpdatedAtKey, series.value(UpdatedAtKey));
        const QString serverTitle = series.value(TitleKey).toString();
        // An exact match means no newer rename was made since sending, so the row can become
        // synced with whatever title the service stored.
        if (titleOf(row) == sentTitle) {
            row.syncStatus = Utils::Synced;
            row.metadata.remove(PreviousTitle);
            row.metadata.insert(TitleKey, serverTitle);
            if (!storeSeriesRow(m_db, row))
                stepFailed();
            // The books already have the sent title from renameSeries(), so they are rewritten
            // just when the service changed it.
            if (serverTitle != sentTitle) {
                const int id = row.publicId();
                changeBooksSeries(userId, [id, serverTitle](const QJsonArray &s) { return retitledSeries(s, id, serverTitle); });
                retitled = true;
            }
        } else {
            // A newer rename waits.
            row.metadata.insert(PreviousTitle, serverTitle);
            if (!storeSeriesRow(m_db, row))
                stepFailed();
        }
    });
    if (written && retitled)
        emit seriesReady(userId, seriesList(userId));
}

// Merges the service's full list of series into the rows. Each element is matched by service id,
// then by creation token, then by title, and gets a new row if none fits; afterwards rows the list
// does not account for are cleared away. askedAt is the time of the request in milliseconds, on
// the same clock as syncedAt.
void DataBase::storeLibrarySeries(int userId, const QJsonArray &series, qlonglong askedAt)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        bool ok = true;
        QList<SeriesRow> rows = seriesRows(m_db, userId, &ok);
        // Stops here, because with an empty list of rows every element would look new and be
        // inserted a second time.
        if (!ok) {
            stepFailed();
            return;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QSet<int> seen;
        for (const QJsonValue &value : series) {
            const QJsonObject element = value.toObject();
            const int id = element.value(IdKey).toInt();
            const QString title = element.value(TitleKey).toString();
            // Passes over elements without a valid id and repeated ones. The ids in seen also
            // decide at the end which rows are gone.
            if (id < 1 || seen.contains(id))
                continue;
            seen.insert(id);
            // Finds rows marked as removed too. Those just get the new times and keep their mark,
            // so a list that still names a series does not undo its local deletion.
            auto row = std::find_if(rows.begin(), rows.end(), [id](const SeriesRow &r) { return r.remoteId == id; });
            if (row != rows.end()) {
                row->syncedAt = now;
                row->metadata.insert(AddedAtKey, element.value(AddedAtKey));
                // The service's title is taken over just by a synced row; a pending one keeps its
                // own and merely learns the new previous title.
                if (row->syncStatus == Utils::Synced && titleOf(*row) != title) {
                    row->metadata.insert(TitleKey, title);
                    row->metadata.insert(UpdatedAtKey, element.value(UpdatedAtKey));
                    if (!storeSeriesRow(m_db, *row))
                        stepFailed();
                    changeBooksSeries(userId, [id, title](const QJsonArray &s) { return retitledSeries(s, id, title); });
                } else {
                    if (row->syncStatus == Utils::UpdatePending)
                        row->metadata.insert(PreviousTitle, title); // the local rename keeps waiting
                    if (!storeSeriesRow(m_db, *row))
                        stepFailed();
                }
                continue;
            }
            const QString token = element.value(CreationToken).toString();
            if (!token.isEmpty()) {
                // No status check here: a series deleted before its creation was answered is also
                // found, and so gets the id its deletion needs.
                row = std::find_if(rows.begin(), rows.end(), [&token](const SeriesRow &r) {
                    return r.remoteId == 0 && r.metadata.value(CreationToken).toString() == token;
                });
            }
            // The title is a weaker sign than the token, so it is tried last and just against
            // pending rows without a service id.
            if (row == rows.end()) {
                row = std::find_if(rows.begin(), rows.end(), [&title](const SeriesRow &r) {
                    return r.remoteId == 0 && r.syncStatus == Utils::UpdatePending
                        && titleOf(r).compare(title, Qt::CaseInsensitive) == 0;
                });
            }
            if (row != rows.end()) {
                // Kept before the linking: the books and callers still know the series by minus
                // this number.
                const int localId = row->localId;
                // With a token match the title that was sent is unknown, so an empty one makes
                // linkSeriesRow() compare with the service's title alone, and a differing local
                // title goes out as a rename. With a title match the two differ in case at most,
                // and passing the title lets the service's spelling win.
                const QString sent = row->metadata.value(CreationToken).toString() == token ? QString() : title;
                linkSeriesRow(*row, element, sent);
                if (!storeSeriesRow(m_db, *row))
                    stepFailed();
                const QJsonObject entry{{IdKey, id}, {TitleKey, titleOf(*row)}};
                changeBooksSeries(userId, [localId, entry](const QJsonArray &s) { return replacedSeriesEntry(s, -localId, entry); });
                announce([this, userId, localId, id] { emit seriesLinked(userId, -localId, id); });
                continue;
            }
            SeriesRow fresh;
            fresh.remoteId = id;
            fresh.metadata = librarySeriesMetadata(element);
            fresh.syncStatus = Utils::Synced;
            fresh.syncedAt = now;
            fresh.localId = insertSeriesRow(m_db, userId, fresh);
            if (fresh.localId == 0)
                stepFailed();
            else
                rows << fresh;
        }
        // Gone from the service: only rows not matched in the last minute
        // before the list was asked for, so a series created or linked while
        // the list was on its way stays.
        for (const SeriesRow &row : std::as_const(rows)) {
            // With askedAt at 1000000 the limit is 940000: an unlisted row last synced at 930000
            // is removed, one synced at 950000 stays. An empty list from the service thus clears
            // all linked rows older than the limit.
            const bool missing = row.remoteId > 0 && !seen.contains(row.remoteId) && row.syncedAt < askedAt - 60000;
            // rows holds the state after the merge, so a removed row linked above has its service
            // id by now and is not dropped here.
            const bool neverSent = row.remoteId == 0 && row.syncStatus == Utils::LocallyRemoved;
            if (!missing && !neverSent)
                continue;
            if (!removeSeriesRow(m_db, row.localId))
                stepFailed();
            const int id = row.publicId();
            changeBooksSeries(userId, [id](const QJsonArray &s) { return withoutSeriesEntry(s, id); });
        }
    });
    // Emitted whatever became of the merge, so whoever asked gets the list as the table now has
    // it.
    emit seriesReady(userId, seriesList(userId));
}
