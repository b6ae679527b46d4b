/*
 * Keeps highlight rows in a list, with a hash from local id to row beside it, and serves them to
 * QML by role. setHighlights replaces all rows, while the add, update and remove methods change
 * one; each brings list and hash into step before it emits highlightsReady, which also tells
 * bindings to read tags again. Apart from a few fields stored in the entry, role values are read
 * from its metadata JSON when asked for, so a record that lacks a key yields a default.
 */
#include "bookhighlightsmodel.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBookHighlights, "paperloom.bookhighlights")

BookHighlightsModel::BookHighlightsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int BookHighlightsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is one of its rows, and a row has no children. Views rely
    // on the 0 here.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> BookHighlightsModel::roleNames() const
{
    // Built on the first call and then shared by all instances, which works because the names do
    // not depend on the instance. It starts from the base class's names, so the standard ones stay
    // available.
    static const QHash<int, QByteArray> names = [this] {
        QHash<int, QByteArray> all = QAbstractListModel::roleNames();
        all.insert({
            {LocalId, "localId"},
            {RemoteId, "remoteId"},
            {SyncStatus, "syncStatus"},
            {Timestamp, "timestamp"},
            {AddedAt, "addedAt"},
            {LocalBookId, "localBookId"},
            {Metadata, "metadata"},
            {UpdatedAt, "updatedAt"},
            {Color, "color"},
            {PositionPercentage, "positionPercentage"},
            {StartX, "startX"},
            {StartY, "startY"},
            {EndX, "endX"},
            {EndY, "endY"},
            {RemoteBookId, "remoteBookId"},
            {QuoteText, "quoteText"},
            {CommentsCount, "commentsCount"},
            {ChapterIndex, "chapterIndex"},
            {Tags, "tags"},
            {ShareUrl, "shareUrl"},
            {OpenUrl, "openUrl"},
            {ChapterPath, "chapterPath"},
            {IsAreaHighlight, "isAreaHighlight"},
            {AreaImageUrl, "areaImageUrl"},
            {AreaImageWidth, "areaImageWidth"},
            {AreaImageHeight, "areaImageHeight"},
            {Note, "note"},
            {StartOffset, "startOffset"},
            {EndOffset, "endOffset"},
            {Cfi, "cfi"},
        });
        return all;
    }();
    return names;
}

QVariant BookHighlightsModel::data(const QModelIndex &index, int role) const
{
    // Standard roles such as Qt::DisplayRole lie below Qt::UserRole and get an empty value without
    // a warning. An unknown role from Qt::UserRole up reaches the default case and is logged.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || role < Qt::UserRole)
        return {};
    const HighlightEntry &entry = m_rows.at(index.row());
    const QJsonObject &json = entry.metadata;
    // These readers never fail: a missing key or a value of another type gives an empty string, 0
    // or the fallback. A number with a fraction, such as 2.5, also gives the fallback in whole.
    const auto text = [&json](const char *key) { return json.value(QLatin1String(key)).toString(); };
    const auto real = [&json](const char *key) { return json.value(QLatin1String(key)).toDouble(0); };
    const auto whole = [&json](const char *key, int fallback) { return json.value(QLatin1String(key)).toInt(fallback); };
    switch (role) {
    case LocalId:
        return entry.localId;
    case RemoteId:
        return entry.remoteId;
    case SyncStatus:
        return entry.syncStatus;
    case Timestamp:
        return entry.timestamp;
    case AddedAt:
        return entry.addedAt;
    case LocalBookId:
        return entry.localBookId;
    case Metadata:
        return json;
    case UpdatedAt:
        return text("updated_at");
    case Color:
        return text("color");
    case PositionPercentage:
        return real("position_percentage");
    case StartX:
        return real("start_x");
    case StartY:
        return real("start_y");
    case EndX:
        return real("end_x");
    case EndY:
        return real("end_y");
    case RemoteBookId:
        return whole("book_id", 0);
    case QuoteText:
        return text("quote_text");
    case CommentsCount:
        return whole("comments_count", 0);
    case ChapterIndex:
        return whole("chapter_index", 0);
    case Tags:
        return json.value(QLatin1String("tags")).toArray();
    case ShareUrl:
        return text("share_url");
    case OpenUrl:
        return text("open_url");
    case ChapterPath:
        return json.value(QLatin1String("chapter_path")).toArray();
    case IsAreaHighlight:
        // The presence of the key decides, not its value: a record with an empty quote_image_url
        // still counts as an area highlight.
        return json.contains(QLatin1String("quote_image_url"));
    case AreaImageUrl:
        return text("quote_image_url");
    case AreaImageWidth:
        return real("quote_image_width");
    case AreaImageHeight:
        return real("quote_image_height");
    case Note:
        return text("note");
    case StartOffset:
        // The fallback is -1 rather than 0 because 0 is itself a possible offset; a caller can
        // tell a missing offset from one at the start.
        return whole("start_offset", -1);
    case EndOffset:
        return whole("end_offset", -1);
    case Cfi:
        return text("cfi");
    default:
        qCWarning(lcBookHighlights).noquote() << QStringLiteral("Unknown role: %1").arg(role);
        return {};
    }
}

