#include "bookmarkstore.h"

#include "bookmarkkey.h"
#include "databasebackend.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcBookmarks, "paperloom.bookmarks")

namespace {

const QString Pending = QStringLiteral("pending");
const QString Create = QStringLiteral("create");
const QString Delete = QStringLiteral("delete");
const QString Key = QStringLiteral("key");
const QString Id = QStringLiteral("id");
const QString ChapterIndex = QStringLiteral("chapter_index");
const QString PositionInChapter = QStringLiteral("page_position_in_chapter");
const QString PositionInBook = QStringLiteral("page_position_in_book");
const QString Page = QStringLiteral("page");
// Kept here only, never sent: the record's create has left at least once
// and its answer may have been lost (the program ended, the request timed
// out, the answer never came) while the service made the bookmark all the
// same. Such a create goes again only after a list of the service's
// bookmarks of the book, read after it left, shows no bookmark at its place.
const QString CreateSent = QStringLiteral("create_sent");
// Kept here only, never sent: the first words of the EPUB page a bookmark
// was made on, which tell it apart from the other bookmarks of its chapter
// (they all carry the chapter's title). The service's record has no such
// field: it is never sent, a record the service answers with keeps the
// words of the one made here, and whatever the service itself may send
// under that name is not taken, so the words are only ever the page's.
const QString FirstWords = QStringLiteral("first_words");
// The words kept: the first eight at most, in at most 60 characters.
constexpr int FirstWordsCount = 8;
constexpr qsizetype FirstWordsLength = 60;

// The fields that say where a bookmark is: the only ones taken from the
// reader and the only ones the service is sent.
const QString LocationFields[] = {QStringLiteral("title"), ChapterIndex, PositionInChapter, PositionInBook,
                                  QStringLiteral("cfi"), Page};

QString pendingOf(const QJsonValue &bookmark)
{
    return bookmark.toObject().value(Pending).toString();
}

// Records without a place in the book go after every place.
double sortPosition(const QJsonValue &bookmark)
{
    const QJsonValue position = bookmark.toObject().value(PositionInBook);
    return position.isDouble() ? position.toDouble() : 2.0;
}

// Positions written by two devices differ in their last digits.
bool valuesMatch(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) < 1e-6;
    return a.isNull() == b.isNull() && a.isUndefined() == b.isUndefined();
}

// A page's first words as a bookmark keeps them. They are the book's text,
// so they are made plain text here, on the one way into the store: control
// and format characters (direction marks and overrides among them) and line
// or paragraph separators become spaces, every run of white space one
// space, and the words are cut to the bound, a word that would pass it left
// out (only a first word longer than the bound is cut inside, never within
// a character).
QString firstWordsOf(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    // Far more than the bound needs: a long text is not read to its end.
    const QList<uint> codePoints = value.toString().left(FirstWordsLength * 16).toUcs4();
    QString plain;
    for (const uint c : codePoints) {
        const QChar::Category category = QChar::category(char32_t(c));
        const bool blank = category == QChar::Other_Control || category == QChar::Other_Format
                           || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
                           || QChar::isSpace(char32_t(c));
        if (blank)
            plain.append(QLatin1Char(' '));
        else
            plain.append(QChar::fromUcs4(char32_t(c)));
    }
    QString words;
    int count = 0;
    for (const QString &word : plain.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (count == FirstWordsCount)
            break;
        const qsizetype length = words.isEmpty() ? word.size() : words.size() + 1 + word.size();
        if (length > FirstWordsLength) {
            if (words.isEmpty()) {
                qsizetype cut = FirstWordsLength;
                if (word.at(cut - 1).isHighSurrogate())
                    --cut;
                words = word.left(cut);
            }
            break;
        }
        if (!words.isEmpty())
            words.append(QLatin1Char(' '));
        words.append(word);
        ++count;
    }
    return words;
}

// A record of the service as it is kept: with the fields that only this
// computer knows taken from the record made here, never from the service.
QJsonObject withOwnFields(QJsonObject service, const QJsonObject &mine)
{
    service.remove(FirstWords);
    if (const QJsonValue words = mine.value(FirstWords); words.isString())
        service.insert(FirstWords, words);
    return service;
}

QJsonObject locationOf(const QJsonObject &bookmark)
{
    QJsonObject location;
    for (const QString &field : LocationFields) {
        if (bookmark.contains(field))
            location.insert(field, bookmark.value(field));
    }
    return location;
}

} // namespace

