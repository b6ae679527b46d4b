/*
 * Filters, sorts and pages highlights and reviews held as JSON records, without asking a server.
 * highlightRecord() and reviewRecord() first build records with the book nested under "book", and
 * the other functions rely on that shape. A page request then runs through the matching function,
 * which drops and sorts records, and cutPage(), which takes one page of the result. The facet and
 * colour functions collect the choices for filters from the records they are given. Nothing is
 * kept between calls: each result depends on the arguments alone.
 */
#include "localannotationsearch.h"

#include "booksort.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QColor>

#include <algorithm>
#include <cctype>
#include <numeric>

namespace {

// Only spaces separate words: "  Sea  Wolf " gives "sea" and "wolf". Blank text gives an empty
// list, which callers must check for, as containsAll() is true for no words.
QStringList words(const QString &text)
{
    return text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Words may stand in any order and inside longer words, so "art" is found in "heart". The
// comparison is case-sensitive, so the haystack must already be in lower case like the output of
// words().
bool containsAll(const QString &haystack, const QStringList &needles)
{
    return std::all_of(needles.begin(), needles.end(),
                       [&haystack](const QString &w) { return haystack.contains(w); });
}

// Gives one string for each array item, empty where the member is missing or not a string. A value
// that is not an array gives an empty list.
QStringList memberTexts(const QJsonValue &array, const QString &member)
{
    QStringList out;
    for (const QJsonValue &item : array.toArray())
        out.append(item.toObject().value(member).toString());
    return out;
}

QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &item : array.toArray())
        out.append(item.toString());
    return out;
}

// One author's name must hold all the words of one request: "smith john" finds "John A. Smith",
// but not a book by "John Brown" and "Ann Smith".
bool authorRequested(const QJsonObject &book, const QStringList &requested)
{
    const QStringList names = memberTexts(book.value(QLatin1String("authors")), QStringLiteral("name"));
    for (const QString &request : requested) {
        const QStringList parts = words(request);
        // Without this, a blank request would match every book that has an author.
        if (parts.isEmpty())
            continue;
        for (const QString &name : names) {
            if (containsAll(name.toLower(), parts))
                return true;
        }
    }
    return false;
}

// The filters that highlights and reviews share.
bool passesTypes(const QJsonObject &book, const QVariantMap &parameters)
{
    // An empty list means no filter, as it does for authors and query words below.
    const QStringList types = variantStrings(parameters.value(QStringLiteral("types")));
    return types.isEmpty() || types.contains(bookTypeOf(book));
}

bool passesAuthors(const QJsonObject &book, const QVariantMap &parameters)
{
    const QStringList authors = variantStrings(parameters.value(QStringLiteral("authors")));
    return authors.isEmpty() || authorRequested(book, authors);
}

// Expects text already in lower case, as highlightSearchText() and reviewSearchText() return it.
bool passesText(const QString &searchText, const QVariantMap &parameters)
{
    const QStringList parts = words(parameters.value(QStringLiteral("query")).toString());
    return parts.isEmpty() || containsAll(searchText, parts);
}

// Milliseconds since the epoch put dates written in different time zones on one scale, so they
// compare by moment and not by their text.
qint64 instantOf(const QJsonValue &value)
{
    // Records without a readable date share the instant 0, before every real one.
    const QDateTime date = dateFromJson(value);
    return date.isValid() ? date.toMSecsSinceEpoch() : 0;
}

int perPageOf(const QVariantMap &parameters)
{
    const int perPage = variantInt(parameters.value(QStringLiteral("per_page")));
    // Sizes below 1 fall back to 16, so cutPage() is not given a zero or negative page size.
    return perPage < 1 ? 16 : perPage;
}

// Works for page types that have perPage, total and items. The total counts the matches before the
// cut, so a caller can work out how many pages there are.
template<typename Page>
Page cutPage(const QList<QJsonObject> &matches, int perPage, int page)
{
    Page out;
    out.perPage = perPage;
    out.total = int(matches.size());
    out.items = pageItems(matches, perPage, page);
    return out;
}

