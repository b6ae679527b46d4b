/*
 * Forwards QML calls to the query functions and keeps no state of its own apart from the cached
 * list of filterable properties.
 */
#include "smartqueries.h"

#include "smartquery.h"
#include "smartqueryfilter.h"

SmartQueries::SmartQueries(QObject *parent)
    : QObject(parent)
{
}

QJsonArray SmartQueries::errors(const QString &query) const
{
    // Builds a whole filter just for its errors, because property names are also checked while the
    // filter is built, not by the core alone.
    return SmartQueryFilter(query, QDateTime::currentDateTimeUtc()).errors();
}

QJsonObject SmartQueries::parseFilters(const QString &query) const
{
    return SmartQuery::smartQueryParseFilters(query);
}

QJsonObject SmartQueries::printFilters(const QJsonArray &filters) const
{
    return SmartQuery::smartQueryPrintFilters(filters);
}

QJsonArray SmartQueries::filterProperties() const
{
    // Computed at the first call and kept for the life of the process.
    static const QJsonArray properties = [] {
        QJsonArray kept;
        const QJsonObject config = SmartQuery::smartQueryConfig().value(QLatin1String("config")).toObject();
        for (const QJsonValue &property : config.value(QLatin1String("properties")).toArray()) {
            if (property.toObject().value(QLatin1String("filter")).isObject())
                kept.append(property);
        }
        return kept;
    }();
    return properties;
}

QStringList SmartQueries::groupBys() const
{
    return bookGroupingKeys();
}