BookmarkStore::BookmarkStore(DataBaseThread *databaseThread, QObject *parent)
    : QObject(parent), m_databaseThread(databaseThread)
{
    if (databaseThread) {
        connect(databaseThread, &DataBaseThread::bookmarksLoaded, this, &BookmarkStore::onBookmarksLoaded);
        connect(databaseThread, &DataBaseThread::bookmarksNotLoaded, this, &BookmarkStore::onBookmarksNotLoaded);
        connect(databaseThread, &DataBaseThread::allBookmarksLoaded, this, &BookmarkStore::onAllBookmarksLoaded);
        connect(databaseThread, &DataBaseThread::bookFolded, this, &BookmarkStore::onBookFolded);
    }
}

void BookmarkStore::setUserId(int userId)
{
    if (userId == m_userId)
        return;
    keepChangesOfEarlierUser();
    // Loads still on their way belong to the earlier time of that user: if
    // the same user comes back before they answer, their answers are skipped.
    for (auto it = m_loadsOpen.cbegin(); it != m_loadsOpen.cend(); ++it)
        m_staleLoads[{m_userId, it.key()}] += it.value();
    if (m_allLoadsOpen > 0)
        m_staleAllLoads[m_userId] += m_allLoadsOpen;
    m_userId = userId;
    m_bookmarks.clear();
    m_remoteIds.clear();
    m_loading.clear();
    m_inFlight.clear();
    m_loadsOpen.clear();
    m_allLoadsOpen = 0;
    m_waiting.clear();
    m_sent.clear();
    m_changedAt.clear();
    m_refreshesAsked.clear();
    touch();
}

QJsonArray BookmarkStore::bookmarks(int localBookId) const
{
    localBookId = inPlace(localBookId);
    QJsonArray source;
    if (const auto it = m_bookmarks.constFind(localBookId); it != m_bookmarks.cend())
        source = *it;
    else if (m_sent.contains(localBookId) || m_waiting.contains(localBookId))
        source = sorted(replayed(QJsonArray(), m_sent.value(localBookId) + m_waiting.value(localBookId)));
    QJsonArray shown;
    for (const QJsonValue &bookmark : std::as_const(source)) {
        if (pendingOf(bookmark) == Delete)
            continue;
        if (bookmark.toObject().contains(CreateSent)) {
            QJsonObject record = bookmark.toObject();
            record.remove(CreateSent);
            shown.append(record);
        } else {
            shown.append(bookmark);
        }
    }
    return shown;
}

QString BookmarkStore::key(const QJsonObject &bookmark) const
{
    return bookmarkKey(bookmark);
}

void BookmarkStore::open(int localBookId, int remoteBookId)
{
    if (m_userId < 0 || localBookId < 1)
        return;
    localBookId = inPlace(localBookId);
    if (remoteBookId > 0)
        m_remoteIds.insert(localBookId, remoteBookId);
    if (!m_databaseThread && !m_bookmarks.contains(localBookId))
        m_bookmarks.insert(localBookId, QJsonArray());
    if (m_bookmarks.contains(localBookId)) {
        requestRefresh(localBookId);
        return;
    }
    m_loading.insert(localBookId);
    postLoad(localBookId);
}

QString BookmarkStore::add(int localBookId, const QJsonObject &bookmark)
{
    if (m_userId < 0 || localBookId < 1)
        return {};
    localBookId = inPlace(localBookId);
    QJsonObject record;
    for (const QString &field : LocationFields) {
        const QJsonValue value = bookmark.value(field);
        if (value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty()))
            continue;
        record.insert(field, value);
    }
    if (const QString words = firstWordsOf(bookmark.value(FirstWords)); !words.isEmpty())
        record.insert(FirstWords, words);
    record.insert(Key, QUuid::createUuid().toString(QUuid::WithoutBraces));
    record.insert(Pending, Create);
    noteChange(localBookId, bookmarkKey(record));

    // Writing a book whose stored array is not here would replace the
    // bookmarks kept in the database: the add waits for that array instead.
    if (!m_bookmarks.contains(localBookId) && m_databaseThread) {
        keepChange(localBookId, {record, {}});
        return bookmarkKey(record);
    }
    QJsonArray bookmarks = m_bookmarks.value(localBookId);
    bookmarks.append(record);
    store(localBookId, bookmarks);
    sendPendingForBook(localBookId);
    return bookmarkKey(record);
}

