/*
 * Keeps the rows of one book search in m_shownBooks as JSON objects and works out what a view asks
 * for from them on each read. fetchMore asks the owner for the next page, and addBooksPage merges
 * the answer with the books waiting for upload. A waiting book is listed in m_localBooks from the
 * start, but becomes a row, with its id in m_shownLocalIds, once its sorted place lies within the
 * loaded part. Edits, new upload lists and new queries pass through the same sorting helpers. Each
 * change to the rows must go between Qt's begin and end calls or be reported by dataChanged, and
 * updateTotals follows a change of the counts.
 */
#include "booksearchmodel.h"

#include "appcapabilities.h"
#include "bookcatalog.h"
#include "booksort.h"
#include "localbooksearch.h"
#include "recordvalues.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcBookSearchModel, "paperloom.booksearch")

qint64 BookSearchModel::s_lastRequestChainId = 0;

namespace {

// The value -1 stands for "no remote id" throughout this class. A row without one is a waiting
// book or one known only locally, so the row searches must never treat two such rows as the same
// book.
int remoteIdOf(const QJsonObject &book)
{
    return RecordValues::wholeNumber(book.value(QLatin1String("remote_id")), -1);
}

int localIdOf(const QJsonObject &book)
{
    return RecordValues::wholeNumber(book.value(QLatin1String("local_id")), -1);
}

// The first of the book's file formats that this program opens, by its
// content type compared in lower case; an empty object when none is.
QJsonObject bestFormatMatch(const QJsonArray &formats)
{
    const QStringList supported = AppCapabilities::instance()->supportedDocumentMimeTypes();
    for (const QJsonValue &format : formats) {
        const QJsonObject object = format.toObject();
        if (supported.contains(RecordValues::text(object.value(QLatin1String("content_type"))).toLower()))
            return object;
    }
    // Debug, not a warning: articles and lent books without a readable file
    // are common, and every read of a format role would report it again.
    qCDebug(lcBookSearchModel).nospace() << "No supported format found: " << formats;
    return {};
}

// AnyLanguageCode lets codes of two and of three letters through, so "en" and "eng" both give
// "English".
QString languageName(const QString &code)
{
    if (code.isEmpty())
        return BookSearchModel::tr("Unknown");
    return QLocale::languageToString(QLocale::codeToLanguage(code, QLocale::AnyLanguageCode));
}

// The locale is fixed, so the text does not follow the user's settings. For "2024-03-05T14:07:00"
// an article gives "March 05, 2024 02:07 PM" and any other type "March 05, 2024". A missing or
// unreadable date gives an empty string.
QString publishedAtText(const QJsonObject &book)
{
    const QDateTime published =
        QDateTime::fromString(RecordValues::text(book.value(QLatin1String("published_at"))), Qt::ISODateWithMs);
    if (!published.isValid())
        return {};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (book.value(QLatin1String("type")).toString() == QLatin1String("article"))
        return english.toString(published, QStringLiteral("MMMM dd, yyyy hh:mm AP"));
    return english.toString(published.date(), QStringLiteral("MMMM dd, yyyy"));
}

// Percent read, or -1 when nothing is known. The "completed" list wins over any stored position,
// and a stored percentage wins over the page position. The latter is a fraction: 0.25 becomes 25.
double readingProgress(const QJsonObject &book)
{
    if (book.value(QLatin1String("lists")).toArray().contains(QJsonValue(QStringLiteral("completed"))))
        return 100;
    const QJsonObject position = book.value(QLatin1String("reading_position")).toObject();
    if (position.contains(QLatin1String("percentage")))
        return RecordValues::number(position.value(QLatin1String("percentage")));
    if (position.contains(QLatin1String("page_position_in_book")))
        return RecordValues::number(position.value(QLatin1String("page_position_in_book"))) * 100;
    return -1;
}

} // namespace

BookSearchModel::BookSearchModel(QObject *parent)
    : QAbstractListModel(parent)
{
    BookCatalog::instance()->registerModel(this);
}

BookSearchModel::~BookSearchModel()
{
    BookCatalog::instance()->unregisterModel(this);
}

int BookSearchModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: Qt asks for the children of a row through a valid parent, and a row has
    // none.
    return parent.isValid() ? 0 : int(m_shownBooks.size());
}

