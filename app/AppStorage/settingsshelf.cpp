// What Settings keeps for the bookshelf: each list's sort, the kind of
// books shown, and each user's smart-query library (whether smart shelves
// are allowed, the friend lists), handed to the smart-query filter's table.
// Takes: the global settings hash (settings.cpp). Gives: bookshelfSort(),
// bookshelfContentType(), smartShelvesAllowed(), friendLists() and their
// setters, setFriendListSink() and updateFriendLists().

#include "settings.h"

#include <QtCore/QMutex>

namespace {

// global keys
const QString KeyBookshelfSorts = QStringLiteral("bookshelf_sorts");
// Maps a user id written in decimal, such as "7", to that user's entry, a map holding
// "smart_shelves" and "friend_lists".
const QString KeySmartQueryLibraries = QStringLiteral("smart_query_libraries");
const QString KeyBookshelfContentType = QStringLiteral("bookshelf_content_type");

// Guards the sink below, which may be replaced while updateFriendLists() copies it.
QMutex sinkMutex;
Settings::FriendListSink &friendListSink()
{
    static Settings::FriendListSink sink;
    return sink;
}

} // namespace

// Stores the sink without calling it, so a new sink gets its first table at the next
// updateFriendLists(). An empty function switches the handing over off.
void Settings::setFriendListSink(FriendListSink sink)
{
    QMutexLocker lock(&sinkMutex);
    friendListSink() = std::move(sink);
}

QString Settings::bookshelfSort(const QString &list) const
{
    return globalValue(KeyBookshelfSorts).toMap().value(list).toString();
}

void Settings::setBookshelfSort(const QString &list, const QString &sort)
{
    QVariantMap sorts = globalValue(KeyBookshelfSorts).toMap();
    // A list with no stored sort reads as an empty string, so setting an empty sort for it writes
    // nothing.
    if (sorts.value(list).toString() == sort)
        return;
    sorts.insert(list, sort);
    setGlobalValue(KeyBookshelfSorts, sorts);
}

QVariantMap Settings::smartQueryEntry(int userId) const
{
    return globalValue(KeySmartQueryLibraries).toMap().value(QString::number(userId)).toMap();
}

// A user without an entry, or whose entry lacks the key, is allowed smart shelves.
bool Settings::smartShelvesAllowed() const
{
    const QVariantMap entry = smartQueryEntry(m_userId);
    const auto it = entry.constFind(QStringLiteral("smart_shelves"));
    return it == entry.constEnd() ? true : it->toBool();
}

QJsonArray Settings::friendLists() const
{
    return QJsonArray::fromVariantList(smartQueryEntry(m_userId).value(QStringLiteral("friend_lists")).toList());
}

void Settings::setSmartShelvesAllowed(int userId, bool allowed)
{
    QVariantMap entry = smartQueryEntry(userId);
    entry.insert(QStringLiteral("smart_shelves"), allowed);
    writeSmartQueryEntry(userId, entry);
}

void Settings::setFriendLists(int userId, const QJsonArray &lists)
{
    QVariantMap entry = smartQueryEntry(userId);
    // The same write that stores friend_lists takes family_list_id out of the entry.
    entry.remove(QStringLiteral("family_list_id"));
    entry.insert(QStringLiteral("friend_lists"), lists.toVariantList());
    writeSmartQueryEntry(userId, entry);
}

// An unchanged entry returns early, with no write, table update or signal. Another user's entry is
// stored too, but the table and the signal concern the current user alone.
void Settings::writeSmartQueryEntry(int userId, const QVariantMap &entry)
{
    QVariantMap libraries = globalValue(KeySmartQueryLibraries).toMap();
    const QString key = QString::number(userId);
    if (libraries.value(key).toMap() == entry)
        return;
    libraries.insert(key, entry);
    setGlobalValue(KeySmartQueryLibraries, libraries);
    if (userId == m_userId) {
        // The table goes out before the signal, so that listeners who query again already meet the
        // new lists.
        updateFriendLists();
        emit smartQueryLibraryChanged();
    }
}

void Settings::updateFriendLists()
{
    QList<FriendList> table;
    const QVariantList lists = smartQueryEntry(m_userId).value(QStringLiteral("friend_lists")).toList();
    for (const QVariant &list : lists) {
        const QVariantMap map = list.toMap();
        table.append({map.value(QStringLiteral("id")).toInt(), map.value(QStringLiteral("name")).toString()});
    }
    // The sink is copied under the lock and called after its release. A sink that itself called
    // setFriendListSink() would otherwise block on this non-recursive mutex.
    FriendListSink sink;
    {
        QMutexLocker lock(&sinkMutex);
        sink = friendListSink();
    }
    if (sink)
        sink(table);
}

QString Settings::bookshelfContentType() const
{
    const QString stored = globalValue(KeyBookshelfContentType).toString();
    // Other stored text reads as an empty string, so callers meet "book", "article" or nothing.
    if (stored == QLatin1String("book") || stored == QLatin1String("article"))
        return stored;
    return QString();
}

void Settings::setBookshelfContentType(const QString &type)
{
    if (type == bookshelfContentType())
        return;
    setGlobalValue(KeyBookshelfContentType, type);
}