void BookmarkStore::remove(int localBookId, const QString &key)
{
    if (key.isEmpty())
        return;
    localBookId = inPlace(localBookId);
    noteChange(localBookId, key);
    if (!m_bookmarks.contains(localBookId)) {
        if (!m_databaseThread || m_userId < 0 || localBookId < 1)
            return;
        // A record added while the stored array is away was never written:
        // forgetting it is enough.
        if (const auto it = m_waiting.find(localBookId); it != m_waiting.end()) {
            for (qsizetype i = 0; i < it->size(); ++i) {
                if (!it->at(i).added.isEmpty() && bookmarkKey(it->at(i).added) == key) {
                    it->removeAt(i);
                    if (it->isEmpty())
                        m_waiting.erase(it);
                    touch();
                    return;
                }
            }
        }
        keepChange(localBookId, {{}, key});
        return;
    }
    QJsonArray bookmarks = m_bookmarks.value(localBookId);
    if (!removeFrom(bookmarks, key))
        return;
    store(localBookId, bookmarks);
    sendPendingForBook(localBookId);
}

bool BookmarkStore::samePlace(const QJsonObject &local, const QJsonObject &remote)
{
    const QJsonValue localChapter = local.value(ChapterIndex);
    const QJsonValue remoteChapter = remote.value(ChapterIndex);
    if (localChapter.isDouble() && remoteChapter.isDouble()) {
        return localChapter.toInt() == remoteChapter.toInt()
               && valuesMatch(local.value(PositionInChapter), remote.value(PositionInChapter));
    }
    const QJsonValue localPage = local.value(Page);
    if (localPage.isDouble())
        return remote.value(Page).toInt(-1) == localPage.toInt();
    return false;
}

QJsonArray BookmarkStore::sorted(const QJsonArray &bookmarks)
{
    QList<QJsonValue> items(bookmarks.begin(), bookmarks.end());
    std::stable_sort(items.begin(), items.end(),
                     [](const QJsonValue &a, const QJsonValue &b) { return sortPosition(a) < sortPosition(b); });
    QJsonArray result;
    for (const QJsonValue &item : std::as_const(items))
        result.append(item);
    return result;
}

// ---- answers of the database ----

void BookmarkStore::onBookmarksLoaded(int userId, int localBookId, const QJsonArray &bookmarks)
{
    if (!loadAnswered(userId, localBookId))
        return;
    // Read before its row was folded away: the row that stays answers for it.
    if (m_foldedInto.contains(localBookId))
        return;
    // Changes on their way with their own read bring the array back.
    if (m_sent.contains(localBookId))
        return;
    if (!m_bookmarks.contains(localBookId))
        takeStoredArray(localBookId, bookmarks, true);
    if (m_loading.remove(localBookId))
        requestRefresh(localBookId);
}

void BookmarkStore::onBookmarksNotLoaded(int userId, int localBookId)
{
    // The book stays without an array, so nothing is written over its stored
    // bookmarks; the next open asks for the array again. It stays in the
    // loading set so the array that arrives later still brings a refresh.
    if (!loadAnswered(userId, localBookId))
        return;
    qCInfo(lcBookmarks) << "Bookmarks of book" << localBookId << "are not in memory";
    // Changes made while this read was on its way go with a read of their
    // own, which answers for them either way: kept, or refused and said.
    if (m_waiting.contains(localBookId) && m_loadsOpen.value(localBookId) == 0)
        postLoad(localBookId);
}

void BookmarkStore::onAllBookmarksLoaded(int userId, const QJsonObject &bookmarksByBook)
{
    if (userId != m_userId) {
        if (const auto it = m_staleAllLoads.find(userId); it != m_staleAllLoads.end() && --*it <= 0)
            m_staleAllLoads.erase(it);
        return;
    }
    if (const auto it = m_staleAllLoads.find(userId); it != m_staleAllLoads.end()) {
        if (--*it <= 0)
            m_staleAllLoads.erase(it);
        return;
    }
    m_allLoadsOpen = std::max(0, m_allLoadsOpen - 1);
    for (auto it = bookmarksByBook.constBegin(); it != bookmarksByBook.constEnd(); ++it) {
        bool ok = false;
        int localBookId = it.key().toInt(&ok);
        if (!ok)
            localBookId = 0;
        const QJsonObject entry = it.value().toObject();
        const int remoteBookId = entry.value(QStringLiteral("remote_id")).toInt(-1);
        if (remoteBookId > 0)
            m_remoteIds.insert(localBookId, remoteBookId);
        if (!m_bookmarks.contains(localBookId) && !m_sent.contains(localBookId))
            takeStoredArray(localBookId, entry.value(QStringLiteral("bookmarks")).toArray(), false);
        sendPendingForBook(localBookId);
    }
    touch();
}

