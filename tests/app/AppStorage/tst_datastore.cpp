// DataStore against a real encrypted database served by the real database
// thread: start-up and readiness, guest sessions, and the behaviour of each
// family of operations as QML sees it through the store's signals.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "storesql.h"
#include "library/fulldisk.h"
#include "database/faultvfs.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include <future>
#include <optional>

using StoreSql::settle;
using StoreSql::sql;

namespace {

const QByteArray Key(32, '\x5a');
// What the key source answers at the moment it is asked. An empty optional stands for a key store
// that can't be read. init() puts the key back before each test, so a test may empty it without
// tidying up.
std::optional<QByteArray> currentKey = Key;

// The times passed in end in Z, so they are read as UTC and the result doesn't depend on the time
// zone of the machine running the tests.
qint64 msOf(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// The operation is skipped by name until the database has it; tests that need
// one say so instead of failing for want of another part of the program.
#define REQUIRE_DB(expression)                                                                                    \
    do {                                                                                                          \
        using Has = decltype([](auto *db) { return std::bool_constant<requires { expression; }>(); }(            \
            static_cast<DataBase *>(nullptr)));                                                                   \
        if constexpr (!Has::value)                                                                                \
            QSKIP("The local database does not have this operation yet: " #expression);                          \
    } while (false)

} // namespace

// The database work runs on the store's own thread, so a test queues operations, calls settle() to
// let them be answered, and only then counts signals or reads rows. Each test makes its own store,
// and those that open a database give it a temporary directory of its own. What the tests do share
// is process-wide: the key, the simulated disk faults and the check for downloaded providers. A
// test that changes one of these has to put it back, even when one of its checks fails halfway.
class TestDataStore : public QObject
{
    Q_OBJECT

    using Store = std::unique_ptr<DataStore>;

    // A store on the database in dir, opened and ready.
    Store open(const QString &dir, bool waitReady = true)
    {
        // Gives back null when the store isn't ready within ten seconds, so callers check the
        // result with QVERIFY before using it. With waitReady false the store comes back at once,
        // while its start-up may still be running.
        Store store(new DataStore());
        store->openDatabase(dir);
        if (waitReady && !QTest::qWaitFor([&] { return store->ready(); }, 10000))
            return nullptr;
        return store;
    }

    // Gives the first column of the first row, or an invalid QVariant when there is no row.
    // toInt() turns that into 0 as well, so a check that expects 0 should ask for COUNT(*), which
    // yields a row even for an empty table.
    static QVariant sqlValue(DataStore *store, const QString &statement, const QVariantMap &binds = {})
    {
        const QList<QVariantList> rows = sql(store, statement, binds);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    // A book row: user 1, with a service id and a file unless told otherwise.
    static void addBook(DataStore *store, int localId, int remoteId, const QString &path)
    {
        // Writes straight into the table, past the store, so no store operation and no signal of
        // one is involved. A remoteId of 0 or less is bound as null, and so is an empty path:
        // addBook(store, 2, 20, QString()) makes a book that the service knows as 20 and that has
        // no file here.
        sql(store,
            "INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, 1, :p, :m);",
            {{":l", localId},
             {":r", remoteId > 0 ? QVariant(remoteId) : QVariant()},
             {":p", path.isEmpty() ? QVariant() : QVariant(path)},
             {":m", QByteArray(R"({"title":"Book"})")}});
    }

private slots:
    void initTestCase()
    {
        // Has to come before anything asks for a standard path. It moves the application's data
        // folders to a test location, which cleanupTestCase() later deletes as a whole.
        QStandardPaths::setTestModeEnabled(true);
        FullDisk::install();
        // The functions read currentKey at each call instead of holding a copy, so a test can
        // change the key after this one registration.
        DataBase::setKeySource({[] { return currentKey; }, [] { return currentKey; }, [] { return QByteArray(); }});
    }

    void init() { currentKey = Key; }

    void cleanupTestCase()
    {
        // Removes the whole data folder of the application. This relies on the test mode set in
        // initTestCase(): without it the path would be the folder that holds the user's real data.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    }

    // ---- the object and its start-up

    void constructionStartsNothing()
    {
        Store store(new DataStore());
        QVERIFY(!store->ready());
        // accountUsed() starts out true and is corrected during start-up if no account is found. A
        // store that has opened nothing therefore doesn't claim that the program was never used
        // with an account.
        QVERIFY(store->accountUsed());
        QVERIFY(store->settings());
        // The helpers are children of the store, so they are deleted with it and must not be
        // deleted by anyone else.
        QCOMPARE(store->settings()->parent(), store.get());
        QCOMPARE(store->databaseThread()->parent(), store.get());
        QCOMPARE(store->bookmarks()->parent(), store.get());
        QVERIFY(!store->databaseThread()->isRunning());
    }

    void bookmarksFollowTheUser()
    {
        Store store(new DataStore());
        QSignalSpy changed(store->bookmarks(), &BookmarkStore::changed);
        const int revision = store->bookmarks()->revision();
        store->settings()->setUserId(5);
        // Counted without waiting: the bookmark store hears of the new user within the call to
        // setUserId().
        QCOMPARE(changed.count(), 1);
        QVERIFY(store->bookmarks()->revision() > revision);
        // Setting the same user again is no change, so the bookmarks must not announce one, and
        // the count stays at 1.
        store->settings()->setUserId(5);
        QCOMPARE(changed.count(), 1);
    }

    void firstStartIsReadyWithoutAccount()
    {
        QTemporaryDir dir;
        Store store(new DataStore());
        // Each entry holds the state at the moment of its signal, so the log checks both the order
        // of the signals and what a listener would have read from the store while handling them.
        QStringList log;
        connect(store.get(), &DataStore::accountUsedChanged, this,
                [&] { log << QStringLiteral("accountUsed=%1").arg(store->accountUsed()); });
        connect(store.get(), &DataStore::userMetadataMissing, this,
                [&] { log << QStringLiteral("missing ready=%1").arg(store->ready()); });
        connect(store.get(), &DataStore::readyChanged, this,
                [&] { log << QStringLiteral("ready=%1").arg(store->ready()); });
        store->openDatabase(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store->ready(), 10000);
        // The order matters to listeners: accountUsed is already false when the missing account is
        // announced, and both come before ready. Whoever waits for ready therefore finds the
        // account question settled.
        QCOMPARE(log, QStringList({"accountUsed=0", "missing ready=0", "ready=1"}));

        // A later answer of either kind leaves readiness alone.
        store->databaseThread()->requestUserMetadata(QStringLiteral("nobody"));
        // This lookup finds nothing either, so userMetadataMissing comes again, now with ready=1.
        // The log gains no further "ready" entry, because only the first answer ends the start-up.
        QVERIFY(settle(store.get()));
        QCOMPARE(log, QStringList({"accountUsed=0", "missing ready=0", "ready=1", "missing ready=1"}));
    }

    void storedAccountIsFoundBeforeReady()
    {
        QTemporaryDir dir;
        {
            Store first = open(dir.path());
            QVERIFY(first);
            // Both parts are needed: the account's row, and the token in the settings that tells
            // the next start which row to look for.
            first->storeUserMetadata(7, QStringLiteral("tok-7"), {{"name", "Ann"}});
            first->settings()->setToken(QStringLiteral("tok-7"));
            // Lets the queued writes finish before the block ends and the store is destroyed. The
            // second store must find them in the file.
            QVERIFY(settle(first.get()));
        }
        Store store(new DataStore());
        QStringList log;
        connect(store.get(), &DataStore::userMetadataReady, this,
                [&](int id, const QString &token, const QJsonObject &metadata) {
                    log << QStringLiteral("found %1 %2 %3 ready=%4")
                               .arg(id)
                               .arg(token, metadata.value("name").toString())
                               .arg(store->ready());
                });
        connect(store.get(), &DataStore::readyChanged, this, [&] { log << QStringLiteral("ready"); });
        QSignalSpy accountUsed(store.get(), &DataStore::accountUsedChanged);
        store->openDatabase(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store->ready(), 10000);
        // The account is delivered while ready is still 0, so a view that appears on ready can
        // count on the account being there.
        QCOMPARE(log, QStringList({"found 7 tok-7 Ann ready=0", "ready"}));
        QVERIFY(store->accountUsed());
        // accountUsed was true from construction and an account was found, so there is nothing to
        // change and no signal to send.
        QCOMPARE(accountUsed.count(), 0);
    }

    void failedLookupStillMakesReady()
    {
        QTemporaryDir dir;
        {
            Store first = open(dir.path());
            QVERIFY(first);
            // The table that holds the accounts is gone from the file when the next store opens
            // it. Start-up must come to its end all the same, with one userMetadataMissing and
            // then ready, or whoever waits for ready would wait for good.
            sql(first.get(), "DROP TABLE user_metadata;");
        }
        Store store(new DataStore());
        QSignalSpy missing(store.get(), &DataStore::userMetadataMissing);
        store->openDatabase(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store->ready(), 10000);
        QCOMPARE(missing.count(), 1);
    }

    void failedOpeningIsReported()
    {
        QTemporaryDir dir;
        currentKey = std::nullopt; // the key store cannot be read
        Store store(new DataStore());
        QSignalSpy errors(store.get(), &DataStore::error);
        store->openDatabase(dir.path());
        // Looks at the last error and not the first, because opening without a key can report a
        // more particular error before this general one. Waiting for the text also keeps the check
        // from running between the two.
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > 0 && errors.last().first().toString()
                                                           == QLatin1String("Failed to create DB connection"),
                                 10000);
        // Unlike a lookup that finds no account, an opening that fails leaves the store unready,
        // as there is no database to work with.
        QVERIFY(!store->ready());
    }

    void guestSessionResumesAtStart()
    {
        QTemporaryDir dir;
        {
            Store first = open(dir.path());
            QVERIFY(first);
            first->startGuestSession();
            // User id 0 is the guest. It is in place as soon as startGuestSession() returns,
            // before the database thread has answered.
            QCOMPARE(first->settings()->userId(), 0);
            QVERIFY(first->settings()->guest());
            QVERIFY(settle(first.get())); // the guest's reader settings have arrived
            first->settings()->setPdfSettings({{"scale", 2}});
            QVERIFY(settle(first.get()));
        }
        Store store(new DataStore());
        // Neither the guest's 0 nor an account's id, so a slot that never ran can't pass for a
        // resumed session.
        int userIdAtAnswer = -2;
        bool guestAtAnswer = false;
        QJsonObject pdfAtAnswer;
        // The state is copied inside the slot, not after ready. This proves that the guest's id
        // and reader settings are in place by the time userMetadataMissing is sent, so a listener
        // can tell a resumed guest from a first start.
        connect(store.get(), &DataStore::userMetadataMissing, this, [&] {
            userIdAtAnswer = store->settings()->userId();
            guestAtAnswer = store->settings()->guest();
            pdfAtAnswer = store->settings()->pdfSettings();
        });
        store->openDatabase(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store->ready(), 10000);
        QCOMPARE(userIdAtAnswer, 0);
        QVERIFY(guestAtAnswer);
        QCOMPARE(pdfAtAnswer, QJsonObject({{"scale", 2}}));
    }

    void guestSessionIsAdopted()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QVERIFY(settle(store.get()));
        QVERIFY(!store->accountUsed()); // a fresh database
        QSignalSpy accountUsed(store.get(), &DataStore::accountUsedChanged);

        // With no guest session there is nothing to adopt, so this call has to do nothing. Had it
        // moved or claimed anything, accountUsed() would already be true and the signal count
        // further down would be off.
        store->adoptGuestSession(42); // no guest session yet
        store->startGuestSession();
        QVERIFY(settle(store.get()));
        store->settings()->setPdfSettings({{"scale", 3}});
        QVERIFY(settle(store.get()));
        const QString guestRows = QStringLiteral("SELECT COUNT(*) FROM reader_settings WHERE user_id = :u;");
        // The guest's changed settings make one row under user 0. This is the row that has to
        // change its owner below.
        QCOMPARE(sqlValue(store.get(), guestRows, {{":u", 0}}).toInt(), 1);

        // 0 is the guest itself and -1 is no account, so neither can take over the session. It
        // stays open, accountUsed stays false and the row stays with user 0.
        store->adoptGuestSession(0);
        store->adoptGuestSession(-1);
        QVERIFY(settle(store.get()));
        QVERIFY(store->settings()->guestSession());
        QCOMPARE(accountUsed.count(), 0);
        QCOMPARE(sqlValue(store.get(), guestRows, {{":u", 0}}).toInt(), 1);

        store->adoptGuestSession(42);
        QVERIFY(store->accountUsed()); // at once, before the job has run
        QCOMPARE(accountUsed.count(), 1);
        QVERIFY(!store->settings()->guestSession());
        QVERIFY(settle(store.get()));
        // The row has moved, not been copied: user 0 goes from 1 row to 0, and user 42 from none
        // to 1.
        QCOMPARE(sqlValue(store.get(), guestRows, {{":u", 0}}).toInt(), 0);
        QCOMPARE(sqlValue(store.get(), guestRows, {{":u", 42}}).toInt(), 1);

        // The first adoption ended the session, so a second account gets nothing. The row stays
        // with 42, and accountUsed is not announced again.
        store->adoptGuestSession(43); // the session was left
        QVERIFY(settle(store.get()));
        QCOMPARE(sqlValue(store.get(), guestRows, {{":u", 42}}).toInt(), 1);
        QCOMPARE(accountUsed.count(), 1);
    }

    void readerSettingsGoIntoSettings()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        // Stored through the thread, past the Settings object, which therefore learns of the value
        // only from the answer to the request below.
        store->databaseThread()->storeReaderSettings(Utils::Pdf, 5, {{"scale", 4}});
        QSignalSpy pdf(store->settings(), &Settings::pdfSettingsChanged);
        QSignalSpy comic(store->settings(), &Settings::comicSettingsChanged);
        store->requestReaderSettings(5);
        QVERIFY(settle(store.get()));
        QCOMPARE(store->settings()->pdfSettings(), QJsonObject({{"scale", 4}}));
        QCOMPARE(pdf.count(), 1);
        // The stored row is for PDF alone, so the comic settings are the same before and after and
        // must stay silent.
        QCOMPARE(comic.count(), 0);
        // The first settle() brought the answer. Taking it into the settings queues a write of its
        // own, and this second one waits for that write before the rows are counted.
        QVERIFY(settle(store.get()));
        // Only the changed object is written back, under the settings' user.
        const int userId = store->settings()->userId();
        // One row is expected: had the unchanged objects been written too, there would be more
        // than one for this user.
        QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM reader_settings WHERE user_id = :u;", {{":u", userId}})
                     .toInt(),
                 1);
    }