QHash<int, QByteArray> BookSearchModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {LocalIdRole, "localId"},
        {RemoteIdRole, "remoteId"},
        {TitleRole, "title"},
        {CoverRole, "cover"},
        {CoverUrlRole, "coverUrl"},
        {BlurHashRole, "blurhash"},
        {AuthorRole, "authorName"},
        {SummaryRole, "summary"},
        {CategoriesRole, "categories"},
        {LanguageRole, "language"},
        {LanguageCodeRole, "languageCode"},
        {FormatRole, "format"},
        {ContentTypeRole, "contentType"},
        {TagsRole, "tags"},
        {DownloadSizeRole, "downloadSize"},
        {IsDownloadedRole, "isDownloaded"},
        {ExpiresAtRole, "expires_at"},
        {PathRole, "path"},
        {BookEntryRole, "bookEntry"},
        {PublishedAtRole, "publishedAt"},
        {PublisherRole, "publisherName"},
        {ReadingProgressRole, "readingProgress"},
        {UploadRole, "upload"},
        {SeriesRole, "series"},
        {IsArticleRole, "isArticle"},
        {SourceUrlRole, "sourceUrl"},
        {LoanSourceRole, "loanSource"},
        {ReturnableRole, "returnable"},
    };
    return names;
}

QVariant BookSearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // The row is taken out of the array once per call. The lambdas below run only in the roles
    // that use them, so the search through the formats is not paid for by a title or an id.
    const QJsonObject book = rowAt(index.row());
    const auto text = [&book](const char *key) { return RecordValues::text(book.value(QLatin1String(key))); };
    const auto cover = [&book] { return book.value(QLatin1String("cover")).toObject(); };
    const auto bestFormat = [&book] { return bestFormatMatch(book.value(QLatin1String("formats")).toArray()); };
    switch (role) {
    case LocalIdRole:
        return localIdOf(book);
    case RemoteIdRole:
        return remoteIdOf(book);
    case TitleRole:
        return text("title");
    case CoverRole:
        return cover();
    case CoverUrlRole:
        return RecordValues::text(cover().value(QLatin1String("url")));
    case BlurHashRole:
        return RecordValues::text(cover().value(QLatin1String("blurhash")));
    case AuthorRole:
        return RecordValues::authorLine(book);
    case SummaryRole:
        return text("summary");
    case CategoriesRole:
        return book.value(QLatin1String("categories")).toArray();
    case LanguageRole:
        return languageName(text("language"));
    case LanguageCodeRole:
        return text("language");
    // A book without a supported format yields an empty object here, so the name falls back to the
    // translated "unknown". The two other roles that read the best format then give an empty text
    // and a size of -1.
    case FormatRole: {
        const QJsonValue name = bestFormat().value(QLatin1String("name"));
        return name.isString() ? name.toString() : tr("unknown");
    }
    case ContentTypeRole:
        return RecordValues::text(bestFormat().value(QLatin1String("content_type")));
    case TagsRole:
        return book.value(QLatin1String("tags")).toArray();
    case DownloadSizeRole:
        return RecordValues::wholeNumber(bestFormat().value(QLatin1String("download_size")), -1);
    case IsDownloadedRole:
        return !text("path").isEmpty();
    case ExpiresAtRole:
        return text("expires_at");
    case PathRole:
        return text("path");
    case BookEntryRole:
        return book;
    case PublishedAtRole:
        return publishedAtText(book);
    case PublisherRole:
        return text("publisher_name");
    case ReadingProgressRole:
        return readingProgress(book);
    case UploadRole:
        return book.value(QLatin1String("upload")).toObject().toVariantMap();
    case SeriesRole:
        return book.value(QLatin1String("series")).toArray().toVariantList();
    case IsArticleRole:
        return book.value(QLatin1String("type")).toString() == QLatin1String("article");
    case SourceUrlRole:
        return text("url");
    case LoanSourceRole:
        return book.value(QLatin1String("source")).toObject().toVariantMap();
    case ReturnableRole:
        return book.value(QLatin1String("permissions")).toObject().value(QLatin1String("return")).toBool(false);
    default:
        qCWarning(lcBookSearchModel).noquote() << QStringLiteral("Unknown role: %1").arg(role);
        return {};
    }
}