// A link folded one row of a book into another row of the same book: the
// store goes on with the row that stays, as the database does, and what was
// on its way for the folded row (a create or a delete, a load, a refresh) is
// that row's now, so that nothing is sent for the book twice.
void BookmarkStore::onBookFolded(int userId, int localBookId, int intoLocalBookId)
{
    if (localBookId < 1 || intoLocalBookId < 1 || localBookId == intoLocalBookId)
        return;
    m_foldedInto.insert(localBookId, intoLocalBookId);
    if (userId != m_userId)
        return;
    const int into = inPlace(intoLocalBookId);
    if (const int remoteId = m_remoteIds.take(localBookId); remoteId > 0 && !m_remoteIds.contains(into))
        m_remoteIds.insert(into, remoteId);

    const QString prefix = inFlight(localBookId, QString());
    QSet<QString> moved;
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (it->startsWith(prefix)) {
            moved.insert(inFlight(into, it->mid(prefix.size())));
            it = m_inFlight.erase(it);
        } else {
            ++it;
        }
    }
    m_inFlight.unite(moved);
    const QHash<QString, quint64> changedAt = m_changedAt.take(localBookId);
    for (auto it = changedAt.cbegin(); it != changedAt.cend(); ++it) {
        quint64 &at = m_changedAt[into][it.key()];
        at = std::max(at, it.value());
    }
    if (const QList<quint64> asked = m_refreshesAsked.take(localBookId); !asked.isEmpty()) {
        QList<quint64> &all = m_refreshesAsked[into];
        all.append(asked);
        std::sort(all.begin(), all.end());
    }

    const bool wasLoading = m_loading.remove(localBookId);
    const bool held = m_bookmarks.contains(localBookId);
    const QJsonArray folded = m_bookmarks.take(localBookId);
    const QList<Change> waiting = m_waiting.take(localBookId);
    // Changes on their way for the folded row are the database's to place
    // on the row in place, kept or refused: that row is read again.
    const bool sent = m_sent.remove(localBookId) > 0;
    if (sent)
        m_bookmarks.remove(into);
    if (m_bookmarks.contains(into)) {
        // The database keeps both rows' bookmarks on the row that stays.
        QJsonArray merged = m_bookmarks.value(into);
        QSet<QString> keys;
        for (const QJsonValue &bookmark : std::as_const(merged))
            keys.insert(bookmarkKey(bookmark.toObject()));
        for (const QJsonValue &bookmark : folded) {
            if (!keys.contains(bookmarkKey(bookmark.toObject())))
                merged.append(bookmark);
        }
        if (waiting.isEmpty()) {
            m_bookmarks.insert(into, sorted(merged));
            touch();
        } else {
            store(into, replayed(merged, waiting));
        }
        sendPendingForBook(into);
        if (wasLoading)
            requestRefresh(into);
        return;
    }
    // The row that stays is read again: it holds the folded row's bookmarks
    // now, beside its own.
    m_waiting[into].append(waiting);
    if (m_waiting[into].isEmpty())
        m_waiting.remove(into);
    if (wasLoading)
        m_loading.insert(into);
    if ((held || wasLoading || sent || !waiting.isEmpty()) && m_databaseThread && m_loadsOpen.value(into) == 0)
        postLoad(into);
    touch();
}

int BookmarkStore::inPlace(int localBookId) const
{
    // A row folded into one that was folded later in turn: followed to the
    // end, a bounded number of steps.
    for (int step = 0; step < 16; ++step) {
        const auto next = m_foldedInto.constFind(localBookId);
        if (next == m_foldedInto.cend())
            break;
        localBookId = next.value();
    }
    return localBookId;
}

bool BookmarkStore::loadAnswered(int userId, int localBookId)
{
    const std::pair<int, int> asked{userId, localBookId};
    if (const auto it = m_staleLoads.find(asked); it != m_staleLoads.end()) {
        if (--*it <= 0)
            m_staleLoads.erase(it);
        return false;
    }
    if (userId != m_userId)
        return false;
    if (const auto it = m_loadsOpen.find(localBookId); it != m_loadsOpen.end() && --*it <= 0)
        m_loadsOpen.erase(it);
    return true;
}

void BookmarkStore::takeStoredArray(int localBookId, const QJsonArray &stored, bool announce)
{
    const QList<Change> changes = m_waiting.take(localBookId);
    if (changes.isEmpty()) {
        m_bookmarks.insert(localBookId, sorted(stored));
        if (announce)
            touch();
        return;
    }
    store(localBookId, replayed(stored, changes));
    sendPendingForBook(localBookId);
}

// ---- keeping the arrays ----

