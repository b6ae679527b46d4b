/*
 * Holds one reading position per book and settles which of two offers stands. The update methods
 * build an entry, look up the book's row and then append, replace or keep. Appending and replacing
 * raise the model's own signals, which the constructor ties to announceRows; a kept position is
 * announced directly. So each update from the network or the database emits readingPositionReady,
 * even when nothing changed. Database positions that are taken with a nonzero sync status are also
 * offered for upload, after that announcement.
 */
#include "readingpositionmodel.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcReadingPosition, "paperloom.readingposition")

ReadingPositionModel::ReadingPositionModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Every change or insertion announces the position that now holds, from
    // within the update call that made it.
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                announceRows(topLeft.row(), bottomRight.row());
            });
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { announceRows(first, last); });
}

int ReadingPositionModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QHash<int, QByteArray> ReadingPositionModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {LocalBookIdRole, "localBookId"},
        {TimeStampRole, "timeStamp"},
        {SyncStatusRole, "syncStatus"},
        {ChapterIndexRole, "chapterIndex"},
        {PagePositionInBookRole, "pagePositionInBook"},
        {PercentageRole, "percentage"},
        {CfiRole, "cfi"},
    };
    return names;
}

QVariant ReadingPositionModel::data(const QModelIndex &index, int role) const
{
    // The upper bound matters for an index kept from before a removal, which would otherwise read
    // past the list.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const ReadingPositionEntry &entry = m_entries.at(index.row());
    switch (role) {
    case LocalBookIdRole:
        return entry.localBookId;
    case TimeStampRole:
        return entry.timestamp;
    case SyncStatusRole:
        return entry.syncStatus;
    case ChapterIndexRole:
        // A missing key reads as 0, and so does a number that is not whole, since toInt then
        // returns its default.
        return entry.metadata.value(QLatin1String("chapter_index")).toInt(0);
    case PagePositionInBookRole:
        return entry.metadata.value(QLatin1String("page_position_in_book")).toDouble(0);
    case PercentageRole:
        return entry.metadata.value(QLatin1String("percentage")).toDouble(0);
    case CfiRole:
        return entry.metadata.value(QLatin1String("cfi")).toString();
    default:
        // Views that ask for standard roles such as Qt::DisplayRole end up here too, as only the
        // model's own roles are served.
        qCWarning(lcReadingPosition).noquote() << QStringLiteral("Unknown role: %1").arg(role);
        return {};
    }
}

void ReadingPositionModel::clearReadingPositions()
{
    // An empty list would announce the range 0 to -1, which beginRemoveRows does not accept.
    if (rowCount() == 0)
        return;
    beginRemoveRows({}, 0, rowCount() - 1);
    m_entries.clear();
    endRemoveRows();
}

void ReadingPositionModel::updateReadingPositionFromNetwork(int localBookId, const QJsonObject &data)
{
    // A missing or unreadable date gives timestamp 0. Such a position is still taken for a book
    // that has none, but loses to a held one with a later time.
    const QDateTime updatedAt =
        QDateTime::fromString(data.value(QLatin1String("updated_at")).toString(), Qt::ISODateWithMs);
    // Whole seconds, as the database keeps them: a position of the service
    // within the same second as the one held is not newer.
    const qint64 timestamp = updatedAt.isValid() ? updatedAt.toSecsSinceEpoch() * 1000 : 0;
    // Sync status 0, because a position that came from the service need not be sent back to it.
    const ReadingPositionEntry offered{data, timestamp, localBookId, 0};
    const int row = rowOfBook(localBookId);
    if (row == -1) {
        appendEntry(offered);
        return;
    }
    // Strictly older, so a tie keeps the held entry: with 5000 held, an offer at 5.9 s is cut to
    // 5000 and loses, while one at 6.0 s becomes 6000 and wins.
    if (m_entries.at(row).timestamp < timestamp)
        replaceEntry(row, offered);
    else
        emit readingPositionReady(localBookId, m_entries.at(row).metadata);
}