// In a nested book "id" stands for the remote id, which is how LibraryBookRoles reads it. Any
// other "id" the book carried is removed first, so it can't pass for a remote one when there is
// none.
QJsonObject bookCopy(const QJsonObject &book, int remoteId)
{
    QJsonObject copy = book;
    copy.remove(QStringLiteral("id"));
    if (remoteId > 0)
        copy.insert(QStringLiteral("id"), remoteId);
    return copy;
}

int remoteIdOfBook(const QJsonObject &book)
{
    const QJsonValue value = book.value(QLatin1String("remote_id"));
    // A missing field gives -1, and callers take only ids above 0 as real.
    return value.isUndefined() ? -1 : jsonInt(value);
}

// A QSet has no dependable order, so the names are sorted to give the same list each time.
QJsonArray sortedFacetStrings(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end(), facetNameLess);
    return QJsonArray::fromStringList(list);
}

QString highlightSearchText(const QJsonObject &record)
{
    const QJsonObject book = record.value(QLatin1String("book")).toObject();
    QStringList parts{record.value(QLatin1String("quote_text")).toString(),
                      record.value(QLatin1String("note")).toString(),
                      book.value(QLatin1String("title")).toString()};
    parts += memberTexts(book.value(QLatin1String("authors")), QStringLiteral("name"));
    parts += texts(record.value(QLatin1String("tags")));
    parts += texts(book.value(QLatin1String("tags")));
    parts += memberTexts(book.value(QLatin1String("categories")), QStringLiteral("name"));
    // The line breaks keep a word from matching across two parts: "sea" followed by "son" is not
    // found as "season". Different query words may still be found in different parts, one in the
    // note and one in the title.
    return parts.join(QLatin1Char('\n')).toLower();
}

// Unlike highlights, reviews add no tags of their own; the tags searched are the book's.
QString reviewSearchText(const QJsonObject &record)
{
    const QJsonObject book = record.value(QLatin1String("book")).toObject();
    QStringList parts{record.value(QLatin1String("text")).toString(), book.value(QLatin1String("title")).toString()};
    parts += memberTexts(book.value(QLatin1String("authors")), QStringLiteral("name"));
    parts += texts(book.value(QLatin1String("tags")));
    parts += memberTexts(book.value(QLatin1String("categories")), QStringLiteral("name"));
    return parts.join(QLatin1Char('\n')).toLower();
}

} // namespace

// Starts from the stored metadata, so fields not named here pass through unchanged, while the ids
// of the entry replace those in the metadata.
QJsonObject highlightRecord(const HighlightEntry &entry, const QJsonObject &book)
{
    QJsonObject record = entry.metadata;
    record.remove(QStringLiteral("local_changes"));
    // Removed even when there is no new id to insert, so that an id left in the metadata can't
    // outlive the entry's own remoteId.
    record.remove(QStringLiteral("id"));
    if (entry.remoteId > 0)
        record.insert(QStringLiteral("id"), entry.remoteId);
    record.insert(QStringLiteral("local_id"), entry.localId);
    record.insert(QStringLiteral("local_book_id"), entry.localBookId);
    const QJsonValue added = record.value(QLatin1String("added_at"));
    // A date string in the metadata wins. Otherwise the entry's milliseconds are written as UTC
    // text, so 1000 becomes "1970-01-01T00:00:01.000Z"; with neither, the field is left as it was.
    if (!(added.isString() && !added.toString().isEmpty()) && entry.addedAt > 0) {
        record.insert(QStringLiteral("added_at"),
                      QDateTime::fromMSecsSinceEpoch(entry.addedAt, Qt::UTC).toString(Qt::ISODateWithMs));
    }
    const int remoteId = remoteIdOfBook(book);
    if (remoteId > 0)
        record.insert(QStringLiteral("book_id"), remoteId);
    record.insert(QStringLiteral("book"), bookCopy(book, remoteId));
    return record;
}