namespace {

// What a change of a book's bookmarks is told by (DataStore::changeKept).
QVariantMap bookmarkSubject(int userId, int localBookId)
{
    return {{QStringLiteral("userId"), userId}, {QStringLiteral("localBookId"), localBookId}};
}

} // namespace

void BookmarkStore::store(int localBookId, const QJsonArray &bookmarks)
{
    const QJsonArray ordered = sorted(bookmarks);
    m_bookmarks.insert(localBookId, ordered);
    touch();
    if (!m_databaseThread || m_userId < 0)
        return;
    const int userId = m_userId;
    QPointer<BookmarkStore> self(this);
    m_databaseThread->call([self, userId, localBookId, ordered](DataBase *db) {
        // Through the library's one path of changes: said kept or refused.
        if (db->keepChange(QStringLiteral("bookmark"), bookmarkSubject(userId, localBookId),
                           [&] { db->storeBookmarks(userId, localBookId, ordered); }))
            return;
        QMetaObject::invokeMethod(
            self.get(),
            [self, userId, localBookId] {
                if (self)
                    self->notStored(userId, localBookId);
            },
            Qt::QueuedConnection);
    });
}

// The database did not keep the array written: what is shown goes back to
// what it keeps, read again behind the writes queued since (changes made
// meanwhile wait for it and are replayed onto it).
void BookmarkStore::notStored(int userId, int localBookId)
{
    if (userId != m_userId || !m_databaseThread)
        return;
    qCWarning(lcBookmarks) << "The bookmarks of book" << localBookId << "were not kept; shown again as kept";
    m_bookmarks.remove(localBookId);
    if (m_loadsOpen.value(localBookId) == 0)
        postLoad(localBookId);
    touch();
}

void BookmarkStore::touch()
{
    ++m_revision;
    emit changed();
}

void BookmarkStore::postLoad(int localBookId)
{
    ++m_loadsOpen[localBookId];
    const int userId = m_userId;
    if (!m_waiting.contains(localBookId) || m_sent.contains(localBookId)) {
        m_databaseThread->call([userId, localBookId](DataBase *db) { db->loadBookmarks(userId, localBookId); });
        return;
    }
    // Changes made while the book's stored array is away: the read they
    // need and their write are one change of the library, kept or refused
    // as one (a read that fails refuses them as a write that fails would).
    const QList<Change> changes = m_waiting.take(localBookId);
    m_sent.insert(localBookId, changes);
    QPointer<BookmarkStore> self(this);
    m_databaseThread->call([self, userId, localBookId, changes](DataBase *db) {
        std::optional<QJsonArray> written;
        const bool kept = db->keepChange(QStringLiteral("bookmark"), bookmarkSubject(userId, localBookId), [&] {
            const std::optional<QJsonArray> stored = db->storedBookmarks(userId, localBookId);
            if (!stored)
                return;
            const QJsonArray bookmarks = sorted(replayed(*stored, changes));
            if (db->storeBookmarks(userId, localBookId, bookmarks))
                written = bookmarks;
        });
        const std::optional<QJsonArray> answer = kept ? written : std::nullopt;
        QMetaObject::invokeMethod(
            self.get(),
            [self, userId, localBookId, answer] {
                if (self)
                    self->onChangesAnswered(userId, localBookId, answer);
            },
            Qt::QueuedConnection);
    });
}

// The answer to changes sent with their read: the array the library now
// keeps, or nothing when it refused them (said through the library's
// changeNotKept); the screen shows what it keeps either way.
void BookmarkStore::onChangesAnswered(int userId, int localBookId, const std::optional<QJsonArray> &written)
{
    if (!loadAnswered(userId, localBookId))
        return;
    const QList<Change> sent = m_sent.take(localBookId);
    // Folded away meanwhile: the row in place was read again.
    if (m_foldedInto.contains(localBookId))
        return;
    if (!written) {
        qCWarning(lcBookmarks) << "The bookmarks changed in book" << localBookId << "were not kept";
        touch();
        // Changes made since go with a read of their own.
        if (m_waiting.contains(localBookId) && m_loadsOpen.value(localBookId) == 0)
            postLoad(localBookId);
        return;
    }
    if (m_bookmarks.contains(localBookId)) {
        m_bookmarks.insert(localBookId, sorted(replayed(m_bookmarks.value(localBookId), sent)));
        touch();
        sendPendingForBook(localBookId);
    } else {
        takeStoredArray(localBookId, *written, true);
        sendPendingForBook(localBookId);
    }
    if (m_loading.remove(localBookId))
        requestRefresh(localBookId);
}