    // What a person sets is there when the program starts again on the same
    // library: the account's choices kept in the global settings (language,
    // appearance, update channel, the voice and its speed, the panels, the
    // sorts, the shelf's content, per book the audio, direction and scrolling,
    // the avatar and smart shelves of the account), each reader's settings as
    // the views change them, and a preset saved while the service has not yet
    // answered, still waiting to be sent.
    void settingsKeptOverARestart()
    {
        QTemporaryDir dir;
        const QVariantMap panels{{"contents", true}, {"width", 320}};
        QString presetKey;
        QJsonObject pdfBefore, epubBefore, fixedBefore, comicBefore;
        {
            Store first = open(dir.path());
            QVERIFY(first);
            Settings *s = first->settings();
            first->storeUserMetadata(9, QStringLiteral("tok-9"), {{"name", "Ann"}});
            s->setToken(QStringLiteral("tok-9"));
            s->setUserId(9);
            // The stored reader settings are asked for and awaited before anything is changed, so
            // that their answer can't arrive later and replace the changes made below.
            first->requestReaderSettings(9);
            QVERIFY(settle(first.get()));
            s->setLanguage(QStringLiteral("de"));
            s->setAppearance(QStringLiteral("dark"));
            s->setUpdateChannel(QStringLiteral("beta"));
            s->setTtsSpeed(1.25);
            s->setTtsVoiceIdentifierForLanguage(QStringLiteral("voice-7"), QStringLiteral("de"),
                                                QStringLiteral("Local"));
            s->setReaderPanels(panels);
            s->setBookshelfSort(QStringLiteral("all"), QStringLiteral("title"));
            s->setBookshelfContentType(QStringLiteral("article"));
            s->setAudioSource(3, QStringLiteral("tts"));
            s->setReadingDirection(3, QStringLiteral("rtl"));
            s->setScrollingMode(3, QStringLiteral("scrolled"));
            s->setAvatarUrl(QStringLiteral("https://example.org/ann.png"));
            s->setSmartShelvesAllowed(9, false);
            s->updatePdfZoomMode(Settings::Fill_Width);
            s->updateScrollingModePdf(false);
            // The last argument of the EPUB calls picks the object that is changed: false the
            // reflowable settings, true those for fixed layout. The checks after the restart bear
            // this out: "sepia", set with false, is in the combined reflowable settings, and the
            // two columns, set with true, are in the combined fixed-layout ones.
            s->updateEpubZoomSetting(1.3, false);
            s->updateEpubColorScheme(QStringLiteral("sepia"), false);
            s->updateEpubColumnMode(true, true);
            s->updateComicZoomMode(Settings::Page_Fit);
            // The key is how the preset is recognised after the restart. Nothing answers for the
            // service in this test, so the preset has to come back still marked as waiting to be
            // created.
            presetKey = s->saveReaderPreset(QStringLiteral("Evening"), QString(), s->combinedEpubReflowableSettings());
            QVERIFY(!presetKey.isEmpty());
            pdfBefore = s->pdfSettings();
            epubBefore = s->epubReflowableSettings();
            fixedBefore = s->epubFixedLayoutSettings();
            comicBefore = s->comicSettings();
            // Four empty objects would compare equal after the restart even if nothing had been
            // stored, so each one must hold something before it is taken as the expected value.
            QVERIFY(!pdfBefore.isEmpty() && !epubBefore.isEmpty() && !fixedBefore.isEmpty() && !comicBefore.isEmpty());
            // All the changes above are only queued so far. They must reach the file before the
            // store is destroyed at the end of the block.
            QVERIFY(settle(first.get()));
        }

        Store store = open(dir.path());
        QVERIFY(store);
        Settings *s = store->settings();
        QCOMPARE(s->token(), QStringLiteral("tok-9"));
        // The token comes back from the file, but the user is set by hand here. It has to be set
        // before the checks, because smartShelvesAllowed() takes no user and answers for the
        // current one, and the refusal was stored for user 9.
        s->setUserId(9);
        store->requestReaderSettings(9);
        QVERIFY(settle(store.get()));
        QCOMPARE(s->language(), QStringLiteral("de"));
        QCOMPARE(s->appearance(), QStringLiteral("dark"));
        QCOMPARE(s->updateChannel(), QStringLiteral("beta"));
        QCOMPARE(s->ttsSpeed(), 1.25);
        QCOMPARE(s->ttsVoiceIdentifierForLanguage(QStringLiteral("de")), QStringLiteral("voice-7"));
        QCOMPARE(s->ttsProviderNameForLanguage(QStringLiteral("de")), QStringLiteral("Local"));
        QCOMPARE(s->readerPanels(), panels);
        QCOMPARE(s->bookshelfSort(QStringLiteral("all")), QStringLiteral("title"));
        QCOMPARE(s->bookshelfContentType(), QStringLiteral("article"));
        QCOMPARE(s->audioSource(3), QStringLiteral("tts"));
        QCOMPARE(s->readingDirection(3), QStringLiteral("rtl"));
        QCOMPARE(s->scrollingMode(3), QStringLiteral("scrolled"));
        QCOMPARE(s->avatarUrl(), QStringLiteral("https://example.org/ann.png"));
        QVERIFY(!s->smartShelvesAllowed());
        QCOMPARE(s->pdfSettings(), pdfBefore);
        QCOMPARE(s->epubReflowableSettings(), epubBefore);
        QCOMPARE(s->epubFixedLayoutSettings(), fixedBefore);
        QCOMPARE(s->comicSettings(), comicBefore);
        // The comparisons above show that the stored objects are unchanged. These show that the
        // combined values, which the views work with, are built from them: the zoom mode comes
        // back under its name, not its number.
        QCOMPARE(s->combinedPdfSettings().value("scale_mode").toString(), Settings::zoomTypeName(Settings::Fill_Width));
        QCOMPARE(s->combinedEpubReflowableSettings().value("color_scheme").toString(), QStringLiteral("sepia"));
        QCOMPARE(s->combinedEpubFixedSettings().value("two_columns").toBool(), true);
        const QJsonArray presets = s->readerPresets();
        QCOMPARE(presets.size(), 1);
        // The key is worked out from the preset as read back, so it must depend only on what is
        // stored with the preset.
        QCOMPARE(s->readerPresetKey(presets.at(0).toObject()), presetKey);
        QCOMPARE(presets.at(0).toObject().value("name").toString(), QStringLiteral("Evening"));
        QCOMPARE(presets.at(0).toObject().value("pending").toString(), QStringLiteral("create"));
        QCOMPARE(presets.at(0).toObject().value("color_scheme").toString(), QStringLiteral("sepia"));
    }

