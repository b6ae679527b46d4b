/*
 * Answers bookshelf searches, groupings and filter lists from book records held as JSON. A search
 * turns the books into records with ready-made lower-case texts, reads the parameter map once into
 * a set of conditions, keeps the records that pass, sorts them by precomputed keys and only then
 * copies books out. The page, the full list and the group counts share that matching step, so they
 * agree on which books a search keeps. In between, the kept records are pointers into the caller's
 * list, which has to stay alive and unchanged until the copying is done.
 */
#include "localbooksearch.h"

#include "smartqueryfilter.h"
#include "utils/utils.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace {

const QString KeyParam_Group = QStringLiteral("group");

QList<int> intList(const QVariant &value)
{
    QList<int> out;
    for (const QVariant &item : value.toList())
        out.append(variantInt(item));
    return out;
}

// An empty `ids` matches nothing, so callers first test whether the condition was given at all.
bool anyEntryIdIn(const QJsonArray &entries, const QList<int> &ids)
{
    for (const QJsonValue &entry : entries) {
        if (ids.contains(jsonInt(entry.toObject().value(QLatin1String("id")))))
            return true;
    }
    return false;
}

// The search parameters that every book is tested against, read from the
// parameter map once per search rather than once per book.
struct BookConditions
{
    explicit BookConditions(const QVariantMap &parameters)
        : hasGroup(parameters.contains(KeyParam_Group))
        , groupBy(parameters.value(QStringLiteral("group_by")).toString())
        , group(parameters.value(KeyParam_Group).toString())
        , ids(intList(parameters.value(QStringLiteral("ids"))))
        , localIds(intList(parameters.value(QStringLiteral("local_ids"))))
        , shelfId(variantInt(parameters.value(QStringLiteral("bookshelf_id"))))
        , seriesId(variantInt(parameters.value(QStringLiteral("series_id"))))
        , list(parameters.value(QStringLiteral("list")).toString())
        , types(variantStrings(parameters.value(QStringLiteral("types"))))
        , tags(variantStrings(parameters.value(QStringLiteral("tags"))))
        , authors(variantStrings(parameters.value(QStringLiteral("authors"))))
        , categoryIds(intList(parameters.value(QStringLiteral("category_ids"))))
    {
    }

    // Set by the presence of the parameter, not by its text, so that asking for a group with an
    // empty key still narrows the search.
    bool hasGroup;
    QString groupBy;
    QString group;
    QList<int> ids;
    QList<int> localIds;
    // Zero, here and in seriesId, means that no such condition was given.
    int shelfId;
    int seriesId;
    QString list;
    QStringList types;
    QStringList tags;
    QStringList authors;
    QList<int> categoryIds;
};

