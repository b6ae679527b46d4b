#pragma once

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <ctime>
#include <cstdlib>

// The committed book records and small helpers shared by the smart-query tests.
inline QJsonArray fixtureBooks()
{
    QFile file(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/models/books.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open the book fixture");
    return QJsonDocument::fromJson(file.readAll()).array();
}

inline QJsonObject fixtureBook(int localId)
{
    for (const QJsonValue &book : fixtureBooks()) {
        if (book.toObject().value(QLatin1String("local_id")).toInt() == localId)
            return book.toObject();
    }
    qFatal("no such fixture book");
}

// Local ids in the given order, joined by commas, for readable comparisons.
template<typename Books>
QString localIdsOf(const Books &books)
{
    QStringList ids;
    for (const auto &book : books)
        ids.append(QString::number(QJsonValue(book).toObject().value(QLatin1String("local_id")).toInt()));
    return ids.join(QLatin1Char(','));
}

// Sets the process's time zone for the lifetime of the object.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char *zone)
        : m_previous(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};
