/*
 * Checks how ReadingPositionModel settles which position of a book to keep when database and
 * network offer different ones. Small builders make the offers; the Positions fixture holds a
 * model, spies on its signals and Qt's model tester, which checks the row signals while a test
 * runs. Tests feed offers through the update methods, read the kept position back by book id or
 * role, and count announcements and uploads. Expected log lines are registered before the call
 * that prints them.
 */
#include "models/readingpositionmodel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// The fraction is derived from the percentage, so 10 gives 0.1. An empty updatedAt leaves the key
// out; database positions take that route, since their time travels beside the metadata.
QJsonObject position(double percentage, const QString &updatedAt = {})
{
    QJsonObject p{{"chapter_index", 1}, {"page_position_in_book", percentage / 100}, {"percentage", percentage}};
    if (!updatedAt.isEmpty())
        p.insert("updated_at", updatedAt);
    return p;
}

// A position of the database: read back, or (written) just stored by it.
QVariantMap fromDb(double percentage, qint64 timestamp, int syncStatus, bool written = false)
{
    QVariantMap map{{"metadata", position(percentage)}, {"timestamp", timestamp}, {"sync_status", syncStatus},
                    {"local_id", 1}};
    if (written)
        map.insert("written", true);
    return map;
}

constexpr qint64 Noon = 1709640000000; // 2024-03-05T12:00:00Z

// Members are built in declaration order, so the model must stay first: the tester and both spies
// connect to it in their constructors, and they are destroyed before it.
struct Positions
{
    Positions()
        : tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
        , ready(&model, &ReadingPositionModel::readingPositionReady)
        , uploads(&model, &ReadingPositionModel::uploadUnsyncedPosition)
    {
    }
    // Yields 0 when the book has no position, so callers here expect non-zero percentages.
    double percentageOf(int localBookId) const
    {
        return model.readingPositionForBook(localBookId).value("percentage").toDouble();
    }
    ReadingPositionModel model;
    QAbstractItemModelTester tester;
    QSignalSpy ready;
    QSignalSpy uploads;
};

} // namespace

class TestReadingPositionModel : public QObject
{
    Q_OBJECT

private slots:
    void whichOneWins_data();
    void whichOneWins();
    void newerDatabasePositionAnnouncedThenUploaded();
    void placeholder();
    void removeAndClear();
    void lookups();
    void roles();
};

void TestReadingPositionModel::whichOneWins_data()
{
    // Held first: a database position at noon (status 1). Then one offer.
    QTest::addColumn<QString>("source");
    // Milliseconds, read for database offers. Service offers carry their time in offeredUpdatedAt,
    // so their rows put 0 here.
    QTest::addColumn<qint64>("offeredTime");
    QTest::addColumn<QString>("offeredUpdatedAt");
    QTest::addColumn<int>("offeredStatus");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<int>("uploads");
    QTest::addColumn<bool>("written");

    QTest::newRow("database, same time, kept") << "db" << Noon << QString() << 1 << 10.0 << 1 << 0 << false;
    // Two saves within one second: the database keeps the later, and so
    // does the model, else the book reopens on the page before.
    QTest::newRow("database write, same second, wins and uploads") << "db" << Noon << QString() << 1 << 50.0 << 1
                                                                   << 1 << true;
    QTest::newRow("database write, same second, synced, wins") << "db" << Noon << QString() << 0 << 50.0 << 0 << 0
                                                               << true;
    QTest::newRow("database write, older, kept") << "db" << Noon - 1000 << QString() << 1 << 10.0 << 1 << 0 << true;
    QTest::newRow("database, older, kept") << "db" << Noon - 1000 << QString() << 0 << 10.0 << 1 << 0 << false;
    QTest::newRow("database, newer unsynced, wins and uploads") << "db" << Noon + 1000 << QString() << 1 << 50.0
                                                                << 1 << 1 << false;
    QTest::newRow("database, newer synced, wins") << "db" << Noon + 1000 << QString() << 0 << 50.0 << 0 << 0 << false;
    // The offer is 900 ms past noon yet loses: times within the same second count as equal, and on
    // a tie the service does not replace what is held.
    QTest::newRow("service, same second, kept") << "net" << qint64(0) << "2024-03-05T12:00:00.900Z" << 0 << 10.0
                                                << 1 << 0 << false;
    // 14:00:01 at +02:00 is 12:00:01 UTC, so the offer wins by one second once the offset is
    // applied.
    QTest::newRow("service, newer, wins as synced") << "net" << qint64(0) << "2024-03-05T14:00:01+02:00" << 0
                                                    << 50.0 << 0 << 0 << false;
    QTest::newRow("service, unreadable date, kept") << "net" << qint64(0) << "later" << 0 << 10.0 << 1 << 0 << false;
}

