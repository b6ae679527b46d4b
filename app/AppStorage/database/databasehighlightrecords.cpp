// Highlight records in the database's hands: a row or a service's record
// read into a HighlightEntry, the comparison that finds a highlight made here
// in the service's list, the quote pictures kept for area highlights, and a
// record's pending local edits put onto the service's.
// Takes: HighlightRows (databasehighlights_p.h). Gives: sameHighlight(),
// toHighlightEntry(), highlightEntryFromServer(), highlightImagesFolder(),
// removeHighlightImage(), freshLocalChanges(), withLocalChanges().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasehighlights_p.h"
#include "databasenames.h"
#include "localchanges.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace DbNames;
using namespace BookRows;
using namespace HighlightRows;
using LocalChanges::setOrRemove;

namespace {

// Brings rows and the service's records into one HighlightEntry shape, so that a highlight made
// here can be found again in what the service sends. For that match, a service record's time of
// adding is cut to whole seconds and coordinates are compared with a tolerance. Edits made here
// travel inside the record under LocalChangesKey: freshLocalChanges() filters them against the
// service's time, and withLocalChanges() lays them over the service's record and rebuilds that
// member. Removing a picture touches files only, not rows.
const QString QuoteImageUrl = QStringLiteral("quote_image_url");

// A missing or non-numeric coordinate becomes -1, so two highlights that both lack it still
// compare as equal there.
double coordinate(const QJsonObject &metadata, const QString &name)
{
    const QJsonValue value = metadata.value(name);
    return value.isDouble() ? value.toDouble() : -1.0;
}

bool fuzzyEqual(double a, double b)
{
    // The tolerance is relative, a millionth of a millionth of the smaller value. For 0.5 and 0.5
    // + 1e-13 the left side is about 0.1, not above 0.5, so they match; 0.500001 gives about
    // 1000000 and does not. Zero matches only zero.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

// ---- records ----

bool HighlightEntry::sameHighlight(const HighlightEntry &other) const
{
    return addedAt == other.addedAt
        && fuzzyEqual(coordinate(metadata, QStringLiteral("start_x")), coordinate(other.metadata, QStringLiteral("start_x")))
        && fuzzyEqual(coordinate(metadata, QStringLiteral("start_y")), coordinate(other.metadata, QStringLiteral("start_y")));
}

// The query must stand on a row and have selected the columns by these names, since values are
// looked up by name.
HighlightEntry toHighlightEntry(const QSqlQuery &query)
{
    HighlightEntry entry;
    entry.localId = query.value(LocalId).toInt();
    entry.remoteId = query.value(RemoteId).isNull() ? 0 : query.value(RemoteId).toInt();
    entry.syncStatus = query.value(SyncStatus).toInt();
    entry.timestamp = query.value(Timestamp).toLongLong();
    entry.addedAt = query.value(AddedAt).toLongLong();
    entry.localBookId = query.value(LocalBookId).toInt();
    entry.metadata = objectOf(query.value(Metadata));
    return entry;
}

// localId is not set here, because the service's record says nothing of the row. The whole record
// becomes the metadata, and a record without an id gets -1.
HighlightEntry highlightEntryFromServer(const QJsonObject &highlight, int localBookId)
{
    HighlightEntry entry;
    entry.remoteId = highlight.value(QStringLiteral("id")).toInt(-1);
    entry.syncStatus = Utils::Synced;
    entry.timestamp = msOf(highlight.value(QStringLiteral("updated_at")));
    entry.addedAt = wholeSecondsMsOf(highlight.value(QStringLiteral("added_at")));
    entry.localBookId = localBookId;
    entry.metadata = highlight;
    return entry;
}

QString highlightImagesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/books/highlights");
}

void removeHighlightImage(const QJsonObject &oldHighlight, const QJsonObject &newHighlight)
{
    const QString oldText = oldHighlight.value(QuoteImageUrl).toString();
    const QUrl oldUrl(oldText);
    // An unchanged URL means that the new record still shows this picture, so the file stays.
    if (!oldUrl.isLocalFile() || newHighlight.value(QuoteImageUrl).toString() == oldText)
        return;
    // Only a picture that the program kept itself: resolved (links too), it
    // lies directly in the pictures' folder and bears a name the program
    // gives, a UUID and ".png". A URL from anywhere else deletes nothing.
    const QString file = QFileInfo(oldUrl.toLocalFile()).canonicalFilePath();
    const QString folder = QDir(highlightImagesFolder()).canonicalPath();
    if (file.isEmpty() || folder.isEmpty())
        return;
    const QFileInfo info(file);
    if (info.absolutePath() != folder || !info.isFile())
        return;
    const QString name = info.fileName();
    if (!name.endsWith(QLatin1String(".png")) || name.size() != 36 + 4)
        return;
    const QString base = name.left(36);
    // Parsing alone is not enough: the UUID written back must equal the name's 36 characters, with
    // upper-case digits allowed.
    if (QUuid::fromString(base).isNull() || QUuid::fromString(base).toString(QUuid::WithoutBraces) != base.toLower())
        return;
    QFile::remove(file);
}

QJsonObject freshLocalChanges(QJsonObject localChanges, const QJsonObject &serverRecord)
{
    const QDateTime serverTime = timeOf(serverRecord.value(QStringLiteral("updated_at")));
    QJsonObject fields = localChanges.value(FieldsKey).toObject();
    const QStringList names = fields.keys();
    for (const QString &name : names) {
        const QDateTime editTime = LocalChanges::editTime(localChanges, name);
        // An edit is dropped only when both times can be read; with either unreadable it stays
        // pending.
        if (serverTime.isValid() && editTime.isValid()
            && editTime.toSecsSinceEpoch() * 1000 < serverTime.toMSecsSinceEpoch())
            fields.remove(name);
    }
    // Only the fields shrink. Previous values and edit times of dropped names remain, and
    // withLocalChanges() leaves them out because it copies those of surviving fields alone.
    localChanges.insert(FieldsKey, fields);
    return localChanges;
}

QJsonObject withLocalChanges(QJsonObject record, const QJsonObject &localChanges)
{
    record.remove(LocalChangesKey);
    const QJsonObject fields = localChanges.value(FieldsKey).toObject();
    if (fields.isEmpty())
        return record;
    const QJsonObject editedAtIn = localChanges.value(EditedAtKey).toObject();
    QJsonObject previous;
    QJsonObject editedAt;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // Read before setOrRemove() changes the record: the previous value is now the service's,
        // so dropping the edit later returns to what the service holds.
        if (record.contains(it.key()))
            previous.insert(it.key(), record.value(it.key()));
        if (editedAtIn.contains(it.key()))
            editedAt.insert(it.key(), editedAtIn.value(it.key()));
        setOrRemove(record, it.key(), it.value());
    }
    record.insert(LocalChangesKey, QJsonObject{{FieldsKey, fields}, {PreviousKey, previous}, {EditedAtKey, editedAt}});
    return record;
}