// Whether the book meets every condition of the search. The conditions are
// tested cheapest first: they only narrow, so the order changes no answer.
// `textMatches` tells whether the book matches the text query.
template<typename TextMatch>
bool meetsConditions(const QJsonObject &book, const BookConditions &conditions, const QString &query,
                     const SmartQueryFilter *filter, TextMatch textMatches)
{
    // An empty list, an empty text or a zero id skips its test. Values within one list are
    // alternatives, while the tests add up: ids {4, 9} with types {"article"} keeps the articles
    // whose remote_id is 4 or 9.
    if (!conditions.ids.isEmpty() && !conditions.ids.contains(jsonInt(book.value(QLatin1String("remote_id")))))
        return false;
    if (!conditions.localIds.isEmpty()
        && !conditions.localIds.contains(jsonInt(book.value(QLatin1String("local_id")))))
        return false;
    if (!conditions.list.isEmpty() && !bookPassesList(book, conditions.list))
        return false;
    if (!conditions.types.isEmpty() && !conditions.types.contains(bookTypeOf(book)))
        return false;
    // The shelf id goes in as a list of one, to share the lookup used for categories.
    if (conditions.shelfId != 0
        && !anyEntryIdIn(book.value(QLatin1String("bookshelves")).toArray(), {conditions.shelfId}))
        return false;
    if (conditions.seriesId != 0 && seriesEntryOfBook(book, conditions.seriesId).isEmpty())
        return false;
    if (!conditions.tags.isEmpty()) {
        const QJsonArray bookTags = book.value(QLatin1String("tags")).toArray();
        // One common tag is enough, compared exactly and with case. A book without tags fails,
        // since none_of is true for an empty array.
        if (std::none_of(bookTags.begin(), bookTags.end(), [&conditions](const QJsonValue &t) {
                return t.isString() && conditions.tags.contains(t.toString());
            }))
            return false;
    }
    if (!conditions.categoryIds.isEmpty()
        && !anyEntryIdIn(book.value(QLatin1String("categories")).toArray(), conditions.categoryIds))
        return false;
    // The text test comes in as a callable, so it runs only for books that got this far and not at
    // all without a query.
    if (!query.isEmpty() && !textMatches())
        return false;
    if (!conditions.authors.isEmpty()
        && std::none_of(conditions.authors.begin(), conditions.authors.end(),
                        [&book](const QString &a) { return bookMatchesAuthor(book, a); }))
        return false;
    // A book can have several group keys, so the wanted one is looked for among all of them.
    if (conditions.hasGroup && !groupKeysOfBook(book, conditions.groupBy).contains(conditions.group))
        return false;
    if (filter && !filter->matches(book))
        return false;
    return true;
}

bool bookMeets(const QJsonObject &book, const BookConditions &conditions, const QString &query,
               const SmartQueryFilter *filter)
{
    return meetsConditions(book, conditions, query, filter,
                           [&book, &query] { return textMatchScore(book, query) > 0; });
}

// Any score above 0 is a match here; whether the title or another text was hit matters only for
// sorting.
bool recordMeets(const LocalBookRecord &record, const BookConditions &conditions, const QString &query,
                 const SmartQueryFilter *filter)
{
    return meetsConditions(record.book, conditions, query, filter,
                           [&record, &query] { return recordTextMatchScore(record, query) > 0; });
}

// The order of sortBooks, with the relevance of each book taken from its
// lower-cased texts.
void sortRecords(QList<const LocalBookRecord *> &records, const BookSortSpec &sortSpec)
{
    const bool relevance = sortSpec.key == QLatin1String("relevance");
    // Keys are worked out once per record, because the sort compares each record many times and
    // would otherwise parse dates and score texts on every comparison.
    QList<std::pair<BookSortKey, const LocalBookRecord *>> keys;
    keys.reserve(records.size());
    for (const LocalBookRecord *record : std::as_const(records)) {
        BookSortKey key;
        if (relevance) {
            key.value.hasValue = true;
            // Without a query every record gets 0, so relevance ties and the rest of the key has
            // to decide. The guard is needed because an empty query would be found in every title
            // and score 2.
            key.value.number = sortSpec.query.isEmpty() ? 0 : recordTextMatchScore(*record, sortSpec.query);
        } else {
            key.value = bookSortValue(record->book, sortSpec.key, sortSpec.query, sortSpec.seriesId);
        }
        const QDateTime added = dateFromJson(record->book.value(QLatin1String("added_at")));
        // A missing or unreadable date sorts as the start of 1970.
        key.addedAt = added.isValid() ? added.toMSecsSinceEpoch() : 0;
        key.remoteId = jsonInt(record->book.value(QLatin1String("remote_id")));
        keys.append({std::move(key), record});
    }
    // Records that compare equal keep the order they came in, so asking for page 1 and then page 2
    // cuts the same sequence and no book shows up on both.
    std::stable_sort(keys.begin(), keys.end(), [&sortSpec](const auto &a, const auto &b) {
        return compareBookSortKeys(a.first, b.first, sortSpec);
    });
    for (qsizetype i = 0; i < keys.size(); ++i)
        records[i] = keys.at(i).second;
}