void BookSearchModel::setFetching(bool fetching)
{
    if (m_isFetching == fetching)
        return;
    m_isFetching = fetching;
    emit isFetchingChanged();
}

// The flag and the chain id are both set before the signal. An owner that answers directly from
// its slot calls addBooksPage, which compares the id and clears the flag; setting them afterwards
// would drop that page or leave the model fetching for ever. Pages count from 1, so with
// m_lastPage at 0 page 1 is asked for.
void BookSearchModel::fetchMore(const QModelIndex &)
{
    setFetching(true);
    // An id of 0 means that no chain runs. Later pages of a search keep the id drawn for the
    // first. If two models start within the same millisecond, or the clock is set back, the second
    // still gets the last id plus one.
    if (m_requestChainId == 0) {
        // Unique and increasing across every model of the process, so that
        // models sharing one search object each take only their own pages.
        m_requestChainId = std::max(QDateTime::currentMSecsSinceEpoch(), s_lastRequestChainId + 1);
        s_lastRequestChainId = m_requestChainId;
        emit requestChainIdChanged();
    }
    emit requestNextPage(m_lastPage + 1, m_requestChainId);
}

// With 20 books a page and a total of 45, page 2 gives 40 < 45 and more can come; page 3 gives 60
// and ends it. Before any answer both sides are 0, so a view does not start the search by itself:
// fetchMore must be called for the first page. A maximum of 0 pages means no limit.
bool BookSearchModel::canFetchMore(const QModelIndex &) const
{
    if (m_isFetching) {
        qCDebug(lcBookSearchModel) << "Already fetching";
        return false;
    }
    if (m_maximumPages > 0 && m_lastPage >= m_maximumPages)
        return false;
    const bool more = qint64(m_booksPerPage) * m_lastPage < m_pageTotal;
    qCDebug(lcBookSearchModel) << "about to ask for fetch more: " << more;
    return more;
}

// m_totalKnown tells a search with no books from one not answered yet, as both would compare 0
// with 0. The page limit is not considered: a search stopped by it still counts as unfinished, and
// waiting books that sort after its last row stay out.
bool BookSearchModel::allPagesLoaded() const
{
    return m_totalKnown && qint64(m_booksPerPage) * m_lastPage >= m_pageTotal;
}

