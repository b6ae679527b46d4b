/*
 * Turns a query into a tree of FilterNode objects and tests the JSON records of books against it.
 * The SmartQueryFilter constructor gets the parsed tree from the core, buildFilterNode() prepares
 * the values of its conditions once as matchers, ids, codes, numbers or dates, and matches() walks
 * the tree for a book. Results have three values: Unknown means that the record cannot settle a
 * condition, and it travels up the tree until matches() treats it as no match. Friend list names
 * are resolved while building, from a process-wide table behind a lock, so a filter keeps the ids
 * it was built with.
 */
#include "smartqueryfilter.h"

#include "smartquery.h"

#include "AppStorage/settings.h"

#include <QtCore/QHash>
#include <QtCore/QReadWriteLock>

#include <algorithm>
#include <cmath>

namespace {

// A local static is created at first use, so the lock and the store below are ready whatever the
// order of static initialisation.
QReadWriteLock &friendListLock()
{
    static QReadWriteLock lock;
    return lock;
}

// Touch the list only while holding friendListLock().
QList<FriendListEntry> &friendListStore()
{
    static QList<FriendListEntry> store;
    return store;
}

const QString KeyType = QStringLiteral("type");

// Items that are not strings are skipped, and a value that is not an array gives an empty list.
QStringList stringsOf(const QJsonValue &value)
{
    QStringList out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (item.isString())
            out.append(item.toString());
    }
    return out;
}

// The non-empty strings under `member` of the objects of an array.
QStringList memberStringsOf(const QJsonValue &value, const QString &member)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray()) {
        const QString text = item.toObject().value(member).toString();
        if (!text.isEmpty())
            out.append(text);
    }
    return out;
}

// NaN marks a value that is not a number. compareNumber() answers false for it, so a mistyped size
// or percentage fails the comparison instead of passing as 0.
double numberOf(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : std::nan("");
}

bool anyTermMatches(const QList<TextTerm> &terms, const QString &text)
{
    for (const TextTerm &term : terms) {
        if (termMatches(term, text))
            return true;
    }
    return false;
}

MatchResult fromBool(bool value)
{
    return value ? MatchResult::True : MatchResult::False;
}