// The records that a search keeps, in its order; none when its smart query
// does not read.
QList<const LocalBookRecord *> matchingRecords(const LocalBookRecords &records, const QVariantMap &parameters)
{
    const BookSortSpec sortSpec = bookSortSpec(parameters);
    std::optional<SmartQueryFilter> filter;
    const QString smartQuery = parameters.value(QStringLiteral("smart_query")).toString();
    // A blank smart query leaves the filter unset. One that can't be read is a different case: it
    // ends the search with no records instead of being ignored and letting every book through.
    if (!smartQuery.trimmed().isEmpty()) {
        filter.emplace(smartQuery, QDateTime::currentDateTimeUtc());
        if (!filter->isValid())
            return {};
    }
    const BookConditions conditions(parameters);
    // Taken once, so that all records are judged against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QList<const LocalBookRecord *> kept;
    for (const LocalBookRecord &record : records) {
        // Without a valid expiry date a record is never dropped here.
        if (record.expiresAt.isValid() && record.expiresAt < now)
            continue;
        if (recordMeets(record, conditions, sortSpec.query, filter ? &*filter : nullptr))
            kept.append(&record);
    }
    sortRecords(kept, sortSpec);
    return kept;
}

QJsonArray sortedStrings(const QSet<QString> &set)
{
    // A set has no dependable order, so sorting is what makes the output repeatable.
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), facetNameLess);
    return QJsonArray::fromStringList(list);
}

// Takes the list by value because sorting rearranges it. Objects whose names compare equal stay in
// the order given, which is why callers pass them in insertion order.
QJsonArray sortedObjects(QList<QJsonObject> objects, const QString &nameKey)
{
    std::stable_sort(objects.begin(), objects.end(), [&nameKey](const QJsonObject &a, const QJsonObject &b) {
        return facetNameLess(a.value(nameKey).toString(), b.value(nameKey).toString());
    });
    QJsonArray out;
    for (const QJsonObject &object : std::as_const(objects))
        out.append(object);
    return out;
}

} // namespace

bool isBookExpired(const QJsonObject &book)
{
    return Utils::isDateExpiredCpp(book.value(QLatin1String("expires_at")).toString());
}

// A book marked both planned and completed no longer counts as planned. A list name other than the
// four handled here sets no condition, so the book passes.
bool bookPassesList(const QJsonObject &book, const QString &list)
{
    if (list == QLatin1String("planned_to_read"))
        return bookInList(book, list) && !bookInList(book, QStringLiteral("completed"));
    if (list == QLatin1String("favorites") || list == QLatin1String("currently_reading")
        || list == QLatin1String("completed"))
        return bookInList(book, list);
    return true;
}

// All words must occur in one and the same name, in any order and also inside longer words: "lee
// ann" matches "Joanna Lee". Words spread over two authors don't match, and a blank query matches
// no book.
bool bookMatchesAuthor(const QJsonObject &book, const QString &authorQuery)
{
    const QStringList words = authorQuery.toLower().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    for (const QString &name : authorNamesOfBook(book)) {
        const QString lower = name.toLower();
        if (std::all_of(words.begin(), words.end(), [&lower](const QString &w) { return lower.contains(w); }))
            return true;
    }
    return false;
}

// Tests a single book without building a record. Expiry is not among the conditions, and the text
// query is the `query` argument, not something read from the map. The map is converted anew on
// each call, so this suits single books rather than whole lists.
bool bookMatchesQuery(const QJsonObject &book, const QVariantMap &parameters, const QString &query,
                      const SmartQueryFilter *filter)
{
    return bookMeets(book, BookConditions(parameters), query, filter);
}