void BookSearchModel::addBooksPage(const QJsonArray &booksPage, int currentPage, int booksPerPage, int totalBooks,
                                   qlonglong requestChainId)
{
    // A late answer to an abandoned search ends here, since clearBooks and refreshBooks both drop
    // the old id. It must return before the fetching flag is touched, because that flag belongs to
    // the request now running.
    if (requestChainId != m_requestChainId) {
        qCDebug(lcBookSearchModel) << "Request chain id does not match. Ignoring the page";
        return;
    }
    setFetching(false);
    m_pageTotal = totalBooks;
    // The new total already covers books uploaded meanwhile. Keeping the separate count would add
    // them twice.
    m_uploadedSinceLastPage = 0;
    m_totalKnown = true;

    QList<QJsonObject> page;
    page.reserve(booksPage.size());
    for (const QJsonValue &book : booksPage)
        page.append(book.toObject());

    // Answer to refreshBooks. The page counters are set before allPagesLoaded reads them, and the
    // shown ids are emptied so that localBooksBefore offers each waiting book afresh.
    if (m_firstPageReplaces) {
        m_firstPageReplaces = false;
        m_lastPage = currentPage;
        m_booksPerPage = booksPerPage;
        m_shownLocalIds.clear();
        // The last book of the page marks how far the order is known. A waiting book that does not
        // sort before it may belong after books of a later page, so it is held back unless this
        // was the last page.
        const QJsonObject bound = page.isEmpty() ? QJsonObject() : page.constLast();
        const QList<QJsonObject> locals = localBooksBefore(allPagesLoaded() ? nullptr : &bound, page);
        for (const QJsonObject &book : locals)
            m_shownLocalIds.insert(localIdOf(book));
        replaceRows(mergeSorted(page, locals));
        settleLinkedLocals();
        updateTotals();
        return;
    }
    // An empty answer still makes the total known. With a total of 0 all pages count as loaded,
    // and refreshLocalBooks can then show the waiting books on their own.
    if (page.isEmpty()) {
        qCDebug(lcBookSearchModel) << "No books in page";
        refreshLocalBooks();
        updateTotals();
        return;
    }
    if (currentPage <= m_lastPage) {
        qCWarning(lcBookSearchModel) << "Page is out of order";
        return;
    }
    // Pages shift when books are added on the service between two requests, so a page can bring a
    // book already shown. Such repeats are dropped by remote id; a book without one is kept.
    QList<QJsonObject> kept;
    for (const QJsonObject &book : std::as_const(page)) {
        const int remoteId = remoteIdOf(book);
        if (remoteId == -1 || rowForIds(remoteId, -1) == -1)
            kept.append(book);
    }
    // A waiting book that the page brings as the library's (uploaded, and
    // linked by the database meanwhile) leaves its own row: the page's row
    // is that book from now on.
    for (const QJsonObject &book : std::as_const(kept)) {
        const int localId = localIdOf(book);
        const int waiting = remoteIdOf(book) == -1 ? -1 : waitingRowFor(localId);
        if (waiting != -1) {
            m_shownLocalIds.remove(localId);
            removeRowAt(waiting);
        }
    }
    // Both counters must be set before allPagesLoaded is called below. The bound is then taken
    // from the whole page, not from the kept books: a dropped repeat at its end still shows how
    // far the order is loaded.
    m_lastPage = currentPage;
    m_booksPerPage = booksPerPage;
    const QJsonObject bound = page.constLast();
    const QList<QJsonObject> locals = localBooksBefore(allPagesLoaded() ? nullptr : &bound, page);
    const QList<QJsonObject> merged = mergeSorted(kept, locals);
    // Qt needs a range whose last row is not before its first, so an empty merge must not reach
    // beginInsertRows.
    if (!merged.isEmpty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + int(merged.size()) - 1);
        for (const QJsonObject &book : merged) {
            m_shownBooks.append(book);
            BookCatalog::instance()->rememberBook(book);
        }
        for (const QJsonObject &book : locals)
            m_shownLocalIds.insert(localIdOf(book));
        endInsertRows();
    }
    settleLinkedLocals();
    updateTotals();
}

void BookSearchModel::resetAndRequestBooks()
{
    qCDebug(lcBookSearchModel) << "Resetting and requesting books";
    clearBooks();
    emit shelfRefreshRequested();
    fetchMore();
}

// Setting the page and the chain id to 0 makes fetchMore ask for page one under a new id. The
// known total is left alone, so the counts stay up beside the old rows until the answer comes.
void BookSearchModel::refreshBooks()
{
    if (m_shownBooks.isEmpty()) {
        resetAndRequestBooks();
        return;
    }
    // The rows stay until page one of the new chain replaces them in place.
    m_firstPageReplaces = true;
    m_lastPage = 0;
    m_requestChainId = 0;
    fetchMore();
}

// All counters are reset before the first signal, so a slot that reads the model never meets half
// of the old search. The two old values are saved first because they decide which change signals
// are due at the end. m_localBooks is kept: the waiting books are placed again when the next
// answer arrives.
void BookSearchModel::clearBooks()
{
    const bool wasFetching = m_isFetching;
    const qint64 oldChain = m_requestChainId;
    m_lastPage = 0;
    m_pageTotal = 0;
    m_booksPerPage = 0;
    m_uploadedSinceLastPage = 0;
    m_firstPageReplaces = false;
    m_totalKnown = false;
    m_shownLocalIds.clear();
    m_requestChainId = 0;
    m_isFetching = false;
    // The totals go before the rows: a view that sees no rows must not read
    // the old search's total as the answer that there are none.
    updateTotals();
    if (!m_shownBooks.isEmpty()) {
        beginRemoveRows({}, 0, rowCount() - 1);
        m_shownBooks = QJsonArray();
        endRemoveRows();
    }
    if (wasFetching)
        emit isFetchingChanged();
    if (oldChain != 0)
        emit requestChainIdChanged();
}

// The rows, the chain id and m_lastPage stay, so the next fetchMore asks for the failed page
// again.
void BookSearchModel::stopFetchingBecauseOfNetworkErrors()
{
    setFetching(false);
}

