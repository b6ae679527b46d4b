/*
 * Exercises BookHighlightsModel through its public calls and checks three things together: the
 * rows it shows, the lookup from local id to row, and the signals and log lines each change
 * produces. The tests with a model build it through one fixture that keeps Qt's item-model tester
 * attached, so a wrongly announced row change fails the running test. Entries come from small
 * helpers that derive their numbers from the local id, which lets expected values be worked out by
 * hand. Spies and expected log messages are set up after the initial load and before the call
 * under test, so they see just that call.
 */
#include "models/bookhighlightsmodel.h"

#include "messagelog.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Derives the numbers from the local id so that fields cannot be mixed up unnoticed: id 6 gives
// remote id 60, timestamp 1700000000006 and added-at 1600000000006. Sync status 1 and book 4 are
// the same for every entry. The role table relies on these values.
HighlightEntry entry(int localId, const QJsonObject &metadata = {})
{
    HighlightEntry e;
    e.localId = localId;
    e.remoteId = localId * 10;
    e.syncStatus = 1;
    e.timestamp = 1700000000000 + localId;
    e.addedAt = 1600000000000 + localId;
    e.localBookId = 4;
    e.metadata = metadata;
    return e;
}

// Keys in `extra` are inserted last, so a "note" key there would replace `text`.
QJsonObject note(const QString &text, const QJsonObject &extra = {})
{
    QJsonObject object{{"note", text}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A model with the item-model tester watching it from before the first row is loaded. In QtTest
// mode a broken model rule is reported as a failure of the current test.
struct Highlights
{
    Highlights()
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
    }
    QVariant at(int row, int role) const { return model.data(model.index(row), role); }
    // Must stay declared before `tester`: members are built in declaration order and destroyed in
    // reverse, so the tester is given a finished model and goes away before it.
    BookHighlightsModel model;
    QAbstractItemModelTester tester;
};

} // namespace

class TestBookHighlightsModel : public QObject
{
    Q_OBJECT

private slots:
    void setHighlightsLoadsOnce();
    void propertiesEmitOnlyOnChange();
    // QtTest pairs a `_data` slot with the test of the same name and runs the test once for each
    // row, so both must be renamed together.
    void removalKeepsRowsAndIndexInStep_data();
    void removalKeepsRowsAndIndexInStep();
    void updateOfUnknownIdAppends();
    void updateReplacesInPlace();
    void removalOfUnknownId();
    void duplicateAddReachesNewRow();
    void chapterText_data();
    void chapterText();
    void tagsSortedAndDistinct();
    void roles_data();
    void roles();
    void unknownRoles();
};

// An empty list still counts as loaded. highlightsReady follows each load, while
// isHighlightsLoadedChanged fires just for the first, since the flag is already true at the
// second.
void TestBookHighlightsModel::setHighlightsLoadsOnce()
{
    Highlights h;
    QSignalSpy ready(&h.model, &BookHighlightsModel::highlightsReady);
    QSignalSpy loaded(&h.model, &BookHighlightsModel::isHighlightsLoadedChanged);
    h.model.setHighlights({});
    QCOMPARE(h.model.rowCount(), 0);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(h.model.isHighlightsLoaded());
    h.model.setHighlights({entry(1), entry(2)});
    QCOMPARE(ready.count(), 2);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(h.model.rowCount(), 2);
}

void TestBookHighlightsModel::propertiesEmitOnlyOnChange()
{
    Highlights h;
    QSignalSpy book(&h.model, &BookHighlightsModel::localBookIdChanged);
    h.model.setLocalBookId(0); // a real id written first still announces itself
    h.model.setLocalBookId(0);
    h.model.setLocalBookId(5);
    // The first 0 and the 5 each count; the repeated 0 does not.
    QCOMPARE(book.count(), 2);
    QSignalSpy loaded(&h.model, &BookHighlightsModel::isHighlightsLoadedChanged);
    // A new model is not loaded yet, so writing false changes nothing and must stay silent.
    h.model.setIsHighlightsLoaded(false);
    QCOMPARE(loaded.count(), 0);
}

