#pragma once

#include "querymatching.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

// A smart query read into a tree of prepared conditions that decides, book
// record by book record, whether the query selects it. Matching is
// three-valued: a book that lacks what a clause needs is Unknown, and
// Unknown never selects a book, also under "not".

enum class MatchResult { False = 0, True = 1, Unknown = 2 };

// One friend list of the signed-in user, for turning names into ids.
struct FriendListEntry
{
    qint32 id = 0;
    QString name;
};

QList<FriendListEntry> friendListTable();
void storeFriendListTable(const QList<FriendListEntry> &entries);

struct FilterNode
{
    enum Kind { And = 0, Or = 1, Not = 2, Condition = 3 };

    Kind kind = Condition;
    std::vector<std::unique_ptr<FilterNode>> children;
    QString property;
    QString op; // ">=", ">", "<=", "<" or empty
    bool any = false;
    QStringList values;
    QList<TextTerm> textTerms;
    NameMatcher nameMatcher;
    QList<WildcardPattern> tagPatterns;
    double number = 0;
    QDateTime rangeStart;
    QDateTime rangeEnd; // excluded
    QSet<QString> codes;
    QSet<qint32> friendListIds;

    MatchResult evaluate(const QJsonObject &book, bool fullMetadata) const;
};

class SmartQueryFilter
{
public:
    // `now` resolves the query's relative dates; callers pass the current
    // time in UTC. Never fails: problems end up in errors().
    SmartQueryFilter(const QString &query, const QDateTime &now);

    QJsonArray errors() const { return m_errors; }
    bool isValid() const { return m_root && m_errors.isEmpty(); }
    bool matches(const QJsonObject &book) const;

private:
    std::shared_ptr<const FilterNode> m_root;
    QJsonArray m_errors;
};

QString canonicalPropertyName(const QString &name);
// The book's progress in percent; false when it has none.
bool bookProgress(const QJsonObject &book, double *progress);
QDateTime parseRangeDate(const QJsonValue &value);
QDateTime parseBookDate(const QJsonValue &value);
bool compareNumber(double a, const QString &op, double b);

// Grouping of local books.
struct GroupCount
{
    QString key;
    qint32 count = 0;
};

QStringList groupKeysOfBook(const QJsonObject &book, const QString &groupBy);
void sortAndCapGroups(QList<GroupCount> &groups, const QString &groupBy);
// The grouping keys in their order.
const QStringList &bookGroupingKeys();