void BookSearchModel::markBookAsDeleted(int remoteBookId)
{
    // No book of the service has an id of 0 or below; such an id would only
    // match rows without one, the books waiting for upload, and leave them
    // counted as shown.
    if (remoteBookId <= 0)
        return;
    qCDebug(lcBookSearchModel).noquote() << QStringLiteral("Marking book as deleted: %1").arg(remoteBookId);
    for (int row = 0; row < rowCount(); ++row) {
        if (RecordValues::wholeNumber(rowAt(row).value(QLatin1String("remote_id")), 0) == remoteBookId) {
            removeRowAt(row);
            return;
        }
    }
}

QJsonObject BookSearchModel::metadataForRemoteId(int remoteId) const
{
    const int row = rowForIds(remoteId, -1);
    return row == -1 ? QJsonObject() : rowAt(row);
}

QJsonObject BookSearchModel::metadataForLocalId(int localId) const
{
    const int row = rowForIds(-1, localId);
    return row == -1 ? QJsonObject() : rowAt(row);
}

int BookSearchModel::localIdForRemoteId(int remoteId) const
{
    const int row = rowForIds(remoteId, -1);
    return row == -1 ? -1 : localIdOf(rowAt(row));
}

int BookSearchModel::rowForLocalId(int localId) const
{
    return localId <= 0 ? -1 : rowForIds(-1, localId);
}

// Returns true when the book had a row or was given one, even if the change then took that row out
// of the search, and false when the model did not take it in. A known row gets its new content
// first and is moved or removed afterwards.
bool BookSearchModel::updateBook(const QJsonObject &book)
{
    const int remoteId = remoteIdOf(book);
    const int localId = localIdOf(book);
    int row = rowForIds(remoteId, localId);
    if (row != -1 && remoteId != -1 && localId != -1) {
        // An uploaded book linked to a copy of the library that a search had
        // already brought (before the link, under another local id): the
        // library's row is the book, and its row as a waiting upload goes.
        const int waiting = waitingRowFor(localId);
        if (waiting != -1 && waiting != row) {
            m_shownLocalIds.remove(localId);
            // Removing a row above shifts the found one: with the waiting row at 3 and the
            // library's at 7, the book is at 6 afterwards.
            removeRowAt(waiting);
            if (waiting < row)
                --row;
        }
    }
    // The book may be placed or moved here only once the total and a query are known. A waiting
    // book already shown is excluded, because refreshLocalBooks looks after its place.
    const bool mayPlace = m_totalKnown && !m_searchQuery.isEmpty()
                          && (remoteId != -1 || !m_shownLocalIds.contains(localId));
    if (row == -1) {
        if (!mayPlace)
            return false;
        if (remoteId == -1) {
            if (localId == -1)
                return false;
            for (const QJsonValue &pending : std::as_const(m_pendingUploads))
                if (localIdOf(pending.toObject()) == localId)
                    return false;
        }
        // A book not shown yet is inserted only if it carries local changes and fits the query.
        // Others are left to the pages.
        if (!book.contains(QLatin1String("local_changes")) || !matchesSearchQuery(book))
            return false;
        const int target = sortedRowFor(book, -1);
        if (target == -1)
            return false;
        insertRow(target, book);
        ++m_pageTotal;
        updateTotals();
        return true;
    }
    const QJsonObject old = rowAt(row);
    m_shownBooks.replace(row, book);
    emit dataChanged(index(row), index(row), {});
    // The row moves only if its old content fitted the query and stood in order. Where the
    // service's order differs from the local comparison, the row stays where the service put it.
    if (mayPlace && matchesSearchQuery(old) && isInSortedPlace(row, old)) {
        const bool stillMatches = matchesSearchQuery(book);
        const int target = stillMatches ? sortedRowFor(book, row) : -1;
        // Two cases end here. A book that no longer fits the query also leaves the total; one
        // whose new place lies after the loaded rows is still counted, as a later page can bring
        // it.
        if (target == -1) {
            removeRowAt(row);
            if (!stillMatches)
                m_pageTotal = std::max(0, m_pageTotal - 1);
        } else if (target != row) {
            moveRowTo(row, target);
        }
    }
    settleLinkedLocals();
    updateTotals();
    return true;
}

void BookSearchModel::setMaximumPages(int pages)
{
    if (m_maximumPages == pages)
        return;
    m_maximumPages = pages;
    emit maximumPagesChanged();
}