    // ---- answers that the store only passes on

    void answersArePassedOn()
    {
        Store store(new DataStore());
        // The signals are emitted by hand on a thread object that was never started, so no
        // database takes part. Sender and store live in the test's thread, which makes the slots
        // run within the emit, and the counts hold without waiting.
        DataBaseThread *thread = store->databaseThread();
        QSignalSpy updated(store.get(), &DataStore::bookUpdatedInDb);
        QSignalSpy errors(store.get(), &DataStore::error);
        QSignalSpy shelfAdded(store.get(), &DataStore::shelfAdded);
        // The store also logs each error with this prefix. The test fails if the warning doesn't
        // appear.
        QTest::ignoreMessage(QtWarningMsg, "Error from DB storage: DB is not initialized");
        emit thread->error(QStringLiteral("DB is not initialized"));
        emit thread->bookUpdated({{"local_id", 3}});
        emit thread->shelfAdded(1, -4);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("DB is not initialized"));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.first().first().toJsonObject(), QJsonObject({{"local_id", 3}}));
        QCOMPARE(shelfAdded.count(), 1);
        // The id of a shelf that the service hasn't numbered yet is negative, and it must pass
        // through with its sign.
        QCOMPARE(shelfAdded.first().at(1).toInt(), -4);
    }

    // A highlight without a row is a failure: not announced, not uploaded.
    // A change the user makes on a full disk (the database held to its
    // size) or in a library folder that can no longer be written is said,
    // with why, and what shows it goes back to what the database keeps.
    void changesNotKeptAreSaidAndTakenBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cause");
        for (const char *cause : {"full", "unwritable"}) {
            // Two causes times five changes make ten rows, named like "note, full". The change and
            // cause texts pick the branches in the test below, so a new name here needs a branch
            // there: an unknown change would be handled as "sign-in", and an unknown cause as
            // "unwritable".
            for (const char *change : {"highlight", "note", "bookmark", "reader setting", "sign-in"})
                QTest::addRow("%s, %s", change, cause) << QString::fromLatin1(change) << QString::fromLatin1(cause);
        }
    }

    void changesNotKeptAreSaidAndTakenBack()
    {
        QFETCH(QString, change);
        QFETCH(QString, cause);

        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        store->settings()->setUserId(1);
        addBook(store.get(), 1, 11, dir.filePath("book.epub"));
        // What is kept before the disk fills.
        QSignalSpy added(store.get(), &DataStore::highlightAddedSuccessfully);
        // This highlight is stored while writing still works. It is the one that must survive in
        // each case, and its note is what a refused change has to fall back to.
        store->addNewHighlight(1, Utils::UpdatePending, {{"text", "quote"}, {"note", "kept note"}});
        QTRY_COMPARE(added.count(), 1);
        const int highlightId = added.first().at(1).value<HighlightEntry>().localId;
        QVERIFY(highlightId > 0);
        store->bookmarks()->open(1);
        QVERIFY(settle(store.get()));
        // Taken before the fault begins, so that the reader setting can be compared with what was
        // really kept.
        const QJsonObject pdfBefore = store->settings()->pdfSettings();

        if (cause == "full") {
            // max_page_count keeps SQLite from growing the file past the given number of pages. If
            // the file has 60 pages and the limit becomes 60, a write that needs page 61 fails as
            // it would on a full disk, while reading goes on working.
            const int pages = sqlValue(store.get(), "PRAGMA page_count;").toInt();
            QVERIFY(pages > 0);
            sql(store.get(), QStringLiteral("PRAGMA max_page_count = %1;").arg(pages));
        } else {
            FullDisk::file = QFile::encodeName(QDir::toNativeSeparators(dir.filePath("settings.db")));
            // Switched on only now, after the rows to be kept have been written, so that the
            // change under test is the first to meet the fault.
            FullDisk::noJournal = true;
        }
        const auto restore = qScopeGuard([&] {
            FullDisk::noJournal = false;
            sql(store.get(), "PRAGMA max_page_count = 1073741823;");
        });

        QSignalSpy notKept(store.get(), &DataStore::changeNotKept);
        QSignalSpy updated(store.get(), &DataStore::highlightUpdated);
        QSignalSpy reread(store.get(), &DataStore::highlightsReady);
        // Forgets the signal for the highlight that was kept. Whatever is in this spy later
        // belongs to the refused one.
        added.clear();
        // More than the pages held free can take.
        const QString large(30000, QLatin1Char('x'));
        // The name under which changeNotKept has to report the change. It isn't always the name of
        // the test row: the note is reported as "highlight change" and the sign-in as "account".
        QString what;
        if (change == "highlight") {
            what = "highlight";
            store->addNewHighlight(1, Utils::UpdatePending, {{"text", large}});
        } else if (change == "note") {
            what = "highlight change";
            store->updateHighlightEntry(1, highlightId, Utils::UpdatePending, {{"note", large}});
        } else if (change == "bookmark") {
            what = "bookmark";
            store->bookmarks()->add(1, {{"title", large}, {"page", 3}});
            // Shown at once, as the ribbon shows it ...
            QCOMPARE(store->bookmarks()->bookmarks(1).size(), 1);
        } else if (change == "reader setting") {
            what = "reader settings";
            store->settings()->updatePdfSettingsWithEntries({{"colorScheme", large}});
            // Like the bookmark, the setting shows its new value at once, before the database has
            // had its say. That is why it has to be taken back later.
            QCOMPARE(store->settings()->pdfSettings().value("colorScheme").toString(), large);
        } else {
            what = "account";
            store->storeUserMetadata(9, QStringLiteral("tok-9"), {{"name", large}});
        }
        QTRY_VERIFY_WITH_TIMEOUT(!notKept.isEmpty(), 10000);
        // The refusal makes the store read the kept values again. This waits for the answers, so
        // that the checks below look at the end of that round.
        QVERIFY(settle(store.get()));
        QCOMPARE(notKept.first().at(0).toString(), what);
        const QString notice = notKept.first().at(1).toString();
        // The two causes must be told apart in the text, since the person has to do something
        // different about each.
        QVERIFY2(notice.contains(cause == "full" ? "the disk is full" : "the library folder cannot be written"),
                 qPrintable(notice));
        // ... and taken back once the database refused it.
        if (change == "highlight") {
            // An answer may still come for the refused highlight, but then without a row: its
            // localId is 0 or less, which listeners take as not stored.
            for (const QList<QVariant> &answer : std::as_const(added))
                QVERIFY(answer.at(1).value<HighlightEntry>().localId <= 0);
            // Just the highlight stored before the fault is left.
            QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM highlights;").toInt(), 1);
        } else if (change == "note") {
            // highlightUpdated would tell the views that the new note was kept. Instead the book's
            // highlights are sent once more, and the last list must show the old note.
            QCOMPARE(updated.count(), 0);
            QVERIFY(!reread.isEmpty());
            const auto shown = reread.last().at(1).value<QList<HighlightEntry>>();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().metadata.value("note").toString(), QStringLiteral("kept note"));
            QVERIFY(sqlValue(store.get(), "SELECT metadata FROM highlights;").toString().contains("kept note"));
        } else if (change == "bookmark") {
            QTRY_COMPARE(store->bookmarks()->bookmarks(1).size(), 0);
            QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM bookmarks;").toInt(), 0);
        } else if (change == "reader setting") {
            // The value goes back to the copy made before the fault once the reading asked for has
            // been answered, which is why this check waits.
            QTRY_COMPARE(store->settings()->pdfSettings(), pdfBefore);
            // The refused text was a long run of x, so a row with "xxxx" in it would mean that
            // part of it was written in spite of the refusal.
            QVERIFY(!sqlValue(store.get(), "SELECT COUNT(*) FROM reader_settings WHERE metadata LIKE '%xxxx%';").toBool());
        } else {
            QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM user_metadata;").toInt(), 0);
        }
        // Said once for the one change.
        QCOMPARE(notKept.count(), 1);
    }

    // A setting changed while the library is being read back after a
    // refusal is newer than that reading: it stays on the screen, which
    // shows what the library keeps once the reading is done again.
    void aChangeMadeWhileARefusalIsReadBackStays_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::newRow("global settings") << false;
        QTest::newRow("reader settings") << true;
    }

    void aChangeMadeWhileARefusalIsReadBackStays()
    {
        QFETCH(bool, reader);
        QTemporaryDir dir;
        // The later change, and what shows it.
        const auto change = [reader](Settings *s) {
            // The later change touches another value than the refused one: the EPUB font against
            // the PDF colours, or the appearance against the language. The test can thus tell "the
            // new change stayed" from "the refused one was taken back".
            if (reader)
                s->updateEpubReflowableSettingsWithEntries({{"fontFamily", "Later Serif"}});
            else
                s->setAppearance(QStringLiteral("dark"));
        };
        const auto shownChange = [reader](Settings *s) {
            return reader ? s->epubReflowableSettings().value("fontFamily").toString() : s->appearance();
        };
        const QString later = reader ? QStringLiteral("Later Serif") : QStringLiteral("dark");
        QString refusedShown;
        {
            Store store = open(dir.path());
            QVERIFY(store);
            Settings *s = store->settings();
            s->setUserId(1);
            store->requestReaderSettings(1);
            // Gives the global settings a stored value, "light", that differs from the later
            // "dark". A reading that wrongly wins over the later change would show up as "light".
            s->setAppearance(QStringLiteral("light"));
            QVERIFY(settle(store.get()));
            const int pages = sqlValue(store.get(), "PRAGMA page_count;").toInt();
            QVERIFY(pages > 0);
            // The file can't grow from here on, so the large value set below is refused, but the
            // rows already written can still be read.
            sql(store.get(), QStringLiteral("PRAGMA max_page_count = %1;").arg(pages));

            // Heard at once, before the reading asked for it is answered:
            // room again, and another setting changed.
            int heard = 0;
            // The slot runs as the refusal is announced, when the reading that follows has not
            // been answered yet. Giving the database room and making the second change right there
            // places that change between the request and its answer, which is the case under test.
            connect(store.get(), &DataStore::changeNotKept, this, [&](const QString &what) {
                QCOMPARE(what, reader ? QStringLiteral("reader settings") : QStringLiteral("settings"));
                // Only the first refusal makes the later change. A second one would be counted
                // without changing anything, and the check on heard further down would then fail.
                if (heard++ > 0)
                    return;
                sql(store.get(), "PRAGMA max_page_count = 1073741823;");
                change(s);
            });
            // More than the pages held free can take.
            const QString large(30000, QLatin1Char('x'));
            if (reader)
                s->updatePdfSettingsWithEntries({{"colorScheme", large}});
            else
                s->setLanguage(large);
            QTRY_COMPARE_WITH_TIMEOUT(heard, 1, 10000);
            // One round lets the answer to the first reading arrive. That answer can queue further
            // work, as the reading is done again after the later change, so a second round waits
            // for this too.
            QVERIFY(settle(store.get()));
            QVERIFY(settle(store.get()));
            QCOMPARE(heard, 1);
            QCOMPARE(shownChange(s), later);
            // Keeps whatever is shown for the refused value, without saying what it must be. The
            // point is tested after the restart: the library has to hold the same value that the
            // screen showed.
            refusedShown = reader ? s->pdfSettings().value("colorScheme").toString() : s->language();
        }
        // What the screen showed is what the library keeps.
        Store store = open(dir.path());
        QVERIFY(store);
        store->settings()->setUserId(1);
        store->requestReaderSettings(1);
        QVERIFY(settle(store.get()));
        // The later change was made when there was room again, so it must have been written and
        // not merely shown.
        QCOMPARE(shownChange(store->settings()), later);
        QCOMPARE(reader ? store->settings()->pdfSettings().value("colorScheme").toString()
                        : store->settings()->language(),
                 refusedShown);
    }

    void highlightWithoutRowIsAFailure()
    {
        Store store(new DataStore());
        DataBaseThread *thread = store->databaseThread();
        QSignalSpy added(store.get(), &DataStore::highlightAddedSuccessfully);
        QSignalSpy forSync(store.get(), &DataStore::highlightsForSyncFound);
        QSignalSpy errors(store.get(), &DataStore::error);

        QTest::ignoreMessage(QtWarningMsg, "Error from DB storage: Could not add the highlight");
        // An entry made by its default constructor has localId 0, which means that the database
        // gave it no row. The store turns this success signal into an error.
        emit thread->highlightAddedSuccessfully(3, HighlightEntry());
        // The key of the map is the highlight's local id, and 0 again means no row, so there is
        // nothing to upload. The store drops this one quietly: the error count below stays at the
        // 1 from the line before.
        emit thread->highlightsForSyncFound(3, {{0, QJsonObject{{"book_id", 30}}}}, {});
        QCOMPARE(added.count(), 0);
        QCOMPARE(forSync.count(), 0);
        QCOMPARE(errors.count(), 1);

        HighlightEntry stored;
        // With a real local id the same two signals pass through, so the store filters by the id
        // and doesn't hold back these signals in general.
        stored.localId = 5;
        stored.localBookId = 3;
        emit thread->highlightAddedSuccessfully(3, stored);
        emit thread->highlightsForSyncFound(3, {{5, QJsonObject{{"book_id", 30}}}}, {});
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().at(1).value<HighlightEntry>().localId, 5);
        QCOMPARE(forSync.count(), 1);
    }

    void highlightEntryDebugForm()
    {
        QString text;
        HighlightEntry entry;
        // The QDebug object is a temporary. It ends with the statement and has written everything
        // into text by then, so the string may be compared on the next line. The space at the end
        // of the expected text comes from QDebug's automatic spacing.
        QDebug(&text) << entry;
        QCOMPARE(text, QStringLiteral("( localId: 0, remoteId: 0, syncStatus: 0, timestamp: 0, addedAt: 0, "
                                      "localBookId: 0, metadata: QJsonObject()) "));
        text.clear();
        entry.localId = 1;
        entry.metadata = {{"color", "#fed000"}};
        QDebug(&text) << QList<HighlightEntry>{entry, HighlightEntry()};
        // Only the start and the joint between the two entries are checked here: each entry stands
        // in its own brackets, and a comma separates them.
        QVERIFY2(text.startsWith(QStringLiteral("QList(( localId: 1, remoteId: 0")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("QJsonObject({\"color\":\"#fed000\"})), ( localId: 0")),
                 qPrintable(text));
        text.clear();
        QDebug(&text) << QList<HighlightEntry>();
        QCOMPARE(text, QStringLiteral("QList() "));
    }

    // ---- library books

    void emptySearchPageIsAnswered()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QSignalSpy answered(store.get(), &DataStore::booksFromSearchReady);
        // An empty page has nothing to store, yet the caller waits for an answer carrying its
        // request number. The number must come back as given, here -17, or the caller couldn't
        // match the answer to its search.
        store->storeBooksFromSearch(QJsonArray(), 1, -17);
        QVERIFY(settle(store.get()));
        QCOMPARE(answered.count(), 1);
        QVERIFY(answered.first().at(0).toJsonArray().isEmpty());
        QCOMPARE(answered.first().at(1).toLongLong(), -17);
    }

    // The books read for one search are reused by the next only while nothing
    // was written: each write below must show in the search that follows it,
    // and a reopened store must not answer from the previous connection.
    void searchesFollowEveryWrite()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QSignalSpy found(store.get(), &DataStore::localBooksFound);
        QSignalSpy groups(store.get(), &DataStore::localGroupsFound);
        qlonglong request = 0;
        // Runs one search and gives the titles in the order answered. The spy is emptied first, so
        // exactly one signal has to come from this search. The text "(no answer)" keeps a missing
        // answer apart from an empty result, which would otherwise look the same in a comparison.
        const auto titles = [&] {
            found.clear();
            store->searchLocalBooks(1, {{"sort", "title-asc"}}, 1, ++request);
            QStringList out;
            if (!settle(store.get()) || found.count() != 1)
                return QStringList{"(no answer)"};
            for (const QJsonValue &book : found.first().at(0).toJsonArray())
                out << book.toObject().value("title").toString();
            return out;
        };
        // The same for the groups by tag. The request number is counted on together with titles(),
        // so no two requests in this test share one.
        const auto groupCounts = [&] {
            groups.clear();
            store->requestLocalGroups(1, {{"group_by", "tags"}}, ++request);
            if (!settle(store.get()) || groups.count() != 1)
                return QJsonArray{"(no answer)"};
            return groups.first().at(0).toJsonArray();
        };

        addBook(store.get(), 1, 10, QDir(dir.path()).filePath("one.epub"));
        QCOMPARE(titles(), QStringList{"Book"});
        QCOMPARE(titles(), QStringList{"Book"}); // answered again from what was read

        // Changes the row with plain SQL, past the store's own operations. The next search must
        // show it, so the store can't rely on its own methods alone to learn that what it read
        // earlier is out of date.
        sql(store.get(), "UPDATE books SET metadata = :m WHERE local_id = 1;",
            {{":m", QByteArray(R"({"title":"Renamed","tags":["sea"]})")}});
        QCOMPARE(titles(), QStringList{"Renamed"});
        QCOMPARE(groupCounts(), (QJsonArray{QJsonObject{{"key", "sea"}, {"count", 1}}}));

        addBook(store.get(), 2, 20, QDir(dir.path()).filePath("two.epub"));
        QCOMPARE(titles(), (QStringList{"Book", "Renamed"}));
        // The second book has no tags, so it adds no group: "sea" remains the only one.
        QCOMPARE(groupCounts().size(), 1);

        // Another user's books are never served from the first one's.
        found.clear();
        store->searchLocalBooks(2, {}, 1, ++request);
        QVERIFY(settle(store.get()));
        QCOMPARE(found.count(), 1);
        QVERIFY(found.first().at(0).toJsonArray().isEmpty());
        // Back to user 1 after the empty answer for user 2, which must not have taken the place of
        // user 1's books.
        QCOMPARE(titles(), (QStringList{"Book", "Renamed"}));

        const QJsonObject removed{{"title", "Book"}};
        // Called by name with two arguments, as from QML. The row stays but loses its path, so the
        // book drops out of the local search and only "Renamed" is left.
        QVERIFY(QMetaObject::invokeMethod(store.get(), "removeLocalBookPath", Q_ARG(int, 2),
                                          Q_ARG(QJsonObject, removed)));
        QVERIFY(settle(store.get()));
        QCOMPARE(titles(), QStringList{"Renamed"});

        // A rolled-back write leaves the answer as it was, yet is not missed
        // when it commits.
        sql(store.get(), "BEGIN;");
        // Seen by the connection but never committed. The rollback restores the row, so the search
        // must give "Renamed" and not "Undone".
        sql(store.get(), "UPDATE books SET metadata = '{\"title\":\"Undone\"}' WHERE local_id = 1;");
        sql(store.get(), "ROLLBACK;");
        QCOMPARE(titles(), QStringList{"Renamed"});

        // The same number of changes on a new connection is not the same state.
        store.reset();
        Store reopened = open(dir.path());
        QVERIFY(reopened);
        sql(reopened.get(), "UPDATE books SET metadata = '{\"title\":\"Elsewhere\"}' WHERE local_id = 1;");
        QSignalSpy again(reopened.get(), &DataStore::localBooksFound);
        // The first search on the new connection. It must read the changed title from the database
        // and give nothing remembered from the store destroyed above.
        reopened->searchLocalBooks(1, {}, 1, 99);
        QVERIFY(settle(reopened.get()));
        QCOMPARE(again.count(), 1);
        QCOMPARE(again.first().at(0).toJsonArray().first().toObject().value("title").toString(), "Elsewhere");
    }

    // Called as QML calls it, without the last argument, the removal keeps
    // the row of a library book.
    void removalDefaultsToKeepingTheRow()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, QDir(dir.path()).filePath("one.epub"));
        addBook(store.get(), 2, 20, QDir(dir.path()).filePath("two.epub"));
        QSignalSpy updated(store.get(), &DataStore::bookUpdatedInDb);
        const QJsonObject one{{"title", "One"}};
        const QJsonObject two{{"title", "Two"}};
        QVERIFY(QMetaObject::invokeMethod(store.get(), "removeLocalBookPath", Q_ARG(int, 1), Q_ARG(QJsonObject, one)));
        // With true as the last argument the row itself is deleted. The answer then carries
        // local_id -1, as there is no local book any more, whereas the first call answers with id
        // 1 and without a path.
        QVERIFY(QMetaObject::invokeMethod(store.get(), "removeLocalBookPath", Q_ARG(int, 2), Q_ARG(QJsonObject, two),
                                          Q_ARG(bool, true)));
        QVERIFY(settle(store.get()));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(0).first().toJsonObject().value("local_id").toInt(), 1);
        QVERIFY(!updated.at(0).first().toJsonObject().contains("path"));
        QCOMPARE(updated.at(1).first().toJsonObject().value("local_id").toInt(), -1);
        // Two books were added and one row is left: the one whose removal used the default.
        QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM books;").toInt(), 1);
    }

    // ---- covers

    void covers()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QSignalSpy covers(store.get(), &DataStore::coverReady);
        // Asked before the cover is stored. The jobs run in order, so this request is answered
        // with empty bytes and isn't held back until the cover arrives. The caller learns that it
        // has to fetch the cover itself.
        store->requestCover(QStringLiteral("https://example.org/c.jpg"));
        store->storeCover(QStringLiteral("https://example.org/c.jpg"), QByteArray("jpeg bytes"));
        store->requestCover(QStringLiteral("https://example.org/c.jpg"));
        store->requestCover(QStringLiteral("https://example.org/c.jpg"));
        QVERIFY(settle(store.get()));
        // Each request has its own answer, including the two equal ones after the store: three
        // requests, three signals.
        QCOMPARE(covers.count(), 3);
        QCOMPARE(covers.at(0).at(0).toString(), QStringLiteral("https://example.org/c.jpg"));
        QVERIFY(covers.at(0).at(1).toByteArray().isEmpty());
        QCOMPARE(covers.at(1).at(1).toByteArray(), QByteArray("jpeg bytes"));
        QCOMPARE(covers.at(2).at(1).toByteArray(), QByteArray("jpeg bytes"));
    }

    // ---- reading positions and reading time

    void readingPositionsKeepTheNewestSecond()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, "/books/one.epub");
        QSignalSpy updated(store.get(), &DataStore::readingPositionForBookUpdated);
        const auto position = [](const char *at, double percentage) {
            return QJsonObject{{"updated_at", at}, {"percentage", percentage}};
        };

        // Times are cut to whole seconds before they are stored or compared: 10:00:00.900 becomes
        // 10:00:00.000, which is the timestamp checked below.
        store->storeReadingPosition(1, Utils::UpdatePending, position("2026-01-01T10:00:00.900Z", 0.5));
        QVERIFY(settle(store.get()));
        QCOMPARE(updated.count(), 1);
        QVariantMap answer = updated.last().at(1).toMap();
        QCOMPARE(answer.value("local_id").toInt(), 1);
        QCOMPARE(answer.value("timestamp").toLongLong(), msOf("2026-01-01T10:00:00.000Z")); // whole seconds
        QCOMPARE(answer.value("sync_status").toInt(), int(Utils::UpdatePending));

        // One second older: kept out, unannounced.
        store->storeReadingPosition(1, Utils::UpdatePending, position("2026-01-01T09:59:59.999Z", 0.1));
        QVERIFY(settle(store.get()));
        QCOMPARE(updated.count(), 1);

        // The same second: it replaces the stored one.
        store->storeReadingPosition(1, Utils::Synced, position("2026-01-01T10:00:00.100Z", 0.6));
        QVERIFY(settle(store.get()));
        QCOMPARE(updated.count(), 2);
        const QJsonObject stored = QJsonDocument::fromJson(
                                       sqlValue(store.get(), "SELECT metadata FROM reading_positions WHERE local_id = 1;")
                                           .toByteArray())
                                       .object();
        QCOMPARE(stored.value("percentage").toDouble(), 0.6);
    }

    void syncedPositionOfBookWithoutFileIsNotKept()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        // The empty path is stored as null, so this is a book of the service with no file on this
        // machine.
        addBook(store.get(), 2, 20, QString());
        QSignalSpy updated(store.get(), &DataStore::readingPositionForBookUpdated);
        store->storeReadingPosition(2, Utils::Synced, {{"updated_at", "2026-01-01T10:00:00.000Z"}});
        QVERIFY(settle(store.get()));
        // The position is announced but no row is written. A listener can use it now, but a later
        // request can't find it in the table.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM reading_positions WHERE local_id = 2;").toInt(), 0);
    }

    void readingPositionAnswerIgnoresUser()
    {
        REQUIRE_DB(db->requestReadingPositionForBook(1));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, "/books/one.epub");
        store->storeReadingPosition(1, Utils::UpdatePending, {{"updated_at", "2026-01-01T10:00:00.000Z"}});
        QVERIFY(settle(store.get()));
        QSignalSpy updated(store.get(), &DataStore::readingPositionForBookUpdated);
        QSignalSpy missing(store.get(), &DataStore::readingPositionForBookDoesNotExist);
        // The first argument is the book and the second the user. A position belongs to the book
        // alone, so users 1 and 99 get identical answers, and the only one missing is for book 3,
        // which has no position.
        store->requestReadingPositionForBook(1, 1);
        store->requestReadingPositionForBook(1, 99);
        store->requestReadingPositionForBook(3, 1);
        QVERIFY(settle(store.get()));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(0), updated.at(1));
        QCOMPARE(missing.count(), 1);
        QCOMPARE(missing.first().first().toInt(), 3);
    }

    void readingTimeIsSentInHundreds()
    {
        REQUIRE_DB(db->addReadingTime(1, QJsonObject()));
        REQUIRE_DB(db->requestReadingTimeForSync(1));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, "/books/one.epub");
        // 250 records are more than two full batches. Each has its own duration, from 0 to 249,
        // while the time is the same for all, so the order can't come from logged_at.
        for (int i = 0; i < 250; ++i)
            store->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2026-01-01T10:00:00.000Z"}, {"duration", i}});
        QSignalSpy found(store.get(), &DataStore::readingTimeForSyncFound);
        store->requestReadingTimeForSync(1);
        // A user without records still gets an answer, with an empty list, so a caller can tell
        // that there is nothing to send.
        store->requestReadingTimeForSync(2); // a user with none
        QVERIFY(settle(store.get()));
        QCOMPARE(found.count(), 2);
        const QJsonArray records = found.at(0).at(1).toJsonArray();
        QCOMPARE(records.size(), 100);
        // The ids are read from the table and not assumed. The answer must hold the 100 lowest in
        // rising order, so that the oldest records leave first.
        const QList<QVariantList> lowest = sql(store.get(), "SELECT id FROM reading_time ORDER BY id LIMIT 100;");
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(records.at(i).toObject().value("id").toInt(), lowest.at(i).first().toInt());
            // The records were stored with local book 1 but are sent with 10, the id by which the
            // service knows the book.
            QCOMPARE(records.at(i).toObject().value("book_id").toInt(), 10);
        }
        QCOMPARE(found.at(1).at(0).toInt(), 2);
        QVERIFY(found.at(1).at(1).toJsonArray().isEmpty());
    }

    // ---- reviews

    void sentReviewKeepsLaterChanges()
    {
        REQUIRE_DB(db->saveReview(1, QJsonObject()));
        REQUIRE_DB(db->storeSentReview(1, 0, QJsonObject()));
        REQUIRE_DB(db->requestReviewsToSend(1));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, "/books/one.epub");
        const QString row = QStringLiteral("SELECT timestamp, remote_id, sync_status, metadata FROM reviews WHERE local_id = 1;");

        store->saveReview(1, {{"text", "first"}, {"rating", 3}});
        QVERIFY(settle(store.get()));
        // value(0) gives an empty list if the row is missing, so the check on the next line fails
        // cleanly where first() on an empty list would not.
        const QVariantList first = sql(store.get(), row).value(0);
        QVERIFY(!first.isEmpty());
        // The row's timestamp marks the version of the text being sent. The same value is handed
        // back with the service's answer, and it tells whether the review has changed in between.
        const qint64 sentAt = first.at(0).toLongLong();
        const QString addedAt =
            QJsonDocument::fromJson(first.at(3).toByteArray()).object().value("added_at").toString();
        // The timestamps are in milliseconds. Without the pause both saves could fall into the
        // same one, and the second text couldn't be told from the one that was sent.
        QTest::qWait(5);
        // Only the text is given. The rating of 3 and the time the review was added are expected
        // to stay from the first save.
        store->saveReview(1, {{"text", "second"}});
        QVERIFY(settle(store.get()));

        // The service answers the first text after the second was written.
        store->storeSentReview(1, sentAt, {{"id", 77}, {"text", "first"}, {"rating", 3}});
        QVERIFY(settle(store.get()));
        const QVariantList after = sql(store.get(), row).value(0);
        QVERIFY(after.at(0).toLongLong() > sentAt);
        QCOMPARE(after.at(1).toInt(), 77);
        QCOMPARE(after.at(2).toInt(), int(Utils::UpdatePending));
        const QJsonObject metadata = QJsonDocument::fromJson(after.at(3).toByteArray()).object();
        QCOMPARE(metadata.value("text").toString(), QStringLiteral("second"));
        QCOMPARE(metadata.value("rating").toInt(), 3);
        QCOMPARE(metadata.value("added_at").toString(), addedAt);

        QSignalSpy toSend(store.get(), &DataStore::reviewsToSendReady);
        store->requestReviewsToSend(1);
        QVERIFY(settle(store.get()));
        QCOMPARE(toSend.count(), 1);
        const QJsonArray reviews = toSend.first().at(1).toJsonArray();
        QCOMPARE(reviews.size(), 1);
        // The review goes out with the id 77 learned from the first answer, so that the service
        // can change the review it has and need not make another.
        QCOMPARE(reviews.first().toObject().value("id").toInt(), 77);
        QCOMPARE(reviews.first().toObject().value("text").toString(), QStringLiteral("second"));
        // The timestamp travels with the review, because storeSentReview() needs it back to
        // recognise the version.
        QCOMPARE(reviews.first().toObject().value("timestamp").toVariant().toLongLong(), after.at(0).toLongLong());
    }

    // ---- shelves

    void addedShelfAnswersItsNegativeId()
    {
        REQUIRE_DB(db->addShelf(1, QJsonObject()));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QStringList log;
        connect(store.get(), &DataStore::shelvesReady, this, [&](int, const QJsonArray &shelves) {
            log << QStringLiteral("shelves %1").arg(shelves.size());
        });
        connect(store.get(), &DataStore::shelfAdded, this,
                [&](int userId, int id) { log << QStringLiteral("added %1 %2").arg(userId).arg(id); });
        // The service has not numbered this shelf, so it is known by a negative id, here -1 for
        // the first shelf in an empty table. Service ids are positive, so the two kinds don't
        // collide.
        store->addShelf(1, {{"name", "To read"}, {"smart_query", ""}, {"group_by", ""}});
        QVERIFY(settle(store.get()));
        // The list comes before shelfAdded, so whoever reacts to the new id finds the shelf in the
        // list already.
        QCOMPARE(log, QStringList({"shelves 1", "added 1 -1"}));
    }

    void shelvesMissingFromTheServiceListAgeOut()
    {
        REQUIRE_DB(db->storeLibraryShelves(1, QJsonArray(), 0));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        const qint64 askedAt = QDateTime::currentMSecsSinceEpoch();
        store->storeLibraryShelves(1, QJsonArray{QJsonObject{{"id", 1}, {"name", "Kept"}},
                                                 QJsonObject{{"id", 2}, {"name", "Dropped"}}},
                                   askedAt);
        QVERIFY(settle(store.get()));
        // Both shelves are about to be missing from the service's list. The first was last
        // confirmed 59 seconds before the list was asked for, the second 61 seconds before it, so
        // the two lie on either side of a limit of about one minute.
        sql(store.get(), "UPDATE shelves SET synced_at = :t WHERE remote_id = 1;", {{":t", askedAt - 59000}});
        sql(store.get(), "UPDATE shelves SET synced_at = :t WHERE remote_id = 2;", {{":t", askedAt - 61000}});

        QSignalSpy ready(store.get(), &DataStore::shelvesReady);
        // An empty list doesn't wipe the shelves at once. Only the shelf past the limit goes, and
        // the younger one stays, as the list may have been made before the service knew of it.
        store->storeLibraryShelves(1, QJsonArray(), askedAt);
        QVERIFY(settle(store.get()));
        QCOMPARE(ready.count(), 1);
        const QJsonArray shelves = ready.first().at(1).toJsonArray();
        QCOMPARE(shelves.size(), 1);
        QCOMPARE(shelves.first().toObject().value("name").toString(), QStringLiteral("Kept"));
        QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM shelves;").toInt(), 1);
    }

    // ---- highlight colours

    void colorList_data()
    {
        QTest::addColumn<QStringList>("used");       // colours used, oldest first
        QTest::addColumn<QStringList>("expected");   // the answered list, newest first
        // The three built-in colours fill an empty table. Their timestamps are 2, 1 and 0, as
        // checked at the end of the test, so they have an order among themselves but rank below
        // any colour used at a real time.
        QTest::newRow("defaults on an empty table") << QStringList() << QStringList({"#ff4954", "#79cf76", "#fed000"});
        QTest::newRow("a used colour ranks before the defaults")
            << QStringList({"#123456"}) << QStringList({"#123456", "#ff4954", "#79cf76", "#fed000"});
        // Using a built-in colour gives it a new time and no second entry, so the list still has
        // three colours.
        QTest::newRow("a used default moves up")
            << QStringList({"#fed000"}) << QStringList({"#fed000", "#ff4954", "#79cf76"});
        QStringList eleven;
        for (int i = 1; i <= 11; ++i)
            eleven << QStringLiteral("#0000%1").arg(i, 2, 10, QLatin1Char('0'));
        // The colours run from #000001 to #000011, padded to two decimal digits. Ten are kept, so
        // mid(1) drops #000001, and reversing puts #000011 first and #000002 last. The built-in
        // colours are gone too, as they are older than all of these.
        QStringList lastTen = eleven.mid(1);
        std::reverse(lastTen.begin(), lastTen.end());
        QTest::newRow("the eleventh drops the least recently used") << eleven << lastTen;
    }

    void colorList()
    {
        REQUIRE_DB(db->storeHighlightColors(1, QJsonArray()));
        QFETCH(QStringList, used);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QSignalSpy ready(store.get(), &DataStore::highlightColorsReady);
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < used.size(); ++i) {
            // One call for each colour, with times one second apart, so that the order of use is
            // beyond doubt and doesn't hang on how fast the test runs.
            store->storeHighlightColors(
                1, {QJsonObject{{"color", used[i]}, {"used_at", start.addSecs(i).toString(Qt::ISODateWithMs)}}});
        }
        // Storing nothing still answers with the whole list. In the row without used colours this
        // is the only call, so it also provides the answer to check.
        store->storeHighlightColors(1, QJsonArray());
        QVERIFY(settle(store.get()));
        QVERIFY(!ready.isEmpty());
        QCOMPARE(ready.last().at(0).toInt(), 1);
        QStringList answered;
        const QJsonArray colors = ready.last().at(1).toJsonArray();
        for (const QJsonValue &c : colors)
            answered << c.toObject().value("color").toString();
        QCOMPARE(answered, expected);
        if (used.isEmpty()) {
            QCOMPARE(colors.at(0).toObject().value("timestamp").toInteger(), 2);
            QCOMPARE(colors.at(2).toObject().value("timestamp").toInteger(), 0);
        }
    }

    void addingAHighlightRecordsItsColor()
    {
        REQUIRE_DB(db->addNewHighlight(1, 1, QJsonObject()));
        REQUIRE_DB(db->storeHighlightColors(1, QJsonArray()));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        // The colours are kept for each user, and a new highlight's colour goes to the user in the
        // settings, so the id must be set first.
        store->settings()->setUserId(1);
        addBook(store.get(), 1, 10, "/books/one.epub");
        QStringList log;
        connect(store.get(), &DataStore::highlightAddedSuccessfully, this,
                [&](int book, const HighlightEntry &h) { log << QStringLiteral("added %1 %2").arg(book).arg(h.localId > 0); });
        connect(store.get(), &DataStore::highlightColorsReady, this, [&](int userId, const QJsonArray &colors) {
            log << QStringLiteral("colors %1 %2").arg(userId).arg(colors.first().toObject().value("color").toString());
        });
        store->addNewHighlight(1, Utils::UpdatePending,
                               {{"color", "#123456"}, {"text", "a"}, {"added_at", "2026-01-01T10:00:00.000Z"},
                                {"updated_at", "2026-01-01T10:00:00.000Z"}});
        // Has no colour, so the highlight is added but the list of colours isn't touched or sent
        // again: the log ends with "added" and no third "colors" entry.
        store->addNewHighlight(1, Utils::UpdatePending,
                               {{"text", "b"}, {"added_at", "2026-01-01T10:00:00.000Z"},
                                {"updated_at", "2026-01-01T10:00:00.000Z"}});
        QVERIFY(settle(store.get()));
        QCOMPARE(log, QStringList({"added 1 1", "colors 1 #123456", "added 1 1"}));
    }

    // ---- books: edits and imports

    void emptyEditsQueueNothing()
    {
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        QSignalSpy updated(store.get(), &DataStore::bookUpdatedInDb);
        QSignalSpy errors(store.get(), &DataStore::error);
        const QString unreadable = QDir(dir.path()).filePath("not-a-picture.txt");
        QFile text(unreadable);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("plain text");
        text.close();
        store->editBook(1, {});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't read the cover chosen: .*not-a-picture.txt$"));
        // The file exists but isn't a picture, so the cover is dropped from the edit with a
        // warning. Nothing else was to be changed, which leaves an empty edit like the one above.
        store->editBook(1, {{"cover", QJsonObject{{"url", QUrl::fromLocalFile(unreadable).toString()}}}});
        // The order of the waits matters: first the pool that reads the cover, then the event loop
        // that delivers its result to the store, then the database jobs this might have queued.
        // With one of them left out, the counts could be zero merely because the work wasn't
        // finished.
        store->editPool.waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(settle(store.get()));
        // There is no book 1 in this database, so a job that did get through would have had to
        // answer with an update or an error.
        QCOMPARE(updated.count(), 0);
        QCOMPARE(errors.count(), 0); // no job reached the database at all
    }

    void editedBookKeepsItsChosenCover()
    {
        REQUIRE_DB(db->editBook(1, QJsonObject()));
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        addBook(store.get(), 1, 10, "/books/one.epub");
        const QString picture = QDir(dir.path()).filePath("cover.png");
        QImage image(2000, 3000, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(picture));
        QSignalSpy updated(store.get(), &DataStore::bookUpdatedInDb);
        store->editBook(1, {{"title", "New"}, {"cover", QJsonObject{{"url", QUrl::fromLocalFile(picture).toString()}}}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 1, 10000);
        const QJsonObject kept = updated.at(0).first().toJsonObject().value("cover").toObject();
        // The picture is reduced with its proportions kept. 3000 pixels of height become 776, and
        // the width follows as 2000 * 776 / 3000 = 517.3, cut to 517.
        QCOMPARE(kept.value("width").toInt(), 517);
        QCOMPARE(kept.value("height").toInt(), 776);
        // The book now points to a reduced copy made by the store. The file is read back to make
        // sure that the size written in the metadata is the size of the picture.
        const QString keptPath = QUrl(kept.value("url").toString()).toLocalFile();
        QVERIFY(QFile::exists(keptPath));
        QCOMPARE(QImage(keptPath).size(), QSize(517, 776));

        // A web address passes as it is.
        store->editBook(1, {{"cover", QJsonObject{{"url", "https://example.org/c.jpg"}}}});
        QTRY_COMPARE_WITH_TIMEOUT(updated.count(), 2, 10000);
        QCOMPARE(updated.at(1).first().toJsonObject().value("cover").toObject().value("url").toString(),
                 QStringLiteral("https://example.org/c.jpg"));
    }

    void filesThatAreNotBooksAreRefused()
    {
        QTemporaryDir dir;
        Store store(new DataStore());
        QSignalSpy refused(store.get(), &DataStore::bookFileNotAdded);
        // An empty list gives no signal at all, so the two refusals counted below come from the
        // next call.
        store->addBookFiles(1, {});
        store->addBookFiles(1, {QUrl("https://example.org/book.epub"),
                                QUrl::fromLocalFile(QDir(dir.path()).filePath("missing.epub"))});
        // The files are looked at in the pool, and the refusals reach this thread through the
        // event loop, so the test waits for the pool and then lets QTRY_COMPARE run the loop. The
        // database is never opened: a refusal doesn't need it.
        store->importPool.waitForDone();
        QTRY_COMPARE(refused.count(), 2);
        // The refusal names the file. A web address has no local file, so its name is empty, while
        // the missing file is named without its folder.
        QCOMPARE(refused.at(0), QVariantList({QString(), QStringLiteral("unsupported")}));
        QCOMPARE(refused.at(1), QVariantList({QStringLiteral("missing.epub"), QStringLiteral("unsupported")}));
    }

    // ---- kept pictures

    void highlightImages()
    {
        QTest::ignoreMessage(QtWarningMsg, "Can't make a picture of the area highlighted");
        Store store(new DataStore());
        // A null image can't be saved. The result is an empty string and the warning announced
        // above, so callers have to check for an empty address before storing it.
        QCOMPARE(store->keepHighlightImage(QImage()), QString());
        QImage area(40, 20, QImage::Format_ARGB32);
        area.fill(Qt::yellow);
        const QString first = store->keepHighlightImage(area);
        // The same picture once more gives a new file, so no two highlights share one, and
        // removing the picture of one can't affect the other.
        const QString second = store->keepHighlightImage(area);
        QVERIFY(!first.isEmpty());
        QVERIFY(first != second);
        const QString path = QUrl(first).toLocalFile();
        QVERIFY(path.endsWith(".png"));
        QCOMPARE(QFileInfo(path).dir().dirName(), QStringLiteral("highlights"));
        QCOMPARE(QImage(path).size(), area.size());
    }

    // ---- voices

    void voiceChoice_data()
    {
        QTest::addColumn<QString>("storedVoice");
        QTest::addColumn<QString>("storedProvider");
        QTest::addColumn<QJsonArray>("voices");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected"); // voice, language, provider

        // Makes a voice as the service describes it: one main language in lang and, if given, the
        // full set in langs. An empty langs leaves lang to decide.
        const auto voice = [](const char *id, const char *lang, QStringList langs = {}) {
            return QJsonObject{{"identifier", id}, {"lang", lang}, {"langs", QJsonArray::fromStringList(langs)}};
        };
        const QJsonArray englishGerman{voice("A", "en-US"), voice("B", "de-DE")};
        // A voice the user has chosen wins although the list doesn't contain it. A choice stored
        // without a provider counts as "remote".
        QTest::newRow("stored choice without provider") << "stored" << "" << englishGerman << "de"
                                                        << QStringList({"stored", "de", "remote"});
        QTest::newRow("stored local provider") << "local-1" << "supertonic" << QJsonArray() << "de"
                                               << QStringList({"local-1", "de", "supertonic"});
        // "de" matches "de-DE" by its first part. The English voice comes earlier in the list, but
        // it is considered only when no voice speaks the language asked for.
        QTest::newRow("exact language beats an earlier English voice")
            << "" << "" << englishGerman << "de" << QStringList({"B", "de", "remote"});
        // Nothing speaks Portuguese, so the first English voice is taken, A and not D. The
        // language in the result becomes "en", since that is what the voice will speak.
        QTest::newRow("first English voice as fallback")
            << "" << "" << QJsonArray{voice("C", "fr-FR"), voice("A", "en-US"), voice("D", "en_GB")} << "pt"
            << QStringList({"A", "en", "remote"});
        // There is neither a German nor an English voice, so all three fields stay empty.
        // canReadAloud() refuses such a result.
        QTest::newRow("nothing to speak with") << "" << "" << QJsonArray{voice("C", "fr-FR")} << "de"
                                               << QStringList({"", "", ""});
        QTest::newRow("langs win over lang")
            << "" << "" << QJsonArray{voice("E", "en-US", {"es-ES", "es-MX"}), voice("A", "en-US")} << "es"
            << QStringList({"E", "es", "remote"});
        // E comes first and its lang is English, but its langs are both Spanish, and they decide.
        // The English fallback for "de" is therefore A.
        QTest::newRow("langs win over lang, also for English")
            << "" << "" << QJsonArray{voice("E", "en-US", {"es-ES", "es-MX"}), voice("A", "en-US")} << "de"
            << QStringList({"A", "en", "remote"});
    }

    void voiceChoice()
    {
        QFETCH(QString, storedVoice);
        QFETCH(QString, storedProvider);
        QFETCH(QJsonArray, voices);
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        Store store(new DataStore());
        // Without a stored voice the settings are left alone, so that the rows with an empty
        // choice test the search through the list.
        if (!storedVoice.isEmpty())
            store->settings()->setTtsVoiceIdentifierForLanguage(storedVoice, language, storedProvider);
        store->settings()->setTtsSpeed(1.5);
        const VoiceMetaData chosen = store->calculateVoiceParameters(voices, language);
        QCOMPARE(QStringList({chosen.voice, chosen.languageCode, chosen.providerName}), expected);
        QVERIFY(chosen.text.isEmpty());
        // The speed comes from the settings whichever voice was found, even when there is none.
        // value_or(0) makes a missing speed fail the comparison.
        QCOMPARE(chosen.speed.value_or(0), 1.5);
    }

    // Reads of the library failing while it is open (the disk answering
    // EIO): the store says once, in plain words, that the library could not
    // be read from the disk, and a change refused meanwhile is said with
    // that reason, not as a library that could not be written.
    void readsFailingAreSaidOnceAsTheDisk()
    {
        // Set up before the database is opened, because a SQLite connection keeps the file layer
        // it was opened with.
        FaultVfs::install();
        QTemporaryDir dir;
        Store store = open(dir.path());
        QVERIFY(store);
        store->settings()->setUserId(1);
        QVERIFY(settle(store.get()));
        // The store must have nothing to tell before the fault begins. Otherwise the single change
        // counted below could stem from something else.
        QVERIFY(store->readFailureNotice().isEmpty());
        QSignalSpy told(store.get(), &DataStore::readFailureNoticeChanged);
        QSignalSpy notKept(store.get(), &DataStore::changeNotKept);

        FaultVfs::failReads(dir.filePath("settings.db"));
        // The fault is process-wide, so it is lifted even when a check below ends the test early.
        // Lifting it a second time, after the clear() near the end, does no harm.
        const auto healed = qScopeGuard([] { FaultVfs::clear(); });
        store->settings()->updatePdfSettingsWithEntries({{"colorScheme", "sepia"}});
        QTRY_VERIFY_WITH_TIMEOUT(!notKept.isEmpty(), 5000);
        QVERIFY(settle(store.get()));
        QCOMPARE(notKept.first().at(0).toString(), QStringLiteral("reader settings"));
        QCOMPARE(notKept.first().at(1).toString(),
                 QStringLiteral("The reader setting couldn't be kept: the library could not be read from the disk."));
        // Several reads may fail while the setting is refused and read back, but the notice is set
        // and announced only once.
        QCOMPARE(told.count(), 1);
        const QString notice = store->readFailureNotice();
        QVERIFY2(notice.startsWith("The library could not be read from the disk"), qPrintable(notice));
        // The disk failing to answer says nothing about the state of the file, so the notice must
        // not suggest that the library itself is broken.
        QVERIFY(!notice.contains("damaged"));

        // Told, it is not said again, however many reads fail after it.
        store->readFailureTold();
        // Emptying the notice is a change too, which brings the count from 1 to 2.
        QCOMPARE(told.count(), 2);
        QVERIFY(store->readFailureNotice().isEmpty());
        // The reads still fail, so the second change is refused and said in its turn, as each
        // refused change concerns the user. The notice about the disk stays empty and the count
        // stays at 2.
        store->settings()->updatePdfSettingsWithEntries({{"colorScheme", "dark"}});
        QTRY_VERIFY_WITH_TIMEOUT(notKept.count() >= 2, 5000);
        QVERIFY(settle(store.get()));
        QCOMPARE(told.count(), 2);
        QVERIFY(store->readFailureNotice().isEmpty());

        FaultVfs::clear();
        // COUNT(*) gives a row whenever the table can be read, so a value that isn't null shows
        // that the same store works again once the fault is gone.
        QVERIFY(!sqlValue(store.get(), "SELECT COUNT(*) FROM settings;").isNull());
        QCOMPARE(sqlValue(store.get(), "SELECT COUNT(*) FROM settings WHERE metadata LIKE '%sepia%';").toInt(), 0);
    }

    void canReadAloud()
    {
        Store store(new DataStore());
        const auto voice = [](const char *id, const char *provider) {
            VoiceMetaData v;
            v.voice = QString::fromLatin1(id);
            v.providerName = QString::fromLatin1(provider);
            return v;
        };
        // A voice needs both an identifier and a provider. Each of the first two checks leaves out
        // one of them, and both are refused.
        QVERIFY(!store->canReadAloud(voice("", "remote")));
        QVERIFY(!store->canReadAloud(voice("A", "")));
        QVERIFY(store->canReadAloud(voice("A", "remote")));
        // Any provider but "remote" has to have its voices on this machine. No check has been set
        // so far, and the answer is then no.
        QVERIFY(!store->canReadAloud(voice("A", "supertonic"))); // no local voice models known
        // The check is static and so shared by every store in the process. That is why it is set
        // back to an empty function at the end.
        DataStore::setProviderDownloadedCheck([](const QString &name) { return name == QLatin1String("supertonic"); });
        QVERIFY(store->canReadAloud(voice("A", "supertonic")));
        // With a capital R it isn't the remote provider, so the question goes to the check, which
        // knows only one name and says no.
        QVERIFY(!store->canReadAloud(voice("A", "Remote"))); // names are exact
        // The provider is there now, but the voice has no identifier, and that alone is enough to
        // refuse it.
        QVERIFY(!store->canReadAloud(voice("", "supertonic")));
        DataStore::setProviderDownloadedCheck({});
    }
};

QTEST_MAIN(TestDataStore)
#include "tst_datastore.moc"