void ReadingPositionModel::updateReadingPositionFromDb(int localBookId, const QVariantMap &readingPosition)
{
    // Keys missing from the map turn into an empty object and zeros, so an incomplete map counts
    // as the oldest position and as synced.
    const ReadingPositionEntry offered{
        readingPosition.value(QStringLiteral("metadata")).toJsonObject(),
        readingPosition.value(QStringLiteral("timestamp")).toLongLong(),
        localBookId,
        readingPosition.value(QStringLiteral("sync_status")).toInt(),
    };
    const int row = rowOfBook(localBookId);
    if (row == -1) {
        appendEntry(offered);
        // Only a position that was taken is offered for upload; one that loses below is not,
        // whatever its status.
        if (offered.syncStatus != 0) {
            qCDebug(lcReadingPosition) << "About to start updating reading position for new entry";
            emit uploadUnsyncedPosition(localBookId, offered.metadata);
        }
        return;
    }
    const ReadingPositionEntry &held = m_entries.at(row);
    // A position the database has just written is the one it keeps now. In
    // the second of the one held here it is a later save of that second
    // (a page turned and the book closed at once), which the database took
    // in its place: held back here, the book would open on the page before.
    // A position merely read back at the same time changes nothing.
    const bool written = readingPosition.value(QStringLiteral("written")).toBool();
    // Worked out before replaceEntry, since held refers to the entry that call overwrites. With
    // 5000 on both sides, a written position with another page replaces the held one; one with
    // equal metadata does not.
    const bool laterSave = written && held.timestamp == offered.timestamp && held.metadata != offered.metadata;
    if (held.timestamp < offered.timestamp || laterSave) {
        replaceEntry(row, offered);
        if (offered.syncStatus != 0) {
            qCDebug(lcReadingPosition) << "About to start updating reading position";
            emit uploadUnsyncedPosition(localBookId, offered.metadata);
        }
        return;
    }
    // The caller still gets an answer when its offer lost: the position that stands.
    emit readingPositionReady(localBookId, held.metadata);
}

void ReadingPositionModel::updateReadingPositionFromDbWithPlaceholderValues(int localBookId)
{
    // The start of the book, for a book without a stored position. The comparison uses the
    // timestamp 0 passed below and not updated_at, so this never displaces a held position with a
    // time of 0 or later. The sync status 0 keeps it from being uploaded.
    const QJsonObject start{
        {QStringLiteral("chapter_index"), 0},
        {QStringLiteral("page_position_in_book"), 0.0},
        {QStringLiteral("percentage"), 0.0},
        {QStringLiteral("cfi"), QString()},
        {QStringLiteral("updated_at"), QDateTime::fromMSecsSinceEpoch(1000).toString(Qt::ISODate)},
    };
    updateReadingPositionFromDb(localBookId, {
                                                 {QStringLiteral("metadata"), start},
                                                 {QStringLiteral("timestamp"), 0},
                                                 {QStringLiteral("sync_status"), 0},
                                                 {QStringLiteral("local_id"), localBookId},
                                             });
}

void ReadingPositionModel::removeReadingPositions(const QList<int> &localIds)
{
    for (int localBookId : localIds) {
        // A book has at most one row, because entries are appended only after rowOfBook found
        // none, so the search stops at the first match. Ids without a row, or given twice, change
        // nothing more.
        for (int row = rowCount() - 1; row >= 0; --row) {
            if (m_entries.at(row).localBookId != localBookId)
                continue;
            beginRemoveRows({}, row, row);
            m_entries.removeAt(row);
            endRemoveRows();
            break;
        }
    }
}

QJsonObject ReadingPositionModel::readingPositionForBook(int localBookId) const
{
    // -1 is the id of an entry that was never filled in. It gives an empty object, as does a book
    // without a position, but with its own warning.
    if (localBookId == -1) {
        qCWarning(lcReadingPosition) << "Invalid book entry";
        return {};
    }
    const int row = rowOfBook(localBookId);
    if (row == -1) {
        qCWarning(lcReadingPosition) << "No reading position found for local book ID:" << localBookId;
        return {};
    }
    return m_entries.at(row).metadata;
}

int ReadingPositionModel::rowOfBook(int localBookId) const
{
    for (int row = 0; row < m_entries.size(); ++row)
        if (m_entries.at(row).localBookId == localBookId)
            return row;
    return -1;
}

void ReadingPositionModel::announceRows(int first, int last)
{
    // The size is checked at every step, because a listener may remove rows while the range is
    // being announced.
    for (int row = first; row <= last && row < m_entries.size(); ++row)
        emit readingPositionReady(m_entries.at(row).localBookId, m_entries.at(row).metadata);
}

void ReadingPositionModel::replaceEntry(int row, const ReadingPositionEntry &entry)
{
    // The entry is stored before the signal, as announceRows reads it back from the list. The
    // empty role list tells views that any role may have changed.
    m_entries[row] = entry;
    emit dataChanged(index(row), index(row), {});
}

void ReadingPositionModel::appendEntry(const ReadingPositionEntry &entry)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.append(entry);
    // Emits rowsInserted, and with it the announcement, so the entry has to be in the list by now.
    endInsertRows();
}