void BookSearchModel::setPendingUploads(const QJsonArray &books)
{
    if (m_pendingUploads == books)
        return;
    m_pendingUploads = books;
    refreshLocalBooks();
    updateTotals();
    emit pendingUploadsChanged();
}

// The sort order must be read before refreshLocalBooks, which places books by it. The rows of
// pages already loaded stay: this neither clears the list nor asks for a page.
void BookSearchModel::setSearchQuery(const QVariantMap &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    m_sortSpec = bookSortSpec(query);
    refreshLocalBooks();
    updateTotals();
    emit searchQueryChanged();
}

// The remote id is tried first. If no row has it, the local id is tried, which is how a book just
// linked finds the row it had while waiting. An id of -1 is skipped, so it never matches rows that
// lack one.
int BookSearchModel::rowForIds(int remoteId, int localId) const
{
    if (remoteId != -1) {
        for (int row = 0; row < rowCount(); ++row)
            if (remoteIdOf(rowAt(row)) == remoteId)
                return row;
    }
    if (localId != -1) {
        for (int row = 0; row < rowCount(); ++row)
            if (localIdOf(rowAt(row)) == localId)
                return row;
    }
    return -1;
}

int BookSearchModel::waitingRowFor(int localId) const
{
    if (localId == -1)
        return -1;
    for (int row = 0; row < rowCount(); ++row) {
        const QJsonObject current = rowAt(row);
        if (remoteIdOf(current) == -1 && localIdOf(current) == localId)
            return row;
    }
    return -1;
}

// A row with both ids is a library book, so its local id leaves the waiting list. If it was shown
// as waiting, it moves to m_uploadedSinceLastPage and the total holds: 40 of the service and 3
// waiting become 40, 2 and 1, still 43. Callers run updateTotals afterwards.
void BookSearchModel::settleLinkedLocals()
{
    // No local book listed or shown: nothing to settle, and no reason to
    // read every row (this runs on each book update).
    if (m_localBooks.isEmpty() && m_shownLocalIds.isEmpty())
        return;
    QSet<int> linked;
    for (int row = 0; row < rowCount(); ++row) {
        const QJsonObject current = rowAt(row);
        const int localId = localIdOf(current);
        if (localId != -1 && remoteIdOf(current) != -1)
            linked.insert(localId);
    }
    if (linked.isEmpty())
        return;
    // The list of waiting books comes after the link; until it does, a book
    // it still lists is not a second book.
    m_localBooks.removeIf([&linked](const QJsonObject &book) { return linked.contains(localIdOf(book)); });
    for (const int localId : std::as_const(linked)) {
        if (m_shownLocalIds.remove(localId))
            ++m_uploadedSinceLastPage; // uploaded: now one of the library's books
    }
}

bool BookSearchModel::sortsBefore(const QJsonObject &a, const QJsonObject &b) const
{
    return bookSortLessThan(a, b, m_sortSpec);
}

// Gives the row the book would have with skipRow taken out, which is the index moveRowTo expects;
// -1 as skipRow means a new book. Among keys 10, 20, 20, 30 a new 20 goes to row 3, after its
// ties, while the 20 already at row 1 stays at 1.
int BookSearchModel::sortedRowFor(const QJsonObject &book, int skipRow) const
{
    const BookSortKey bookKey = bookSortKey(book, m_sortSpec);
    int count = 0;
    int others = 0;
    bool counting = true;
    for (int row = 0; row < rowCount(); ++row) {
        if (row == skipRow)
            continue;
        ++others;
        if (!counting)
            continue;
        const BookSortKey other = bookSortKey(rowAt(row), m_sortSpec);
        // Above its own row a book goes after rows that tie with it; below,
        // it stays above them, so that an unchanged key never moves a row.
        const bool before = (skipRow == -1 || row < skipRow) ? !compareBookSortKeys(bookKey, other, m_sortSpec)
                                                             : compareBookSortKeys(other, bookKey, m_sortSpec);
        if (before)
            ++count;
        else
            counting = false;
    }
    // The book comes after all loaded rows while pages are still due, so its true place is
    // unknown.
    if (count == others && !allPagesLoaded())
        return -1;
    return count;
}

