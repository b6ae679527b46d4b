/*
 * Checks the local search over highlights and reviews: building records, filtering, sorting,
 * paging, and collecting facets and colours. Stored data first passes through highlightRecord or
 * reviewRecord, and the resulting JSON objects are what the matching and paging functions receive.
 * Results are mostly compared as comma-joined local ids, so one string proves both which records
 * matched and their order. Each test builds its own records and shares no state with the others,
 * so the slots can run alone or in any order.
 */
#include "models/localannotationsearch.h"

#include <QtTest/QtTest>

namespace {

// The fixed keys are inserted after the caller's fields and overwrite any of the same name. The id
// of 999 is a decoy: highlightRecords expects it to be replaced by the remote id, or removed when
// that is -1.
QJsonObject bookJson(int remoteId, const QVariantMap &fields = {})
{
    QJsonObject book = QJsonObject::fromVariantMap(fields);
    book.insert(QStringLiteral("remote_id"), remoteId);
    book.insert(QStringLiteral("local_id"), 1);
    book.insert(QStringLiteral("id"), 999);
    return book;
}

// Leaves the entry's remoteId and addedAt unset, so a test that cares about dates passes added_at
// in the metadata.
QJsonObject highlight(int localId, const QVariantMap &metadata, const QJsonObject &book = bookJson(-1))
{
    HighlightEntry entry;
    entry.localId = localId;
    entry.localBookId = 1;
    entry.metadata = QJsonObject::fromVariantMap(metadata);
    return highlightRecord(entry, book);
}

// Keeps the order of the records. An empty list gives an empty string, which is what the rows
// without matches expect; a record lacking the key would show up as 0. Reviews are listed by
// local_book_id instead.
QString localIds(const QList<QJsonObject> &records, const char *key = "local_id")
{
    QStringList ids;
    for (const QJsonObject &record : records)
        ids.append(QString::number(record.value(QLatin1String(key)).toInt()));
    return ids.join(QLatin1Char(','));
}

// Highlights 1 and 3 share a date and differ only in the case of their colour; 2 is the newest and
// 4 has no date. The novel carries no type, while the article does, and the two author names put
// first and last name in opposite order.
QList<QJsonObject> highlightFixture()
{
    const QJsonObject novel = bookJson(50, {{"title", "The Lamp"},
                                            {"authors", QVariantList{QVariantMap{{"name", "Lee, Ann"}}}},
                                            {"tags", QVariantList{"classic"}},
                                            {"categories", QVariantList{QVariantMap{{"id", 3}, {"name", "Fiction"}}}}});
    const QJsonObject article = bookJson(-1, {{"type", "article"},
                                              {"authors", QVariantList{QVariantMap{{"name", "Ann Smith"}}}}});
    return {
        highlight(1, {{"quote_text", "An OIL painting"}, {"color", "#FFAA00"}, {"added_at", "2024-01-01T00:00:00Z"}}, novel),
        highlight(2, {{"note", "lamp\tlight"}, {"color", "#00ff00"}, {"tags", QVariantList{"mine"}},
                      {"added_at", "2024-01-03T00:00:00Z"}}, article),
        highlight(3, {{"quote_text", "nothing"}, {"color", "#ffaa00"}, {"added_at", "2024-01-01T00:00:00Z"}}, novel),
        highlight(4, {{"quote_text", "undated"}}, article),
    };
}

} // namespace