void BookmarkStore::keepChange(int localBookId, const Change &change)
{
    m_waiting[localBookId].append(change);
    if (m_loadsOpen.value(localBookId) == 0)
        postLoad(localBookId);
    touch();
}

// Changes still waiting when the user changes are written for the earlier
// user on the database thread, over the array read there in the same job.
void BookmarkStore::keepChangesOfEarlierUser()
{
    if (!m_databaseThread || m_userId < 0)
        return;
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it) {
        const int userId = m_userId;
        const int localBookId = it.key();
        const QList<Change> changes = it.value();
        m_databaseThread->call([userId, localBookId, changes](DataBase *db) {
            const std::optional<QJsonArray> stored = db->storedBookmarks(userId, localBookId);
            if (!stored) {
                qCWarning(lcBookmarks) << "Could not keep the bookmarks changed in book" << localBookId
                                       << "before the user changed";
                return;
            }
            db->keepChange(QStringLiteral("bookmark"), bookmarkSubject(userId, localBookId),
                           [&] { db->storeBookmarks(userId, localBookId, sorted(replayed(*stored, changes))); });
        });
    }
}

bool BookmarkStore::removeFrom(QJsonArray &bookmarks, const QString &key)
{
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        QJsonObject record = bookmarks.at(i).toObject();
        if (bookmarkKey(record) != key)
            continue;
        // What the service never had goes at once; what it has waits for its delete.
        if (record.value(Id).toInt(-1) < 1) {
            bookmarks.removeAt(i);
        } else {
            record.insert(Pending, Delete);
            bookmarks.replace(i, record);
        }
        return true;
    }
    return false;
}

QJsonArray BookmarkStore::replayed(QJsonArray bookmarks, const QList<Change> &changes)
{
    for (const Change &change : changes) {
        if (!change.added.isEmpty()) {
            // Replayed onto an array that holds it already: once.
            const QString key = bookmarkKey(change.added);
            const bool held = std::any_of(bookmarks.begin(), bookmarks.end(), [&key](const QJsonValue &kept) {
                return bookmarkKey(kept.toObject()) == key;
            });
            if (!held)
                bookmarks.append(change.added);
        } else if (!change.createdKey.isEmpty()) {
            takeCreated(bookmarks, change.createdKey, change.created);
        } else if (!change.deletedKey.isEmpty()) {
            for (qsizetype i = 0; i < bookmarks.size(); ++i) {
                if (bookmarkKey(bookmarks.at(i).toObject()) == change.deletedKey) {
                    bookmarks.removeAt(i);
                    break;
                }
            }
        } else {
            removeFrom(bookmarks, change.removedKey);
        }
    }
    return bookmarks;
}

// The service's record of a create, in place of the record sent with `key`;
// false when the array holds it already (a refresh brought it first).
bool BookmarkStore::takeCreated(QJsonArray &bookmarks, const QString &key, const QJsonObject &created)
{
    const QString serviceKey = bookmarkKey(created);
    for (const QJsonValue &value : std::as_const(bookmarks)) {
        if (bookmarkKey(value.toObject()) == serviceKey)
            return false;
    }
    QJsonObject record = withOwnFields(created, {});
    record.remove(Pending);
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        if (bookmarkKey(bookmarks.at(i).toObject()) == key) {
            bookmarks.replace(i, withOwnFields(record, bookmarks.at(i).toObject()));
            return true;
        }
    }
    // Removed here while the create was on its way: delete the service's copy too.
    record.insert(Pending, Delete);
    bookmarks.append(record);
    return true;
}

// ---- synchronisation ----

bool BookmarkStore::syncableRemoteId(int localBookId) const
{
    return m_userId >= 1 && m_remoteIds.value(localBookId, -1) >= 1;
}

// Two local books may carry the same remote id; the lowest local id takes the
// answers, so that they always go to the same book.
int BookmarkStore::localBookOf(int remoteBookId) const
{
    int found = -1;
    for (auto it = m_remoteIds.cbegin(); it != m_remoteIds.cend(); ++it) {
        if (it.value() == remoteBookId && (found < 0 || it.key() < found))
            found = it.key();
    }
    return found;
}

QString BookmarkStore::inFlight(int localBookId, const QString &key)
{
    return QString::number(localBookId) + QLatin1Char('/') + key;
}

void BookmarkStore::requestRefresh(int localBookId)
{
    if (!syncableRemoteId(localBookId))
        return;
    m_refreshesAsked[localBookId].append(m_changeCount);
    emit refreshRequested(m_userId, m_remoteIds.value(localBookId));
}