// Looks at the two neighbours only, and ties count as in order. The book is passed in so that a
// caller can test content the row no longer holds.
bool BookSearchModel::isInSortedPlace(int row, const QJsonObject &book) const
{
    if (row > 0 && sortsBefore(book, rowAt(row - 1)))
        return false;
    if (row < rowCount() - 1 && sortsBefore(rowAt(row + 1), book))
        return false;
    return true;
}

bool BookSearchModel::matchesSearchQuery(const QJsonObject &book) const
{
    return !matchingBooks(QJsonArray{book}, m_searchQuery).isEmpty();
}

// A null bound sets no limit. A book that ties with the bound is held back too, as sortsBefore is
// strict.
QList<QJsonObject> BookSearchModel::localBooksBefore(const QJsonObject *bound, const QList<QJsonObject> &page) const
{
    QSet<int> onPage;
    for (const QJsonObject &book : page) {
        const int localId = localIdOf(book);
        if (localId != -1)
            onPage.insert(localId);
    }
    QList<QJsonObject> books;
    for (const QJsonObject &book : m_localBooks) {
        const int localId = localIdOf(book);
        // Shown already, or brought by the page itself (linked once uploaded).
        if (m_shownLocalIds.contains(localId) || onPage.contains(localId))
            continue;
        if (bound && !sortsBefore(book, *bound))
            continue;
        books.append(book);
    }
    return books;
}

// Both lists are walked once, so the waiting books must come in sorted order. The page's own order
// is never changed, and on a tie its book goes first: page 10, 30 with locals 20, 30 gives 10, 20,
// 30 of the page, 30 local.
QList<QJsonObject> BookSearchModel::mergeSorted(const QList<QJsonObject> &page,
                                                const QList<QJsonObject> &locals) const
{
    QList<QJsonObject> merged;
    merged.reserve(page.size() + locals.size());
    qsizetype next = 0;
    for (const QJsonObject &book : page) {
        while (next < locals.size() && sortsBefore(locals.at(next), book))
            merged.append(locals.at(next++));
        merged.append(book);
    }
    while (next < locals.size())
        merged.append(locals.at(next++));
    return merged;
}

// Turns the old rows into the new list step by step, so a view sees moves and changes instead of a
// reset. Rows before i are final, hence each search starts at i. From A, B, C to C, A: C moves to
// row 0, A is then found at row 1, and the leftover B is cut off at the end.
void BookSearchModel::replaceRows(const QList<QJsonObject> &books)
{
    for (int i = 0; i < books.size(); ++i) {
        const QJsonObject &book = books.at(i);
        BookCatalog::instance()->rememberBook(book);
        const int remoteId = remoteIdOf(book);
        const int localId = localIdOf(book);
        int found = -1;
        for (int row = i; row < rowCount() && found == -1; ++row) {
            const QJsonObject current = rowAt(row);
            if (remoteId != -1) {
                if (remoteIdOf(current) == remoteId)
                    found = row;
            } else if (localId != -1 && remoteIdOf(current) == -1 && localIdOf(current) == localId) {
                found = row;
            }
        }
        // Uploaded and linked since: the row it had while waiting is its row.
        for (int row = i; row < rowCount() && found == -1 && remoteId != -1 && localId != -1; ++row) {
            const QJsonObject current = rowAt(row);
            if (remoteIdOf(current) == -1 && localIdOf(current) == localId)
                found = row;
        }
        if (found == -1) {
            insertRow(i, book);
            continue;
        }
        if (found > i)
            moveRowTo(found, i);
        replaceRow(i, book);
    }
    if (rowCount() > books.size()) {
        beginRemoveRows({}, int(books.size()), rowCount() - 1);
        while (m_shownBooks.size() > books.size())
            m_shownBooks.removeLast();
        endRemoveRows();
    }
}

