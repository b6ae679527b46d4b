/*
 * Checks the layer between Qt types and the query core: raw answers become JSON objects, dates go
 * in as UTC, and error offsets come back in QString units. Later tests go through SmartQueries,
 * the object offered to QML, and pin its results as well as its meta-object layout. Anything the
 * bridge cannot read as a JSON object has to arrive as an ordinary error object, so callers handle
 * one shape.
 */
#include "models/smartqueries.h"
#include "models/smartquery.h"
#include "models/smartqueryfilter.h"

#include <QtCore/QTimeZone>
#include <QtTest/QtTest>

class TestSmartQueryBridge : public QObject
{
    Q_OBJECT

private slots:
    void unreadableAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty array") << QByteArray("[]");
        QTest::newRow("bare number") << QByteArray("42");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("broken") << QByteArray("{\"errors\":");
    }

    void unreadableAnswers()
    {
        QFETCH(QByteArray, answer);
        // The text has to match exactly, byte count included: 2 for "[]", 0 for the empty answer,
        // 10 for the broken object.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("smart-query-core gave something other than a JSON object: %1 bytes")
                                            .arg(answer.size())));
        QCOMPARE(SmartQuery::result(answer),
                 (QJsonObject{{"errors", QJsonArray{QJsonObject{{"code", "internal_error"}}}}}));
    }

    void objectsPassUnchanged()
    {
        const QByteArray answer = R"({"errors":[{"code":"invalid_now"}],"tree":null})";
        QCOMPARE(SmartQuery::result(answer), QJsonDocument::fromJson(answer).object());
        QCOMPARE(SmartQuery::ownedCoreString(nullptr), QByteArray());
    }

    void nowIsSentInUtc()
    {
        // 01:30 on 1 March at UTC+2 is still 28 February at UTC.
        const QDateTime now(QDate(2025, 3, 1), QTime(1, 30), QTimeZone(2 * 3600));
        // The moment is 23:30 UTC on 28 February, so "today" runs from that midnight up to the
        // next one, 1 March.
        const QJsonObject tree = SmartQuery::smartQueryTree(QStringLiteral("added:today"), now)["tree"].toObject();
        const QJsonObject range = tree["typed"]["range"].toObject();
        QCOMPARE(range["start"].toString(), QStringLiteral("2025-02-28T00:00:00"));
        QCOMPARE(range["end"].toString(), QStringLiteral("2025-03-01T00:00:00"));

        // Without a present moment the tree comes without date ranges.
        const QJsonObject undated = SmartQuery::smartQueryTree(QStringLiteral("added:today"), QDateTime());
        QVERIFY(undated["errors"].toArray().isEmpty());
        QVERIFY(!undated["tree"]["typed"].toObject().contains("range"));
    }

    void offsetsAreUtf16()
    {
        // Offsets count UTF-16 units: "title:" takes 6, the emoji 2 and the blank 1, so foo starts
        // at 9 and its five units end at 14. Counting UTF-8 bytes would give 11, counting code
        // points 8.
        const SmartQueryFilter filter(QString::fromUtf8("title:\U0001F600 foo:y"), QDateTime::currentDateTimeUtc());
        QCOMPARE(filter.errors(),
                 QJsonArray({QJsonObject{{"code", "unknown_property"}, {"property", "foo"}, {"start", 9}, {"end", 14}}}));
    }

    void filtersRoundTrip()
    {
        SmartQueries queries;
        const QJsonObject parsed = queries.parseFilters(QStringLiteral("tags:(a, b) and progress:>50"));
        QVERIFY(parsed["errors"].toArray().isEmpty());
        const QJsonArray filters = parsed["filters"].toArray();
        QCOMPARE(filters.size(), 2);
        const QJsonObject printed = queries.printFilters(filters);
        // Printing normalises the query: values come back quoted and the blank after the comma is
        // gone, so the text differs from what was parsed.
        QCOMPARE(printed["query"].toString(), QStringLiteral("tags:(\"a\",\"b\") and progress:>\"50\""));
        // An empty filter list cannot be printed and is reported through "errors".
        const QJsonObject empty = SmartQuery::smartQueryPrintFilters(QJsonArray());
        QVERIFY(empty.contains("errors"));
        // The key must be present with a null value; a missing key would read as undefined, for
        // which isNull() is false.
        QVERIFY(queries.parseFilters(QStringLiteral("title:(")).value("filters").isNull());
    }

    void singleton()
    {
        SmartQueries queries;
        QVERIFY(queries.errors(QStringLiteral("title:x")).isEmpty());
        QCOMPARE(queries.errors(QStringLiteral("nope:x")).first()["code"].toString(), QStringLiteral("unknown_property"));

        const QJsonArray properties = queries.filterProperties();
        QCOMPARE(properties.size(), 20);
        QCOMPARE(properties.first()["name"].toString(), QStringLiteral("title"));
        for (const QJsonValue &property : properties)
            QVERIFY(property["filter"].isObject());
        QCOMPARE(queries.filterProperties(), properties);

        QCOMPARE(queries.groupBys(), (QStringList{"authors", "tags", "series", "publisher_name", "published_year",
                                                  "last_read_year", "added_year"}));
        const QMetaObject *meta = queries.metaObject();
        QCOMPARE(meta->classInfo(meta->indexOfClassInfo("QML.Singleton")).value(), "true");
        // methodOffset() skips inherited methods, so these two checks fix the declaration order:
        // errors comes first and groupBys fifth. A method inserted between them shifts the index.
        QCOMPARE(meta->method(meta->methodOffset()).name(), QByteArray("errors"));
        QCOMPARE(meta->method(meta->methodOffset() + 4).name(), QByteArray("groupBys"));
    }
};

QTEST_GUILESS_MAIN(TestSmartQueryBridge)
#include "tst_smartquerybridge.moc"