void BookHighlightsModel::setLocalBookId(int id)
{
    // Stores the id and nothing else: the rows stay as they are until setHighlights is called.
    if (m_localBookId == id)
        return;
    m_localBookId = id;
    emit localBookIdChanged();
}

void BookHighlightsModel::setIsHighlightsLoaded(bool loaded)
{
    if (m_isHighlightsLoaded == loaded)
        return;
    m_isHighlightsLoaded = loaded;
    emit isHighlightsLoadedChanged();
}

QStringList BookHighlightsModel::tags() const
{
    // Collected anew from all rows on each read, so no cache has to follow the edits. Tags are
    // told apart by exact spelling, and a value that is not a string reads as empty and is left
    // out.
    QStringList tags;
    for (const HighlightEntry &entry : m_rows) {
        const QJsonArray array = entry.metadata.value(QLatin1String("tags")).toArray();
        for (const QJsonValue &value : array) {
            const QString tag = value.toString();
            if (!tag.isEmpty() && !tags.contains(tag))
                tags.append(tag);
        }
    }
    // Case-insensitive, so that "Poetry" and "poetry" sort together; exact
    // code units decide between the two.
    std::sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) {
        // For "poetry" and "Poetry" folded is 0, so the plain comparison decides and "Poetry"
        // comes first, as P has the lower code. Without that second step their order would depend
        // on the order of the rows.
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return tags;
}

void BookHighlightsModel::setHighlights(const QList<HighlightEntry> &highlights)
{
    // The rows and the index change between the begin and end calls, so a view that reads again
    // after the reset finds both new.
    beginResetModel();
    m_rows = highlights;
    rebuildIndex();
    endResetModel();
    emit highlightsReady();
    // Comes last, so a handler of highlightsReady still sees the old flag on the first load. An
    // empty list counts as loaded too, and a later call leaves the flag true without another
    // change signal.
    setIsHighlightsLoaded(true);
}

void BookHighlightsModel::addHighlight(const HighlightEntry &highlight)
{
    // The count before the append is the new row's number: with three rows present, the new one is
    // row 3. beginInsertRows must be told this before the list grows.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.append(highlight);
    m_rowByLocalId.insert(highlight.localId, row);
    endInsertRows();
    emit highlightsReady();
    emit highlightAdded(highlight.localId, highlight.metadata);
}