void BookSearchModel::refreshLocalBooks()
{
    if (m_searchQuery.isEmpty()) {
        m_localBooks.clear();
    } else {
        QVariantMap parameters = m_searchQuery;
        // The query's "ids" do not narrow the waiting books; its other parameters do.
        parameters.remove(QStringLiteral("ids"));
        m_localBooks = matchingBooks(m_pendingUploads, parameters);
    }
    settleLinkedLocals();
    const auto localBookWithId = [this](int localId) -> const QJsonObject * {
        for (const QJsonObject &book : std::as_const(m_localBooks))
            if (localIdOf(book) == localId)
                return &book;
        return nullptr;
    };

    // Runs from the last row up, so that a removal does not shift rows still to be visited. A
    // shown book gone from the list loses its row if it has no remote id; otherwise it is counted
    // as uploaded.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const QJsonObject current = rowAt(row);
        const int localId = localIdOf(current);
        if (!m_shownLocalIds.contains(localId))
            continue;
        if (const QJsonObject *book = localBookWithId(localId)) {
            replaceRow(row, *book);
            continue;
        }
        m_shownLocalIds.remove(localId);
        if (remoteIdOf(current) == -1)
            removeRowAt(row);
        else
            ++m_uploadedSinceLastPage; // uploaded: now one of the library's books
    }

    // A second pass, because a place can be judged only after the neighbours have their new
    // content. A book whose place now lies after the loaded rows gives up its row and its shown
    // id, and waits for a later page.
    for (const QJsonObject &book : std::as_const(m_localBooks)) {
        const int localId = localIdOf(book);
        if (!m_shownLocalIds.contains(localId))
            continue;
        const int row = rowForIds(-1, localId);
        if (row == -1 || isInSortedPlace(row, book))
            continue;
        const int target = sortedRowFor(book, row);
        if (target == -1) {
            m_shownLocalIds.remove(localId);
            removeRowAt(row);
        } else if (target != row) {
            moveRowTo(row, target);
            replaceRow(target, book);
        }
    }

    if (!m_totalKnown)
        return;
    const bool allLoaded = allPagesLoaded();
    for (const QJsonObject &book : std::as_const(m_localBooks)) {
        const int localId = localIdOf(book);
        if (m_shownLocalIds.contains(localId))
            continue;
        int place = rowCount();
        for (int row = 0; row < rowCount(); ++row) {
            if (sortsBefore(book, rowAt(row))) {
                place = row;
                break;
            }
        }
        // Its place lies after rows not loaded yet: it waits for them.
        if (place == rowCount() && !allLoaded)
            continue;
        insertRow(place, book);
        m_shownLocalIds.insert(localId);
    }
}

// Waiting books count whether they have a row or not: 3 of them, 40 from the service and 1
// uploaded since give 44 in all and 41 for the service. Before the first answer the values are 0
// and -1. Both are stored before either signal, so a slot reading the pair finds them in step.
void BookSearchModel::updateTotals()
{
    const int totalBooks =
        m_totalKnown ? int(m_localBooks.size()) + m_pageTotal + m_uploadedSinceLastPage : 0;
    const int serverTotal = m_totalKnown ? m_pageTotal + m_uploadedSinceLastPage : -1;
    const bool totalChanged = totalBooks != m_totalBooks;
    const bool serverChanged = serverTotal != m_serverTotal;
    m_totalBooks = totalBooks;
    m_serverTotal = serverTotal;
    if (totalChanged)
        emit totalBooksChanged();
    if (serverChanged)
        emit serverTotalChanged();
}

void BookSearchModel::insertRow(int row, const QJsonObject &book)
{
    beginInsertRows({}, row, row);
    m_shownBooks.insert(row, book);
    endInsertRows();
}

// Leaves m_shownLocalIds alone: for a waiting book the caller must take the id out, or the book
// would count as shown and never be placed again.
void BookSearchModel::removeRowAt(int row)
{
    beginRemoveRows({}, row, row);
    m_shownBooks.removeAt(row);
    endRemoveRows();
}

void BookSearchModel::moveRowTo(int from, int to)
{
    if (from == to)
        return;
    // Qt wants the target as the row to insert before, numbered as before the move. Moving 2 to 5
    // therefore names 6, while moving 5 to 2 names 2. Moving a row onto itself is not a valid move
    // for Qt, hence the early return.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    const QJsonValue book = m_shownBooks.takeAt(from);
    m_shownBooks.insert(to, book);
    endMoveRows();
}

// Equal content sends no signal, so a refresh that changes nothing does not make views redraw. The
// empty role list in dataChanged means that all roles may have changed.
void BookSearchModel::replaceRow(int row, const QJsonObject &book)
{
    if (rowAt(row) == book)
        return;
    m_shownBooks.replace(row, book);
    emit dataChanged(index(row), index(row), {});
}