// Converts one object of the core's tree and, by recursion, what lies below it. A property that
// cannot be resolved is added to errors, yet its node is still returned, so the tree keeps its
// shape. The same friend lists are handed down to the whole tree.
std::unique_ptr<FilterNode> buildFilterNode(const QJsonObject &object,
                                            const QList<FriendListEntry> &friendLists,
                                            QJsonArray &errors)
{
    auto node = std::make_unique<FilterNode>();
    const QString type = object.value(KeyType).toString();
    if (type == QLatin1String("and") || type == QLatin1String("or")) {
        node->kind = type == QLatin1String("and") ? FilterNode::And : FilterNode::Or;
        for (const QJsonValue &child : object.value(QLatin1String("children")).toArray())
            node->children.push_back(buildFilterNode(child.toObject(), friendLists, errors));
        return node;
    }
    if (type == QLatin1String("not")) {
        node->kind = FilterNode::Not;
        node->children.push_back(
            buildFilterNode(object.value(QLatin1String("child")).toObject(), friendLists, errors));
        return node;
    }

    node->kind = FilterNode::Condition;
    const QJsonValue propertyValue = object.value(QLatin1String("property"));
    // Aliases and letter case are settled here, so the comparisons below and in
    // evaluateCondition() need to know just the canonical names.
    node->property = canonicalPropertyName(propertyValue.toString());
    node->op = object.value(QLatin1String("operator")).toString();
    node->any = object.value(QLatin1String("any")).toBool();
    node->values = stringsOf(object.value(QLatin1String("values")));
    const QJsonObject typed = object.value(QLatin1String("typed")).toObject();

    // A property is unknown if the core typed it so or if the core's configuration does not list
    // its name. The start and end of the condition are copied into the error, and start later
    // decides its place among the others.
    if (typed.value(KeyType).toString() == QLatin1String("unknown") || node->property.isEmpty()) {
        errors.append(QJsonObject{
            {QStringLiteral("code"), QStringLiteral("unknown_property")},
            {QStringLiteral("property"), propertyValue},
            {QStringLiteral("start"), object.value(QLatin1String("start"))},
            {QStringLiteral("end"), object.value(QLatin1String("end"))},
        });
        return node;
    }

    // Each branch prepares what evaluateCondition() reads for that property. Properties without a
    // branch, such as types and privacy, are compared directly with node->values.
    const QString &p = node->property;
    if (p == QLatin1String("title") || p == QLatin1String("summary") || p == QLatin1String("authors")
        || p == QLatin1String("series") || p == QLatin1String("publisher_name")) {
        for (const QString &value : std::as_const(node->values))
            node->textTerms.append(makeTextTerm(value));
    } else if (p == QLatin1String("tags")) {
        // Tags are compared as written; the simplified form also lets a value
        // typed with extra blanks find its tag.
        for (const QString &value : std::as_const(node->values)) {
            for (const QString &form : {value, value.simplified()}) {
                // A form with a * is kept as a pattern, any other as an exact name: "sci  fi" with
                // two blanks adds both itself and "sci fi".
                if (form.contains(QLatin1Char('*')))
                    node->tagPatterns.append(wildcardPattern(form));
                else
                    node->nameMatcher.names.insert(form);
            }
        }
    } else if (p == QLatin1String("shelves") || p == QLatin1String("categories")) {
        node->nameMatcher = makeNameMatcher(node->values);
    } else if (p == QLatin1String("friend_lists")) {
        // Names are matched against the table now, so evaluation compares ids alone. One name can
        // bring in several ids, and a name without a list adds none.
        const NameMatcher names = makeNameMatcher(node->values);
        for (const FriendListEntry &entry : friendLists) {
            if (names.matches(entry.name))
                node->friendListIds.insert(entry.id);
        }
    } else if (p == QLatin1String("progress") || p == QLatin1String("highlights_count")) {
        // Uses the number the core has read from the value, or 0 if there is none.
        node->number = typed.value(QLatin1String("value")).toDouble(0);
    } else if (p == QLatin1String("file_size")) {
        node->number = typed.value(QLatin1String("bytes")).toDouble(0);
    } else if (p == QLatin1String("added") || p == QLatin1String("last_read")
               || p == QLatin1String("published")) {
        // A missing end stays an invalid date, which evaluateCondition() takes as open on that
        // side.
        const QJsonObject range = typed.value(QLatin1String("range")).toObject();
        node->rangeStart = parseRangeDate(range.value(QLatin1String("start")));
        node->rangeEnd = parseRangeDate(range.value(QLatin1String("end")));
    } else if (p == QLatin1String("language")) {
        for (const QString &value : std::as_const(node->values)) {
            const QString code = languageCode(value);
            if (!code.isEmpty())
                node->codes.insert(code);
        }
    } else if (p == QLatin1String("lists")) {
        for (const QString &value : std::as_const(node->values)) {
            // Case and blanks are evened out first, then other spellings are mapped to one code:
            // "Plan to read" becomes plan_to_read and is stored as planned_to_read. A value
            // outside this set adds no code and so matches nothing.
            const QString key = value.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
            if (key == QLatin1String("favorites") || key == QLatin1String("favourites"))
                node->codes.insert(QStringLiteral("favorites"));
            else if (key == QLatin1String("planned_to_read") || key == QLatin1String("plan_to_read"))
                node->codes.insert(QStringLiteral("planned_to_read"));
            else if (key == QLatin1String("currently_reading") || key == QLatin1String("completed"))
                node->codes.insert(key);
        }
    } else if (p == QLatin1String("format")) {
        for (const QString &value : std::as_const(node->values)) {
            // The short names are replaced by the content types that evaluateCondition() compares
            // with the book's file; "comic" stands for two of them.
            if (value == QLatin1String("pdf")) {
                node->codes.insert(QStringLiteral("application/pdf"));
            } else if (value == QLatin1String("epub")) {
                node->codes.insert(QStringLiteral("application/epub+zip"));
            } else if (value == QLatin1String("comic")) {
                node->codes.insert(QStringLiteral("application/vnd.comicbook+zip"));
                node->codes.insert(QStringLiteral("application/vnd.comicbook-rar"));
            }
        }
    }
    return node;
}