// Does the costly work per book ahead of the searches: parsing the date and lower-casing the
// texts. The record is a snapshot, so a book that changes needs a new one.
LocalBookRecord localBookRecord(const QJsonObject &book)
{
    LocalBookRecord record;
    record.book = book;
    // Absent or unreadable text gives an invalid date, which the search treats as no expiry.
    record.expiresAt = QDateTime::fromString(book.value(QLatin1String("expires_at")).toString(), Qt::ISODateWithMs);
    // The same texts, in the same order, as textMatchScore reads.
    record.titleLower = book.value(QLatin1String("title")).toString().toLower();
    for (const QString &name : authorNamesOfBook(book))
        record.otherTextsLower.append(name.toLower());
    // Missing fields add empty texts, which do no harm: a query that isn't empty is never found in
    // them.
    record.otherTextsLower.append(book.value(QLatin1String("summary")).toString().toLower());
    record.otherTextsLower.append(book.value(QLatin1String("publisher_name")).toString().toLower());
    for (const QJsonValue &tag : book.value(QLatin1String("tags")).toArray())
        record.otherTextsLower.append(tag.toString().toLower());
    for (const QJsonValue &category : book.value(QLatin1String("categories")).toArray())
        record.otherTextsLower.append(category.toObject().value(QLatin1String("name")).toString().toLower());
    for (const QJsonValue &series : book.value(QLatin1String("series")).toArray())
        record.otherTextsLower.append(series.toObject().value(QLatin1String("title")).toString().toLower());
    return record;
}

LocalBookRecords localBookRecords(const QJsonArray &books)
{
    LocalBookRecords records;
    records.reserve(books.size());
    for (const QJsonValue &value : books)
        records.append(localBookRecord(value.toObject()));
    return records;
}

// Gives 2 for a hit in the title, 1 for a hit in any other text and 0 for none; further hits don't
// add up. The query must be lower-case like the texts it is looked for in, and callers keep an
// empty one away.
int recordTextMatchScore(const LocalBookRecord &record, const QString &query)
{
    if (record.titleLower.contains(query))
        return 2;
    for (const QString &text : record.otherTextsLower) {
        if (text.contains(query))
            return 1;
    }
    return 0;
}

// Copies the books out of the pointed-to records, so the result stays valid after `records` is
// gone.
QList<QJsonObject> matchingBooks(const LocalBookRecords &records, const QVariantMap &parameters)
{
    const QList<const LocalBookRecord *> kept = matchingRecords(records, parameters);
    QList<QJsonObject> out;
    out.reserve(kept.size());
    for (const LocalBookRecord *record : kept)
        out.append(record->book);
    return out;
}

QList<QJsonObject> matchingBooks(const QJsonArray &books, const QVariantMap &parameters)
{
    // The converted list is a temporary that lives until the inner call returns, which is long
    // enough because the result holds copies.
    return matchingBooks(localBookRecords(books), parameters);
}

LocalBooksPage localBooksPage(const LocalBookRecords &records, const QVariantMap &parameters, int page)
{
    const QList<const LocalBookRecord *> matches = matchingRecords(records, parameters);
    LocalBooksPage out;
    out.perPage = variantInt(parameters.value(QStringLiteral("per_page")));
    // A page size below 1 falls back to 25, so that each page moves on by at least one book.
    if (out.perPage < 1)
        out.perPage = 25;
    // Counts every match, not just this page, so that the caller can work out how many pages there
    // are.
    out.total = int(matches.size());
    // Only the page's books are copied out.
    const qint64 start = qint64(out.perPage) * (qint64(qMax(page, 1)) - 1);
    // With 60 matches and 25 per page, page 3 runs from 50 up to 60 and holds ten books; page 4
    // would start at 75, past the end, and comes out empty. Pages below 1 are read as page 1. The
    // 64-bit numbers keep a large page number from overflowing when multiplied.
    const qint64 end = qMin<qint64>(start + out.perPage, matches.size());
    for (qint64 i = start; i < end; ++i)
        out.items.append(matches.at(qsizetype(i))->book);
    return out;
}

LocalBooksPage localBooksPage(const QJsonArray &books, const QVariantMap &parameters, int page)
{
    return localBooksPage(localBookRecords(books), parameters, page);
}