void BookHighlightsModel::updateHighlightEntry(const HighlightEntry &highlight)
{
    const auto it = m_rowByLocalId.constFind(highlight.localId);
    if (it == m_rowByLocalId.cend()) {
        qCWarning(lcBookHighlights).noquote()
            << QStringLiteral("Trying to update highlight that does not exist in model: %1").arg(highlight.localId);
        // An unknown entry is added instead, so listeners get highlightAdded and not
        // highlightEntryReady. The return keeps highlightsReady from being sent twice.
        addHighlight(highlight);
        return;
    }
    const int row = it.value();
    if (row < 0 || row >= rowCount()) {
        qCWarning(lcBookHighlights).noquote() << QStringLiteral("Invalid index for highlight update: %1").arg(row);
        return;
    }
    m_rows[row] = highlight;
    // The empty role list means that any role may have changed, which fits since the whole entry
    // was replaced.
    emit dataChanged(index(row), index(row), {});
    emit highlightsReady();
    emit highlightEntryReady(highlight.localId, highlight.metadata);
}

void BookHighlightsModel::removeHighlightByLocalId(int localHighlightId)
{
    qCDebug(lcBookHighlights) << "Removing highlight from history:" << localHighlightId;
    const auto it = m_rowByLocalId.constFind(localHighlightId);
    if (it == m_rowByLocalId.cend()) {
        qCWarning(lcBookHighlights) << "Cannot find local highlight in the model:" << localHighlightId;
        return;
    }
    // The row is copied out now because rebuildIndex clears the hash, after which the iterator
    // must not be used.
    const int row = it.value();
    if (row < 0 || row >= rowCount()) {
        qCWarning(lcBookHighlights).noquote() << QStringLiteral("Invalid index for highlight deletion: %1").arg(row);
        return;
    }
    beginRemoveRows({}, row, row);
    // Later rows move up by one: with ids 5, 7 and 9 in rows 0 to 2, removing 7 puts 9 in row 1.
    // The hash has to follow before endRemoveRows, as views react to that call and may look up an
    // id.
    m_rows.removeAt(row);
    // Rebuilt from the rows rather than shifted: an earlier row that shares
    // the removed id keeps its own entry, so rows and index stay in step.
    rebuildIndex();
    endRemoveRows();
    emit highlightsReady();
}

// Gives a JSON array with one object per highlight of the chapter, in row order, holding id, style
// and range. A record without chapter_index counts as chapter 0, as it does in data. With no match
// the result is "[]".
QString BookHighlightsModel::highlightsForChapterStringified(int chapterIndex) const
{
    QJsonArray chapter;
    for (const HighlightEntry &entry : m_rows) {
        const QJsonObject &json = entry.metadata;
        if (json.value(QLatin1String("chapter_index")).toInt(0) != chapterIndex)
            continue;
        QJsonObject style;
        if (json.contains(QLatin1String("color")))
            style.insert(QStringLiteral("backgroundColor"), json.value(QLatin1String("color")));
        QJsonObject range;
        const std::pair<const char *, const char *> keys[] = {
            {"start_offset", "startOffset"}, {"end_offset", "endOffset"}, {"cfi", "cfi"}};
        // Only keys the record has are copied, under their new names, so the reader of the JSON
        // can tell a missing offset from 0. A record with none of them gets an empty range object.
        for (const auto &[from, to] : keys)
            if (json.contains(QLatin1String(from)))
                range.insert(QLatin1String(to), json.value(QLatin1String(from)));
        chapter.append(QJsonObject{
            {QStringLiteral("id"), entry.localId},
            {QStringLiteral("style"), style},
            {QStringLiteral("range"), range},
        });
    }
    return QString::fromUtf8(QJsonDocument(chapter).toJson(QJsonDocument::Compact));
}

// An unknown id gives an empty object, the same as an entry whose metadata is empty. The result is
// a value: changing it does not change the model, which takes edits through updateHighlightEntry.
QJsonObject BookHighlightsModel::highlightEntryForLocalId(int localId) const
{
    const auto it = m_rowByLocalId.constFind(localId);
    if (it == m_rowByLocalId.cend() || it.value() < 0 || it.value() >= rowCount())
        return {};
    return m_rows.at(it.value()).metadata;
}

void BookHighlightsModel::rebuildIndex()
{
    // A later row with the same id takes the mapping over.
    m_rowByLocalId.clear();
    m_rowByLocalId.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowByLocalId.insert(m_rows.at(row).localId, row);
}