// Sort key for errors: their start position, or -1 if it is absent, fractional or outside the
// range of int, which puts such errors ahead of one at position 0. The range is checked before the
// cast because converting a double that does not fit is undefined.
int errorStart(const QJsonValue &error)
{
    const QJsonValue start = error.toObject().value(QLatin1String("start"));
    if (!start.isDouble())
        return -1;
    const double value = start.toDouble();
    if (value != std::floor(value) || value < INT_MIN || value > INT_MAX)
        return -1;
    return int(value);
}

// Shelves and categories: the names of the entries that are not smart.
MatchResult matchNamedEntries(const FilterNode &node, const QJsonArray &entries)
{
    // Smart entries are passed over before "any" is looked at, so a book that is only on smart
    // shelves counts as being on none.
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        if (object.value(QLatin1String("smart")).toBool(false))
            continue;
        if (node.any || node.nameMatcher.matches(object.value(QLatin1String("name")).toString()))
            return MatchResult::True;
    }
    return MatchResult::False;
}

MatchResult matchTexts(const FilterNode &node, const QStringList &texts)
{
    // With "any" one text is enough. The lists come from memberStringsOf(), which drops empty
    // texts, so a book whose authors all lack a name does not pass.
    if (node.any)
        return fromBool(!texts.isEmpty());
    for (const QString &text : texts) {
        if (anyTermMatches(node.textTerms, text))
            return MatchResult::True;
    }
    return MatchResult::False;
}