void TestReadingPositionModel::whichOneWins()
{
    QFETCH(QString, source);
    QFETCH(qint64, offeredTime);
    QFETCH(QString, offeredUpdatedAt);
    QFETCH(int, offeredStatus);
    QFETCH(double, expected);
    QFETCH(int, expectedStatus);
    QFETCH(int, uploads);
    QFETCH(bool, written);

    Positions p;
    // An unsynced position for a new book is uploaded at once, hence the count of 1. Both spies
    // are then emptied, so later counts belong to the offer.
    p.model.updateReadingPositionFromDb(1, fromDb(10, Noon, 1));
    QCOMPARE(p.uploads.count(), 1);
    p.ready.clear();
    p.uploads.clear();
    if (source == "db")
        p.model.updateReadingPositionFromDb(1, fromDb(50, offeredTime, offeredStatus, written));
    else
        p.model.updateReadingPositionFromNetwork(1, position(50, offeredUpdatedAt));
    QCOMPARE(p.model.rowCount(), 1);
    QCOMPARE(p.percentageOf(1), expected);
    QCOMPARE(p.model.data(p.model.index(0, 0), ReadingPositionModel::SyncStatusRole).toInt(), expectedStatus);
    // One announcement is due whichever side wins; when the offer loses, the held position is
    // announced again.
    QCOMPARE(p.ready.count(), 1);
    QCOMPARE(p.ready.at(0).at(1).toJsonObject().value("percentage").toDouble(), expected);
    QCOMPARE(p.uploads.count(), uploads);
}

void TestReadingPositionModel::newerDatabasePositionAnnouncedThenUploaded()
{
    Positions p;
    p.model.updateReadingPositionFromNetwork(2, position(10, "2024-03-05T12:00:00Z"));
    // Both lambdas append to one list, since separate spies would not tell the order of two
    // signals. Connecting after the network update keeps its announcement out.
    QStringList order;
    connect(&p.model, &ReadingPositionModel::readingPositionReady, this, [&] { order << "ready"; });
    connect(&p.model, &ReadingPositionModel::uploadUnsyncedPosition, this, [&] { order << "upload"; });
    QTest::ignoreMessage(QtDebugMsg, "About to start updating reading position");
    p.model.updateReadingPositionFromDb(2, fromDb(60, Noon + 5000, 1));
    QCOMPARE(order, (QStringList{"ready", "upload"}));
    QCOMPARE(p.uploads.last().at(1).toJsonObject(), position(60));

    QTest::ignoreMessage(QtDebugMsg, "About to start updating reading position for new entry");
    p.model.updateReadingPositionFromDb(3, fromDb(5, Noon, 1));
    QCOMPARE(p.model.rowCount(), 2);
}

