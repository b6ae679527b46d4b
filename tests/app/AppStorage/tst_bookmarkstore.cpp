/*
 * Runs a real BookmarkStore on a real database thread while the tests play the bookmark service by
 * hand. What the store asks of the service is read from spies on createRequested, deleteRequested
 * and refreshRequested; the service's answers are fed in through created(), notCreated(),
 * deleted(), notDeleted() and setRemote(). Two views of a book are compared: bookmarks() is what
 * the user sees, db->row() is what is stored, and the two differ on purpose, for example for a
 * removal the service has not confirmed. Loads and writes go through the database thread, so
 * db->settle() has to come before a stored row or a loaded list is checked. In most tests user 3
 * holds local book 1, which the service knows as book 11.
 */
#include "AppStorage/bookmarkstore.h"
#include "bookmarktestsupport.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

#include <memory>

namespace {

// The name is a marker for records put straight into the database. add() does not take a name
// over, so a bookmark added from at(0.2, "new") later shows up in namesOf() as an empty string.
QJsonObject at(double positionInBook, const QString &name)
{
    return {{"page_position_in_book", positionInBook}, {"name", name}};
}

// Takes a QJsonValue so that it reads both the store's array and a database row. A row that does
// not exist is undefined, toArray() makes an empty array of it, and the answer is an empty list. A
// record without a name still gives one entry, "", so the length and order of the list stay
// meaningful.
QStringList namesOf(const QJsonValue &bookmarks)
{
    QStringList names;
    for (const QJsonValue &b : bookmarks.toArray())
        names << b.toObject().value("name").toString();
    return names;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so no
// row sees the bookmarks, user or requests left by another.
class TestBookmarkStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<BookmarkDataBase> db;
    // Declared after db because it works on db's thread: members are destroyed in reverse order,
    // so the store goes first.
    std::unique_ptr<BookmarkStore> store;

    // Signs user 3 in and holds book 1 (remote id 11) with the given stored array.
    void holdBook(const QJsonArray &stored = {})
    {
        // The row has to be in the database before open() asks for it. With no argument nothing is
        // written, and the book starts without any row rather than with an empty array.
        if (!stored.isEmpty())
            db->setRow(3, 1, stored);
        // The user comes before the book: open() without a signed-in user does nothing, as
        // nothingWithoutAUserOrABook() checks.
        store->setUserId(3);
        store->open(1, 11);
        // Waits for the load, so the tests that follow start with the book held and with its
        // refresh already asked for.
        QVERIFY(db->settle());
    }

private slots:
    void init()
    {
        // The database comes first, since the store is built on a pointer to its thread.
        db = std::make_unique<BookmarkDataBase>();
        store = std::make_unique<BookmarkStore>(&db->thread);
    }

    void cleanup()
    {
        // The reverse of init(): the store must let go of the thread before the thread is
        // destroyed.
        store.reset();
        db.reset();
    }

    // A record's key is its service id as text when that id is a whole number above 0, otherwise
    // its own "key", otherwise empty. So id 5 gives "5" although a key is there too, while 0, -3,
    // 2.5 and the text "7" do not count as ids and all give "k".
    void keyOfARecord_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("key");
        QTest::newRow("service id") << QJsonObject{{"id", 5}, {"key", "k"}} << "5";
        QTest::newRow("id 0") << QJsonObject{{"id", 0}, {"key", "k"}} << "k";
        QTest::newRow("negative id") << QJsonObject{{"id", -3}, {"key", "k"}} << "k";
        QTest::newRow("id as text") << QJsonObject{{"id", "7"}, {"key", "k"}} << "k";
        QTest::newRow("fractional id") << QJsonObject{{"id", 2.5}, {"key", "k"}} << "k";
        QTest::newRow("nothing") << QJsonObject{{"cfi", "x"}} << "";
    }
    void keyOfARecord()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, key);
        QCOMPARE(store->key(record), key);
    }

    // Fields that say where the bookmark is are copied; bookkeeping fields such as id, key and
    // pending are the store's own and must not come in from the caller. An empty text or a null is
    // left out, but a 0 is a real place (the start of a chapter or book) and stays.
    void addTakesOnlyTheLocation_data()
    {
        QTest::addColumn<QJsonObject>("place");
        QTest::addColumn<QJsonObject>("expected");
        const QJsonObject epub{{"title", "One"}, {"chapter_index", 2}, {"page_position_in_chapter", 0.5},
                               {"page_position_in_book", 0.1}, {"cfi", "epubcfi(/6/4!/4/2)"}};
        QTest::newRow("EPUB place") << epub << epub;
        QTest::newRow("empty cfi and null title dropped, zeros kept")
            << QJsonObject{{"title", QJsonValue::Null}, {"cfi", ""}, {"chapter_index", 0},
                           {"page_position_in_chapter", 0}, {"page_position_in_book", 0}}
            << QJsonObject{{"chapter_index", 0}, {"page_position_in_chapter", 0}, {"page_position_in_book", 0}};
        const QJsonObject pdf{{"title", "Book"}, {"chapter_index", 11}, {"page", 12},
                              {"page_position_in_chapter", 0}, {"page_position_in_book", 0.4}};
        QTest::newRow("PDF page") << pdf << pdf;
        QTest::newRow("other keys ignored")
            << QJsonObject{{"cfi", "x"}, {"key", "mine"}, {"id", 5}, {"pending", "delete"}, {"note", "n"}}
            << QJsonObject{{"cfi", "x"}};
    }
    // The key is made anew by each add(), so the expected record can be completed only after the
    // call.
    void addTakesOnlyTheLocation()
    {
        QFETCH(QJsonObject, place);
        QFETCH(QJsonObject, expected);
        holdBook();
        const QString key = store->add(1, place);
        // The key has the form of a UUID in lower case and without braces. It can't be mistaken
        // for a service id, which is plain digits.
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(key).hasMatch());
        expected.insert("key", key);
        expected.insert("pending", "create");
        // Read before the database settles: the bookmark is shown at once and marked as still to
        // be created, without waiting for a write or for the service.
        QCOMPARE(store->bookmarks(1), QJsonArray{expected});
        QVERIFY(db->settle());
        // Kept with the mark that its create has left (the book is on the
        // service): a next start knows its answer may have been lost.
        expected.insert("create_sent", true);
        QCOMPARE(db->row(3, 1), QJsonValue(QJsonArray{expected}));
    }

    // A page's first words name an EPUB bookmark for a screen reader. They
    // are the book's text: kept as plain text in a bounded length, whatever
    // the page handed over.
    void firstWordsKeptAsPlainText_data()
    {
        // The words are a QJsonValue and not a string, because the page may hand over a number or
        // an object, and those rows must be able to say so.
        QTest::addColumn<QJsonValue>("words");
        QTest::addColumn<QString>("kept"); // "" for none kept
        QTest::newRow("short") << QJsonValue("Call me Ishmael.") << "Call me Ishmael.";
        QTest::newRow("eight words at most")
            << QJsonValue("It was the best of times, it was the worst of times") << "It was the best of times, it was";
        QTest::newRow("60 characters at most, by whole words")
            << QJsonValue("Circumambulate the city of a dreamy Sabbath afternoon, unconditionally")
            << "Circumambulate the city of a dreamy Sabbath afternoon,";
        // The six words have 55 letters and 5 spaces, together exactly 60, so the limit itself is
        // still allowed.
        QTest::newRow("60 characters exactly")
            << QJsonValue("Loomings circumambulate metaphysical professor pyramids Cato")
            << "Loomings circumambulate metaphysical professor pyramids Cato";
        QTest::newRow("a longer first word is cut") << QJsonValue(QString(100, QLatin1Char('x'))) << QString(60, QLatin1Char('x'));
        // The last character takes two UTF-16 units, so the text has 61. A plain cut at 60 would
        // leave half of a surrogate pair; the whole character goes instead and 59 remain.
        QTest::newRow("never within a character")
            << QJsonValue(QString(59, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80")) << QString(59, QLatin1Char('a'));
        QTest::newRow("white space made one space") << QJsonValue("  Call\n me\t\u00a0Ishmael.  ") << "Call me Ishmael.";
        // Each such character becomes a space and runs of spaces become one. The bell and the
        // isolate before the full stop therefore leave a single space there, and the words "Call"
        // and "me" are not glued together.
        QTest::newRow("controls, direction and format characters")
            << QJsonValue(QString::fromUtf8("Call\u202eme\u200b Ishmael\u0007\u2066.")) << "Call me Ishmael .";
        QTest::newRow("line and paragraph separators") << QJsonValue(QString::fromUtf8("Call\u2028me\u2029Ishmael")) << "Call me Ishmael";
        // Nothing is stripped or escaped here. The words are kept as they are, so whoever displays
        // them has to treat them as plain text.
        QTest::newRow("markup is text") << QJsonValue("<b>Call</b> me & <img src=x>") << "<b>Call</b> me & <img src=x>";
        QTest::newRow("blank") << QJsonValue(" \n\t ") << "";
        QTest::newRow("not text") << QJsonValue(42) << "";
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"a", "b"}}) << "";
    }
    void firstWordsKeptAsPlainText()
    {
        QFETCH(QJsonValue, words);
        QFETCH(QString, kept);
        holdBook();
        const QString key = store->add(1, {{"title", "Loomings"}, {"cfi", "x"}, {"first_words", words}});
        QJsonObject expected{{"title", "Loomings"}, {"cfi", "x"}, {"key", key}, {"pending", "create"}};
        // When nothing is kept the field is absent, not an empty string.
        if (!kept.isEmpty())
            expected.insert("first_words", kept);
        QCOMPARE(store->bookmarks(1), QJsonArray{expected});
        QVERIFY(db->settle());
        expected.insert("create_sent", true);
        QCOMPARE(db->row(3, 1), QJsonValue(QJsonArray{expected}));
    }

    // The words are this computer's own: never sent, kept when the
    // service's record of the bookmark comes back (its answer to the create,
    // its list, the list's record at the same place), and never taken from
    // the service.
    void firstWordsStayHere()
    {
        // Follows two bookmarks: "a", whose create is answered with id 40, and "b", whose create
        // fails and which is then recognised by its place in the service's list. A third, 42, was
        // never made here, so it ends without any first words although the service sends some.
        holdBook();
        QSignalSpy creates(store.get(), &BookmarkStore::createRequested);
        const QString first = store->add(1, {{"cfi", "a"}, {"chapter_index", 2}, {"first_words", "Call me Ishmael."}});
        QCOMPARE(creates.count(), 1);
        // Argument 2 of createRequested is the bookmark's key, with which the answer is given
        // back, and argument 3 is the record to send. That record holds neither the words nor the
        // store's own key and pending fields.
        QCOMPARE(creates.at(0).at(3).toJsonObject(), (QJsonObject{{"cfi", "a"}, {"chapter_index", 2}}));
        store->created(3, 11, first, {{"id", 40}, {"cfi", "a"}, {"chapter_index", 2}, {"first_words", "service's"}});

        // A second one whose answer is lost: the service's list holds it at its place.
        store->add(1, {{"cfi", "b"}, {"chapter_index", 3}, {"page_position_in_chapter", 0.5},
                       {"first_words", "Some years ago"}});
        QCOMPARE(creates.count(), 2);
        QVERIFY(!creates.at(1).at(3).toJsonObject().contains("first_words"));
        // The failed create leaves "b" pending under its key. In the list below it meets record 41
        // at chapter 3, position 0.5, takes over that id and loses key and pending, but keeps its
        // words.
        store->notCreated(3, 11, creates.at(1).at(2).toString());

        store->setRemote(3, 11, {QJsonObject{{"id", 40}, {"cfi", "a"}, {"chapter_index", 2}, {"first_words", "listed"}},
                                 QJsonObject{{"id", 41}, {"cfi", "b"}, {"chapter_index", 3},
                                             {"page_position_in_chapter", 0.5}},
                                 QJsonObject{{"id", 42}, {"cfi", "c"}, {"chapter_index", 4}, {"first_words", "made elsewhere"}}});
        const QJsonArray expected{
            QJsonObject{{"id", 40}, {"cfi", "a"}, {"chapter_index", 2}, {"first_words", "Call me Ishmael."}},
            QJsonObject{{"id", 41}, {"cfi", "b"}, {"chapter_index", 3}, {"page_position_in_chapter", 0.5},
                        {"first_words", "Some years ago"}},
            QJsonObject{{"id", 42}, {"cfi", "c"}, {"chapter_index", 4}}};
        QCOMPARE(store->bookmarks(1), expected);
        QVERIFY(db->settle());
        QCOMPARE(db->row(3, 1), QJsonValue(expected));
    }

    // Bookmarks are sorted by page_position_in_book when loaded, with ties left in stored order. A
    // new one goes before the first record with a greater position, so at 0.3 it lands after both
    // others at 0.3. A position that is missing, null or text sorts after all numbers: "0.1" as
    // text is not read as 0.1.
    void order_data()
    {
        QTest::addColumn<QJsonArray>("stored");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QStringList>("afterAdd"); // a record at 0.3 added
        QTest::newRow("absent goes last")
            << QJsonArray{at(0.5, "a"), QJsonObject{{"name", "b"}}, at(0.1, "c")}
            << QStringList{"c", "a", "b"} << QStringList{"c", "", "a", "b"};
        QTest::newRow("equal values keep their order")
            << QJsonArray{at(0.3, "a"), at(0.2, "b"), at(0.3, "c")}
            << QStringList{"b", "a", "c"} << QStringList{"b", "a", "c", ""};
        QTest::newRow("text and null count as after the book")
            << QJsonArray{QJsonObject{{"page_position_in_book", "0.1"}, {"name", "a"}},
                          QJsonObject{{"page_position_in_book", QJsonValue::Null}, {"name", "b"}}, at(0.9, "c")}
            << QStringList{"c", "a", "b"} << QStringList{"", "c", "a", "b"};
    }
    // The added bookmark is the entry with the empty name. The order must be the same in memory
    // and in the row.
    void order()
    {
        QFETCH(QJsonArray, stored);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, afterAdd);
        holdBook(stored);
        QCOMPARE(namesOf(store->bookmarks(1)), loaded);
        store->add(1, {{"page_position_in_book", 0.3}});
        QCOMPARE(namesOf(store->bookmarks(1)), afterAdd);
        QVERIFY(db->settle());
        QCOMPARE(namesOf(db->row(3, 1)), afterAdd);
    }

    // The one change counted at the end comes from setUserId(2). Calls without a user, or with a
    // book id of 0 or below, change nothing and answer an empty key.
    void nothingWithoutAUserOrABook()
    {
        QSignalSpy changed(store.get(), &BookmarkStore::changed);
        store->open(1);
        QCOMPARE(store->add(1, {{"cfi", "x"}}), QString());
        store->remove(1, "x");
        QCOMPARE(changed.count(), 0);
        store->setUserId(2);
        QCOMPARE(store->add(0, {{"cfi", "x"}}), QString());
        QCOMPARE(store->add(-1, {{"cfi", "x"}}), QString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(db->settle());
        // A failed query answers -1, so it can't pass for an empty table.
        QCOMPARE(db->run([](DataBase *d) {
            QSqlQuery q(d->connection());
            return q.exec("SELECT COUNT(*) FROM bookmarks;") && q.next() ? q.value(0).toInt() : -1;
        }), 0);
        // A book that was never opened reads as an empty list.
        QCOMPARE(store->bookmarks(7), QJsonArray());
    }

    // A record without a service id can be dropped at once, since there is nothing to delete
    // elsewhere. One with an id must outlive its removal, marked "delete", or the service's next
    // list would bring it back. Id 0 counts as none, so "k0" is dropped like "k1".
    void removeKeepsWhatTheServiceHasUntilItsDelete()
    {
        holdBook({QJsonObject{{"key", "k1"}, {"pending", "create"}, {"page_position_in_book", 0.1}},
                  QJsonObject{{"id", 7}, {"page_position_in_book", 0.2}},
                  QJsonObject{{"id", 0}, {"key", "k0"}, {"page_position_in_book", 0.3}}});
        QSignalSpy changed(store.get(), &BookmarkStore::changed);
        // key() answers "" for a record with neither id nor key, so an empty key has to match
        // nothing here.
        store->remove(1, "");
        store->remove(1, "unknown");
        QCOMPARE(changed.count(), 0);

        store->remove(1, "k1");
        store->remove(1, "7");
        store->remove(1, "k0");
        QCOMPARE(changed.count(), 3);
        // The view is empty although the row still holds record 7: removals waiting for the
        // service are hidden from the user.
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QVERIFY(db->settle());
        QCOMPARE(db->row(3, 1),
                 QJsonValue(QJsonArray{QJsonObject{{"id", 7}, {"page_position_in_book", 0.2}, {"pending", "delete"}}}));

        // the last record the service never had: the row goes
        store->add(2, {{"cfi", "x"}});
        QVERIFY(db->settle());
        QVERIFY(db->row(3, 2).isArray());
        store->remove(2, store->key(store->bookmarks(2).at(0).toObject()));
        QVERIFY(db->settle());
        // Undefined means there is no row at all, as opposed to a row with an empty array.
        QVERIFY(db->row(3, 2).isUndefined());
    }

    // Changes made before a book's stored array is in memory are applied to
    // that array once it arrives, never written over it.
    void changesBeforeTheStoredArrayArrives()
    {
        // Each book has its change come at another moment: book 1 gets an add while its load is
        // under way, book 2 loses a bookmark the store has not seen yet, and book 3 is changed
        // without ever being opened.
        db->setRow(3, 1, {at(0.5, "stored")});
        db->setRow(3, 2, {QJsonObject{{"id", 4}, {"name", "kept"}}, QJsonObject{{"key", "kb"}, {"name", "gone"}}});
        db->setRow(3, 3, {at(0.5, "never opened")});
        store->setUserId(3);
        QSignalSpy changed(store.get(), &BookmarkStore::changed);

        store->open(1);
        const QString added = store->add(1, at(0.2, "new"));
        QCOMPARE(keysOf(*store, store->bookmarks(1)), QStringList{added}); // shown at once

        store->open(2);
        // The store can't find "kb" yet. It has to remember the removal and apply it when the
        // array arrives.
        store->remove(2, "kb");

        const QString forgotten = store->add(3, at(0.1, "forgotten"));
        store->add(3, at(0.7, "new"));
        // An add and its removal, both made before the array is there, cancel each other out. What
        // remains is the one at 0.7, which goes after the stored one at 0.5.
        store->remove(3, forgotten);

        QVERIFY(db->settle());
        QCOMPARE(namesOf(store->bookmarks(1)), (QStringList{"", "stored"}));
        QCOMPARE(namesOf(db->row(3, 1)), (QStringList{"", "stored"}));
        QCOMPARE(namesOf(db->row(3, 2)), QStringList{"kept"});
        QCOMPARE(namesOf(store->bookmarks(3)), (QStringList{"never opened", ""}));
        QCOMPARE(namesOf(db->row(3, 3)), (QStringList{"never opened", ""}));
        QVERIFY(changed.count() > 0);
    }

    // A load that fails leaves the book unheld: nothing is written over what
    // the database keeps. A change made then needs that read, and fails
    // with it as a whole: refused once, not shown, nothing written; made
    // again once the array can be read, it lands.
    void failedLoadKeepsTheStoredBookmarks()
    {
        db->setRow(3, 1, {at(0.5, "stored")});
        // Reading the table fails, writing to it lands in the table moved aside.
        QVERIFY(db->exec("ALTER TABLE bookmarks RENAME TO bookmarks_away;"));
        // SQLite's json() raises an error for malformed text, so every read of this column fails
        // while the view itself exists.
        QVERIFY(db->exec("CREATE VIEW bookmarks AS SELECT user_id, local_book_id, json('unreadable') AS bookmarks "
                         "FROM bookmarks_away;"));
        // SQLite can't insert into a plain view. Without this trigger a wrong write would fail by
        // itself, and finding the stored row untouched below would prove nothing.
        QVERIFY(db->exec("CREATE TRIGGER bookmarks_write INSTEAD OF INSERT ON bookmarks BEGIN "
                         "INSERT OR REPLACE INTO bookmarks_away VALUES (NEW.user_id, NEW.local_book_id, NEW.bookmarks); END;"));
        // One call covers one message, and two loads fail: the one from open() and the one add()
        // needs. An expected message that never comes fails the test as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not load bookmarks:"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not load bookmarks:"));
        QSignalSpy refused(&db->thread, &DataBaseThread::changeNotKept);
        QSignalSpy kept(&db->thread, &DataBaseThread::changeKept);

        store->setUserId(3);
        store->open(1);
        QVERIFY(db->settle());
        QCOMPARE(store->bookmarks(1), QJsonArray());
        store->add(1, at(0.2, "new"));
        // Waits twice so that whatever the store starts on receiving the first answers has run
        // too.
        QVERIFY(db->settle());
        QVERIFY(db->settle());
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("bookmark"));
        QCOMPARE(kept.count(), 0);
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QCOMPARE(namesOf(db->row(3, 1, "bookmarks_away")), QStringList{"stored"});

        QVERIFY(db->exec("DROP VIEW bookmarks;"));
        QVERIFY(db->exec("ALTER TABLE bookmarks_away RENAME TO bookmarks;"));
        store->add(1, at(0.2, "new"));
        QVERIFY(db->settle());
        QVERIFY(db->settle());
        QCOMPARE(kept.count(), 1);
        QCOMPARE(namesOf(store->bookmarks(1)), (QStringList{"", "stored"}));
        // One nameless entry, not two: the add refused earlier was given up for good and does not
        // come back with this one.
        QCOMPARE(namesOf(db->row(3, 1)), (QStringList{"", "stored"}));
        QCOMPARE(refused.count(), 1);
    }

    // Answers can arrive after the user has changed. The spy is set after the last setUserId(), so
    // a count of 0 means that user 5's late array caused no change for user 6, who has to open the
    // book anew.
    void userSwitchIgnoresTheEarlierUsersAnswers()
    {
        db->setRow(5, 1, {at(0.5, "five")});
        db->setRow(6, 1, {at(0.5, "six")});
        store->setUserId(5);
        store->open(1);
        store->setUserId(6);
        QSignalSpy changed(store.get(), &BookmarkStore::changed);
        QVERIFY(db->settle());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store->bookmarks(1), QJsonArray());
        store->open(1);
        QVERIFY(db->settle());
        QCOMPARE(namesOf(store->bookmarks(1)), QStringList{"six"});

        // Back and forth before any answer: the add waiting for user 6 is kept
        // for user 6, and the answer of the earlier load is not taken as the
        // array when user 6 is back.
        store->setUserId(5);
        store->setUserId(6);
        store->open(2);
        store->add(2, at(0.1, "added"));
        store->setUserId(5);
        store->setUserId(6);
        store->open(2);
        QVERIFY(db->settle());
        QCOMPARE(namesOf(db->row(6, 2)), QStringList{""});
        QCOMPARE(namesOf(store->bookmarks(2)), QStringList{""});
        QVERIFY(db->row(5, 2).isUndefined());
    }

    // The revision goes up by one with each change: 1 for the sign-in, 2 for the first load and 3
    // for sendPending(). The second answer to the doubled open() adds none, because the book is
    // already held by then. Setting -1 on a fresh store is no change.
    void revision()
    {
        QSignalSpy changed(store.get(), &BookmarkStore::changed);
        store->setUserId(-1);
        QCOMPARE(changed.count(), 0);
        store->setUserId(3);
        QCOMPARE(store->revision(), 1);

        db->setRow(3, 1, {at(0.5, "a")});
        QSignalSpy refresh(store.get(), &BookmarkStore::refreshRequested);
        QSignalSpy loaded(&db->thread, &DataBaseThread::bookmarksLoaded);
        store->open(1, 11);
        store->open(1, 11);
        QVERIFY(db->settle());
        QCOMPARE(loaded.count(), 2);       // two loads posted
        QCOMPARE(refresh.count(), 1);      // the first answer taken, one refresh
        QCOMPARE(store->revision(), 2);
        store->open(1, 11);                // held: a refresh at once
        QCOMPARE(refresh.count(), 2);
        QCOMPARE(refresh.last(), (QVariantList{3, 11}));

        store->sendPending();              // nothing new: still one change
        QVERIFY(db->settle());
        QCOMPARE(store->revision(), 3);
        QCOMPARE(changed.count(), 3);
    }

    // User 0 is the guest. Even with a remote book id and an explicit sendPending(), nothing is
    // asked of the service. The stored bookmark stays pending without create_sent, since no create
    // has left.
    void guestKeepsBookmarksHereOnly()
    {
        QSignalSpy refresh(store.get(), &BookmarkStore::refreshRequested);
        QSignalSpy create(store.get(), &BookmarkStore::createRequested);
        QSignalSpy all(&db->thread, &DataBaseThread::allBookmarksLoaded);
        store->setUserId(0);
        store->open(1, 11);
        QVERIFY(db->settle());
        const QString key = store->add(1, {{"cfi", "x"}});
        store->sendPending();
        QVERIFY(db->settle());
        QCOMPARE(db->row(0, 1), QJsonValue(QJsonArray{QJsonObject{{"cfi", "x"}, {"key", key}, {"pending", "create"}}}));
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(create.count(), 0);
        QCOMPARE(all.count(), 0);
    }

    // The service's record at the same place as one made here stands for it.
    void samePlace_data()
    {
        // Pages are compared where there are any, and an equal page is enough even if just one
        // side has a chapter. Otherwise the chapters must match and the positions lie within 1e-6:
        // 0.2500001 is 1e-7 from 0.25 and matches, 0.2501 does not. A position missing on both
        // sides matches, on one side it doesn't. A cfi alone is no place.
        QTest::addColumn<QJsonObject>("local");
        QTest::addColumn<QJsonObject>("remote");
        QTest::addColumn<bool>("same");
        const QJsonObject chapter{{"chapter_index", 3}, {"page_position_in_chapter", 0.25}};
        // The id makes the record one of the service's.
        auto remote = [](QJsonObject fields) {
            fields.insert("id", 90);
            return fields;
        };
        QTest::newRow("within 1e-6") << chapter << remote({{"chapter_index", 3}, {"page_position_in_chapter", 0.2500001}}) << true;
        QTest::newRow("0.0001 apart") << chapter << remote({{"chapter_index", 3}, {"page_position_in_chapter", 0.2501}}) << false;
        QTest::newRow("other chapter") << chapter << remote({{"chapter_index", 4}, {"page_position_in_chapter", 0.25}}) << false;
        QTest::newRow("both without position") << QJsonObject{{"chapter_index", 3}} << remote({{"chapter_index", 3}}) << true;
        QTest::newRow("position against none") << QJsonObject{{"chapter_index", 3}} << remote(chapter) << false;
        QTest::newRow("both null")
            << QJsonObject{{"chapter_index", 3}, {"page_position_in_chapter", QJsonValue::Null}}
            << remote({{"chapter_index", 3}, {"page_position_in_chapter", QJsonValue::Null}}) << true;
        // A fractional chapter falls back to 0 and so matches chapter 0, while a fractional page,
        // further down, does not match its whole part.
        QTest::newRow("fractional chapter reads as 0")
            << QJsonObject{{"chapter_index", 0.5}} << remote({{"chapter_index", 0}}) << true;
        QTest::newRow("page") << QJsonObject{{"page", 12}} << remote({{"page", 12}}) << true;
        QTest::newRow("other page") << QJsonObject{{"page", 12}} << remote({{"page", 13}}) << false;
        QTest::newRow("fractional remote page") << QJsonObject{{"page", 12}} << remote({{"page", 12.5}}) << false;
        QTest::newRow("chapter only here, same page")
            << QJsonObject{{"chapter_index", 11}, {"page", 12}} << remote({{"page", 12}}) << true;
        QTest::newRow("no place") << QJsonObject{{"cfi", "x"}} << remote({{"cfi", "x"}}) << false;
    }
    void samePlace()
    {
        QFETCH(QJsonObject, local);
        QFETCH(QJsonObject, remote);
        QFETCH(bool, same);
        // Key and pending make the local record one the service has not confirmed, which is the
        // kind that is matched by place.
        local.insert("key", "here");
        local.insert("pending", "create");
        holdBook({local});
        store->setRemote(3, 11, {remote});
        const QJsonArray merged = store->bookmarks(1);
        QCOMPARE(merged.size(), same ? 1 : 2);
        // The service's record is found unaltered: in the row where chapter 11 is known here
        // alone, that chapter is not copied into it.
        QVERIFY(merged.contains(remote));
    }

    // The list decides about records in step: 1 is updated, 2 is dropped, 5 is added. Local
    // changes not yet confirmed survive it: 3 stays hidden and its delete is sent, "k" stays and
    // its create is sent. 4 is already gone there, so its removal is complete and the record goes.
    void mergeOfTheServicesList()
    {
        holdBook({QJsonObject{{"id", 1}, {"name", "in step, still there"}},
                  QJsonObject{{"id", 2}, {"name", "in step, gone there"}},
                  QJsonObject{{"id", 3}, {"name", "removed here"}, {"pending", "delete"}},
                  QJsonObject{{"id", 4}, {"name", "removed here, gone there"}, {"pending", "delete"}},
                  QJsonObject{{"key", "k"}, {"name", "made here"}, {"pending", "create"}, {"page", 9}}});
        QSignalSpy deletes(store.get(), &BookmarkStore::deleteRequested);
        QSignalSpy creates(store.get(), &BookmarkStore::createRequested);
        QCOMPARE(deletes.count(), 0); // nothing was sent yet: the book's pending changes go with the merge
        const QJsonArray service{QJsonObject{{"id", 1}, {"name", "from the service"}},
                                 QJsonObject{{"id", 3}, {"name", "removed here, there"}},
                                 QJsonObject{{"id", 5}, {"name", "made elsewhere"}, {"page", 8}}};

        store->setRemote(4, 11, service);  // another user
        store->setRemote(3, 99, service);  // a book not held
        // Shown are 1, 2 and "made here"; 3 and 4 are hidden as removed. Both lists above were
        // ignored.
        QCOMPARE(store->bookmarks(1).size(), 3);

        store->setRemote(3, 11, service);
        QCOMPARE(namesOf(store->bookmarks(1)), (QStringList{"from the service", "made elsewhere", "made here"}));
        QVERIFY(db->settle());
        // The row also holds the hidden record 3, still under its local name: a record waiting for
        // its delete is not refreshed from the list.
        QCOMPARE(namesOf(db->row(3, 1)),
                 (QStringList{"from the service", "removed here", "made elsewhere", "made here"}));
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(deletes.at(0), (QVariantList{3, 11, 3}));
        QCOMPARE(creates.count(), 1);
        QCOMPARE(creates.at(0).at(3).toJsonObject(), (QJsonObject{{"page", 9}}));

        // the delete still on its way is not sent again
        store->setRemote(3, 11, service);
        QCOMPARE(deletes.count(), 1);

        // two service records at the place of one made here: the first takes
        // it, and the second, its twin, is folded into it and deleted there
        store->setRemote(3, 11, {QJsonObject{{"id", 6}, {"page", 9}}, QJsonObject{{"id", 7}, {"page", 9}}});
        // Records 1, 3 and 5 are missing from this list and go too, so 6 is all that is left.
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"6"}));
        QCOMPARE(deletes.count(), 2);
        QCOMPARE(deletes.at(1), (QVariantList{3, 11, 7}));
        QCOMPARE(creates.count(), 1);
    }

    // The service's list answers a refresh as it was when the refresh was
    // asked for: a bookmark made (or removed) here after that, even one the
    // service has confirmed since, is newer than the list and stays as it is
    // here. A refresh asked for later does speak for it.
    void heldBackRefreshKeepsNewerChanges()
    {
        // Set before holdBook(), because the refresh is asked for while the book loads.
        QSignalSpy refresh(store.get(), &BookmarkStore::refreshRequested);
        holdBook({QJsonObject{{"id", 1}, {"page_position_in_book", 0.1}},
                  QJsonObject{{"id", 2}, {"page_position_in_book", 0.2}}});
        QCOMPARE(refresh.count(), 1); // its answer is held back
        const QJsonArray asRead{QJsonObject{{"id", 1}, {"page_position_in_book", 0.1}},
                                QJsonObject{{"id", 2}, {"page_position_in_book", 0.2}}};

        // The create and the delete are both confirmed before the old list arrives, so neither is
        // pending any more. The list, which lacks 40 and still has 2, must nevertheless not undo
        // them.
        const QString key = store->add(1, {{"page_position_in_book", 0.5}});
        store->created(3, 11, key, {{"id", 40}, {"page_position_in_book", 0.5}});
        store->remove(1, "2");
        store->deleted(3, 11, 2);
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"1", "40"}));

        store->setRemote(3, 11, asRead);
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"1", "40"}));
        QVERIFY(db->settle());
        QCOMPARE(keysOf(*store, db->row(3, 1)), (QStringList{"1", "40"}));

        // Asked for now: the service's word on 40 and 2 counts.
        store->open(1, 11);
        QCOMPARE(refresh.count(), 2);
        store->setRemote(3, 11, asRead);
        // The very same list now has the opposite effect, as this refresh was asked for after both
        // changes: 40 goes and 2 is back.
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"1", "2"}));
    }

    void answersOfTheService()
    {
        holdBook();
        db->setRow(3, 2, {});
        store->open(2, 11); // a second book with the same remote id: answers go to book 1
        QVERIFY(db->settle());
        QSignalSpy deletes(store.get(), &BookmarkStore::deleteRequested);
        QSignalSpy changed(store.get(), &BookmarkStore::changed);

        // The bookmark is removed while its create is still on the way. The store can't drop it
        // without trace, because the answer brings an id that then has to be deleted at the
        // service.
        const QString key = store->add(1, {{"page", 3}});
        store->remove(1, key);
        store->created(3, 11, key, {{"id", 40}, {"page", 3}, {"pending", "create"}});
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QCOMPARE(deletes.count(), 1);
        QCOMPARE(deletes.at(0), (QVariantList{3, 11, 40}));
        QVERIFY(db->settle());
        // The service's answer carried pending "create", yet the row says "delete": that field is
        // the store's own and is not taken from an answer.
        QCOMPARE(db->row(3, 1), QJsonValue(QJsonArray{QJsonObject{{"id", 40}, {"page", 3}, {"pending", "delete"}}}));

        const int before = changed.count();
        store->deleted(3, 11, 41); // an id the book lacks: nothing stored
        QCOMPARE(changed.count(), before);
        // A delete on its way is not sent twice. Reporting it as failed frees it, and the next
        // sendPending() sends it again.
        store->notDeleted(3, 11, 40);
        store->sendPending();
        QVERIFY(db->settle());
        QCOMPARE(deletes.count(), 2);
        store->deleted(3, 11, 40);
        QVERIFY(db->settle());
        // Once the delete is confirmed the book's last record goes, and its row with it.
        QVERIFY(db->row(3, 1).isUndefined());
        QVERIFY(store->bookmarks(2).isEmpty());
    }
};

QTEST_MAIN(TestBookmarkStore)
#include "tst_bookmarkstore.moc"