void TestBookHighlightsModel::removalKeepsRowsAndIndexInStep_data()
{
    // Column names and types must match the QFETCH lines of the test. `lookupNote` names the
    // original position of the row that `lookupId` must reach: "n2" is the note given to the third
    // entry.
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QList<int>>("remaining");
    QTest::addColumn<int>("lookupId");
    QTest::addColumn<QString>("lookupNote");

    // Id 3 moves from row 2 to row 1 here. An index left as it was would point past the last row.
    QTest::newRow("first of three") << QList<int>{1, 2, 3} << 1 << QList<int>{2, 3} << 3 << "n2";
    QTest::newRow("middle of three") << QList<int>{1, 2, 3} << 2 << QList<int>{1, 3} << 3 << "n2";
    // Two rows share id 7: the later row holds the index entry and goes; the
    // earlier one keeps its own entry afterwards.
    QTest::newRow("after a duplicate id") << QList<int>{7, 8, 7, 9} << 7 << QList<int>{7, 8, 9} << 7 << "n0";
    // Removing 7 takes row 2, so id 9 moves from row 3 to row 2 and must still be found with its
    // note "n3".
    QTest::newRow("rows after the duplicate move up") << QList<int>{7, 8, 7, 9} << 7 << QList<int>{7, 8, 9} << 9
                                                      << "n3";
}

void TestBookHighlightsModel::removalKeepsRowsAndIndexInStep()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, removed);
    QFETCH(QList<int>, remaining);
    QFETCH(int, lookupId);
    QFETCH(QString, lookupNote);

    Highlights h;
    QList<HighlightEntry> entries;
    // Each note carries its position, so two rows with the same id can still be told apart.
    for (int i = 0; i < ids.size(); ++i)
        entries.append(entry(ids.at(i), note(QStringLiteral("n%1").arg(i))));
    h.model.setHighlights(entries);
    QSignalSpy ready(&h.model, &BookHighlightsModel::highlightsReady);
    h.model.removeHighlightByLocalId(removed);
    QCOMPARE(ready.count(), 1);
    QList<int> rows;
    for (int row = 0; row < h.model.rowCount(); ++row)
        rows.append(h.at(row, BookHighlightsModel::LocalId).toInt());
    QCOMPARE(rows, remaining);
    // Every id the model holds reaches a row that holds that id.
    for (int id : remaining) {
        // The lookup returns metadata without a row number, so the row is found by comparing
        // metadata. This works because the notes are distinct.
        const QJsonObject json = h.model.highlightEntryForLocalId(id);
        int row = -1;
        for (int r = 0; r < h.model.rowCount(); ++r)
            if (h.at(r, BookHighlightsModel::Metadata).toJsonObject() == json)
                row = r;
        QVERIFY2(row != -1, qPrintable(QString::number(id)));
        QCOMPARE(h.at(row, BookHighlightsModel::LocalId).toInt(), id);
    }
    QCOMPARE(h.model.highlightEntryForLocalId(lookupId).value("note").toString(), lookupNote);
    // And updating through the index changes that same row.
    h.model.updateHighlightEntry(entry(lookupId, note("updated")));
    int updated = 0;
    for (int row = 0; row < h.model.rowCount(); ++row)
        if (h.at(row, BookHighlightsModel::Note).toString() == "updated") {
            QCOMPARE(h.at(row, BookHighlightsModel::LocalId).toInt(), lookupId);
            ++updated;
        }
    // Exactly one changed row and an unchanged row count show that the update neither touched a
    // duplicate nor appended a new row.
    QCOMPARE(updated, 1);
    QCOMPARE(h.model.rowCount(), remaining.size());
}