// Tests a single condition. False is a definite no that a Not above turns into a match; Unknown
// says that the record lacks the data to decide, and it stays Unknown under Not. Which of the two
// a branch returns for missing data therefore changes the result of negated queries.
MatchResult evaluateCondition(const FilterNode &node, const QJsonObject &book, bool fullMetadata)
{
    const QString &p = node.property;
    if (p == QLatin1String("title") || p == QLatin1String("summary") || p == QLatin1String("publisher_name")) {
        const QString text = book.value(p).toString();
        // A text of blanks alone counts as empty here.
        if (node.any)
            return fromBool(!text.trimmed().isEmpty());
        return fromBool(anyTermMatches(node.textTerms, text));
    }
    if (p == QLatin1String("authors"))
        return matchTexts(node, memberStringsOf(book.value(QLatin1String("authors")), QStringLiteral("name")));
    if (p == QLatin1String("series"))
        return matchTexts(node, memberStringsOf(book.value(QLatin1String("series")), QStringLiteral("title")));
    if (p == QLatin1String("tags")) {
        const QStringList tags = stringsOf(book.value(QLatin1String("tags")));
        if (node.any)
            return fromBool(!tags.isEmpty());
        for (const QString &tag : tags) {
            if (node.nameMatcher.names.contains(tag))
                return MatchResult::True;
            for (const WildcardPattern &pattern : node.tagPatterns) {
                if (pattern.matches(tag))
                    return MatchResult::True;
            }
        }
        return MatchResult::False;
    }
    if (p == QLatin1String("lists")) {
        const QStringList lists = stringsOf(book.value(QLatin1String("lists")));
        if (node.any)
            return fromBool(!lists.isEmpty());
        for (const QString &list : lists) {
            if (node.codes.contains(list))
                return MatchResult::True;
        }
        return MatchResult::False;
    }
    if (p == QLatin1String("shelves"))
        return matchNamedEntries(node, book.value(QLatin1String("bookshelves")).toArray());
    if (p == QLatin1String("categories"))
        return matchNamedEntries(node, book.value(QLatin1String("categories")).toArray());
    if (p == QLatin1String("friend_lists") || p == QLatin1String("privacy")) {
        const QJsonValue privacy = book.value(QLatin1String("privacy"));
        // Without a privacy object the question stays open, so neither the condition nor its
        // negation matches the book.
        if (!privacy.isObject())
            return MatchResult::Unknown;
        const QJsonObject bookPrivacy = privacy.toObject().value(QLatin1String("book")).toObject();
        const QString audience = bookPrivacy.value(QLatin1String("audience")).toString();
        if (p == QLatin1String("privacy"))
            return fromBool(node.values.contains(audience));
        // The ids count only while the audience is friend_lists; ids stored beside another
        // audience are ignored.
        if (audience != QLatin1String("friend_lists"))
            return MatchResult::False;
        const QJsonArray ids = bookPrivacy.value(QLatin1String("friend_list_ids")).toArray();
        for (const QJsonValue &id : ids) {
            if (!id.isDouble())
                continue;
            // For "any" one numeric id is enough, whether or not the friend list table knows it.
            if (node.any)
                return MatchResult::True;
            // The id must be whole and fit before it is cast: 7.5 would otherwise be cut to 7 and
            // match list 7.
            const double value = id.toDouble();
            if (value == std::floor(value) && value >= INT_MIN && value <= INT_MAX
                && node.friendListIds.contains(qint32(value)))
                return MatchResult::True;
        }
        return MatchResult::False;
    }
    if (p == QLatin1String("progress")) {
        double progress = 0;
        // A book without any progress data is a definite no, even for "less than 50", because
        // bookProgress() returns false and the comparison is skipped.
        return fromBool(bookProgress(book, &progress) && compareNumber(progress, node.op, node.number));
    }
    if (p == QLatin1String("highlights_count")) {
        const QJsonValue count = book.value(QLatin1String("highlights_count"));
        // Unlike progress, a missing count is left open and is not read as 0.
        if (!count.isDouble())
            return MatchResult::Unknown;
        return fromBool(compareNumber(count.toDouble(), node.op, node.number));
    }
    if (p == QLatin1String("added") || p == QLatin1String("last_read") || p == QLatin1String("published")) {
        const QString key = p == QLatin1String("added")       ? QStringLiteral("added_at")
                          : p == QLatin1String("last_read") ? QStringLiteral("last_read_at")
                                                              : QStringLiteral("published_at");
        const QDateTime date = parseBookDate(book.value(key));
        // A book without a readable date is a definite no. The range includes its start and
        // excludes its end: from 2024-01-01 to 2025-01-01, a date of 2024-12-31T23:59:59 matches
        // and 2025-01-01T00:00:00 does not. With neither end set, having a date is enough.
        if (!date.isValid())
            return MatchResult::False;
        if (node.rangeStart.isValid() && date < node.rangeStart)
            return MatchResult::False;
        if (node.rangeEnd.isValid() && !(date < node.rangeEnd))
            return MatchResult::False;
        return MatchResult::True;
    }
    if (p == QLatin1String("language")) {
        const QString language = book.value(QLatin1String("language")).toString();
        if (node.any)
            return fromBool(!language.isEmpty());
        // Two letters are taken as a code and only lowercased, so "EN" becomes "en". Longer names
        // go through languageCode(), as the query's values did, so that both sides compare as
        // codes.
        const QString code = language.size() == 2 ? language.toLower() : languageCode(language);
        return fromBool(!code.isEmpty() && node.codes.contains(code));
    }
    if (p == QLatin1String("types")) {
        const QJsonValue type = book.value(QLatin1String("type"));
        // A record without a type text counts as a "book".
        return fromBool(node.values.contains(type.isString() ? type.toString() : QStringLiteral("book")));
    }
    if (p == QLatin1String("file_size")) {
        // The file's details are consulted only with full metadata. Before that the answer is
        // open, even if the record already has an original_file.
        if (!fullMetadata)
            return MatchResult::Unknown;
        const QJsonObject file = book.value(QLatin1String("original_file")).toObject();
        // With full metadata a missing size is a definite no, so it does not compare as 0.
        return fromBool(file.contains(QLatin1String("size"))
                        && compareNumber(numberOf(file.value(QLatin1String("size"))), node.op, node.number));
    }
    if (p == QLatin1String("format")) {
        if (!fullMetadata)
            return MatchResult::Unknown;
        const QJsonObject file = book.value(QLatin1String("original_file")).toObject();
        return fromBool(node.codes.contains(file.value(QLatin1String("content_type")).toString()));
    }
    // A property without a branch above is a definite no once the metadata is full, and open until
    // then.
    return fullMetadata ? MatchResult::False : MatchResult::Unknown;
}