// A record must pass every filter that is set. Within the tags, categories, types or authors
// filter one match is enough, while the query needs all its words.
bool highlightMatches(const QJsonObject &record, const QVariantMap &parameters)
{
    if (!passesText(highlightSearchText(record), parameters))
        return false;
    // Colours are compared without regard to case, so "#FED000" matches "#fed000"; the tags
    // further down must match exactly.
    const QString color = parameters.value(QStringLiteral("color")).toString().toLower();
    if (!color.isEmpty() && record.value(QLatin1String("color")).toString().toLower() != color)
        return false;
    const QJsonObject book = record.value(QLatin1String("book")).toObject();
    if (!passesTypes(book, parameters))
        return false;
    const QStringList tags = variantStrings(parameters.value(QStringLiteral("tags")));
    if (!tags.isEmpty()) {
        // A tag counts whether it is on the highlight or on its book.
        const QStringList own = texts(record.value(QLatin1String("tags"))) + texts(book.value(QLatin1String("tags")));
        if (std::none_of(own.begin(), own.end(), [&tags](const QString &t) { return tags.contains(t); }))
            return false;
    }
    const QVariantList categoryIds = parameters.value(QStringLiteral("category_ids")).toList();
    if (!categoryIds.isEmpty()) {
        // Ids on both sides are brought to int, so the numeric type they arrive in doesn't affect
        // the match.
        QSet<int> wanted;
        for (const QVariant &id : categoryIds)
            wanted.insert(variantInt(id));
        const QJsonArray categories = book.value(QLatin1String("categories")).toArray();
        if (std::none_of(categories.begin(), categories.end(), [&wanted](const QJsonValue &c) {
                return wanted.contains(jsonInt(c.toObject().value(QLatin1String("id"))));
            }))
            return false;
    }
    return passesAuthors(book, parameters);
}

QList<QJsonObject> matchingHighlights(const QList<QJsonObject> &records, const QVariantMap &parameters)
{
    // Holds the sort keys beside the record, so that each date is parsed once and not again at
    // every comparison.
    struct Keyed
    {
        qint64 added;
        int localId;
        QJsonObject record;
    };
    QList<Keyed> kept;
    for (const QJsonObject &record : records) {
        if (highlightMatches(record, parameters))
            kept.append({instantOf(record.value(QLatin1String("added_at"))),
                         jsonInt(record.value(QLatin1String("local_id"))), record});
    }
    // Newest first, and for equal times the higher local id first: records with time and id (500,
    // 3), (900, 1) and (500, 7) come out as ids 1, 7, 3.
    std::stable_sort(kept.begin(), kept.end(), [](const Keyed &a, const Keyed &b) {
        if (a.added != b.added)
            return a.added > b.added;
        return a.localId > b.localId;
    });
    QList<QJsonObject> out;
    out.reserve(kept.size());
    for (const Keyed &k : std::as_const(kept))
        out.append(k.record);
    return out;
}

LocalHighlightsPage pageOfHighlights(const QList<QJsonObject> &records, const QVariantMap &parameters, int page)
{
    // Filters and sorts all the records again for each page, so pages fit together only while
    // records and parameters stay the same.
    return cutPage<LocalHighlightsPage>(matchingHighlights(records, parameters), perPageOf(parameters), page);
}

// Takes no filter parameters, so the choices cover all the records passed in.
QJsonObject localHighlightFacets(const QList<QJsonObject> &records)
{
    QHash<int, QJsonObject> categories;
    QList<int> categoryOrder;
    QSet<QString> authors;
    QSet<QString> highlightTags;
    QSet<QString> bookTags;
    for (const QJsonObject &record : records) {
        const QJsonObject book = record.value(QLatin1String("book")).toObject();
        for (const QJsonValue &entry : book.value(QLatin1String("categories")).toArray()) {
            const QJsonObject category = entry.toObject();
            const int id = jsonInt(category.value(QLatin1String("id")));
            // Must come before the insert below, which makes the id known; in the other order no
            // category would be listed. A category met again keeps its place but takes the latest
            // name.
            if (!categories.contains(id))
                categoryOrder.append(id);
            categories.insert(id, QJsonObject{{QStringLiteral("id"), category.value(QLatin1String("id"))},
                                              {QStringLiteral("name"), category.value(QLatin1String("name"))}});
        }
        for (const QString &name : memberTexts(book.value(QLatin1String("authors")), QStringLiteral("name"))) {
            if (!name.isEmpty())
                authors.insert(name);
        }
        for (const QString &tag : texts(record.value(QLatin1String("tags")))) {
            if (!tag.isEmpty())
                highlightTags.insert(tag);
        }
        for (const QString &tag : texts(book.value(QLatin1String("tags")))) {
            if (!tag.isEmpty())
                bookTags.insert(tag);
        }
    }
    QList<QJsonObject> categoryList;
    for (int id : std::as_const(categoryOrder))
        categoryList.append(categories.value(id));
    // Categories with equal names keep the order in which they were first met, as the sort is
    // stable.
    std::stable_sort(categoryList.begin(), categoryList.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return facetNameLess(a.value(QLatin1String("name")).toString(), b.value(QLatin1String("name")).toString());
    });
    QJsonArray categoryArray;
    for (const QJsonObject &category : std::as_const(categoryList))
        categoryArray.append(category);
    return QJsonObject{
        {QStringLiteral("categories"), categoryArray},
        {QStringLiteral("authors"), sortedFacetStrings(authors)},
        {QStringLiteral("tags"), sortedFacetStrings(highlightTags | bookTags)},
        {QStringLiteral("highlightTags"), sortedFacetStrings(highlightTags)},
    };
}