class TestLocalAnnotationSearch : public QObject
{
    Q_OBJECT

private slots:
    void highlightRecords()
    {
        HighlightEntry entry;
        entry.localId = 7;
        entry.localBookId = 3;
        // These milliseconds are 2024-01-01T00:00:00Z. The added_at in the metadata is empty, so
        // the record must take its date from here, written in UTC with milliseconds.
        entry.addedAt = 1704067200000;
        entry.metadata = QJsonObject{{"id", 44}, {"local_changes", QJsonArray{}}, {"color", "#fff000"}, {"added_at", ""}};
        // Both 0 and -1 mean that no remote id is known. The record must then have no id at all,
        // not even the 44 left in the metadata.
        for (int remoteId : {0, -1}) {
            entry.remoteId = remoteId;
            const QJsonObject record = highlightRecord(entry, bookJson(-1));
            QVERIFY(!record.contains("id"));
            QVERIFY(!record.contains("local_changes"));
            QVERIFY(!record.contains("book_id"));
            QVERIFY(!record["book"].toObject().contains("id"));
            QCOMPARE(record["added_at"].toString(), QStringLiteral("2024-01-01T00:00:00.000Z"));
            QCOMPARE(record["local_id"].toInt(), 7);
            QCOMPARE(record["local_book_id"].toInt(), 3);
        }
        entry.remoteId = 12;
        // A date already present in the metadata wins over addedAt and is passed on unchanged,
        // without milliseconds being added.
        entry.metadata.insert("added_at", "2020-02-02T00:00:00Z");
        const QJsonObject record = highlightRecord(entry, bookJson(50));
        QCOMPARE(record["id"].toInt(), 12);
        QCOMPARE(record["book_id"].toInt(), 50);
        QCOMPARE(record["book"]["id"].toInt(), 50);
        QCOMPARE(record["added_at"].toString(), QStringLiteral("2020-02-02T00:00:00Z"));
    }

    void highlightSearch_data()
    {
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QString>("ids");

        // Highlight 2 is from 3 January, 3 and 1 tie on 1 January and so go by larger local id,
        // and the undated 4 comes last.
        QTest::newRow("all, newest first, equal times by larger id") << QVariantMap{} << "2,3,1,4";
        // Every word must occur, but in any field and any case: "lamp" comes from the book title
        // and "oil" from the quote. Highlight 3 has the same title but no "oil", so it drops out.
        QTest::newRow("words anywhere") << QVariantMap{{"query", "  Lamp   oil  "}} << "1";
        QTest::newRow("spaces only") << QVariantMap{{"query", "   "}} << "2,3,1,4";
        QTest::newRow("tab stays inside a word") << QVariantMap{{"query", "lamp\tlight"}} << "2";
        QTest::newRow("colour case") << QVariantMap{{"color", "#FFAA00"}} << "3,1";
        // The novel has no type and still counts as a book.
        QTest::newRow("type book by default") << QVariantMap{{"types", QVariantList{"book"}}} << "3,1";
        QTest::newRow("type article") << QVariantMap{{"types", QVariantList{"article"}}} << "2,4";
        QTest::newRow("book tag") << QVariantMap{{"tags", QVariantList{"classic"}}} << "3,1";
        QTest::newRow("own tag") << QVariantMap{{"tags", QVariantList{"mine"}}} << "2";
        // The entry that is not a number is no obstacle; category 3 still matches.
        QTest::newRow("category") << QVariantMap{{"category_ids", QVariantList{"x", 3}}} << "3,1";
        // Word order does not matter, so "ann lee" finds "Lee, Ann". Both words are required,
        // which leaves out "Ann Smith".
        QTest::newRow("author words") << QVariantMap{{"authors", QVariantList{"ann lee"}}} << "3,1";
        // Unlike a query of spaces, which filters nothing, an author made of spaces matches no
        // record.
        QTest::newRow("author of spaces") << QVariantMap{{"authors", QVariantList{"  "}}} << "";
    }

    void highlightSearch()
    {
        QFETCH(QVariantMap, parameters);
        QFETCH(QString, ids);
        QCOMPARE(localIds(matchingHighlights(highlightFixture(), parameters)), ids);
    }