// An update for an id the model lacks acts as an add: it warns, appends the entry, and emits
// highlightAdded with the new id instead of highlightEntryReady.
void TestBookHighlightsModel::updateOfUnknownIdAppends()
{
    Highlights h;
    h.model.setHighlights({entry(1)});
    QSignalSpy ready(&h.model, &BookHighlightsModel::highlightsReady);
    QSignalSpy added(&h.model, &BookHighlightsModel::highlightAdded);
    QSignalSpy replaced(&h.model, &BookHighlightsModel::highlightEntryReady);
    // Must come before the call that logs. QtTest also fails the test if the announced message
    // never arrives.
    QTest::ignoreMessage(QtWarningMsg, "Trying to update highlight that does not exist in model: 5");
    h.model.updateHighlightEntry(entry(5, note("x")));
    QCOMPARE(h.model.rowCount(), 2);
    QCOMPARE(h.at(1, BookHighlightsModel::LocalId).toInt(), 5);
    QCOMPARE(ready.count(), 1);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toInt(), 5);
    QCOMPARE(replaced.count(), 0);
}

void TestBookHighlightsModel::updateReplacesInPlace()
{
    Highlights h;
    h.model.setHighlights({entry(1, note("a")), entry(2, note("b"))});
    // One shared list records the order across three signals, which separate spies could not show.
    // Listeners to highlightsReady and highlightEntryReady can rely on dataChanged having gone out
    // first.
    QStringList order;
    connect(&h.model, &QAbstractItemModel::dataChanged, this, [&] { order << "data"; });
    connect(&h.model, &BookHighlightsModel::highlightsReady, this, [&] { order << "ready"; });
    connect(&h.model, &BookHighlightsModel::highlightEntryReady, this,
            [&](int id, const QJsonObject &json) { order << QStringLiteral("entry %1 %2").arg(id).arg(json["note"].toString()); });
    HighlightEntry changed = entry(1, note("changed"));
    // Differs from the helper's 10, to show that the update replaces the other fields along with
    // the metadata.
    changed.remoteId = 77;
    h.model.updateHighlightEntry(changed);
    QCOMPARE(order, (QStringList{"data", "ready", "entry 1 changed"}));
    QCOMPARE(h.at(0, BookHighlightsModel::RemoteId).toInt(), 77);
    QCOMPARE(h.at(1, BookHighlightsModel::Note).toString(), "b");
}

void TestBookHighlightsModel::removalOfUnknownId()
{
    Highlights h;
    h.model.setHighlights({entry(1)});
    QSignalSpy ready(&h.model, &BookHighlightsModel::highlightsReady);
    // The debug line is logged even when the id is not found, so both messages are expected.
    QTest::ignoreMessage(QtDebugMsg, "Removing highlight from history: 9");
    QTest::ignoreMessage(QtWarningMsg, "Cannot find local highlight in the model: 9");
    h.model.removeHighlightByLocalId(9);
    QCOMPARE(ready.count(), 0);
    QCOMPARE(h.model.rowCount(), 1);
    QVERIFY(h.model.highlightEntryForLocalId(9).isEmpty());
}

// Adding an id that is already present keeps the old row and appends a second one. Lookup and
// update then reach the newer row, and the older keeps its own note.
void TestBookHighlightsModel::duplicateAddReachesNewRow()
{
    Highlights h;
    h.model.setHighlights({entry(3, note("old"))});
    QSignalSpy added(&h.model, &BookHighlightsModel::highlightAdded);
    h.model.addHighlight(entry(3, note("new")));
    QCOMPARE(h.model.rowCount(), 2);
    QCOMPARE(added.count(), 1);
    QCOMPARE(h.model.highlightEntryForLocalId(3).value("note").toString(), "new");
    h.model.updateHighlightEntry(entry(3, note("newer")));
    QCOMPARE(h.at(0, BookHighlightsModel::Note).toString(), "old");
    QCOMPARE(h.at(1, BookHighlightsModel::Note).toString(), "newer");
}