// Returns the book with `position` taken over if it is newer than the book's own, and otherwise
// unchanged. A position without a readable "updated_at" can't be compared and is ignored.
QJsonObject mergeReadingPositionIntoBook(QJsonObject book, const QJsonObject &position)
{
    const QDateTime updated = dateFromJson(position.value(QLatin1String("updated_at")));
    if (!updated.isValid())
        return book;
    const QDateTime own = dateFromJson(
        book.value(QLatin1String("reading_position")).toObject().value(QLatin1String("updated_at")));
    // Equal times keep what the book has, so merging the same position twice changes nothing. A
    // book with no readable time of its own takes the new position.
    if (own.isValid() && !(updated > own))
        return book;
    book.insert(QStringLiteral("reading_position"), position);
    const QDateTime lastRead = dateFromJson(book.value(QLatin1String("last_read_at")));
    // This date only moves forward: a position newer than the old position but older than the last
    // reading leaves it alone.
    if (!lastRead.isValid() || updated > lastRead)
        book.insert(QStringLiteral("last_read_at"), updated.toString(Qt::ISODateWithMs));
    // A completed book that is opened again stays off the currently reading list, and a book
    // already on that list isn't added twice.
    if (!bookInList(book, QStringLiteral("completed")) && !bookInList(book, QStringLiteral("currently_reading"))) {
        QJsonArray lists = book.value(QLatin1String("lists")).toArray();
        lists.append(QStringLiteral("currently_reading"));
        book.insert(QStringLiteral("lists"), lists);
    }
    return book;
}

// Collects in one pass what the filters and the sidebar offer. Shelves and series carry counts of
// books and, within those, of articles; categories, authors and tags are only listed.
QJsonObject facetsOfBooks(const QJsonArray &books)
{
    // Insertion order is kept only to make equal names come out the same way
    // every time; the order itself is by name.
    QHash<int, QJsonObject> shelves;
    QList<int> shelfOrder;
    QHash<int, QJsonObject> categories;
    QList<int> categoryOrder;
    QHash<QString, QJsonObject> series;
    QStringList seriesOrder;
    QSet<QString> authors;
    QSet<QString> tags;

    // Articles go into both numbers: three books of which one is an article give count 3 and
    // articleCount 1.
    const auto bump = [](QJsonObject &facet, bool article) {
        facet.insert(QStringLiteral("count"), facet.value(QLatin1String("count")).toInt() + 1);
        if (article)
            facet.insert(QStringLiteral("articleCount"), facet.value(QLatin1String("articleCount")).toInt() + 1);
    };

    for (const QJsonValue &value : books) {
        const QJsonObject book = value.toObject();
        if (isBookExpired(book))
            continue;
        const bool article = book.value(QLatin1String("type")).toString() == QLatin1String("article");
        for (const QJsonValue &entry : book.value(QLatin1String("bookshelves")).toArray()) {
            const QJsonObject shelf = entry.toObject();
            const int id = jsonInt(shelf.value(QLatin1String("id")));
            auto found = shelves.find(id);
            if (found == shelves.end()) {
                QJsonObject facet;
                if (shelf.contains(QLatin1String("id")))
                    facet.insert(QStringLiteral("id"), shelf.value(QLatin1String("id")));
                if (shelf.contains(QLatin1String("name")))
                    facet.insert(QStringLiteral("name"), shelf.value(QLatin1String("name")));
                facet.insert(QStringLiteral("smart"), shelf.value(QLatin1String("smart")).toBool(false));
                facet.insert(QStringLiteral("count"), 0);
                facet.insert(QStringLiteral("articleCount"), 0);
                // The facet takes its name from the first book that mentions the shelf and starts
                // at 0, because the bump below counts the current book.
                found = shelves.insert(id, facet);
                shelfOrder.append(id);
            }
            bump(*found, article);
        }
        for (const QJsonValue &entry : book.value(QLatin1String("categories")).toArray()) {
            const QJsonObject category = entry.toObject();
            const int id = jsonInt(category.value(QLatin1String("id")));
            if (!categories.contains(id))
                categoryOrder.append(id);
            QJsonObject facet;
            if (category.contains(QLatin1String("id")))
                facet.insert(QStringLiteral("id"), category.value(QLatin1String("id")));
            if (category.contains(QLatin1String("name")))
                facet.insert(QStringLiteral("name"), category.value(QLatin1String("name")));
            // Each later book overwrites the facet, so the name from the last one stands, while
            // categoryOrder keeps the place of the first.
            categories.insert(id, facet);
        }
        for (const QString &name : authorNamesOfBook(book)) {
            if (!name.isEmpty())
                authors.insert(name);
        }
        for (const QJsonValue &tag : book.value(QLatin1String("tags")).toArray()) {
            const QString text = tag.toString();
            if (!text.isEmpty())
                tags.insert(text);
        }
        for (const QJsonValue &entry : book.value(QLatin1String("series")).toArray()) {
            const QJsonObject object = entry.toObject();
            const int id = jsonInt(object.value(QLatin1String("id")));
            const QString title = object.value(QLatin1String("title")).toString();
            if (title.isEmpty())
                continue;
            // Series without an id are told apart by title. The prefix keeps the two kinds of key
            // separate: a series with id 7 has the key "7", and one without an id titled "7" has
            // "title:7".
            const QString key = id != 0 ? QString::number(id) : QStringLiteral("title:") + title;
            auto found = series.find(key);
            if (found == series.end()) {
                QJsonObject facet{{QStringLiteral("title"), title},
                                  {QStringLiteral("count"), 0},
                                  {QStringLiteral("articleCount"), 0}};
                if (id != 0)
                    facet.insert(QStringLiteral("id"), id);
                found = series.insert(key, facet);
                seriesOrder.append(key);
            }
            bump(*found, article);
        }
    }

    QList<QJsonObject> shelfList;
    // Read back through the order list, because a QHash has no fixed order of its own and the
    // stable sort would pass that on to equal names.
    for (int id : std::as_const(shelfOrder))
        shelfList.append(shelves.value(id));
    QList<QJsonObject> categoryList;
    for (int id : std::as_const(categoryOrder))
        categoryList.append(categories.value(id));
    QList<QJsonObject> seriesList;
    for (const QString &key : std::as_const(seriesOrder))
        seriesList.append(series.value(key));

    return QJsonObject{
        {QStringLiteral("bookshelves"), sortedObjects(shelfList, QStringLiteral("name"))},
        {QStringLiteral("categories"), sortedObjects(categoryList, QStringLiteral("name"))},
        {QStringLiteral("authors"), sortedStrings(authors)},
        {QStringLiteral("tags"), sortedStrings(tags)},
        {QStringLiteral("series"), sortedObjects(seriesList, QStringLiteral("title"))},
    };
}