// Gives the hue in degrees, or -1 for text not of the form "#rrggbb": "#00ff00" gives 120, "#0f0"
// gives -1.
double colorHue(const QString &color)
{
    if (color.size() != 7 || !color.startsWith(QLatin1Char('#')))
        return -1;
    for (qsizetype i = 1; i < color.size(); ++i) {
        // isxdigit() is defined only for values that fit an unsigned char, so characters beyond
        // ASCII are turned away before it is called.
        if (color.at(i).unicode() > 0x7f || !isxdigit(color.at(i).unicode()))
            return -1;
    }
    const QColor parsed = QColor::fromString(color);
    if (!parsed.isValid())
        return -1;
    const float hue = parsed.toHsl().hslHueF();
    // Greys, black and white have no hue and Qt reports -1 for them. They get 0, since -1 would
    // make callers take them for unreadable colours.
    if (hue < 0)
        return 0;
    return double(hue) * 360.0;
}

// Lists each colour once, in lower case and by hue: "#0000FF", "#ff0000", "#0000ff" give "#ff0000"
// (0) and then "#0000ff" (240).
QStringList localHighlightColors(const QList<QJsonObject> &records)
{
    QStringList colors;
    QList<double> hues;
    for (const QJsonObject &record : records) {
        const QString color = record.value(QLatin1String("color")).toString().toLower();
        const double hue = colorHue(color);
        if (hue >= 0 && !colors.contains(color)) {
            colors.append(color);
            hues.append(hue);
        }
    }
    // Positions are sorted in place of the colours, because the comparison looks up hues by
    // position and both lists must stay aligned.
    QList<qsizetype> order(colors.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&hues](qsizetype a, qsizetype b) { return hues[a] < hues[b]; });
    QStringList out;
    for (qsizetype i : std::as_const(order))
        out.append(colors.at(i));
    return out;
}

// Copies only the named fields, where highlightRecord() keeps all the metadata. A field the review
// lacks is written as null, so these keys are present in every record.
QJsonObject reviewRecord(int localBookId, int remoteId, const QJsonObject &review, const QJsonObject &book)
{
    const auto orNull = [&review](const char *key) {
        const QJsonValue value = review.value(QLatin1String(key));
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    };
    QJsonObject record{
        {QStringLiteral("text"), orNull("text")},
        {QStringLiteral("rating"), orNull("rating")},
        {QStringLiteral("added_at"), orNull("added_at")},
        {QStringLiteral("updated_at"), orNull("updated_at")},
        {QStringLiteral("local_book_id"), localBookId},
    };
    if (remoteId > 0)
        record.insert(QStringLiteral("id"), remoteId);
    const int bookRemoteId = remoteIdOfBook(book);
    if (bookRemoteId > 0)
        record.insert(QStringLiteral("book_id"), bookRemoteId);
    record.insert(QStringLiteral("book"), bookCopy(book, bookRemoteId));
    return record;
}

