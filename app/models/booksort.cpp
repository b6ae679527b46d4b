/*
 * Orders JSON book records by a chosen sort and reads the fields, dates and integers that the
 * order depends on. The sort parameters become a BookSortSpec, each book becomes a BookSortKey for
 * that spec, and compareBookSortKeys decides from two keys and the spec alone. sortBooks builds
 * one key per book up front, while bookSortLessThan builds two on each call. The query must be
 * trimmed and lowercased before it gets here by any way other than bookSortSpec, which does that
 * itself.
 */
#include "booksort.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Names accepted before the dash of a sort string. The series_index key is left out, so it can't
// be asked for by name; bookSortSpec sets it directly.
const QSet<QString> &sortKeys()
{
    static const QSet<QString> keys = {
        QStringLiteral("relevance"),    QStringLiteral("added_at"),    QStringLiteral("created_at"),
        QStringLiteral("last_read_at"), QStringLiteral("published_at"), QStringLiteral("file_size"),
        QStringLiteral("title"),        QStringLiteral("author"),      QStringLiteral("reading_progress"),
    };
    return keys;
}

// Milliseconds of ordinary dates stay far below 2^53, so the double holds them exactly and
// bookSortKey can turn the number back into a qint64. A missing or unreadable date leaves hasValue
// false.
BookSortValue dateValue(const QJsonValue &value)
{
    BookSortValue out;
    const QDateTime date = dateFromJson(value);
    if (date.isValid()) {
        out.hasValue = true;
        out.number = double(date.toMSecsSinceEpoch());
    }
    return out;
}

// Only the text is folded, so a query with capitals would not match. An empty query is found in
// every text.
bool containsLower(const QString &text, const QString &query)
{
    return text.toLower().contains(query);
}

} // namespace

int jsonInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast because converting a double that doesn't fit an int is
    // undefined. 7.0 gives 7, while 7.5 and 3e9 give 0; NaN fails the first test, being unequal to
    // itself.
    if (number != std::floor(number) || number < INT_MIN || number > INT_MAX)
        return 0;
    return int(number);
}

int variantInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    // Text must be a whole number: " 12 " gives 12 and "12.5" gives 0. Other types go through
    // double below and lose their fraction, so a numeric 12.9 gives 12.
    if (value.typeId() == QMetaType::QString) {
        const int parsed = value.toString().trimmed().toInt(&ok);
        return ok ? parsed : 0;
    }
    const double number = value.toDouble(&ok);
    // NaN would pass both range comparisons, hence the separate test for a finite number.
    if (!ok || !std::isfinite(number) || number < INT_MIN || number > INT_MAX)
        return 0;
    return int(number);
}

QStringList variantStrings(const QVariant &value)
{
    QStringList out;
    for (const QVariant &item : value.toList())
        out.append(item.toString());
    return out;
}

QString bookTypeOf(const QJsonObject &book)
{
    const QJsonValue type = book.value(QLatin1String("type"));
    return type.isString() ? type.toString() : QStringLiteral("book");
}

QJsonArray pageItems(const QList<QJsonObject> &items, int perPage, int page)
{
    QJsonArray out;
    const qint64 start = qint64(perPage) * (qint64(qMax(page, 1)) - 1);
    // With 45 items and 20 per page, page 3 covers 40 to 44. Page 4 starts at 60 with the end cut
    // to 45, so the loop doesn't run and the array is empty.
    const qint64 end = qMin<qint64>(start + perPage, items.size());
    for (qint64 i = start; i < end; ++i)
        out.append(items.at(qsizetype(i)));
    return out;
}