// The settings object knows the signed-in user's friend lists; every filter
// built afterwards turns friend list names into ids with them.
void feedFriendListTableFromSettings()
{
    Settings::setFriendListSink([](const QList<Settings::FriendList> &lists) {
        QList<FriendListEntry> entries;
        entries.reserve(lists.size());
        for (const Settings::FriendList &list : lists)
            entries.append({list.id, list.name});
        // Replaces the whole table, so lists that are gone from the settings vanish here too, and
        // an empty list clears it.
        storeFriendListTable(entries);
    });
}
// Runs during static initialisation, so the sink is registered without anyone calling the
// function.
Q_CONSTRUCTOR_FUNCTION(feedFriendListTableFromSettings)

} // namespace

QList<FriendListEntry> friendListTable()
{
    // The copy is made while the lock is held; a later store does not alter what the caller got.
    QReadLocker locker(&friendListLock());
    return friendListStore();
}

void storeFriendListTable(const QList<FriendListEntry> &entries)
{
    // The new list is copied before the lock is taken, and the swap leaves the old one in
    // replacement. Since replacement is declared before locker, it is destroyed after the lock is
    // released, which keeps the locked part down to the swap.
    QList<FriendListEntry> replacement = entries;
    QWriteLocker locker(&friendListLock());
    friendListStore().swap(replacement);
}

MatchResult FilterNode::evaluate(const QJsonObject &book, bool fullMetadata) const
{
    switch (kind) {
    case And:
    case Or: {
        // One False settles an And and one True settles an Or, so the loop stops there. An Unknown
        // child has to wait for the rest: Unknown or True is True, but Unknown or False stays
        // Unknown. Without children an And is True and an Or is False.
        const MatchResult decisive = kind == And ? MatchResult::False : MatchResult::True;
        bool unknown = false;
        for (const auto &child : children) {
            const MatchResult r = child->evaluate(book, fullMetadata);
            if (r == decisive)
                return decisive;
            unknown = unknown || r == MatchResult::Unknown;
        }
        if (unknown)
            return MatchResult::Unknown;
        return kind == And ? MatchResult::True : MatchResult::False;
    }
    case Not: {
        // Keeps front() from being called on an empty list, which is undefined.
        if (children.empty())
            return MatchResult::Unknown;
        const MatchResult r = children.front()->evaluate(book, fullMetadata);
        // Turning Unknown into True would let books through for which the data is merely missing.
        if (r == MatchResult::Unknown)
            return r;
        return r == MatchResult::True ? MatchResult::False : MatchResult::True;
    }
    case Condition:
        return evaluateCondition(*this, book, fullMetadata);
    }
    return MatchResult::Unknown;
}

