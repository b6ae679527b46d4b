/*
 * Checks how edits to a JSON record are kept in its local_changes object, where fields holds the
 * new values, previous the ones they replaced and edited_at the time. Edits are first applied in
 * turn, then laid over a service's record, without and with the object that was sent, and last
 * read back out. A null stands for an absent field on both sides: in fields it removes, in
 * previous it says nothing was there. Each test builds its own objects, so none depends on another
 * having run.
 */
#include "AppStorage/database/localchanges.h"

#include <QtTest/QtTest>

using namespace LocalChanges;

namespace {

// A missing key reads as an empty object here, so whether local_changes is absent has to be tested
// with contains().
QJsonObject changesOf(const QJsonObject &record)
{
    return record.value("local_changes").toObject();
}

} // namespace

class TestLocalChanges : public QObject
{
    Q_OBJECT

private slots:
    void editsKeepTheFirstPrevious()
    {
        QJsonObject book{{"title", "Old"}, {"authors", QJsonArray{"A"}}};
        applyLocalChanges(book, {{"title", "New"}});
        const QString firstEdit = changesOf(book).value("edited_at").toString();
        // Times are kept to the millisecond; without the pause both edits could get the same one
        // and the strict comparison at the end would fail.
        QTest::qWait(5);
        applyLocalChanges(book, {{"title", "Newer"}, {"subtitle", "S"}, {"authors", QJsonValue::Null}});

        QCOMPARE(book.value("title").toString(), QStringLiteral("Newer"));
        QCOMPARE(book.value("subtitle").toString(), QStringLiteral("S"));
        QVERIFY(!book.contains("authors"));
        const QJsonObject c = changesOf(book);
        QCOMPARE(c.value("fields").toObject(),
                 (QJsonObject{{"title", "Newer"}, {"subtitle", "S"}, {"authors", QJsonValue::Null}}));
        // The title went Old, New, Newer, yet its previous value is still Old: a second edit of a
        // field must not overwrite what the first one saved. The subtitle did not exist before,
        // hence null.
        QCOMPARE(c.value("previous").toObject(),
                 (QJsonObject{{"title", "Old"}, {"subtitle", QJsonValue::Null}, {"authors", QJsonArray{"A"}}}));
        const QDateTime edited = QDateTime::fromString(c.value("edited_at").toString(), Qt::ISODateWithMs);
        QVERIFY(edited.isValid());
        QCOMPARE(edited.timeSpec(), Qt::UTC);
        // Comparing as text is enough, since UTC times written in one fixed layout sort in time
        // order.
        QVERIFY(c.value("edited_at").toString() > firstEdit);
    }

    // Without the sent changes, the service's record wins when it was updated
    // after the local edit; otherwise the edit stays on top of it.
    void rebaseWithoutSent_data()
    {
        QTest::addColumn<QString>("remoteUpdatedAt");
        QTest::addColumn<QString>("editedAt");
        QTest::addColumn<bool>("kept");
        QTest::newRow("service newer") << "2024-05-02T10:00:00.000Z" << "2024-05-01T10:00:00.000Z" << false;
        QTest::newRow("service older") << "2024-04-30T10:00:00.000Z" << "2024-05-01T10:00:00.000Z" << true;
        QTest::newRow("same time") << "2024-05-01T10:00:00.000Z" << "2024-05-01T10:00:00.000Z" << true;
        // 12:30 at +03:00 is 09:30 UTC, before the edit at 10:00, so the edit stays. Compared as
        // text, 12:30 would wrongly come out later.
        QTest::newRow("offsets compared as times") << "2024-05-01T12:30:00+03:00" << "2024-05-01T10:00:00.000Z" << true;
        QTest::newRow("service time invalid") << "yesterday" << "2024-05-01T10:00:00.000Z" << true;
        QTest::newRow("edit time invalid") << "2024-05-02T10:00:00.000Z" << "" << true;
        QTest::newRow("no service time") << QString() << "2024-05-01T10:00:00.000Z" << true;
    }