void TestBookHighlightsModel::chapterText_data()
{
    QTest::addColumn<int>("chapter");
    QTest::addColumn<QString>("expected");
    // The text is compared exactly, so key order matters; QJsonObject writes its keys sorted.
    // Highlight 3 shows that absent fields are left out while `range` and `style` remain as empty
    // objects.
    QTest::newRow("chapter with two") << 2
                                      << R"([{"id":1,"range":{"cfi":"/4/2","endOffset":9,"startOffset":3},"style":{"backgroundColor":"#ff0000"}},)"
                                         R"({"id":3,"range":{},"style":{}}])";
    QTest::newRow("no chapter index is chapter 0") << 0 << R"([{"id":2,"range":{"startOffset":1},"style":{"backgroundColor":"#00ff00"}}])";
    QTest::newRow("empty chapter") << 5 << "[]";
}

void TestBookHighlightsModel::chapterText()
{
    QFETCH(int, chapter);
    QFETCH(QString, expected);
    Highlights h;
    // The ids and values here are the ones written out in the expected texts of the data rows, so
    // change both together.
    h.model.setHighlights({
        entry(1, {{"chapter_index", 2}, {"color", "#ff0000"}, {"start_offset", 3}, {"end_offset", 9}, {"cfi", "/4/2"}}),
        entry(2, {{"color", "#00ff00"}, {"start_offset", 1}}),
        entry(3, {{"chapter_index", 2}}),
    });
    QCOMPARE(h.model.highlightsForChapterStringified(chapter), expected);
}

void TestBookHighlightsModel::tagsSortedAndDistinct()
{
    Highlights h;
    h.model.setHighlights({
        entry(1, {{"tags", QJsonArray{"poetry", "Poetry", "", 4, "art"}}}),
        entry(2, {{"tags", QJsonArray{"poetry", "Zebra", "apple"}}}),
        entry(3, {{"tags", "not an array"}}),
    });
    // The empty string, the number 4 and the value that is no array are dropped, and the repeated
    // "poetry" appears once. Tags differing in case stay separate, yet sort next to each other:
    // plain code-point order would put "Poetry" and "Zebra" before "apple".
    QCOMPARE(h.model.tags(), (QStringList{"apple", "art", "Poetry", "poetry", "Zebra"}));
}