SmartQueryFilter::SmartQueryFilter(const QString &query, const QDateTime &now)
{
    const QJsonObject answer = SmartQuery::smartQueryTree(query, now);
    m_errors = answer.value(QLatin1String("errors")).toArray();
    const QJsonObject tree = answer.value(QLatin1String("tree")).toObject();
    // An answer without a tree leaves m_root unset and brings only its errors.
    if (!tree.isEmpty()) {
        const QList<FriendListEntry> friends = friendListTable();
        // Adds its own errors to those of the core, so the sorting has to come after it.
        m_root = buildFilterNode(tree, friends, m_errors);
    }
    QList<QJsonValue> sorted(m_errors.begin(), m_errors.end());
    // Puts the errors of both sources in query order: starts of 12, 3 and none come out as none,
    // 3, 12. The sort is stable, so at the same position the core's errors stay ahead of those
    // added while building.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return errorStart(a) < errorStart(b);
    });
    m_errors = QJsonArray();
    for (const QJsonValue &error : std::as_const(sorted))
        m_errors.append(error);
}

bool SmartQueryFilter::matches(const QJsonObject &book) const
{
    if (!isValid())
        return false;
    // A metadata_version that is missing, not a number or 0 marks a partial record, for which file
    // conditions stay Unknown.
    const bool fullMetadata = book.value(QLatin1String("metadata_version")).toInt() > 0;
    // Unknown is dropped only here, at the root; turning it into False further down would let a
    // Not make it a match.
    return m_root->evaluate(book, fullMetadata) == MatchResult::True;
}

QString canonicalPropertyName(const QString &name)
{
    // Built once from the core's configuration, with names and aliases in lower case as keys. A
    // name that is not in the table gives an empty string, which buildFilterNode() reports as
    // unknown_property.
    static const QHash<QString, QString> aliases = [] {
        QHash<QString, QString> table;
        const QJsonObject config = SmartQuery::smartQueryConfig().value(QLatin1String("config")).toObject();
        for (const QJsonValue &entry : config.value(QLatin1String("properties")).toArray()) {
            const QJsonObject property = entry.toObject();
            const QString canonical = property.value(QLatin1String("name")).toString();
            table.insert(canonical.toLower(), canonical);
            for (const QJsonValue &alias : property.value(QLatin1String("aliases")).toArray())
                table.insert(alias.toString().toLower(), canonical);
        }
        return table;
    }();
    return aliases.value(name.toLower());
}

// Gives the progress in percent from the first source that has it: the completed list, the stored
// percentage, then the position in the book. A completed book is at 100 even if its percentage
// says 30. Without a source it returns false and leaves *progress untouched; a source of the wrong
// type returns true with NaN.
bool bookProgress(const QJsonObject &book, double *progress)
{
    if (stringsOf(book.value(QLatin1String("lists"))).contains(QLatin1String("completed"))) {
        *progress = 100;
        return true;
    }
    const QJsonObject position = book.value(QLatin1String("reading_position")).toObject();
    const QJsonValue percentage = position.value(QLatin1String("percentage"));
    // A null counts as absent, so the position is tried next.
    if (!percentage.isUndefined() && !percentage.isNull()) {
        *progress = numberOf(percentage);
        return true;
    }
    const QJsonValue fraction = position.value(QLatin1String("page_position_in_book"));
    // The position is a fraction of the book: 0.42 becomes 42.
    if (!fraction.isUndefined() && !fraction.isNull()) {
        *progress = numberOf(fraction) * 100;
        return true;
    }
    return false;
}

QDateTime parseRangeDate(const QJsonValue &value)
{
    const QDateTime read = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!read.isValid())
        return QDateTime();
    // The text has no zone and is read as local time, but it means UTC. The date and time are
    // therefore relabelled as UTC; toUTC() would shift them by the local offset.
    return QDateTime(read.date(), read.time(), Qt::UTC);
}