// Counts the matching books per group key. An unknown "group_by" gives an empty array. A book with
// two keys counts in both groups, so the counts can add up to more than the number of books.
QJsonArray localGroups(const LocalBookRecords &records, const QVariantMap &parameters)
{
    const QString groupBy = parameters.value(QStringLiteral("group_by")).toString();
    if (!bookGroupingKeys().contains(groupBy))
        return QJsonArray();
    QVariantMap everyGroup = parameters;
    // The chosen group is dropped from the conditions; otherwise only books of that group would be
    // counted and the other groups would lose theirs.
    everyGroup.remove(KeyParam_Group);
    QHash<QString, qint32> counts;
    for (const LocalBookRecord *record : matchingRecords(records, everyGroup)) {
        for (const QString &key : groupKeysOfBook(record->book, groupBy))
            ++counts[key];
    }
    QList<GroupCount> groups;
    groups.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        groups.append(GroupCount{it.key(), it.value()});
    // The groups arrive in hash order, so their final order comes from this call alone.
    sortAndCapGroups(groups, groupBy);
    QJsonArray out;
    for (const GroupCount &group : std::as_const(groups))
        out.append(QJsonObject{{QStringLiteral("key"), group.key}, {QStringLiteral("count"), group.count}});
    return out;
}

QJsonArray localGroups(const QJsonArray &books, const QVariantMap &parameters)
{
    return localGroups(localBookRecords(books), parameters);
}