bool facetNameLess(const QString &a, const QString &b)
{
    // Names that differ only in case still need a fixed order, so the plain comparison decides:
    // "Art" comes before "art".
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

QDateTime dateFromJson(const QJsonValue &value)
{
    // Callers test isValid(): a value that isn't text and a text that doesn't parse both give an
    // invalid date.
    if (!value.isString())
        return QDateTime();
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QStringList authorNamesOfBook(const QJsonObject &book)
{
    QStringList names;
    for (const QJsonValue &author : book.value(QLatin1String("authors")).toArray())
        names.append(author.toObject().value(QLatin1String("name")).toString());
    return names;
}

bool bookInList(const QJsonObject &book, const QString &list)
{
    return book.value(QLatin1String("lists")).toArray().contains(QJsonValue(list));
}

// The first entry with the id wins, and a book outside the series gives an empty object. An entry
// without a usable id reads as 0, so the id passed in should be nonzero; bookSortSpec chooses the
// series order only then.
QJsonObject seriesEntryOfBook(const QJsonObject &book, int seriesId)
{
    for (const QJsonValue &entry : book.value(QLatin1String("series")).toArray()) {
        const QJsonObject object = entry.toObject();
        if (jsonInt(object.value(QLatin1String("id"))) == seriesId)
            return object;
    }
    return QJsonObject();
}

// Returns at the first match, so scores don't add up: 2 for the title, 1 for any other field, 0
// for none. The query must be lowercase. An empty one would match every title, which is why
// bookSortValue checks for it first.
int textMatchScore(const QJsonObject &book, const QString &query)
{
    if (containsLower(book.value(QLatin1String("title")).toString(), query))
        return 2;
    for (const QString &name : authorNamesOfBook(book)) {
        if (containsLower(name, query))
            return 1;
    }
    if (containsLower(book.value(QLatin1String("summary")).toString(), query)
        || containsLower(book.value(QLatin1String("publisher_name")).toString(), query))
        return 1;
    for (const QJsonValue &tag : book.value(QLatin1String("tags")).toArray()) {
        if (containsLower(tag.toString(), query))
            return 1;
    }
    for (const QJsonValue &category : book.value(QLatin1String("categories")).toArray()) {
        if (containsLower(category.toObject().value(QLatin1String("name")).toString(), query))
            return 1;
    }
    for (const QJsonValue &series : book.value(QLatin1String("series")).toArray()) {
        if (containsLower(series.toObject().value(QLatin1String("title")).toString(), query))
            return 1;
    }
    return 0;
}

BookSortSpec parseBookSort(const QString &sort, const QString &query)
{
    BookSortSpec sortSpec;
    sortSpec.query = query;
    // Splits at the first dash: "title-asc" gives the key "title" and the direction "asc". A bare
    // "title" has no direction and falls through to relevance.
    const qsizetype dash = sort.indexOf(QLatin1Char('-'));
    const QString key = dash < 0 ? sort : sort.left(dash);
    const QString direction = dash < 0 ? QString() : sort.mid(dash + 1);
    if (sortKeys().contains(key)
        && (direction == QLatin1String("asc") || direction == QLatin1String("desc"))) {
        sortSpec.key = key;
        sortSpec.descending = direction == QLatin1String("desc");
        sortSpec.explicitSort = true;
        return sortSpec;
    }
    // explicitSort false makes compareBookSortKeys settle equal scores by time added. A caller
    // that asks for "relevance-desc" by name gets the same key without that step.
    sortSpec.key = QStringLiteral("relevance");
    sortSpec.descending = true;
    sortSpec.explicitSort = false;
    return sortSpec;
}

BookSortSpec bookSortSpec(const QVariantMap &parameters)
{
    const QString query = parameters.value(QStringLiteral("query")).toString().trimmed().toLower();
    const int seriesId = variantInt(parameters.value(QStringLiteral("series_id")));
    const QString sort = parameters.value(QStringLiteral("sort")).toString();
    // The series order applies only when no sort is given. With a sort, seriesId stays 0 in the
    // spec and ties are settled as for any other list.
    if (seriesId != 0 && sort.isEmpty()) {
        BookSortSpec sortSpec;
        sortSpec.key = QStringLiteral("series_index");
        sortSpec.query = query;
        sortSpec.descending = false;
        sortSpec.explicitSort = true;
        sortSpec.seriesId = seriesId;
        return sortSpec;
    }
    return parseBookSort(sort, query);
}

// Fills either number or text and leaves the other at its default, so the comparison finds the
// unused one equal. Without hasValue a book goes after those that have a value, in both
// directions.
BookSortValue bookSortValue(const QJsonObject &book, const QString &key, const QString &query, int seriesId)
{
    BookSortValue out;
    if (key == QLatin1String("series_index")) {
        const QJsonValue index = seriesEntryOfBook(book, seriesId).value(QLatin1String("index"));
        double number = std::nan("");
        if (index.isDouble()) {
            number = index.toDouble();
        } else if (index.isString()) {
            bool ok = false;
            const double parsed = index.toString().trimmed().toDouble(&ok);
            if (ok)
                number = parsed;
        }
        // A value that is no finite number has no place among the numbers;
        // counting it as no value keeps the comparison an ordering.
        if (std::isfinite(number)) {
            out.hasValue = true;
            out.number = number;
        }
        return out;
    }
    if (key == QLatin1String("added_at") || key == QLatin1String("created_at"))
        return dateValue(book.value(QLatin1String("added_at")));
    if (key == QLatin1String("last_read_at") || key == QLatin1String("published_at"))
        return dateValue(book.value(key));
    // A missing size counts as a value of 0, so such books lead an ascending order instead of
    // going last.
    if (key == QLatin1String("file_size")) {
        out.hasValue = true;
        out.number = book.value(QLatin1String("download_size")).toDouble(0);
        return out;
    }
    if (key == QLatin1String("title")) {
        out.hasValue = true;
        out.text = book.value(QLatin1String("title")).toString().toLower();
        return out;
    }
    if (key == QLatin1String("author")) {
        out.hasValue = true;
        // Books without authors take their place among the names under "unknown".
        if (book.value(QLatin1String("authors")).toArray().isEmpty())
            out.text = QStringLiteral("unknown");
        else
            out.text = authorNamesOfBook(book).join(QStringLiteral(", ")).toLower();
        return out;
    }
    if (key == QLatin1String("reading_progress")) {
        // Being on the completed list outranks any stored position. Otherwise the percentage is
        // taken as it is, or the position in the book is multiplied by 100, so 0.42 becomes 42. A
        // book with neither has no value.
        if (bookInList(book, QStringLiteral("completed"))) {
            out.hasValue = true;
            out.number = 100;
            return out;
        }
        const QJsonObject position = book.value(QLatin1String("reading_position")).toObject();
        if (position.contains(QLatin1String("percentage"))) {
            out.hasValue = true;
            out.number = position.value(QLatin1String("percentage")).toDouble(0);
        } else if (position.contains(QLatin1String("page_position_in_book"))) {
            out.hasValue = true;
            out.number = position.value(QLatin1String("page_position_in_book")).toDouble(0) * 100;
        }
        return out;
    }
    // Relevance ends up here. With no query every book scores 0 and the tie rules alone make the
    // order.
    out.hasValue = true;
    out.number = query.isEmpty() ? 0 : textMatchScore(book, query);
    return out;
}

BookSortKey bookSortKey(const QJsonObject &book, const BookSortSpec &sortSpec)
{
    BookSortKey key;
    key.book = book;
    key.value = bookSortValue(book, sortSpec.key, sortSpec.query, sortSpec.seriesId);
    // Sorted by the time added, the value is that time already: parsing the
    // date is most of what a key costs.
    if (sortSpec.key == QLatin1String("added_at") || sortSpec.key == QLatin1String("created_at")) {
        key.addedAt = key.value.hasValue ? qint64(key.value.number) : 0;
    } else {
        const QDateTime added = dateFromJson(book.value(QLatin1String("added_at")));
        key.addedAt = added.isValid() ? added.toMSecsSinceEpoch() : 0;
    }
    key.remoteId = jsonInt(book.value(QLatin1String("remote_id")));
    return key;
}

bool compareBookSortKeys(const BookSortKey &a, const BookSortKey &b, const BookSortSpec &sortSpec)
{
    if (a.value.hasValue && b.value.hasValue) {
        if (a.value.number != b.value.number)
            return sortSpec.descending ? a.value.number > b.value.number : a.value.number < b.value.number;
        if (a.value.text != b.value.text)
            return sortSpec.descending ? a.value.text > b.value.text : a.value.text < b.value.text;
        if (!sortSpec.explicitSort && a.addedAt != b.addedAt)
            return a.addedAt > b.addedAt;
    } else if (a.value.hasValue != b.value.hasValue) {
        // The book with a value goes first whatever the direction; descending is not consulted
        // here.
        return a.value.hasValue;
    }
    // Reached when the values tie or both are missing. Outside a series the higher remote id goes
    // first.
    if (sortSpec.seriesId == 0)
        return a.remoteId > b.remoteId;
    // In a series, books with a remote id come first by ascending id, then the others by time
    // added: ids 5, 0, 3 end up as 3, 5, 0.
    const bool aRemote = a.remoteId > 0;
    const bool bRemote = b.remoteId > 0;
    if (aRemote != bRemote)
        return aRemote;
    if (aRemote && a.remoteId != b.remoteId)
        return a.remoteId < b.remoteId;
    return a.addedAt < b.addedAt;
}

bool bookSortLessThan(const QJsonObject &a, const QJsonObject &b, const QVariantMap &parameters)
{
    return bookSortLessThan(a, b, bookSortSpec(parameters));
}

bool bookSortLessThan(const QJsonObject &a, const QJsonObject &b, const BookSortSpec &sortSpec)
{
    return compareBookSortKeys(bookSortKey(a, sortSpec), bookSortKey(b, sortSpec), sortSpec);
}

void sortBooks(QList<QJsonObject> &books, const BookSortSpec &sortSpec)
{
    QList<BookSortKey> keys;
    keys.reserve(books.size());
    for (const QJsonObject &book : std::as_const(books))
        keys.append(bookSortKey(book, sortSpec));
    // Books that tie on everything keep the order they came in.
    std::stable_sort(keys.begin(), keys.end(), [&sortSpec](const BookSortKey &a, const BookSortKey &b) {
        return compareBookSortKeys(a, b, sortSpec);
    });
    for (qsizetype i = 0; i < keys.size(); ++i)
        books[i] = keys.at(i).book;
}