void TestBookHighlightsModel::roles_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    // Leaves out `start_y` and `end_offset` on purpose of the rows below that expect a default for
    // an absent key.
    const QJsonObject full{{"updated_at", "2024"},     {"color", "#fff"},      {"position_percentage", 0.5},
                           {"start_x", 1.5},           {"end_y", 2},           {"book_id", 12},
                           {"quote_text", "q"},        {"comments_count", 3},  {"chapter_index", 4},
                           {"tags", QJsonArray{"t"}},  {"share_url", "s"},     {"open_url", "o"},
                           {"chapter_path", QJsonArray{"a", "b"}}, {"quote_image_url", QJsonValue::Null},
                           {"quote_image_width", 40},  {"note", "n"},          {"start_offset", 0},
                           {"cfi", "/6"}};
    const QJsonObject bare;
    using M = BookHighlightsModel;
    QTest::newRow("updated at") << full << int(M::UpdatedAt) << QVariant("2024");
    QTest::newRow("color") << full << int(M::Color) << QVariant("#fff");
    QTest::newRow("position") << full << int(M::PositionPercentage) << QVariant(0.5);
    QTest::newRow("start x") << full << int(M::StartX) << QVariant(1.5);
    QTest::newRow("start y absent") << full << int(M::StartY) << QVariant(0.0);
    QTest::newRow("end y") << full << int(M::EndY) << QVariant(2.0);
    QTest::newRow("remote book") << full << int(M::RemoteBookId) << QVariant(12);
    QTest::newRow("remote book absent") << bare << int(M::RemoteBookId) << QVariant(0);
    QTest::newRow("quote") << full << int(M::QuoteText) << QVariant("q");
    QTest::newRow("comments absent") << bare << int(M::CommentsCount) << QVariant(0);
    QTest::newRow("chapter") << full << int(M::ChapterIndex) << QVariant(4);
    QTest::newRow("tags") << full << int(M::Tags) << QVariant(QJsonArray{"t"});
    QTest::newRow("chapter path") << full << int(M::ChapterPath) << QVariant(QJsonArray{"a", "b"});
    // A null `quote_image_url` still makes an area highlight, and its url then reads as an empty
    // string.
    QTest::newRow("area with null url") << full << int(M::IsAreaHighlight) << QVariant(true);
    QTest::newRow("area image null") << full << int(M::AreaImageUrl) << QVariant(QString(""));
    QTest::newRow("not area") << bare << int(M::IsAreaHighlight) << QVariant(false);
    QTest::newRow("area width") << full << int(M::AreaImageWidth) << QVariant(40.0);
    QTest::newRow("note") << full << int(M::Note) << QVariant("n");
    QTest::newRow("start offset") << full << int(M::StartOffset) << QVariant(0);
    // An absent offset reads as -1, because 0 is a real offset, as the row above shows.
    QTest::newRow("start offset absent") << bare << int(M::StartOffset) << QVariant(-1);
    QTest::newRow("end offset absent") << full << int(M::EndOffset) << QVariant(-1);
    QTest::newRow("cfi") << full << int(M::Cfi) << QVariant("/6");
    QTest::newRow("metadata") << full << int(M::Metadata) << QVariant(full);
    QTest::newRow("local id") << bare << int(M::LocalId) << QVariant(6);
    QTest::newRow("remote id") << bare << int(M::RemoteId) << QVariant(60);
    QTest::newRow("sync status") << bare << int(M::SyncStatus) << QVariant(1);
    QTest::newRow("timestamp") << bare << int(M::Timestamp) << QVariant(qint64(1700000000006));
    QTest::newRow("added at") << bare << int(M::AddedAt) << QVariant(qint64(1600000000006));
    QTest::newRow("book") << bare << int(M::LocalBookId) << QVariant(4);
}

void TestBookHighlightsModel::roles()
{
    QFETCH(QJsonObject, json);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Highlights h;
    h.model.setHighlights({entry(6, json)});
    QCOMPARE(h.at(0, role), expected);
    // A role that returns data must also have a name in roleNames().
    QCOMPARE(h.model.roleNames().value(role).isEmpty(), false);
}

void TestBookHighlightsModel::unknownRoles()
{
    Highlights h;
    h.model.setHighlights({entry(1)});
    // Pins the last role's number, so that 287 below is the first one past the end.
    QCOMPARE(int(BookHighlightsModel::Cfi), 286);
    QVERIFY(h.model.roleNames().contains(Qt::DisplayRole));
    QCOMPARE(h.model.roleNames().value(BookHighlightsModel::Cfi), QByteArray("cfi"));
    {
        // The log normally drops "Unknown role" warnings, which would make the empty list below
        // prove nothing. DisplayRole has a name but no data, and must be answered without a
        // warning.
        MessageLog::s_skipUnknownRoles = false;
        MessageLog log;
        QVERIFY(!h.at(0, Qt::DisplayRole).isValid());
        QCOMPARE(log.warnings(), QStringList());
        MessageLog::s_skipUnknownRoles = true;
    }
    // Needs QtTest's own message handler, which is back in place once `log` has left the block
    // above.
    QTest::ignoreMessage(QtWarningMsg, "Unknown role: 256");
    QVERIFY(!h.at(0, 256).isValid());
    QTest::ignoreMessage(QtWarningMsg, "Unknown role: 287");
    QVERIFY(!h.at(0, 287).isValid());
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBookHighlightsModel)
#include "tst_bookhighlightsmodel.moc"
