#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <cmath>
#include <limits>

// How the list models read the service's JSON records: a missing or
// mistyped key never fails, it gives the caller's default.
namespace RecordValues {

// A whole number that fits an int; anything else (absent, text, 2.5) is the
// fallback.
inline int wholeNumber(const QJsonValue &value, int fallback = -1)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(d);
}

inline double number(const QJsonValue &value, double fallback = 0)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

// Text only: a number is not turned into text.
inline QString text(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// The "name" of each author object, in order, empty names left out, joined
// by ", ".
inline QString authorLine(const QJsonObject &record)
{
    QStringList names;
    const QJsonArray authors = record.value(QLatin1String("authors")).toArray();
    for (const QJsonValue &author : authors) {
        const QString name = text(author.toObject().value(QLatin1String("name")));
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QLatin1String(", "));
}

// An ISO 8601 date-time (milliseconds optional; without a zone it is local
// time) as milliseconds since the epoch; 0 when absent or unreadable.
inline qint64 timeOf(const QJsonValue &value)
{
    const QDateTime time = QDateTime::fromString(text(value), Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace RecordValues