QDateTime parseBookDate(const QJsonValue &value)
{
    if (!value.isString())
        return QDateTime();
    const QDateTime read = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // Here the time is converted, unlike in parseRangeDate(): 2024-03-01T01:00:00+02:00 becomes
    // 2024-02-29T23:00:00 UTC, which can be compared with the range ends.
    return read.isValid() ? read.toUTC() : QDateTime();
}

bool compareNumber(double a, const QString &op, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (op == QLatin1String(">"))
        return a > b;
    if (op == QLatin1String(">="))
        return a >= b;
    if (op == QLatin1String("<"))
        return a < b;
    if (op == QLatin1String("<="))
        return a <= b;
    // Every other operator, an empty one included, is taken as equality.
    return a == b;
}

const QStringList &bookGroupingKeys()
{
    // groupKeysOfBook() refuses a key that is not in this list. The ending "_year" carries
    // meaning: sortAndCapGroups() sorts such groups as numbers.
    static const QStringList keys = {
        QStringLiteral("authors"),        QStringLiteral("tags"),           QStringLiteral("series"),
        QStringLiteral("publisher_name"), QStringLiteral("published_year"), QStringLiteral("last_read_year"),
        QStringLiteral("added_year"),
    };
    return keys;
}

QStringList groupKeysOfBook(const QJsonObject &book, const QString &groupBy)
{
    if (!bookGroupingKeys().contains(groupBy))
        return {};
    if (groupBy == QLatin1String("authors")) {
        const QStringList names = memberStringsOf(book.value(QLatin1String("authors")), QStringLiteral("name"));
        // All the authors together form one key, so a book by A and B goes under "A, B" and not
        // under each of them. Without names it goes under "Unknown", while a book without tags,
        // series or publisher gets no group.
        return {names.isEmpty() ? QStringLiteral("Unknown") : names.join(QStringLiteral(", "))};
    }
    if (groupBy == QLatin1String("tags")) {
        QStringList tags = stringsOf(book.value(QLatin1String("tags")));
        // A tag that is listed twice would otherwise give the same key twice.
        tags.removeDuplicates();
        return tags;
    }
    if (groupBy == QLatin1String("series")) {
        QStringList titles = memberStringsOf(book.value(QLatin1String("series")), QStringLiteral("title"));
        titles.removeDuplicates();
        return titles;
    }
    if (groupBy == QLatin1String("publisher_name")) {
        const QString publisher = book.value(QLatin1String("publisher_name")).toString();
        return publisher.isEmpty() ? QStringList() : QStringList{publisher};
    }
    // The last case can only be added_year, since other keys were turned away at the top.
    const QString key = groupBy == QLatin1String("published_year") ? QStringLiteral("published_at")
                      : groupBy == QLatin1String("last_read_year") ? QStringLiteral("last_read_at")
                                                                   : QStringLiteral("added_at");
    const QDateTime date = parseBookDate(book.value(key));
    if (!date.isValid())
        return {};
    // The year is that of the UTC date: 2023-12-31T23:30:00-02:00 falls under 2024.
    return {QString::number(date.date().year())};
}

void sortAndCapGroups(QList<GroupCount> &groups, const QString &groupBy)
{
    constexpr qsizetype MaxGroups = 500;
    if (groupBy.endsWith(QLatin1String("_year"))) {
        // Years run from newest to oldest, compared as numbers, and are not capped.
        std::sort(groups.begin(), groups.end(), [](const GroupCount &a, const GroupCount &b) {
            return a.key.toInt() > b.key.toInt();
        });
        return;
    }
    std::sort(groups.begin(), groups.end(),
              [](const GroupCount &a, const GroupCount &b) { return a.key < b.key; });
    // The cut comes after the sort, so the first 500 keys in text order remain, whatever their
    // counts.
    if (groups.size() > MaxGroups)
        groups.resize(MaxGroups);
}