    void rebaseWithoutSent()
    {
        QFETCH(QString, remoteUpdatedAt);
        QFETCH(QString, editedAt);
        QFETCH(bool, kept);
        QJsonObject remote{{"title", "Service"}, {"authors", QJsonArray{"B"}}};
        // Only a null string leaves updated_at out altogether; an invalid one is still inserted.
        if (!remoteUpdatedAt.isNull())
            remote.insert("updated_at", remoteUpdatedAt);
        const QJsonObject local{
            {"title", "Mine"},
            {"local_changes", QJsonObject{{"fields", QJsonObject{{"title", "Mine"}, {"series", QJsonValue::Null}}},
                                          {"previous", QJsonObject{{"title", "Old"}, {"series", QJsonArray{}}}},
                                          {"edited_at", editedAt}}}};
        const QJsonObject result = rebaseLocalChanges(remote, local, nullptr);
        if (!kept) {
            QCOMPARE(result.value("title").toString(), QStringLiteral("Service"));
            QVERIFY(!result.contains("local_changes"));
            return;
        }
        QCOMPARE(result.value("title").toString(), QStringLiteral("Mine"));
        QVERIFY(!result.contains("series"));
        const QJsonObject c = changesOf(result);
        // The previous values now come from the service's record: Old gives way to Service, and
        // the stored empty array to null, because that record has no series.
        QCOMPARE(c.value("previous").toObject(), (QJsonObject{{"title", "Service"}, {"series", QJsonValue::Null}}));
        QCOMPARE(c.value("edited_at").toString(), editedAt);
        QCOMPARE(result.value("authors").toArray(), QJsonArray{"B"});
    }

    void rebaseWithSentSettlesEqualValues()
    {
        const QJsonObject local{
            {"title", "Mine 2"},
            {"local_changes", QJsonObject{{"fields", QJsonObject{{"title", "Mine 2"}, {"subtitle", "S"}}},
                                          {"previous", QJsonObject{{"title", "Old"}, {"subtitle", QJsonValue::Null}}},
                                          {"edited_at", "2024-05-01T10:00:00.000Z"}}}};
        // the title was edited again after it was sent; the subtitle arrived
        const QJsonObject sent{{"title", "Mine 1"}, {"subtitle", "S"}};
        // The year 2030 would beat the local edit if times decided; with the sent changes given
        // they do not. The record's own local_changes must not reach the result either.
        const QJsonObject remote{{"title", "Mine 1"}, {"subtitle", "S"}, {"updated_at", "2030-01-01T00:00:00.000Z"},
                                 {"local_changes", QJsonObject{{"fields", QJsonObject{{"x", 1}}}}}};
        const QJsonObject result = rebaseLocalChanges(remote, local, &sent);
        QCOMPARE(result.value("title").toString(), QStringLiteral("Mine 2"));
        const QJsonObject c = changesOf(result);
        QCOMPARE(c.value("fields").toObject(), (QJsonObject{{"title", "Mine 2"}}));
        QCOMPARE(c.value("previous").toObject(), (QJsonObject{{"title", "Mine 1"}}));

        // The sent title now equals the local one, so nothing is pending even though the service's
        // record still says Mine 1: edits are settled against what was sent.
        const QJsonObject allSent{{"title", "Mine 2"}, {"subtitle", "S"}};
        QVERIFY(!rebaseLocalChanges(remote, local, &allSent).contains("local_changes"));
    }

    void pendingAndDated()
    {
        QCOMPARE(pendingFields(QJsonObject{{"local_changes", QJsonObject{{"fields", QJsonObject{}}}}}), QJsonObject());
        // Here edited_at is an object with one time per field, not a single string.
        const QJsonObject changes{{"fields", QJsonObject{{"note", "n"}, {"color", "#fed000"}}},
                                  {"previous", QJsonObject{{"note", QJsonValue::Null}, {"color", "#79cf76"}}},
                                  {"edited_at", QJsonObject{{"note", "2024-05-01T12:00:00.000+02:00"},
                                                            {"color", "2024-05-01T11:00:00.000Z"}}}};
        QCOMPARE(pendingFields(QJsonObject{{"local_changes", changes}}), changes);
        const QJsonObject dated = datedChangedFields(changes);
        // The note's 12:00 at +02:00 is 10:00 UTC, earlier than the colour's 11:00; the earliest
        // time is the one given, in UTC.
        QCOMPARE(dated.value("updated_at").toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
        QCOMPARE(dated.value("note").toString(), QStringLiteral("n"));

        QJsonObject undated = changes;
        // This replaces the whole edited_at object, so the unreadable time is the only one left
        // and no date can be given.
        undated.insert("edited_at", QJsonObject{{"note", "never"}});
        QVERIFY(!datedChangedFields(undated).contains("updated_at"));
    }
};

QTEST_GUILESS_MAIN(TestLocalChanges)
#include "tst_localchanges.moc"