    void paging_data()
    {
        QTest::addColumn<QVariant>("perPage");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("expectedPerPage");
        QTest::addColumn<QString>("ids");
        QTest::newRow("default") << QVariant() << 1 << 16 << "2,3,1,4";
        // A size of zero or less falls back to 16, and page 0 gives the first page.
        QTest::newRow("zero size") << QVariant(0) << 0 << 16 << "2,3,1,4";
        QTest::newRow("negative size") << QVariant(-1) << 1 << 16 << "2,3,1,4";
        // Pages count from 1: with three to a page, page 2 starts at index 3 of 2,3,1,4 and holds
        // only 4. Page 3 would start at index 6, past the end, and is empty.
        QTest::newRow("second page") << QVariant(3) << 2 << 3 << "4";
        QTest::newRow("beyond") << QVariant(3) << 3 << 3 << "";
        // The start offset, (INT_MAX - 1) * INT_MAX, does not fit in an int, yet the page must
        // come out empty and the size unreduced.
        QTest::newRow("huge") << QVariant(INT_MAX) << INT_MAX << INT_MAX << "";
    }

    void paging()
    {
        QFETCH(QVariant, perPage);
        QFETCH(int, page);
        QFETCH(int, expectedPerPage);
        QFETCH(QString, ids);
        QVariantMap parameters;
        // The default row leaves the key out altogether instead of passing a null value.
        if (perPage.isValid())
            parameters.insert("per_page", perPage);
        const LocalHighlightsPage result = pageOfHighlights(highlightFixture(), parameters, page);
        // The total counts all matches, so it stays 4 even when the requested page is empty.
        QCOMPARE(result.total, 4);
        QCOMPARE(result.perPage, expectedPerPage);
        QList<QJsonObject> items;
        for (const QJsonValue &item : result.items)
            items.append(item.toObject());
        QCOMPARE(localIds(items), ids);
    }

    void facetsAndColors()
    {
        QList<QJsonObject> records = highlightFixture();
        // Repeats category 3 under another spelling and adds an empty tag. The category must be
        // listed once, here with the later name, and the empty tag must vanish. Sorting goes by
        // name, so Art with id 8 precedes fiction with id 3.
        records.append(highlight(5, {{"tags", QVariantList{"classic", ""}}, {"color", "#808080"}},
                                 bookJson(1, {{"categories", QVariantList{QVariantMap{{"id", 3}, {"name", "fiction"}},
                                                                          QVariantMap{{"id", 8}, {"name", "Art"}}}}})));
        const QJsonObject facets = localHighlightFacets(records);
        QCOMPARE(facets["categories"].toArray(), (QJsonArray{QJsonObject{{"id", 8}, {"name", "Art"}},
                                                             QJsonObject{{"id", 3}, {"name", "fiction"}}}));
        QCOMPARE(facets["authors"].toArray(), (QJsonArray{"Ann Smith", "Lee, Ann"}));
        QCOMPARE(facets["tags"].toArray(), (QJsonArray{"classic", "mine"}));
        QCOMPARE(facets["highlightTags"].toArray(), (QJsonArray{"classic", "mine"}));

        QList<QJsonObject> colored;
        // The two spellings of red merge into one lower-case entry, and the last three are dropped
        // because they are not # followed by six hex digits. The rest is ordered by hue, with red
        // at 0 and green at 120.
        for (const char *color : {"#00ff00", "#FF0000", "#808080", "#ff0000", "red", "#fff", "#12345g"})
            colored.append(QJsonObject{{"color", color}});
        QCOMPARE(localHighlightColors(colored), (QStringList{"#ff0000", "#808080", "#00ff00"}));
        QCOMPARE(qRound(colorHue(QStringLiteral("#0000ff"))), 240);
        // Has the length of a colour but no leading #, so the result is -1, which lies outside the
        // range of hues.
        QCOMPARE(colorHue(QStringLiteral("+000000")), -1.0);
    }