// Applies the shared filters and the book's tags; colour and category parameters have no effect on
// reviews.
bool reviewMatches(const QJsonObject &record, const QVariantMap &parameters)
{
    if (!passesText(reviewSearchText(record), parameters))
        return false;
    const QJsonObject book = record.value(QLatin1String("book")).toObject();
    if (!passesTypes(book, parameters))
        return false;
    const QStringList tags = variantStrings(parameters.value(QStringLiteral("tags")));
    if (!tags.isEmpty()) {
        const QStringList own = texts(book.value(QLatin1String("tags")));
        if (std::none_of(own.begin(), own.end(), [&tags](const QString &t) { return tags.contains(t); }))
            return false;
    }
    return passesAuthors(book, parameters);
}

// Reads a sort such as "title-asc" as field and direction. Without a direction, as in "rating",
// the order is descending.
reviewLessThan::reviewLessThan(const QString &sort)
{
    const QStringList pieces = sort.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    m_field = pieces.value(0);
    const QString direction = pieces.value(1);
    static const QStringList ascendable = {QStringLiteral("added_at"), QStringLiteral("created_at"),
                                           QStringLiteral("title"), QStringLiteral("author"),
                                           QStringLiteral("rating")};
    // A field outside the list sorts descending even when "asc" is asked for.
    m_ascending = direction == QLatin1String("asc") && ascendable.contains(m_field);
}

// Compares by the chosen field, then by date added, then by local book id. Other fields,
// "created_at" among them, go straight to the date.
bool reviewLessThan::operator()(const QJsonObject &a, const QJsonObject &b) const
{
    const auto authorText = [](const QJsonObject &record) {
        const QJsonArray authors = record.value(QLatin1String("book")).toObject().value(QLatin1String("authors")).toArray();
        // A book without authors sorts under "Unknown", among the names with U.
        if (authors.isEmpty())
            return QStringLiteral("Unknown");
        return memberTexts(authors, QStringLiteral("name")).join(QStringLiteral(", "));
    };
    int order = 0;
    if (m_field == QLatin1String("title")) {
        const QString ta = a.value(QLatin1String("book")).toObject().value(QLatin1String("title")).toString();
        const QString tb = b.value(QLatin1String("book")).toObject().value(QLatin1String("title")).toString();
        // Compares character codes, so capitals come before small letters: "Zoo" is before
        // "apple".
        order = ta < tb ? -1 : (tb < ta ? 1 : 0);
    } else if (m_field == QLatin1String("author")) {
        const QString ta = authorText(a);
        const QString tb = authorText(b);
        order = ta < tb ? -1 : (tb < ta ? 1 : 0);
    } else if (m_field == QLatin1String("rating")) {
        // A null or missing rating counts as 0, so unrated reviews come last in descending order.
        const double ra = a.value(QLatin1String("rating")).toDouble(0);
        const double rb = b.value(QLatin1String("rating")).toDouble(0);
        order = ra < rb ? -1 : (rb < ra ? 1 : 0);
    }
    if (order == 0) {
        const qint64 ia = instantOf(a.value(QLatin1String("added_at")));
        const qint64 ib = instantOf(b.value(QLatin1String("added_at")));
        order = ia < ib ? -1 : (ib < ia ? 1 : 0);
    }
    if (order == 0) {
        const int la = jsonInt(a.value(QLatin1String("local_book_id")));
        const int lb = jsonInt(b.value(QLatin1String("local_book_id")));
        order = la < lb ? -1 : (lb < la ? 1 : 0);
    }
    // The direction covers the tie-breaks too: two reviews rated 4 come oldest first when
    // ascending and newest first when descending. Full equality gives false both ways, as
    // std::stable_sort requires.
    return m_ascending ? order < 0 : order > 0;
}

QList<QJsonObject> matchingReviews(const QList<QJsonObject> &records, const QVariantMap &parameters)
{
    QList<QJsonObject> kept;
    for (const QJsonObject &record : records) {
        if (reviewMatches(record, parameters))
            kept.append(record);
    }
    // A missing "sort" arrives as an empty string, which gives the newest reviews first.
    std::stable_sort(kept.begin(), kept.end(), reviewLessThan(parameters.value(QStringLiteral("sort")).toString()));
    return kept;
}

LocalReviewsPage pageOfReviews(const QList<QJsonObject> &records, const QVariantMap &parameters, int page)
{
    return cutPage<LocalReviewsPage>(matchingReviews(records, parameters), perPageOf(parameters), page);
}
