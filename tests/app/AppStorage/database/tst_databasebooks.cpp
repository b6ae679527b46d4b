#include "databasefixture.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>

class TestDataBaseBooks : public QObject
{
    Q_OBJECT

    DataBaseFixture m_fx;

    bool exec(const QString &sql) { return m_fx.exec(sql); }
    QVariant scalar(const QString &sql) { return m_fx.scalar(sql); }

    static QJsonObject position(const QString &updatedAt, int page)
    {
        return {{"updated_at", updatedAt}, {"page_position_in_book", page}};
    }

private slots:
    void initTestCase()
    {
        DataBaseFixture::useTestKey();
    }

    // Each case starts from a copy of one initialised file: building the
    // schema anew with durable writes would take most of the run.
    void init()
    {
        QVERIFY(m_fx.open());
        // 1: a downloaded service book, 2: a service book without a file,
        // 3: an imported book not uploaded yet
        QVERIFY(exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES "
                     "(1, 101, 5, '/b/one.epub', '{}'), (2, 102, 5, '', '{}'), (3, NULL, 5, '/b/three.epub', '{}');"));
    }

    void cleanup()
    {
        m_fx.close();
    }

    // The newest position wins, compared at whole seconds; a tie replaces.
    void readingPositionNewestWins_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("newer") << "2024-05-01T10:00:05.000Z" << true;
        QTest::newRow("older by a second") << "2024-05-01T10:00:00.000Z" << false;
        QTest::newRow("same second, earlier fraction") << "2024-05-01T10:00:01.100Z" << true;
        QTest::newRow("same instant in another zone") << "2024-05-01T12:00:01.900+02:00" << true;
    }

    void readingPositionNewestWins()
    {
        QFETCH(QString, second);
        QFETCH(bool, replaced);
        QSignalSpy updated(m_fx.db.get(), &DataBase::readingPositionForBookUpdated);
        m_fx.db->storeReadingPosition(1, 1, position("2024-05-01T10:00:01.900Z", 10));
        QCOMPARE(updated.count(), 1);
        const QVariantMap first = updated.at(0).at(1).toMap();
        QCOMPARE(first.value("timestamp").toLongLong(), 1714557601000LL);
        QCOMPARE(first.value("timestamp").metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(first.value("local_id").toInt(), 1);
        QCOMPARE(first.value("sync_status").toInt(), 1);
        QCOMPARE(first.value("metadata").toJsonObject(), position("2024-05-01T10:00:01.900Z", 10));
        // A write is told from a read: a mirror of the rows takes it at the
        // same second too.
        QVERIFY(first.value("written").toBool());
        m_fx.db->requestReadingPositionForBook(1);
        QCOMPARE(updated.count(), 2);
        QVERIFY(!updated.at(1).at(1).toMap().contains("written"));
        updated.removeLast();

        m_fx.db->storeReadingPosition(1, 1, position(second, 20));
        QCOMPARE(updated.count(), replaced ? 2 : 1);
        QCOMPARE(scalar("SELECT json_extract(metadata, '$.page_position_in_book') FROM reading_positions "
                        "WHERE local_id = 1;").toInt(),
                 replaced ? 20 : 10);
    }

    // A confirmed position of a book without a file is not kept, but is still
    // announced; a pending one is kept.
    void readingPositionOfBookWithoutFile_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("syncStatus");
        QTest::addColumn<bool>("kept");
        QTest::newRow("synced, no file") << 2 << 0 << false;
        QTest::newRow("pending, no file") << 2 << 1 << true;
        QTest::newRow("synced, with file") << 1 << 0 << true;
    }

    void readingPositionOfBookWithoutFile()
    {
        QFETCH(int, book);
        QFETCH(int, syncStatus);
        QFETCH(bool, kept);
        QSignalSpy updated(m_fx.db.get(), &DataBase::readingPositionForBookUpdated);
        m_fx.db->storeReadingPosition(book, syncStatus, position("2024-05-01T10:00:00Z", 1));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM reading_positions WHERE local_id = %1;").arg(book)).toInt(),
                 kept ? 1 : 0);
    }

    void readingPositionNeedsItsBook()
    {
        QSignalSpy updated(m_fx.db.get(), &DataBase::readingPositionForBookUpdated);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^error: in updating reading position: "));
        m_fx.db->storeReadingPosition(99, 1, position("2024-05-01T10:00:00Z", 1));
        QCOMPARE(updated.count(), 0);
    }

    void bookmarksEmptyArrayDeletes()
    {
        QSignalSpy loaded(m_fx.db.get(), &DataBase::bookmarksLoaded);
        m_fx.db->storeBookmarks(5, 1, QJsonArray{QJsonObject{{"cfi", "a"}}, QJsonObject{{"cfi", "b"}}});
        m_fx.db->storeBookmarks(5, 1, QJsonArray{QJsonObject{{"cfi", "c"}}});
        m_fx.db->loadBookmarks(5, 1);
        QCOMPARE(loaded.last().at(2).toJsonArray(), (QJsonArray{QJsonObject{{"cfi", "c"}}}));
        m_fx.db->storeBookmarks(5, 1, QJsonArray());
        QCOMPARE(scalar("SELECT COUNT(*) FROM bookmarks;").toInt(), 0);
        m_fx.db->loadBookmarks(5, 1);
        QCOMPARE(loaded.last().at(2).toJsonArray(), QJsonArray());
    }

    void downloadedIds()
    {
        QSignalSpy ready(m_fx.db.get(), &DataBase::downloadedBookIdsReady);
        m_fx.db->requestDownloadedBookIds(5);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(1).value<QList<int>>(), QList<int>{101});
    }

    // Which service books the sync refreshes.
    void booksToSync_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QList<int>>("expected");
        const QString oldSync = "UPDATE books SET synced_at = 1000;";
        QTest::newRow("downloaded and old") << oldSync << QList<int>{101};
        QTest::newRow("recent refresh") << "UPDATE books SET synced_at = 9000, metadata = '{\"metadata_version\":2}';"
                                        << QList<int>{};
        QTest::newRow("downloaded, old layout, recent refresh")
            << "UPDATE books SET synced_at = 9000, metadata = '{\"metadata_version\":1}';" << QList<int>{101};
        QTest::newRow("no file, unsent highlight")
            << oldSync + "INSERT INTO highlights (local_book_id, remote_id, sync_status, metadata) VALUES (2, NULL, 1, '{}');"
            << QList<int>{101, 102};
        QTest::newRow("no file, edited highlight")
            << oldSync
                   + "INSERT INTO highlights (local_book_id, remote_id, sync_status, metadata) "
                     "VALUES (2, 7, 0, '{\"local_changes\":{}}');"
            << QList<int>{101, 102};
        QTest::newRow("no file, synced highlight")
            << oldSync + "INSERT INTO highlights (local_book_id, remote_id, sync_status, metadata) VALUES (2, 7, 0, '{}');"
            << QList<int>{101};
        QTest::newRow("no file, unsent position")
            << oldSync + "INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES (2, 1, 1, '{}');"
            << QList<int>{101, 102};
    }

    void booksToSync()
    {
        QFETCH(QString, fixture);
        QFETCH(QList<int>, expected);
        for (const QString &sql : fixture.split(';', Qt::SkipEmptyParts))
            QVERIFY(exec(sql + ';'));
        QSignalSpy ready(m_fx.db.get(), &DataBase::booksToSyncReady);
        m_fx.db->requestBooksToSync(5, 5000);
        QCOMPARE(ready.count(), 1);
        QList<int> got = ready.at(0).at(1).value<QList<int>>();
        std::sort(got.begin(), got.end());
        QCOMPARE(got, expected);
    }

    // What a book's download ended midway by a kill leaves in the books
    // folder: its hidden partial file, gone after the next start. Only that:
    // a partial file a row names, one this run is writing, a link in the
    // folder (and the user's file it points to), a name no download makes,
    // and the same name in a folder that is not the program's all stay.
    void partialDownloadsOfAnEarlierRunGoAtTheNextStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("goes");
        QTest::newRow("left by a killed download") << ".Moby_Dick_11.part" << "earlier" << true;
        QTest::newRow("a title in another script") << QString::fromUtf8(".Война_и_мир_12.part") << "earlier" << true;
        QTest::newRow("named by a row") << ".Named_13.part" << "named" << false;
        QTest::newRow("written by this run") << ".Under_way_14.part" << "now" << false;
        QTest::newRow("a link to the user's file") << ".Linked_15.part" << "link" << false;
        QTest::newRow("a name no download makes") << ".notes.txt.part" << "earlier" << false;
        QTest::newRow("not hidden") << "Moby_Dick_11.part" << "earlier" << false;
        // A line break after the name is no part of one a download makes.
        QTest::newRow("a line break after the name") << ".Moby_Dick_16.part\n" << "earlier" << false;
        QTest::newRow("the books folder outside the program's") << ".Moby_Dick_11.part" << "outside" << false;
    }

    void partialDownloadsOfAnEarlierRunGoAtTheNextStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, goes);
        // The user's own files, in a folder of theirs.
        const QString theirs = QDir::home().filePath("Downloads");
        QVERIFY(QDir().mkpath(theirs));
        const QString usersFile = theirs + "/" + name;
        const auto write = [](const QString &path, bool earlier) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            if (file.write(QByteArray(700, 'b')) != 700 || !file.flush())
                return false;
            // As a run that ended before this one began left it.
            return !earlier || file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600),
                                                QFileDevice::FileModificationTime);
        };
        QVERIFY(write(usersFile, true));
        const auto restore = qScopeGuard([] { DataBase::setBooksFolder({}); });
        if (kind == "outside")
            DataBase::setBooksFolder(theirs);
        const QString folder = DataBase::booksFolder();
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/" + name;
        if (kind == "link")
            QVERIFY(QFile::link(usersFile, path));
        else if (kind != "outside")
            QVERIFY(write(path, kind != "now"));
        if (kind == "named")
            QVERIFY(exec(QStringLiteral("UPDATE books SET path = '%1' WHERE local_id = 1;").arg(path)));

        QVERIFY(m_fx.reopen());
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !goes);
        QVERIFY(QFileInfo::exists(usersFile));
        QCOMPARE(QFileInfo(usersFile).size(), 700);
        QFile::remove(path);
        QFile::remove(usersFile);
    }
};

QTEST_GUILESS_MAIN(TestDataBaseBooks)
#include "tst_databasebooks.moc"