    void reviewRecords()
    {
        const QJsonObject stored{{"text", "Good"}, {"id", 5}, {"book_id", 9}, {"extra", true}};
        // Without remote ids the stored id 5 and book_id 9 must not survive, and neither does the
        // unknown key. Missing rating and dates appear as null instead of being left out.
        const QJsonObject record = reviewRecord(3, -1, stored, bookJson(-1));
        QCOMPARE(record, (QJsonObject{{"text", "Good"}, {"rating", QJsonValue()}, {"added_at", QJsonValue()},
                                      {"updated_at", QJsonValue()}, {"local_book_id", 3},
                                      {"book", QJsonObject{{"remote_id", -1}, {"local_id", 1}}}}));
        // Known ids replace the stored ones: 8 instead of 5, and 50 instead of 9.
        const QJsonObject known = reviewRecord(3, 8, stored, bookJson(50));
        QCOMPARE(known["id"].toInt(), 8);
        QCOMPARE(known["book_id"].toInt(), 50);
    }

    void reviewOrder_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("ids");
        QTest::newRow("none: newest first") << "" << "4,3,2,1";
        QTest::newRow("relevance") << "relevance-desc" << "4,3,2,1";
        QTest::newRow("added desc") << "added_at-desc" << "4,3,2,1";
        QTest::newRow("added asc") << "added_at-asc" << "1,2,3,4";
        QTest::newRow("created asc") << "created_at-asc" << "1,2,3,4";
        // An unknown field falls back to newest first, and its direction is ignored.
        QTest::newRow("other field asc") << "colour-asc" << "4,3,2,1";
        // Comparison is case-sensitive, so Mango and Zebra precede apple. Reviews 3 and 4 share a
        // title and follow in ascending order.
        QTest::newRow("title asc, capitals first") << "title-asc" << "2,3,4,1";
        // Reviews 3 and 2 both have rating 5, so the newer 3 leads; 1 follows with 4, and the
        // unrated 4 ends the list.
        QTest::newRow("rating desc, none last, ties newest first") << "rating-desc" << "3,2,1,4";
        // Al precedes Bo, and review 2, whose book has no authors, comes last.
        QTest::newRow("author asc, unknown") << "author-asc" << "1,3,4,2";
    }

    void reviewOrder()
    {
        QFETCH(QString, sort);
        QFETCH(QString, ids);
        // Shared by reviews 3 and 4 to create ties on title and author, and the only book with a
        // tag.
        const QJsonObject zebra = bookJson(1, {{"title", "Zebra"}, {"authors", QVariantList{QVariantMap{{"name", "Bo"}}}},
                                               {"tags", QVariantList{"t"}}});
        const QJsonObject apple = bookJson(2, {{"title", "apple"}, {"authors", QVariantList{QVariantMap{{"name", "Al"}}}}});
        const QList<QJsonObject> reviews{
            reviewRecord(1, -1, {{"rating", 4}, {"added_at", "2024-01-01T00:00:00Z"}}, apple),
            reviewRecord(2, -1, {{"rating", 5}, {"added_at", "2024-01-02T00:00:00Z"}}, bookJson(3, {{"title", "Mango"}})),
            reviewRecord(3, -1, {{"rating", 5}, {"added_at", "2024-01-03T00:00:00Z"}}, zebra),
            reviewRecord(4, -1, {{"added_at", "2024-01-04T00:00:00Z"}, {"text", "fine"}}, zebra),
        };
        QCOMPARE(localIds(matchingReviews(reviews, {{"sort", sort}}), "local_book_id"), ids);
        // Tags come from the book; colours and categories change nothing.
        QCOMPARE(localIds(matchingReviews(reviews, {{"tags", QVariantList{"t"}}, {"color", "#000000"},
                                                    {"category_ids", QVariantList{77}}}), "local_book_id"),
                 QStringLiteral("4,3"));
        // "fine" is in the text of review 4 and "zebra" in its book title; review 3 has only the
        // title, so one match remains.
        QCOMPARE(pageOfReviews(reviews, {{"query", "FINE zebra"}}, 0).total, 1);
        QCOMPARE(pageOfReviews(reviews, {}, 1).perPage, 16);
    }
};

QTEST_GUILESS_MAIN(TestLocalAnnotationSearch)
#include "tst_localannotationsearch.moc"