void BookmarkStore::noteChange(int localBookId, const QString &key)
{
    if (!key.isEmpty())
        m_changedAt[localBookId].insert(key, ++m_changeCount);
}

void BookmarkStore::sendPending()
{
    if (m_userId <= 0)
        return;
    if (m_databaseThread) {
        ++m_allLoadsOpen;
        const int userId = m_userId;
        m_databaseThread->call([userId](DataBase *db) { db->loadAllBookmarks(userId); });
        return;
    }
    const QList<int> books = m_bookmarks.keys();
    for (int localBookId : books)
        sendPendingForBook(localBookId);
}

void BookmarkStore::sendPendingForBook(int localBookId)
{
    if (!syncableRemoteId(localBookId))
        return;
    const int userId = m_userId;
    const int remoteBookId = m_remoteIds.value(localBookId);
    QJsonArray bookmarks = m_bookmarks.value(localBookId);
    bool marked = false;
    bool listOwed = false;
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        QJsonObject record = bookmarks.at(i).toObject();
        const QString pending = record.value(Pending).toString();
        const QString key = bookmarkKey(record);
        if (pending.isEmpty())
            continue;
        const QString sending = inFlight(localBookId, key);
        if (m_inFlight.contains(sending))
            continue;
        if (pending == Create && record.value(CreateSent).toBool()) {
            // Sent before and not answered: the service may hold it already.
            if (!refreshOpenSince(localBookId, m_changedAt.value(localBookId).value(key, 0)))
                listOwed = true;
            continue;
        }
        m_inFlight.insert(sending);
        if (pending == Create) {
            // Marked before it leaves, and kept so: an answer lost with the
            // program's end is known at the next start.
            noteChange(localBookId, key);
            record.insert(CreateSent, true);
            bookmarks.replace(i, record);
            marked = true;
            emit createRequested(userId, remoteBookId, key, locationOf(record));
        } else {
            emit deleteRequested(userId, remoteBookId, record.value(Id).toInt(0));
        }
    }
    if (marked)
        store(localBookId, bookmarks);
    if (listOwed)
        requestRefresh(localBookId);
}

bool BookmarkStore::refreshOpenSince(int localBookId, quint64 since) const
{
    const QList<quint64> asked = m_refreshesAsked.value(localBookId);
    return std::any_of(asked.cbegin(), asked.cend(), [since](quint64 at) { return at >= since; });
}

void BookmarkStore::notRefreshed(int userId, int remoteBookId)
{
    const int localBookId = localBookOf(remoteBookId);
    if (userId != m_userId || localBookId < 1)
        return;
    if (auto asked = m_refreshesAsked.find(localBookId); asked != m_refreshesAsked.end()) {
        if (!asked->isEmpty())
            asked->removeFirst();
        if (asked->isEmpty())
            m_refreshesAsked.erase(asked);
    }
}