void TestReadingPositionModel::placeholder()
{
    Positions p;
    p.model.updateReadingPositionFromDbWithPlaceholderValues(4);
    QCOMPARE(p.model.rowCount(), 1);
    QCOMPARE(p.ready.count(), 1);
    const QJsonObject start = p.model.readingPositionForBook(4);
    QCOMPARE(start.value("chapter_index").toInt(), 0);
    QCOMPARE(start.value("cfi").toString(), QString());
    QVERIFY(!start.value("updated_at").toString().endsWith('Z'));
    // Time 0 makes the placeholder older than a position dated after the epoch: below, 1000 ms
    // against 0 is enough to replace it.
    QCOMPARE(p.model.data(p.model.index(0, 0), ReadingPositionModel::TimeStampRole).toLongLong(), 0);
    QCOMPARE(p.uploads.count(), 0);
    // The first real position replaces it.
    p.model.updateReadingPositionFromNetwork(4, position(30, "1970-01-01T00:00:01Z"));
    QCOMPARE(p.percentageOf(4), 30.0);
    // A placeholder for a book with a position changes nothing, and
    // announces the kept one.
    p.ready.clear();
    p.model.updateReadingPositionFromDbWithPlaceholderValues(4);
    QCOMPARE(p.percentageOf(4), 30.0);
    QCOMPARE(p.ready.count(), 1);
    QCOMPARE(p.ready.at(0).at(1).toJsonObject().value("percentage").toDouble(), 30.0);
}

void TestReadingPositionModel::removeAndClear()
{
    Positions p;
    for (int id : {1, 2, 3})
        p.model.updateReadingPositionFromDb(id, fromDb(id, Noon, 0));
    QSignalSpy removed(&p.model, &QAbstractItemModel::rowsRemoved);
    // Id 2 is given twice and 9 is not held: one row goes, with one rowsRemoved, so duplicates and
    // unknown ids do no harm.
    p.model.removeReadingPositions({2, 2, 9});
    QCOMPARE(p.model.rowCount(), 2);
    QCOMPARE(removed.count(), 1);
    // The two remaining rows go in a single rowsRemoved; clearing the empty model afterwards emits
    // none.
    p.model.clearReadingPositions();
    QCOMPARE(p.model.rowCount(), 0);
    QCOMPARE(removed.count(), 2);
    p.model.clearReadingPositions();
    QCOMPARE(removed.count(), 2);
    QCOMPARE(p.ready.count(), 3);
}

// A negative id and an unknown one differ in their warning, but both give an empty object.
// ignoreMessage also fails the test if the message does not come.
void TestReadingPositionModel::lookups()
{
    Positions p;
    QTest::ignoreMessage(QtWarningMsg, "Invalid book entry");
    QVERIFY(p.model.readingPositionForBook(-1).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "No reading position found for local book ID: 5");
    QVERIFY(p.model.readingPositionForBook(5).isEmpty());
}

void TestReadingPositionModel::roles()
{
    Positions p;
    // Malformed metadata: the fractional chapter index and the textual percentage read as 0, and
    // the missing page position and cfi as 0.0 and an empty string.
    QJsonObject odd{{"chapter_index", 2.5}, {"percentage", "x"}};
    p.model.updateReadingPositionFromDb(7, {{"metadata", odd}, {"timestamp", Noon}, {"sync_status", 1}});
    const auto at = [&](int role) { return p.model.data(p.model.index(0, 0), role); };
    QCOMPARE(at(ReadingPositionModel::LocalBookIdRole).toInt(), 7);
    QCOMPARE(at(ReadingPositionModel::TimeStampRole).toLongLong(), Noon);
    QCOMPARE(at(ReadingPositionModel::ChapterIndexRole).toInt(), 0);
    QCOMPARE(at(ReadingPositionModel::PagePositionInBookRole).toDouble(), 0.0);
    QCOMPARE(at(ReadingPositionModel::PercentageRole).toDouble(), 0.0);
    QCOMPARE(at(ReadingPositionModel::CfiRole).toString(), QString());
    // Role numbers are pinned as literals: Qt::UserRole is 256, so timeStamp sits at UserRole + 2.
    // A role inserted ahead of it would shift it and fail this check.
    QCOMPARE(p.model.roleNames().value(258), QByteArray("timeStamp"));
    QTest::ignoreMessage(QtWarningMsg, "Unknown role: 264");
    QVERIFY(!at(264).isValid());
    QVERIFY(!p.model.data(p.model.index(1, 0), 257).isValid());
}

QTEST_GUILESS_MAIN(TestReadingPositionModel)
#include "tst_readingpositionmodel.moc"