void BookmarkStore::setRemote(int userId, int remoteBookId, const QJsonArray &bookmarks)
{
    const int localBookId = localBookOf(remoteBookId);
    if (userId != m_userId || !m_bookmarks.contains(localBookId))
        return;
    // The answer is taken for the oldest refresh still open: that keeps the
    // most of what changed here. An answer nobody is known to have asked for
    // counts as asked just now.
    quint64 askedAt = m_changeCount;
    if (auto asked = m_refreshesAsked.find(localBookId); asked != m_refreshesAsked.end()) {
        if (!asked->isEmpty())
            askedAt = asked->takeFirst();
        if (asked->isEmpty())
            m_refreshesAsked.erase(asked);
    }
    const QHash<QString, quint64> changedAt = m_changedAt.value(localBookId);
    const auto newer = [&](const QString &key) { return changedAt.value(key, 0) > askedAt; };

    const QJsonArray local = m_bookmarks.value(localBookId);
    QJsonArray merged;
    QSet<QString> taken;
    // The service's records already kept, shown here: one at the place of
    // another is its twin (a create sent twice when its first answer was
    // lost) and is folded into it, its own copy deleted there.
    QList<QJsonObject> shownFromService;
    for (const QJsonValue &value : bookmarks) {
        const QJsonObject remote = value.toObject();
        const QString remoteKey = bookmarkKey(remote);
        QJsonValue kept = withOwnFields(remote, {});
        bool known = false;
        for (const QJsonValue &mine : local) {
            if (bookmarkKey(mine.toObject()) != remoteKey)
                continue;
            known = true;
            // Removed here, still there: the removal goes on.
            kept = pendingOf(mine) == Delete ? mine : QJsonValue(withOwnFields(remote, mine.toObject()));
            break;
        }
        // Gone from here after the list was read (its delete answered):
        // the list's copy is older than that.
        if (!known && newer(remoteKey))
            continue;
        if (!known) {
            // The same bookmark made here and already on the service (its
            // create answer lost, or made on another device at the same
            // place): the service's record stands for it.
            for (const QJsonValue &mine : local) {
                const QString mineKey = bookmarkKey(mine.toObject());
                if (pendingOf(mine) == Create && !taken.contains(mineKey) && samePlace(mine.toObject(), remote)) {
                    taken.insert(mineKey);
                    kept = withOwnFields(remote, mine.toObject());
                    break;
                }
            }
        }
        if (pendingOf(kept) != Delete && remote.value(Id).toInt(-1) > 0) {
            const bool twin = std::any_of(shownFromService.cbegin(), shownFromService.cend(),
                                          [&remote](const QJsonObject &first) { return samePlace(first, remote); });
            if (twin) {
                QJsonObject folded = remote;
                folded.insert(Pending, Delete);
                kept = folded;
                qCInfo(lcBookmarks) << "Bookmark" << remoteKey << "of book" << localBookId
                                    << "is the twin of one at its place: deleted";
            } else {
                shownFromService.append(remote);
            }
        }
        taken.insert(bookmarkKey(kept.toObject()));
        merged.append(kept);
    }
    for (const QJsonValue &mine : local) {
        const QString mineKey = bookmarkKey(mine.toObject());
        if (taken.contains(mineKey))
            continue;
        // Still to be made there, or made or changed here after the list
        // was read: the list cannot know it yet.
        if (pendingOf(mine) == Create || (newer(mineKey) && pendingOf(mine) != Delete)) {
            taken.insert(mineKey);
            QJsonObject record = mine.toObject();
            // A create sent before this list was read and answered since,
            // whose place the list does not hold: the service did not make
            // it, and it may go again.
            if (pendingOf(mine) == Create && record.value(CreateSent).toBool() && !newer(mineKey)
                && !m_inFlight.contains(inFlight(localBookId, mineKey)))
                record.remove(CreateSent);
            merged.append(record);
        }
    }
    store(localBookId, merged);
    sendPendingForBook(localBookId);
}

void BookmarkStore::created(int userId, int remoteBookId, const QString &key, const QJsonObject &bookmark)
{
    const int localBookId = localBookOf(remoteBookId);
    m_inFlight.remove(inFlight(localBookId, key));
    if (userId != m_userId || localBookId < 1)
        return;
    if (!m_bookmarks.contains(localBookId)) {
        // The book's stored array is away (its row has just taken over
        // another's, which sent the create): the answer waits for it, or the
        // record would still be marked for creating and go again.
        if (m_databaseThread)
            keepChange(localBookId, {{}, {}, key, bookmark});
        return;
    }
    QJsonArray bookmarks = m_bookmarks.value(localBookId);
    if (!takeCreated(bookmarks, key, bookmark))
        return;
    noteChange(localBookId, key);
    noteChange(localBookId, bookmarkKey(bookmark));
    store(localBookId, bookmarks);
    sendPendingForBook(localBookId);
}

void BookmarkStore::notCreated(int userId, int remoteBookId, const QString &key)
{
    Q_UNUSED(userId)
    m_inFlight.remove(inFlight(localBookOf(remoteBookId), key));
}

void BookmarkStore::deleted(int userId, int remoteBookId, int id)
{
    const int localBookId = localBookOf(remoteBookId);
    const QString key = QString::number(id);
    m_inFlight.remove(inFlight(localBookId, key));
    if (userId != m_userId || localBookId < 1)
        return;
    if (!m_bookmarks.contains(localBookId)) {
        // The book's stored array is away: the record goes from it once
        // it is read, or it would be sent for deleting again.
        if (m_databaseThread) {
            noteChange(localBookId, key);
            keepChange(localBookId, {{}, {}, {}, {}, key});
        }
        return;
    }
    QJsonArray bookmarks = m_bookmarks.value(localBookId);
    for (qsizetype i = 0; i < bookmarks.size(); ++i) {
        if (bookmarkKey(bookmarks.at(i).toObject()) == key) {
            noteChange(localBookId, key);
            bookmarks.removeAt(i);
            store(localBookId, bookmarks);
            return;
        }
    }
}

void BookmarkStore::notDeleted(int userId, int remoteBookId, int id)
{
    Q_UNUSED(userId)
    m_inFlight.remove(inFlight(localBookOf(remoteBookId), QString::number(id)));
}
