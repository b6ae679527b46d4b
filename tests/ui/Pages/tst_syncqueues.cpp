// The sync queues of the Pages module as the main window wires them: the real
// service objects of the Network module in one holder with a short time-out,
// talking to the fake service on loopback, and the one DataStore on an
// encrypted test database served by its thread. Each queue is shown on its
// main paths, with the service refusing, dropping the connection, answering
// past the time-out or answering broken JSON, and with the user changing
// while a request is out.

#include "pagesnetworktest.h"
#include "qzip/qzip.h"
#include "restservice.h"
#include "../../samplebooks.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

using PagesNetworkTest::bookMetadata;
using PagesNetworkTest::call;

// A statically linked QML plugin is dropped by the linker unless something names it. These two
// lines keep and register the plugins, so that "import Pages" resolves in the inline QML that
// make() compiles.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)

namespace {

// The two accounts. Some SQL texts below write them as the literals 1 and 2 (WHERE user_id = 2),
// so a new value here has to be carried over into those strings.
const int User = 1;
const int OtherUser = 2;
// The holder's bound of a request's silence, and an answer well past it.
const int Timeout = 1500;
// 2000 ms longer than Timeout, so the request has been given up long before the answer leaves the
// fake. The waits around a late answer, 5000 ms and more, leave room for the 1500 ms of silence to
// run out.
const int PastTimeout = 3500;

// What goes wrong with one request.
enum class Trouble { Refused, Dropped, Late, Broken };

// Makes the fake's answer for one kind of trouble. Tests return it from handlers set with on(),
// mostly for one method and path, while other requests of the same run are answered normally.
FakeResponse troubled(Trouble trouble)
{
    // The switch has no default, so a compiler can warn when a new Trouble has no case. The return
    // after it is reached just for a value outside the enum.
    switch (trouble) {
    case Trouble::Refused:
        // The tests compare both texts: "Not today" has to come out of a queue's refused signals
        // unchanged, and "refused" has to be the error code stored with an upload.
        return FakeResponse::error(422, QStringLiteral("refused"), QStringLiteral("Not today"), QJsonArray());
    case Trouble::Dropped: {
        FakeResponse r;
        // Nothing else is set, as no status or body reaches the client when the connection is cut.
        r.drop = true;
        return r;
    }
    case Trouble::Late: {
        // The body is valid JSON with an id, so its delay is the one thing wrong with it.
        FakeResponse r = FakeResponse::json(QJsonObject{{"id", 999}});
        r.delayMs = PastTimeout;
        return r;
    }
    case Trouble::Broken: {
        FakeResponse r;
        // The text stops inside its second key, so it cannot be parsed. Queues have to treat that
        // like no answer and not like a refusal.
        r.body = "{\"id\": 9, \"na";
        return r;
    }
    }
    return {};
}

// Rows for tests in which one kind of request goes wrong. The test fetches the column as
// "trouble", so the name here and the variable in QFETCH must stay equal.
void addTroubleRows()
{
    QTest::addColumn<Trouble>("trouble");
    QTest::newRow("refused") << Trouble::Refused;
    QTest::newRow("dropped") << Trouble::Dropped;
    QTest::newRow("past the time-out") << Trouble::Late;
    QTest::newRow("broken JSON") << Trouble::Broken;
}

// Each change with each trouble, as rows "<change> <trouble>".
void addChangeTroubleRows(std::initializer_list<const char *> changes)
{
    // The values streamed into a row fill the columns in the order they are added, so "change" has
    // to come before "trouble" here and in the addRow line below.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Trouble>("trouble");
    for (const char *change : changes) {
        // Pairs each word with the four troubles: three changes give 12 rows, from "create
        // refused" to "remove broken". The words are part of the row names, which is how one row
        // can be picked on the command line.
        for (auto [name, trouble] : {std::pair{"refused", Trouble::Refused}, std::pair{"dropped", Trouble::Dropped},
                                     std::pair{"late", Trouble::Late}, std::pair{"broken", Trouble::Broken}})
            QTest::addRow("%s %s", change, name) << QString::fromLatin1(change) << trouble;
    }
}

// QML properties and signal arguments arrive as QVariants of differing inner types. As JSON they
// can be compared and searched in one way, and a QML null can be told by isNull(), which the
// checks of _sending, _making and _current rest on.
QJsonValue js(const QVariant &v)
{
    return toJson(v);
}

// Makes just the package document, the OPF; writeBook() packs it into a zip with the other parts.
// The title goes in as it is, so it must be plain text without "&" or "<".
QByteArray minimalEpub(const QString &title)
{
    // The href c1.xhtml must be the name of the chapter entry writeBook() adds, and the spine's
    // idref must be the id in the manifest; otherwise the book has no readable content.
    QByteArray opf = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                     "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>"
                     + title.toUtf8()
                     + "</dc:title><dc:language>en</dc:language></metadata>"
                       "<manifest><item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                       "<spine><itemref idref=\"c1\"/></spine></package>";
    return opf;
}

} // namespace

// Lets a Trouble travel in a QVariant, as test columns need. The macro specializes a Qt template,
// so it has to stand at global scope, outside the unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Trouble)

class TestSyncQueues : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetworkFixture> fx;
    // Owns the RestService and, through it, the seven service objects the pointers below refer to.
    // It was made by the engine in fx, so it must go first; cleanupTestCase() does so, and so does
    // the order of these two members.
    std::unique_ptr<QObject> holder;
    // This pointer and the six after it are borrowed from the holder. They are set once in
    // initTestCase() and shared by all tests, so a property or handler a test leaves on one of
    // them is seen by the next test.
    QObject *shelvesApi = nullptr;
    QObject *seriesApi = nullptr;
    QObject *editsApi = nullptr;
    QObject *uploadsApi = nullptr;
    QObject *readingTimeApi = nullptr;
    QObject *highlightsApi = nullptr;
    QObject *reviewsApi = nullptr;
    // Holds the book files of the whole run and is removed with the test object. Files are named
    // by title, so two tests that write "Zeta" use the same path.
    QTemporaryDir filesDir;
    // The one store the queues also use. Some tests emit its signals themselves, which lets them
    // play the database's answer in an order the real thread would rarely give.
    DataStore *store = DataStore::instance();

    // ---- the database

    // Also delivers the answers queued on the GUI thread.
    static bool settle()
    {
        // The database has to be through with its work before the events are processed. The other
        // way round, the answer to the last statement could still lie in the event queue when this
        // returns.
        const bool ok = StoreSql::settle();
        QCoreApplication::processEvents();
        return ok;
    }

    // Runs one statement on the store's test database and gives its rows. Bind names carry their
    // colon, as in {":l", a}. Tests also use it to rename a table away, so that a read of the
    // store fails.
    static QList<QVariantList> sql(const QString &statement, const QVariantMap &binds = {})
    {
        return StoreSql::sql(statement, binds);
    }

    // Gives the first column of the first row. Without a row it is an invalid QVariant, which
    // reads as 0 or as an empty string; a SELECT COUNT(*) has one row in any case.
    static QVariant scalar(const QString &statement, const QVariantMap &binds = {})
    {
        const QList<QVariantList> rows = sql(statement, binds);
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }

    // A book of the user on this computer, with a file when it has a path;
    // answers its local id.
    static int addBook(int remoteId, int userId, const QString &title, const QString &path = QStringLiteral("/nowhere/b.epub"))
    {
        // The default path names no real file, which is enough as long as a test needs the book's
        // row and not its contents. Uploads need a real file and take one from writeBook().
        return PagesNetworkTest::addBook(remoteId, userId, {{"title", title}, {"metadata_version", 2}}, path);
    }

    // Books from..to of the user, each with a file of its own; answers their
    // remote ids, which the queues take.
    static QList<int> addBooks(int from, int to)
    {
        // Both ends are included: addBooks(251, 280) makes 30 books. An upper end below the lower
        // one makes none and gives an empty list.
        QList<int> ids;
        for (int id = from; id <= to; ++id) {
            // The title is the same for all, as the highlights tests look at ids and counts alone.
            // The local id addBook() returns is dropped, since the highlights queue is called with
            // the service's ids.
            addBook(id, User, "H", QStringLiteral("/nowhere/%1.epub").arg(id));
            ids << id;
        }
        return ids;
    }

    // ---- QML objects

    std::unique_ptr<QObject> make(const QByteArray &source, const QVariantMap &properties = {})
    {
        // The source is a text in the test, so the URL stands for no real file; it gives the
        // component a name and a base for relative references.
        return PagesNetworkTest::make(fx->engine(), source, QUrl(QStringLiteral("qrc:/sync-tests/Probe.qml")), properties);
    }

    // Makes one queue by its QML type name and gives it a service object under the property that
    // type uses, such as "library" or "edits". The caller owns the queue, so it is gone at the end
    // of the test, while the store and the service objects live on.
    std::unique_ptr<QObject> makeQueue(const QByteArray &type, const char *apiProperty, QObject *api,
                                       const QVariantMap &more = {})
    {
        QVariantMap properties = more;
        // Inserted after the extra properties are copied, so the service object wins if "more"
        // holds the same name.
        properties.insert(QString::fromLatin1(apiProperty), QVariant::fromValue(api));
        auto queue = make("import QtQml\nimport Pages\n" + type + " {}\n", properties);
        // Whatever it asked the database as it was made has come back.
        settle();
        // By now the queue has read its lists for the current user, so a test can look at its
        // properties without a first wait.
        return queue;
    }

    QList<FakeRequest> sent(const QByteArray &method, const QString &pattern) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : fx->fake().requests())
            if (request.method == method && FakeService::matches(pattern, request.path))
                out << request;
        return out;
    }

    // Reads a list property of a queue. A value that is not an array reads as an empty one.
    static QJsonArray arrayOf(QObject *object, const char *property)
    {
        return js(object->property(property)).toArray();
    }

    // Gives the first entry whose key has that text, or an empty object. In the empty one "id"
    // reads as 0, so neither a check for "> 0" nor one for "< 0" passes when the entry is missing.
    static QJsonObject entryNamed(const QJsonArray &list, const QString &key, const QString &value)
    {
        for (const QJsonValue &v : list)
            if (v.toObject().value(key).toString() == value)
                return v.toObject();
        return {};
    }

    // Waits until a queue's state property has its idle value, then lets the last database writes
    // finish. If the queue is idle already it returns at once, so a test must have started the
    // run, or first wait for its request with QTRY_COMPARE.
    bool idle(QObject *queue, const char *property, const QVariant &idleValue, int timeout = 8000)
    {
        // The wait runs the event loop, which is what lets requests, answers and time-outs happen.
        // The 8000 ms leave room for one request that falls silent for 1500 ms and for the rest of
        // its run.
        const bool ok = QTest::qWaitFor([&] { return queue->property(property) == idleValue; }, timeout);
        return ok && settle();
    }

    // Writes a small but complete EPUB and returns its path. It is needed where the app really
    // opens the file, as when it is added for upload.
    QString writeBook(const QString &title)
    {
        const QString path = filesDir.filePath(title + ".epub");
        Helpers::QZipWriter writer(path);
        // The EPUB container format wants the mimetype entry first in the zip, so the order of the
        // addFile calls matters.
        writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
        // A reader starts from this entry: its full-path leads to content.opf, so the name there
        // and the name of the next entry must agree.
        writer.addFile(QStringLiteral("META-INF/container.xml"),
                       "<?xml version=\"1.0\"?><container version=\"1.0\" "
                       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                       "<rootfile full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/>"
                       "</rootfiles></container>");
        writer.addFile(QStringLiteral("content.opf"), minimalEpub(title));
        // The title is also the text of the chapter, so books of different titles differ in
        // content too and are not the same file under two names.
        writer.addFile(QStringLiteral("c1.xhtml"),
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>" + title.toUtf8() + "</p></body></html>");
        // The directory of a zip is written at its end, on closing. Before this call the file
        // cannot be opened as a zip.
        writer.close();
        return path;
    }

    // Signs another user in. The user is held in two places here, the store's settings and the
    // highlights object, which nothing in the holder binds to the settings; changing just one
    // would leave the highlights requests with the user before. Queues react within the call:
    // tests check _doing right after it.
    void switchUser(int userId)
    {
        store->settings()->setUserId(userId);
        highlightsApi->setProperty("userId", userId);
    }

private slots:
    void initTestCase()
    {
        // Without the folder each later writeBook() would fail in a less clear place.
        QVERIFY(filesDir.isValid());
        // Starts the engine and the fake service. It comes first, as the holder below is compiled
        // by this engine and pointed at this fake.
        fx = PagesNetworkTest::start();

        QQmlComponent component(&fx->engine());
        // The order of the seven types in this text is the order in which they are fetched by
        // index below. A type added or moved here has to be moved there as well.
        component.setData(QByteArray("import QtQml\nimport Network\nRestService {\n    timeout: ")
                              + QByteArray::number(Timeout)
                              + "\n    LibraryShelves {}\n    LibrarySeries {}\n    BookEdits {}\n    BookUploads {}\n"
                                "    ReadingTime {}\n    Highlights {}\n    LibraryReviews {}\n}\n",
                          QUrl(QStringLiteral("qrc:/sync-tests/Holder.qml")));
        holder.reset(component.create());
        // create() gives null when the QML does not compile or a type is missing, and the
        // component then holds the reason.
        QVERIFY2(holder, qPrintable(component.errorString()));
        auto *service = qobject_cast<RestService *>(holder.get());
        QVERIFY(service);
        // The fake's address is known once it runs, so it is set on the finished object and not
        // written into the QML.
        service->setUrl(fx->fake().url());
        auto list = service->apis();
        // Guards the indexes below: with a type too many or too few, the test stops here and not
        // later with a wrong object behind a pointer.
        QCOMPARE(list.count(&list), 7);
        // Index 0 is the first type in the QML text. The pointers are plain QObjects, so the
        // compiler would not notice two of them swapped.
        shelvesApi = list.at(&list, 0);
        seriesApi = list.at(&list, 1);
        editsApi = list.at(&list, 2);
        uploadsApi = list.at(&list, 3);
        readingTimeApi = list.at(&list, 4);
        highlightsApi = list.at(&list, 5);
        reviewsApi = list.at(&list, 6);
        // Set by hand for the same reason as in switchUser(); init() sets it again before each
        // test.
        highlightsApi->setProperty("userId", User);

        // Has to happen before the first init(), which deletes from the tables.
        QVERIFY(TestDatabase::openAndWait());
    }

    void init()
    {
        // init() runs before every test function and every data row, so a row starts from an empty
        // service and empty tables even when the row before stopped halfway.
        fx->fake().reset();
        // Nothing here signs in, so the fake must answer requests that carry no token.
        fx->fake().setRequireToken(false);
        // A handler left over from the row before would go on refusing or delaying requests.
        fx->fake().clearOverrides();
        fx->fake().clearRequests();
        // A test may have ended with the other user signed in, so the user is set before the
        // tables are emptied.
        switchUser(User);
        // Rows of both users go. The table name is put into the text with arg(), since SQL can
        // bind values but not names.
        for (const char *table : {"books", "reviews", "highlights", "reading_time", "shelves", "series"})
            sql(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
        QVERIFY(settle());
    }

    void cleanupTestCase()
    {
        // The holder's objects were made by the engine in fx, so they go before it, and the
        // database is closed last, when none of them is left to ask it.
        holder.reset();
        fx.reset();
        TestDatabase::close();
    }

    // ================================================================ shelves

    void shelvesMadeOfflineGoOnceOnline()
    {
        // A shelf the service has and this computer does not, so that the first list really brings
        // something.
        fx->fake().setCollection("shelves", QJsonArray{QJsonObject{{"id", 90}, {"name", "Theirs"}}});
        auto queue = makeQueue("ShelvesSync", "library", shelvesApi, {{"online", false}});
        QVERIFY(queue);
        // The queue is a QML type without a C++ class here, so its signals can be named just by
        // text with SIGNAL().
        QSignalSpy added(queue.get(), SIGNAL(added(int)));
        call(queue.get(), "add", {QVariantMap{{"name", "Mine"}}});
        QVERIFY(added.wait(5000));
        // A negative id marks a shelf the service does not know yet. Once the creation is
        // answered, the entry shows the service's positive id.
        QVERIFY(added.first().at(0).toInt() < 0);
        QJsonObject mine = entryNamed(arrayOf(queue.get(), "shelves"), "name", "Mine");
        QVERIFY(mine.value("id").toInt() < 0);
        QVERIFY(mine.value("pending").toBool());
        // No request at all while offline, not even for the list.
        QCOMPARE(fx->fake().requests().size(), 0);

        // Online: the service's list first, then the creation.
        queue->setProperty("online", true);
        // One wait covers both the list and the creation, as going online starts a single run that
        // does the two.
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(sent("GET", "shelves").size(), 1);
        QCOMPARE(sent("POST", "shelves").size(), 1);
        QCOMPARE(fx->fake().requests().first().method, QByteArray("GET"));
        const QJsonArray shelves = arrayOf(queue.get(), "shelves");
        QCOMPARE(shelves.size(), 2);
        // Found again by its name, because its id has changed from the negative local one to the
        // service's.
        mine = entryNamed(shelves, "name", "Mine");
        QVERIFY(mine.value("id").toInt() > 0);
        QVERIFY(!mine.value("pending").toBool());
        QVERIFY(entryNamed(shelves, "name", "Theirs").value("id").toInt() == 90);

        // A change and a deletion made online go at once.
        const int id = mine.value("id").toInt();
        call(queue.get(), "change", {id, QVariantMap{{"name", "Renamed"}}});
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // The idle() before this returns at once if the run has not begun, so the request itself
        // is awaited; the idle() after it then waits for the answer.
        QTRY_COMPARE(sent("PATCH", "shelves/*").size(), 1);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // The path must carry the id the service gave, as the service could not find a shelf by a
        // local negative one.
        QCOMPARE(sent("PATCH", "shelves/*").first().path.last().toInt(), id);
        QVERIFY(!entryNamed(arrayOf(queue.get(), "shelves"), "name", "Renamed").value("pending").toBool());
        call(queue.get(), "remove", {90});
        QTRY_COMPARE(sent("DELETE", "shelves/*").size(), 1);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // Awaited, as the shortened list may come from the database a moment after the run has
        // ended.
        QTRY_COMPARE(arrayOf(queue.get(), "shelves").size(), 1);
        QCOMPARE(sent("DELETE", "shelves/*").first().path.last(), QStringLiteral("90"));
    }

    void shelvesRunsQueueUp()
    {
        // A queue does one run at a time and remembers at most one more. This test fills that
        // place in turn with a push, a sync and a push again, and counts what the service sees.
        auto queue = makeQueue("ShelvesSync", "library", shelvesApi);
        // Holds the first answer back, so that the calls below all fall into the first run.
        fx->fake().delay("GET", "shelves", 300);
        call(queue.get(), "sync");
        QCOMPARE(queue->property("_doing").toString(), QStringLiteral("sync"));
        call(queue.get(), "push");
        // The push cannot start while the sync is out, so it waits in _next.
        QCOMPARE(queue->property("_next").toString(), QStringLiteral("push"));
        call(queue.get(), "sync");
        call(queue.get(), "push"); // never replaces a remembered sync
        QCOMPARE(queue->property("_next").toString(), QStringLiteral("sync"));
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // One GET from the run under way and one from the remembered sync. The three calls made
        // meanwhile shrank to that one run.
        QCOMPARE(sent("GET", "shelves").size(), 2);
    }

    // The words choose the branch inside the test, where what is neither "create" nor "change" is
    // taken as a removal.
    void shelvesTrouble_data() { addChangeTroubleRows({"create", "change", "remove"}); }

    // A troubled change and, after it, a shelf made here. A refusal drops the
    // change here and the run goes on; no answer ends the run, and the next
    // run sends both.
    void shelvesTrouble()
    {
        QFETCH(QString, change);
        QFETCH(Trouble, trouble);
        // Shelf 50 is the one the change and the removal work on.
        fx->fake().setCollection("shelves", QJsonArray{QJsonObject{{"id", 50}, {"name", "Kept"}}});
        auto queue = makeQueue("ShelvesSync", "library", shelvesApi);
        // The first sync brings shelf 50 here. Without it there would be nothing to rename or
        // remove.
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QVERIFY(!entryNamed(arrayOf(queue.get(), "shelves"), "name", "Kept").isEmpty());

        // Offline, both changes are stored before either is sent, so one later run finds them
        // together and in this order.
        queue->setProperty("online", false);
        if (change == "create")
            call(queue.get(), "add", {QVariantMap{{"name", "Troubled"}}});
        else if (change == "change")
            call(queue.get(), "change", {50, QVariantMap{{"name", "Troubled"}}});
        else
            call(queue.get(), "remove", {50});
        call(queue.get(), "add", {QVariantMap{{"name", "Next"}}});
        QVERIFY(settle());

        // From here one test body serves the three changes: a creation is POST shelves, a change
        // PATCH shelves/50, a removal DELETE shelves/50.
        const QByteArray method = change == "create" ? "POST" : change == "change" ? "PATCH" : "DELETE";
        const QString pattern = change == "create" ? "shelves" : "shelves/*";
        // The fake keeps the handlers after this function has returned, so the counter is shared
        // by value and not captured by reference. Counting from 700, the first shelf made gets
        // 701, far from 50.
        auto nextId = std::make_shared<int>(700);
        // For a creation, the troubled shelf and the next one come to this same handler, so the
        // name in the body decides: "Next" is made with status 201, the other one gets the
        // trouble.
        fx->fake().on(method, pattern, [trouble, nextId](const FakeRequest &request) {
            const QJsonObject body = request.json().toObject();
            if (request.method == "POST" && body.value("name").toString() == "Next") {
                QJsonObject made = body;
                made.insert("id", ++*nextId);
                return FakeResponse::json(made, 201);
            }
            return troubled(trouble);
        });
        // For a change or a removal the handler above never sees a POST, so the creation of "Next"
        // needs one of its own. Both share the counter.
        if (method != "POST") {
            fx->fake().on("POST", "shelves", [nextId](const FakeRequest &request) {
                QJsonObject made = request.json().toObject();
                made.insert("id", ++*nextId);
                return FakeResponse::json(made, 201);
            });
        }
        QSignalSpy refused(queue.get(), SIGNAL(refused(QString, bool, QString, QVariant)));
        // Drops the requests of the first sync, so the counts below belong to the troubled run.
        fx->fake().clearRequests();
        queue->setProperty("online", true);
        // Longer than the usual wait, because a late answer costs the run its full 1500 ms before
        // it ends.
        QVERIFY(idle(queue.get(), "_doing", QString(), 10000));
        const QJsonArray shelves = arrayOf(queue.get(), "shelves");
        // Tells whether the run got past the trouble. A missing entry counts as not made, since
        // its id reads as 0.
        const bool nextMade = entryNamed(shelves, "name", "Next").value("id").toInt() > 0;

        if (trouble == Trouble::Refused) {
            QCOMPARE(refused.count(), 1);
            // The signal names the shelf as the user last saw it: a refused rename carries the new
            // name "Troubled", a refused removal the unchanged "Kept".
            QCOMPARE(refused.first().at(0).toString(), change == "remove" ? QStringLiteral("Kept") : QStringLiteral("Troubled"));
            QCOMPARE(refused.first().at(2).toString(), QStringLiteral("Not today"));
            // Dropped here: a shelf made here goes, a changed or deleted one
            // is back as the service has it.
            QVERIFY(entryNamed(shelves, "name", "Troubled").isEmpty());
            if (change != "create") {
                const QJsonObject kept = entryNamed(shelves, "name", "Kept");
                // The change is undone and not just marked: the old name, the service's id and no
                // pending change.
                QCOMPARE(kept.value("id").toInt(), 50);
                QVERIFY(!kept.value("pending").toBool());
            }
            // ... and the run went on to the next change.
            QVERIFY(nextMade);
            return;
        }
        // Silence is not a refusal. The user is told nothing and the change has to survive.
        QCOMPARE(refused.count(), 0);
        QVERIFY(!nextMade);
        // "Next" must not be sent after the trouble. For a creation up to two POSTs are allowed,
        // both of the troubled shelf, as the network layer may repeat a dropped request once; for
        // the other changes there may be none.
        QVERIFY(sent("POST", "shelves").size() <= (change == "create" ? 2 : 0));
        if (change == "remove") {
            QVERIFY(entryNamed(shelves, "name", "Kept").isEmpty()); // still deleted here
        } else {
            // The entry keeps the user's change and shows that it is still to be sent.
            QVERIFY(entryNamed(shelves, "name", "Troubled").value("pending").toBool());
        }

        // The next run sends all of it.
        fx->fake().clearOverrides();
        // From here the fake answers by itself again, and the counts start at zero for the second
        // run.
        fx->fake().clearRequests();
        fx->fake().setCollection("shelves", QJsonArray{QJsonObject{{"id", 50}, {"name", "Kept"}}});
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString(), 10000));
        const QJsonArray after = arrayOf(queue.get(), "shelves");
        QVERIFY(entryNamed(after, "name", "Next").value("id").toInt() > 0);
        if (change == "remove") {
            // The list fetched first in this run still holds shelf 50. The removal waiting here
            // has to win over it and then go out as the one DELETE.
            QVERIFY(entryNamed(after, "name", "Kept").isEmpty());
            QCOMPARE(sent("DELETE", "shelves/*").size(), 1);
        } else {
            const QJsonObject troubledShelf = entryNamed(after, "name", "Troubled");
            // The same check serves a shelf that was made and one that was renamed: both end with
            // a positive id.
            QVERIFY(troubledShelf.value("id").toInt() > 0);
            QVERIFY(!troubledShelf.value("pending").toBool());
        }
    }

    void shelvesAnswersOfAnotherUserOrChangeAreIgnored()
    {
        auto queue = makeQueue("ShelvesSync", "library", shelvesApi);
        // Keeps the creation out for 400 ms, time for the forged answer and the change of user.
        // That is well below the time-out, so a real answer still comes.
        fx->fake().delay("POST", "shelves", 400);
        call(queue.get(), "add", {QVariantMap{{"name", "Mine"}}});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "shelves").size(), 1, 5000);
        // An answer naming the shelf being sent but another user is not its.
        QSignalSpy refused(queue.get(), SIGNAL(refused(QString, bool, QString, QVariant)));
        // _sending is the change now out, and it names the shelf by a positive local id, unlike
        // the list, where the same shelf has a negative one.
        const QVariant localId = js(queue->property("_sending")).toObject().value("local_id").toVariant();
        QVERIFY(localId.toInt() > 0);
        // A signal can be invoked by name like a method, and the queue's handler has run when the
        // call returns, or at the latest after settle(). The types in Q_ARG must match the
        // signal's own, which is why the empty list is wrapped into a QVariant.
        QMetaObject::invokeMethod(shelvesApi, "notSaved", Q_ARG(int, OtherUser), Q_ARG(QVariant, localId),
                                  Q_ARG(QString, "refused"), Q_ARG(QString, "x"), Q_ARG(QVariant, QVariant(QVariantList())));
        QVERIFY(settle());
        QCOMPARE(refused.count(), 0);
        // The true answer is still expected, so the request must still count as out.
        QVERIFY(!js(queue->property("_sending")).isNull());
        QVERIFY(!entryNamed(arrayOf(queue.get(), "shelves"), "name", "Mine").isEmpty());
        // Another user signs in while the creation is out: the run is
        // forgotten and its answer is not stored as the new user's.
        QSignalSpy answered(shelvesApi, SIGNAL(saved(int, QVariant, QVariant, QVariant)));
        // Made after the spy on the service object, so the answer that arrives next cannot be
        // missed.
        switchUser(OtherUser);
        QCOMPARE(queue->property("_doing").toString(), QString());
        QVERIFY(answered.wait(5000)); // the first user's answer comes
        QVERIFY(settle());
        QCOMPARE(arrayOf(queue.get(), "shelves").size(), 0);
        // Without the user check in the queue, the first user's shelf would turn up under this
        // account.
        QCOMPARE(scalar("SELECT COUNT(*) FROM shelves WHERE user_id = 2;").toInt(), 0);
        // Forced answers naming another shelf or user change nothing.
        const QVariant forcedShelf = QVariantMap{{"id", 5}};
        // The first user is named while the second is signed in, and no request is out. An answer
        // like this one must store nothing, which the count of remote_id 5 shows.
        QMetaObject::invokeMethod(shelvesApi, "saved", Q_ARG(int, User), Q_ARG(QVariant, -1),
                                  Q_ARG(QVariant, forcedShelf), Q_ARG(QVariant, QVariant(QVariantMap())));
        QVERIFY(settle());
        QCOMPARE(scalar("SELECT COUNT(*) FROM shelves WHERE user_id = 1 AND remote_id = 5;").toInt(), 0);

        // Back as the first user, the shelf is still waiting and goes.
        switchUser(User);
        // Takes the delay away before the sync below, so that it is answered at once.
        fx->fake().clearOverrides();
        QVERIFY(settle());
        QJsonObject mine = entryNamed(arrayOf(queue.get(), "shelves"), "name", "Mine");
        // Dropping the answer did not lose the shelf: its row is still there for the first user,
        // waiting.
        QVERIFY(!mine.isEmpty());
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString()));
        mine = entryNamed(arrayOf(queue.get(), "shelves"), "name", "Mine");
        // Just the end state is checked, a shelf with a service id and nothing pending.
        QVERIFY(mine.value("id").toInt() > 0);
        QVERIFY(!mine.value("pending").toBool());
    }

    void shelvesSmartShelfRefusedWithItsErrors()
    {
        auto queue = makeQueue("ShelvesSync", "library", shelvesApi);
        // The errors of a smart query carry a code and a range in its text. The test follows them
        // through to the signal's fourth argument, where the page needs them.
        const QJsonArray errors{QJsonObject{{"code", "unclosed"}, {"start", 0}, {"end", 1}}};
        fx->fake().refuse("POST", "shelves", 422, "invalid_smart_query", "Not a query", errors);
        QSignalSpy refused(queue.get(), SIGNAL(refused(QString, bool, QString, QVariant)));
        call(queue.get(), "add", {QVariantMap{{"name", "Smart"}, {"smart_query", "("}, {"group_by", ""}}});
        QVERIFY(refused.wait(5000));
        QCOMPARE(refused.first().at(0).toString(), QStringLiteral("Smart"));
        QVERIFY(refused.first().at(1).toBool());
        QCOMPARE(refused.first().at(2).toString(), QStringLiteral("Not a query"));
        QCOMPARE(js(refused.first().at(3)).toArray().first().toObject().value("code").toString(), QStringLiteral("unclosed"));
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(arrayOf(queue.get(), "shelves").size(), 0); // made here: it goes
        // With the table empty again, a lookup by an id no shelf has answers null.
        QVERIFY(js(call(queue.get(), "shelf", {-1})).isNull());
    }

    // ================================================================ series

    void seriesOfTheUserBefore()
    {
        auto queue = makeQueue("SeriesSync", "library", seriesApi);
        // linked tells that a series known by its local id now has an id of the service, so that
        // whoever holds the local one can change over.
        QSignalSpy linked(queue.get(), SIGNAL(linked(int, int)));
        // Leaves 400 ms in which the other user can sign in before the creation is answered.
        fx->fake().delay("POST", "series", 400);
        call(queue.get(), "add", {QStringLiteral("Mine")});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "series").size(), 1, 5000);
        QSignalSpy answered(seriesApi, SIGNAL(created(int, QVariant, QVariant, QString)));
        switchUser(OtherUser);
        // Awaited, since the second user's list comes from the database thread.
        QTRY_COMPARE(arrayOf(queue.get(), "series").size(), 0);
        QVERIFY(answered.wait(5000));
        QVERIFY(settle());
        QCOMPARE(linked.count(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM series WHERE user_id = 2;").toInt(), 0);
        // The first user's series is still stored without a service id. That is right here, as the
        // answer naming the id was not taken.
        QCOMPARE(scalar("SELECT COUNT(*) FROM series WHERE user_id = 1 AND remote_id IS NULL;").toInt(), 1);
        // Back as the first user: the service's list holds the series made
        // by the answer that was dropped, and links it by its token.
        fx->fake().clearOverrides();
        // The delay is lifted before the switch, so that a request made on coming back would not
        // be held up.
        switchUser(User);
        QVERIFY(settle());
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(linked.count(), 1);
        // Still the one POST from before the switch: the series was matched with the listed one
        // and not created a second time.
        QCOMPARE(sent("POST", "series").size(), 1);
        QVERIFY(arrayOf(queue.get(), "series").first().toObject().value("id").toInt() > 0);
    }

    void seriesMadeRenamedRemoved()
    {
        auto queue = makeQueue("SeriesSync", "library", seriesApi, {{"online", false}});
        QSignalSpy added(queue.get(), SIGNAL(added(int)));
        QSignalSpy linked(queue.get(), SIGNAL(linked(int, int)));
        // The blanks around the title are meant: the checks below treat it as "Dune".
        call(queue.get(), "add", {QStringLiteral("  Dune ")});
        QVERIFY(added.wait(5000));
        const int localId = added.first().at(0).toInt();
        QVERIFY(localId < 0);
        // Titles are compared without outer blanks and without case, so " dUNE " counts as taken.
        // The second argument is a series to leave out of the search, and 0 leaves out none.
        QVERIFY(call(queue.get(), "titleTaken", {QStringLiteral(" dUNE "), 0}).toBool());
        // With its own id left out, a series may keep its title; otherwise a dialog for renaming
        // would object to the title it starts with.
        QVERIFY(!call(queue.get(), "titleTaken", {QStringLiteral("Dune"), localId}).toBool());
        QCOMPARE(fx->fake().requests().size(), 0);

        queue->setProperty("online", true);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(sent("POST", "series").size(), 1);
        // Exactly once, with the id that added() gave before and the one the service gave now.
        QCOMPARE(linked.count(), 1);
        QCOMPARE(linked.first().at(0).toInt(), localId);
        const int remoteId = linked.first().at(1).toInt();
        QVERIFY(remoteId > 0);
        QCOMPARE(arrayOf(queue.get(), "series").first().toObject().value("id").toInt(), remoteId);

        // From here the series goes by the service's id, as its local one was replaced when it was
        // linked.
        call(queue.get(), "rename", {remoteId, QStringLiteral("Dune Messiah")});
        QTRY_COMPARE(sent("PATCH", "series/*").size(), 1);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(sent("PATCH", "series/*").first().json().toObject().value("title").toString(), QStringLiteral("Dune Messiah"));
        // A sync_status of 0 is a row with nothing left to send, so the count of the others has to
        // be 0.
        QCOMPARE(scalar("SELECT COUNT(*) FROM series WHERE sync_status != 0;").toInt(), 0);

        call(queue.get(), "remove", {remoteId});
        QTRY_COMPARE(sent("DELETE", "series/*").size(), 1);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(arrayOf(queue.get(), "series").size(), 0);
        // A removal keeps its row just until the service has confirmed it. The table has to be
        // really empty and not merely hidden from the list.
        QCOMPARE(scalar("SELECT COUNT(*) FROM series;").toInt(), 0);
    }

    void seriesTrouble_data() { addChangeTroubleRows({"create", "rename", "remove"}); }

    void seriesTrouble()
    {
        QFETCH(QString, change);
        QFETCH(Trouble, trouble);
        // Series 40 is what the rename and the removal work on, once the first sync has brought it
        // here.
        fx->fake().setCollection("series", QJsonArray{QJsonObject{{"id", 40}, {"title", "Kept"}}});
        auto queue = makeQueue("SeriesSync", "library", seriesApi);
        QSignalSpy renameRefused(queue.get(), SIGNAL(renameRefused(QString, QString)));
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString()));
        QCOMPARE(arrayOf(queue.get(), "series").size(), 1);

        // As with the shelves, the troubled change and "Next" are stored offline, so that one run
        // meets both in order.
        queue->setProperty("online", false);
        if (change == "create")
            call(queue.get(), "add", {QStringLiteral("Troubled")});
        else if (change == "rename")
            call(queue.get(), "rename", {40, QStringLiteral("Troubled")});
        else
            call(queue.get(), "remove", {40});
        call(queue.get(), "add", {QStringLiteral("Next")});
        QVERIFY(settle());

        auto nextId = std::make_shared<int>(800);
        // Answers a creation as the service would, with the body sent and an id added. Copied into
        // the handlers, it shares one counter among them, so the first id is 801.
        auto make = [nextId](const FakeRequest &request) {
            QJsonObject made = request.json().toObject();
            made.insert("id", ++*nextId);
            return FakeResponse::json(made, 201);
        };
        if (change == "create") {
            // A refused or lost creation and the good one arrive at the same path, so the title
            // tells them apart.
            fx->fake().on("POST", "series", [trouble, make](const FakeRequest &request) {
                if (request.json().toObject().value("title").toString() == "Next")
                    return make(request);
                return troubled(trouble);
            });
        } else {
            fx->fake().on("POST", "series", make);
            fx->fake().on(change == "rename" ? "PATCH" : "DELETE", "series/*",
                          [trouble](const FakeRequest &) { return troubled(trouble); });
        }
        fx->fake().clearRequests();
        queue->setProperty("online", true);
        QVERIFY(idle(queue.get(), "_doing", QString(), 10000));
        const QJsonArray series = arrayOf(queue.get(), "series");
        const bool nextMade = entryNamed(series, "title", "Next").value("id").toInt() > 0;

        if (trouble == Trouble::Refused) {
            // A refusal settles one change, so the queue goes on to the next. What becomes of the
            // refused one differs by kind, as the branches below show, and differs from the
            // shelves too.
            QVERIFY(nextMade); // the run went on
            if (change == "create") {
                // The series stays with its negative id, where a refused shelf would be deleted.
                QVERIFY(entryNamed(series, "title", "Troubled").value("id").toInt() < 0); // still waiting
                QCOMPARE(renameRefused.count(), 0);
            } else if (change == "rename") {
                QCOMPARE(renameRefused.count(), 1);
                // A refused rename is the one case that is told to the user, with the new title
                // and the service's message.
                QCOMPARE(renameRefused.first().at(0).toString(), QStringLiteral("Troubled"));
                QCOMPARE(renameRefused.first().at(1).toString(), QStringLiteral("Not today"));
                // The old title is back, so nothing of the rename is left to send.
                QCOMPARE(entryNamed(series, "title", "Kept").value("id").toInt(), 40);
            } else {
                QVERIFY(entryNamed(series, "title", "Kept").isEmpty()); // still deleted here
                QCOMPARE(renameRefused.count(), 0);
            }
            // Skipped, not blocking: the next run offers it again.
            if (change != "rename") {
                // A rename has been taken back by now, so just the creation and the removal have
                // something left for the next run.
                fx->fake().clearOverrides();
                fx->fake().clearRequests();
                // push sends what waits without being asked to fetch the list, so this wait covers
                // one troubled change.
                call(queue.get(), "push");
                QVERIFY(idle(queue.get(), "_doing", QString(), 10000));
                QCOMPARE(sent(change == "create" ? "POST" : "DELETE", change == "create" ? "series" : "series/*").size(), 1);
            }
            return;
        }
        // Without an answer the run has ended at the first change, and "Next" was not tried.
        QVERIFY(!nextMade);
        QCOMPARE(renameRefused.count(), 0);
        fx->fake().clearOverrides();
        fx->fake().setCollection("series", QJsonArray{QJsonObject{{"id", 40}, {"title", "Kept"}}});
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString(), 10000));
        // Sent at last in the order stored. For a removal the check is that series 40 is gone, for
        // the others that the troubled title has a service id.
        const QJsonArray after = arrayOf(queue.get(), "series");
        QVERIFY(entryNamed(after, "title", "Next").value("id").toInt() > 0);
        if (change == "remove")
            QVERIFY(entryNamed(after, "title", "Kept").isEmpty());
        else
            QVERIFY(entryNamed(after, "title", "Troubled").value("id").toInt() > 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM series WHERE sync_status != 0;").toInt(), 0);
    }

    // The series is taken away at the service after the sync, so the rename reaches a service that
    // no longer has number 41.
    void seriesRenameOfASeriesGoneIsForgotten()
    {
        fx->fake().setCollection("series", QJsonArray{QJsonObject{{"id", 41}, {"title", "Old"}}});
        auto queue = makeQueue("SeriesSync", "library", seriesApi);
        QSignalSpy renameRefused(queue.get(), SIGNAL(renameRefused(QString, QString)));
        call(queue.get(), "sync");
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // Emptied after the sync, so this computer still lists the series while the service does
        // not.
        fx->fake().setCollection("series", QJsonArray());
        call(queue.get(), "rename", {41, QStringLiteral("New")});
        QTRY_COMPARE(sent("PATCH", "series/*").size(), 1);
        QVERIFY(idle(queue.get(), "_doing", QString()));
        // A series gone at the service is not a refusal the user could act on: no signal comes,
        // and the series goes from this computer too.
        QCOMPARE(renameRefused.count(), 0);
        QCOMPARE(arrayOf(queue.get(), "series").size(), 0);
    }

    // ================================================================ edits

    void editSaved()
    {
        // The fake needs the book as well as the database, because the PATCH changes the fake's
        // record and is answered from it.
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 60}, {"title", "Old"}}});
        // The local id is what the queue is called with; the service's id, 60, is what the
        // request's path carries.
        const int local = addBook(60, User, "Old");
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"title", "New"}}});
        QVERIFY(saved.wait(5000));
        // The signal gives the fields that were saved and not the whole book, so a listener can
        // tell what changed.
        QCOMPARE(js(saved.first().at(1)).toObject(), (QJsonObject{{"title", "New"}}));
        QVERIFY(settle());
        QCOMPARE(sent("PATCH", "books/*").size(), 1);
        const QJsonObject stored = bookMetadata(local);
        QCOMPARE(stored.value("title").toString(), QStringLiteral("New"));
        // local_changes holds the edits in a book's metadata that the service has not confirmed.
        // It has to vanish with the save, or the edit would be sent again.
        QVERIFY(!stored.contains("local_changes"));
    }

    void editOfflineThenOnline()
    {
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 68}, {"title", "Old"}}});
        const int local = addBook(68, User, "Old");
        auto queue = makeQueue("EditQueue", "edits", editsApi, {{"online", false}});
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        // Marks the moment an edit is in the database. settle() alone would not do, as it waits
        // for the database and not for the step before it.
        QSignalSpy updated(store, &DataStore::bookUpdatedInDb);
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"title", "Offline"}}});
        // An edit passes the worker pool before the database thread.
        QVERIFY(updated.wait(5000));
        QVERIFY(settle());
        // The title shown is the edited one although nothing has been sent.
        QCOMPARE(bookMetadata(local).value("title").toString(), QStringLiteral("Offline")); // shown at once
        QVERIFY(settle()); // the offer made offline has come and gone
        QCOMPARE(sent("PATCH", "books/*").size(), 0);
        // Going online is enough: the queue finds the stored change by itself and needs no call.
        queue->setProperty("online", true);
        QVERIFY(saved.wait(5000));
        QVERIFY(settle());
        QVERIFY(!bookMetadata(local).contains("local_changes"));
        // Offered once while offline and again when online, the edit is still sent a single time.
        QCOMPARE(sent("PATCH", "books/*").size(), 1);
    }

    void editTrouble_data() { addTroubleRows(); }

    void editTrouble()
    {
        QFETCH(Trouble, trouble);
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 61}, {"title", "Old"}}});
        const int local = addBook(61, User, "Old");
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        QSignalSpy refused(queue.get(), SIGNAL(refused(QVariant, QString)));
        // Any book's PATCH gets the trouble, and this test has just the one book.
        fx->fake().on("PATCH", "books/*", [trouble](const FakeRequest &) { return troubled(trouble); });
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"title", "New"}}});
        // At least one and not exactly one, as a dropped request may be repeated by the network
        // layer.
        QTRY_COMPARE_WITH_TIMEOUT(sent("PATCH", "books/*").size() >= 1, true, 5000);
        // _saving holds the saves now out, several at a time when they are for different books.
        // Empty means that the queue has given its verdict on this one.
        QVERIFY(QTest::qWaitFor([&] { return js(queue->property("_saving")).toObject().isEmpty(); }, 5000));
        QVERIFY(settle());
        QCOMPARE(saved.count(), 0);
        if (trouble == Trouble::Refused) {
            QCOMPARE(refused.count(), 1);
            QCOMPARE(refused.first().at(1).toString(), QStringLiteral("Not today"));
            // A refused edit is undone in the stored metadata too, so the page goes back to what
            // the service has.
            QCOMPARE(bookMetadata(local).value("title").toString(), QStringLiteral("Old")); // taken back
            QVERIFY(!bookMetadata(local).contains("local_changes"));
            return;
        }
        QCOMPARE(refused.count(), 0);
        // Without an answer the edit stays visible and stored, and local_changes is what lets
        // start() find it.
        QCOMPARE(bookMetadata(local).value("title").toString(), QStringLiteral("New"));
        QVERIFY(bookMetadata(local).contains("local_changes"));
        // Kept for the next start.
        fx->fake().clearOverrides();
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 61}, {"title", "Old"}}});
        // start() offers the stored changes again, as happens when the app begins.
        call(queue.get(), "start");
        QVERIFY(saved.wait(5000));
        QVERIFY(settle());
        QVERIFY(!bookMetadata(local).contains("local_changes"));
    }

    void editTwoQuickEditsOfOneBook()
    {
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 62}, {"title", "Old"}}});
        const int local = addBook(62, User, "Old");
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        // 800 ms are long enough to make a second edit while the first save is out, and still
        // below the time-out of 1500.
        fx->fake().delay("PATCH", "books/*", 800);
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"title", "First"}}});
        QTRY_COMPARE_WITH_TIMEOUT(sent("PATCH", "books/*").size(), 1, 5000);
        // Made after the first edit's request has gone, so the write it catches is the second
        // edit's.
        QSignalSpy updated(store, &DataStore::bookUpdatedInDb);
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"subtitle", "Second"}}});
        QVERIFY(updated.wait(5000)); // kept, and offered while the first save is out
        QVERIFY(settle());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(sent("PATCH", "books/*").size(), 1); // never two saves of one book
        // Two saves follow without another call: when the first is answered, the queue goes on to
        // the change that came meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, 5000);
        QVERIFY(settle());
        const QList<FakeRequest> patches = sent("PATCH", "books/*");
        QCOMPARE(patches.size(), 2);
        // The first request holds the title alone. The second edit must not slip into a request
        // already out.
        QCOMPARE(patches.at(0).json().toObject(), (QJsonObject{{"title", "First"}}));
        QCOMPARE(patches.at(1).json().toObject().value("subtitle").toString(), QStringLiteral("Second"));
        // The first save must clear just its own part. Had it cleared the whole, the subtitle
        // would have been lost before it was sent.
        QVERIFY(!bookMetadata(local).contains("local_changes"));
        QCOMPARE(bookMetadata(local).value("subtitle").toString(), QStringLiteral("Second"));
    }

    // Answers the client never gets from the real object: late, for a book
    // with no save out, crossed between two books.
    void editForcedAnswerOrders()
    {
        // Two books, because the answers below are crossed between them. The fake does not have
        // them in its collection; the handler answers for any.
        const int a = addBook(63, User, "A");
        const int b = addBook(64, User, "B");
        fx->fake().on("PATCH", "books/*", [](const FakeRequest &) {
            FakeResponse r = FakeResponse::json(QJsonObject{{"id", 1}});
            // Keeps both real requests silent, so that the answers the queue sees first are the
            // ones forged below.
            r.delayMs = 5000; // never taken within the test
            return r;
        });
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        QSignalSpy refused(queue.get(), SIGNAL(refused(QVariant, QString)));
        call(queue.get(), "edit", {QVariantMap{{"local_id", a}}, QVariantMap{{"title", "A2"}}});
        call(queue.get(), "edit", {QVariantMap{{"local_id", b}}, QVariantMap{{"title", "B2"}}});
        // Saves of different books may be out together, while a second save of the same book has
        // to wait.
        QTRY_COMPARE_WITH_TIMEOUT(sent("PATCH", "books/*").size(), 2, 5000); // side by side
        // An answer for a book with no save out is ignored.
        const QVariant stray = QVariantMap{{"id", 99}};
        // Books 99 and 98 have no save out. The queue goes by the id in an answer, so neither may
        // raise a signal.
        QMetaObject::invokeMethod(editsApi, "saved", Q_ARG(int, 99), Q_ARG(QVariant, stray));
        QMetaObject::invokeMethod(editsApi, "failed", Q_ARG(int, 98), Q_ARG(QString, "refused"), Q_ARG(QString, "x"));
        QCOMPARE(saved.count() + refused.count(), 0);
        // Crossed: the second book's refusal first, then the first's save.
        QMetaObject::invokeMethod(editsApi, "failed", Q_ARG(int, 64), Q_ARG(QString, "refused"), Q_ARG(QString, "No"));
        // The answer repeats the saved title, which the queue may store for book 63.
        const QVariant answerA = QVariantMap{{"id", 63}, {"title", "A2"}};
        QMetaObject::invokeMethod(editsApi, "saved", Q_ARG(int, 63), Q_ARG(QVariant, answerA));
        // A repeated answer finds no save any more.
        const QVariant stale = QVariantMap{{"id", 63}, {"title", "Stale"}};
        // The save of book 63 was closed by the answer before, so the title "Stale" must not reach
        // the database.
        QMetaObject::invokeMethod(editsApi, "saved", Q_ARG(int, 63), Q_ARG(QVariant, stale));
        QVERIFY(settle());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(refused.count(), 1);
        // Each book got its own outcome although the answers came in the wrong order: A keeps its
        // edit, and B is back at its old title.
        QCOMPARE(bookMetadata(a).value("title").toString(), QStringLiteral("A2"));
        QVERIFY(!bookMetadata(a).contains("local_changes"));
        QCOMPARE(bookMetadata(b).value("title").toString(), QStringLiteral("B"));
        // Offers of another user are not saved as this one's.
        fx->fake().clearRequests();
        // Plays the database's offer of a change for a user who is not signed in. Sent on, it
        // would save one account's edit with the session of the other.
        emit store->bookChangesForSyncFound(OtherUser, QJsonObject{{"remote_id", 65}, {"local_id", 1}},
                                            QJsonObject{{"title", "X"}});
        QVERIFY(settle());
        QCOMPARE(sent("PATCH", "books/*").size(), 0);
    }

    void editLocalShelf_data()
    {
        // How the service takes the request to make a shelf. "empty" and "refused" are both a no;
        // "noid" and "dropped" both leave open what happened, and the queue has to treat them
        // alike.
        QTest::addColumn<QString>("answer");
        QTest::newRow("made") << "made";
        QTest::newRow("refused: no shelves") << "empty";
        QTest::newRow("refused with a code") << "refused";
        QTest::newRow("no id") << "noid";
        QTest::newRow("dropped") << "dropped";
    }

    void editLocalShelf()
    {
        QFETCH(QString, answer);
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 66}, {"title", "Old"}}});
        const int local = addBook(66, User, "Old");
        // An edit can put a book on a shelf that has no id yet. The queue asks for such a shelf
        // here first and sends the book's PATCH when it knows the id.
        fx->fake().on("POST", "books/missing-items", [answer](const FakeRequest &request) {
            if (answer == "made")
                return FakeResponse::json(QJsonObject{{"bookshelves", QJsonArray{QJsonObject{{"id", 500}, {"name", "Fresh"}}}}});
            if (answer == "empty")
                return FakeResponse::json(QJsonObject{{"bookshelves", QJsonArray()}});
            // Echoes the request, so the shelf comes back with its name but without an id, and a
            // book cannot be put on it.
            if (answer == "noid")
                return FakeResponse::json(request.json());
            return troubled(answer == "refused" ? Trouble::Refused : Trouble::Dropped);
        });
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        QSignalSpy shelvesAdded(queue.get(), SIGNAL(shelvesAdded()));
        QSignalSpy shelfRefused(queue.get(), SIGNAL(shelfRefused(QString)));
        // The shelf is given by name alone, which is what makes it one still to be made.
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}},
                                   QVariantMap{{"title", "New"}, {"bookshelves", QVariantList{QVariantMap{{"name", "Fresh"}}}}}});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "books/missing-items").size() >= 1, true, 5000);
        // _making is the shelf request now out, and null once it has been dealt with.
        QVERIFY(QTest::qWaitFor([&] { return js(queue->property("_making")).isNull(); }, 5000));
        // Time for a PATCH that must not come. Without it, the check for no request could pass
        // just because it looked too soon.
        QTest::qWait(200);
        QVERIFY(settle());

        if (answer == "made") {
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
            QCOMPARE(shelvesAdded.count(), 1);
            QCOMPARE(arrayOf(queue.get(), "localShelves").size(), 0);
            // The book's PATCH names shelf 500, the id from the answer before, which shows the
            // order of the two requests.
            const QJsonObject body = sent("PATCH", "books/*").first().json().toObject();
            QCOMPARE(body.value("bookshelves").toArray().first().toObject().value("id").toInt(), 500);
            return;
        }
        if (answer == "empty" || answer == "refused") {
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000); // the rest of the edit
            // The refusal touches the shelf alone: its name is told, it is taken off the book, and
            // the title is saved as usual.
            QCOMPARE(shelfRefused.count(), 1);
            QCOMPARE(shelfRefused.first().at(0).toString(), QStringLiteral("Fresh"));
            QVERIFY(settle());
            QCOMPARE(bookMetadata(local).value("bookshelves").toArray().size(), 0);
            QCOMPARE(bookMetadata(local).value("title").toString(), QStringLiteral("New"));
            return;
        }
        // No answer: the shelf stays here, held until start().
        QCOMPARE(saved.count(), 0);
        QCOMPARE(shelfRefused.count(), 0);
        // Held, the queue does not ask for shelves again by itself, so a failing service is not
        // asked in a loop.
        QVERIFY(queue->property("_shelvesHeld").toBool());
        QCOMPARE(arrayOf(queue.get(), "localShelves").size(), 1);
        // The book's edit waits with its shelf. Sent now, it would have to leave the shelf out.
        QCOMPARE(sent("PATCH", "books/*").size(), 0);
        // Kept as a number, as a dropped request may have been repeated. The check after start()
        // then asks for one more than this.
        const int asked = int(sent("POST", "books/missing-items").size());
        fx->fake().clearOverrides();
        fx->fake().on("POST", "books/missing-items", [](const FakeRequest &) {
            return FakeResponse::json(QJsonObject{{"bookshelves", QJsonArray{QJsonObject{{"id", 501}, {"name", "Fresh"}}}}});
        });
        call(queue.get(), "start");
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
        QCOMPARE(int(sent("POST", "books/missing-items").size()), asked + 1);
        QCOMPARE(shelvesAdded.count(), 1);
    }

    void editUserChangeMidSave()
    {
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 67}, {"title", "Old"}}});
        const int local = addBook(67, User, "Old");
        // Both users have the service's book 67. An answer that names just that number could be
        // written into the wrong row, which is what this test looks for.
        addBook(67, OtherUser, "Theirs");
        auto queue = makeQueue("EditQueue", "edits", editsApi);
        QSignalSpy saved(queue.get(), SIGNAL(saved(QVariant, QVariant)));
        QSignalSpy updated(store, &DataStore::bookUpdatedInDb);
        // Leaves time for the other user to sign in while the save is out.
        fx->fake().delay("PATCH", "books/*", 400);
        call(queue.get(), "edit", {QVariantMap{{"local_id", local}}, QVariantMap{{"title", "Mine"}}});
        QTRY_COMPARE_WITH_TIMEOUT(sent("PATCH", "books/*").size(), 1, 5000);
        QVERIFY(settle());
        // Forgets the write of the edit itself. What the spy counts from now on would come from
        // the answer.
        updated.clear();
        QSignalSpy answered(editsApi, SIGNAL(saved(int, QVariant)));
        // The spy on the service object stands before the switch, so the answer is seen to arrive
        // and then to be ignored.
        switchUser(OtherUser);
        QVERIFY(answered.wait(5000));
        QVERIFY(settle());
        // The first user's answer is stored for nobody.
        QCOMPARE(saved.count(), 0);
        QCOMPARE(updated.count(), 0);
        QCOMPARE(scalar("SELECT metadata FROM books WHERE user_id = 2;").toString().contains("Theirs"), true);
        // The first user's edit is still marked as unsaved, since nobody took its answer.
        QVERIFY(bookMetadata(local).contains("local_changes"));
        // Back: the edit goes again.
        fx->fake().clearOverrides();
        // Signing in again is enough to offer the edit once more; start() is not called.
        switchUser(User);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 5000);
        QVERIFY(settle());
        QVERIFY(!bookMetadata(local).contains("local_changes"));
        QCOMPARE(bookMetadata(local).value("title").toString(), QStringLiteral("Mine"));
    }

    // ================================================================ uploads

    void uploadsDoneDuplicateRefused()
    {
        // The service has Beta already, so its announcement is answered with that book and no file
        // is asked for.
        fx->fake().setCollection("books", QJsonArray{QJsonObject{{"id", 300}, {"title", "Beta"}}});
        // Three outcomes by title: Gamma is refused, Beta is a duplicate in the library, and Alpha
        // gets an upload id. An announcement is the first of two steps; the file follows with a
        // PUT.
        fx->fake().on("POST", "uploads", [this](const FakeRequest &request) {
            if (request.json().toObject().value("book").toObject().value("title").toString() == "Gamma")
                return troubled(Trouble::Refused);
            // Numbered from the announcements logged so far, so different uploads get different
            // ids.
            const QString id = QString::number(1000 + int(sent("POST", "uploads").size()));
            const QString title = request.json().toObject().value("book").toObject().value("title").toString();
            if (title == "Beta")
                return FakeResponse::json(QJsonObject{{"duplicate", true}, {"book", QJsonObject{{"id", 300}, {"title", "Beta"}}}});
            return FakeResponse::json(QJsonObject{{"upload_id", id}}, 201);
        });
        // The file's answer carries the finished book, which links the local row to number 301.
        fx->fake().on("PUT", "uploads/*/file", [](const FakeRequest &request) {
            return FakeResponse::json(QJsonObject{{"book", QJsonObject{{"id", 301}, {"title", "Alpha"}, {"size", int(request.body.size())}}}});
        });
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi, {{"online", false}});
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        QSignalSpy found(queue.get(), SIGNAL(foundInLibrary(QVariant, int)));
        QSignalSpy refused(queue.get(), SIGNAL(refused(QVariant, QString)));
        QSignalSpy notAdded(queue.get(), SIGNAL(notAdded(QString, QString)));
        const QString alpha = writeBook("Alpha");
        // Four files, the last the same as the first. The repeated one must be told by notAdded
        // and not become a second row.
        call(queue.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(alpha), QUrl::fromLocalFile(writeBook("Beta")),
                                                                    QUrl::fromLocalFile(writeBook("Gamma")),
                                                                    QUrl::fromLocalFile(alpha)})});
        QVERIFY(notAdded.wait(15000));
        QCOMPARE(notAdded.first().at(1).toString(), QStringLiteral("duplicate"));
        // Adding goes on while the loop runs, as the files have to be opened and read first.
        QTRY_COMPARE_WITH_TIMEOUT(arrayOf(queue.get(), "books").size(), 3, 15000);
        for (const QJsonValue &book : arrayOf(queue.get(), "books"))
            QCOMPARE(book.toObject().value("upload").toObject().value("status").toString(), QStringLiteral("waiting"));
        QCOMPARE(sent("POST", "uploads").size(), 0);

        queue->setProperty("online", true);
        // Waits for the sum, as the test does not prescribe which of the three outcomes comes
        // first.
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.count() + found.count() + refused.count(), 3, 10000);
        QVERIFY(settle());
        // The uploaded book and the one found leave the list, and the refused one stays to be seen
        // and tried again.
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 1);
        QCOMPARE(uploaded.count(), 1);
        QCOMPARE(found.count(), 1);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.first().at(1).toString(), QStringLiteral("Not today"));
        // Handed over in the order added.
        const QList<FakeRequest> posts = sent("POST", "uploads");
        QCOMPARE(posts.size(), 3);
        QCOMPARE(posts.at(0).json().toObject().value("book").toObject().value("title").toString(), QStringLiteral("Alpha"));
        QCOMPARE(posts.at(2).json().toObject().value("book").toObject().value("title").toString(), QStringLiteral("Gamma"));
        // Both rows are linked, Alpha to the new book and Beta to the one the library had.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE remote_id IN (300, 301) AND user_id = 1;").toInt(), 2);
        const QJsonObject gamma = arrayOf(queue.get(), "books").first().toObject();
        QCOMPARE(gamma.value("upload").toObject().value("status").toString(), QStringLiteral("failed"));
        // The stored code is what marks a refusal. An upload that just got no answer has an empty
        // code and is treated differently by start().
        QCOMPARE(gamma.value("upload").toObject().value("error").toObject().value("code").toString(), QStringLiteral("refused"));
        // A refusal is not tried again by start(); retry hands it over.
        call(queue.get(), "start");
        QVERIFY(settle());
        QTest::qWait(200);
        QCOMPARE(sent("POST", "uploads").size(), 3);
        // retry is the user's own wish, so it goes even after a refusal. It names the book by its
        // local id, as the service has none for it.
        call(queue.get(), "retry", {gamma.value("local_id").toInt()});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "uploads").size(), 4, 5000);
    }

    void uploadNoAnswer_data()
    {
        // No row for a refusal, since that has a code and is left alone by start().
        QTest::addColumn<Trouble>("trouble");
        QTest::newRow("dropped") << Trouble::Dropped;
        QTest::newRow("past the time-out") << Trouble::Late;
        QTest::newRow("broken JSON") << Trouble::Broken;
    }

    void uploadNoAnswer()
    {
        QFETCH(Trouble, trouble);
        fx->fake().on("POST", "uploads", [trouble](const FakeRequest &) { return troubled(trouble); });
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi);
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        QSignalSpy refused(queue.get(), SIGNAL(refused(QVariant, QString)));
        call(queue.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(writeBook("Delta"))})});
        // The failure is read from the stored record and not from a signal, because none is raised
        // for a missing answer.
        QVERIFY(QTest::qWaitFor([&] {
            const QJsonArray books = arrayOf(queue.get(), "books");
            return books.size() == 1 && books.first().toObject().value("upload").toObject().value("status") == "failed";
        }, 10000));
        QCOMPARE(refused.count(), 0);
        const QJsonObject upload = arrayOf(queue.get(), "books").first().toObject().value("upload").toObject();
        // Empty, and so it can be told from a refusal: this is what allows start() to send the
        // book again.
        QCOMPARE(upload.value("error").toObject().value("code").toString(), QString());
        QVERIFY(!upload.value("digest").toString().isEmpty()); // carried through
        // Tried again by the next start().
        fx->fake().clearOverrides();
        // Nothing but start() is called, yet the book goes, in contrast to the refused one in the
        // test before.
        call(queue.get(), "start");
        QVERIFY(uploaded.wait(10000));
        QVERIFY(settle());
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 0);
    }

    // An upload the service was told of and whose answer never came: at the
    // next run the service is asked first what became of it, by the
    // upload's token, and the upload is finished from that answer: the book
    // made from it is linked and nothing goes again; without one the upload
    // goes as before, to the same upload when the service still holds it;
    // a question unanswered sends nothing and the upload waits for the next
    // start. One book at the service, one row here.
    void uploadWhoseAnswerWasLostIsAskedAfter_data()
    {
        // "lost" is the request whose answer fails, "made" whether the service has the book
        // nevertheless, and "asked" whether the later question about it is answered.
        QTest::addColumn<QString>("lost");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("asked");
        QTest::newRow("the book made, its answer lost") << "file" << true << true;
        QTest::newRow("the file's answer lost, nothing made") << "file" << false << true;
        QTest::newRow("the announcement's answer lost") << "announcement" << false << true;
        QTest::newRow("the question unanswered") << "announcement" << false << false;
    }

    void uploadWhoseAnswerWasLostIsAskedAfter()
    {
        QFETCH(QString, lost);
        QFETCH(bool, made);
        QFETCH(bool, asked);
        const bool byFile = lost == QLatin1String("file");
        // With the file's PUT failing, the announcement before it still works, so the service
        // knows the upload. With the POST failing, the client never learns an upload id.
        fx->fake().fail(byFile ? "PUT" : "POST", byFile ? "uploads/*/file" : "uploads");
        QString token;
        {
            // This queue lives in a block of its own. When it ends, just the database remembers
            // the upload, as after a restart of the app.
            auto first = makeQueue("UploadQueue", "uploads", uploadsApi);
            call(first.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(writeBook("Theta"))})});
            QVERIFY(QTest::qWaitFor([&] {
                const QJsonArray books = arrayOf(first.get(), "books");
                return books.size() == 1 && books.first().toObject().value("upload").toObject().value("status") == "failed";
            }, 10000));
            QVERIFY(settle());
            const QJsonObject upload = arrayOf(first.get(), "books").first().toObject().value("upload").toObject();
            // The token belongs to the upload from its first try and is stored with it, so both
            // sides can recognize the same book later without an id.
            token = upload.value("creation_token").toString();
            QVERIFY(!token.isEmpty());
        }
        // (The network layer may send a request dropped so once more.)
        const int announced = int(sent("POST", "uploads").size());
        // These counts are the base for the checks below, which ask for one request more or for
        // none.
        const int filesSent = int(sent("PUT", "uploads/*/file").size());
        QVERIFY(announced >= 1);
        // The fake works again before the second queue starts, except for the question when the
        // row wants that to fail.
        fx->fake().clearOverrides();
        int madeId = 0;
        if (made)
            madeId = fx->fake().addRecord("books", QJsonObject{{"title", "Theta"}, {"creation_token", token}}).value("id").toInt();
        // Another book of the account, listed with it, is not this upload.
        fx->fake().addRecord("books", QJsonObject{{"title", "Other"}, {"creation_token", "someone-else's"}});
        if (!asked)
            fx->fake().fail("POST", "books/search");
        // Counted after the records were added, so a later difference is a book made by the second
        // run.
        const int heldBooks = int(fx->fake().collection("books").size());

        // The next run.
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi);
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        QSignalSpy found(queue.get(), SIGNAL(foundInLibrary(QVariant, int)));
        // The new queue has read the waiting upload from the database before start() is called.
        QTRY_COMPARE_WITH_TIMEOUT(arrayOf(queue.get(), "books").size(), 1, 5000);
        call(queue.get(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST", "books/search").isEmpty(), 5000);
        const QList<FakeRequest> questions = sent("POST", "books/search");
        QVERIFY(!questions.isEmpty());
        // The question goes by token and names this upload alone.
        QCOMPARE(questions.first().json().toObject().value("query").toObject().value("creation_tokens").toArray(),
                 (QJsonArray{token}));
        if (!asked) {
            // Dropped (and maybe sent once more by the network layer): the
            // upload waits without an answer again.
            QVERIFY(QTest::qWaitFor([&] {
                // The service object's current is -1 when it has nothing under way, and just then
                // is the failed state final.
                const QJsonArray books = arrayOf(queue.get(), "books");
                return uploadsApi->property("current").toInt() == -1 && books.size() == 1
                    && books.first().toObject().value("upload").toObject().value("status") == "failed";
            }, 10000));
            QVERIFY(settle());
            // An unanswered question must not lead to an announcement, as that could make the book
            // twice.
            QCOMPARE(sent("POST", "uploads").size(), announced);
            QCOMPARE(arrayOf(queue.get(), "books").first().toObject().value("upload").toObject().value("error")
                         .toObject().value("code").toString(), QString());
            // Answered at the next start.
            fx->fake().clearOverrides();
            call(queue.get(), "start");
        }
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.count(), 1, 10000);
        QVERIFY(settle());
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 0);
        // The book is reported as uploaded and not as found in the library, even when it was
        // linked from the answer to the question.
        QCOMPARE(found.count(), 0);
        // With the question dropped there may be more than one, so the exact count is checked just
        // for the answered rows.
        if (asked)
            QCOMPARE(sent("POST", "books/search").size(), 1);
        // A book that was made needs no new announcement. In the other rows there is one more,
        // also when the service still holds the upload.
        QCOMPARE(sent("POST", "uploads").size(), made ? announced : announced + 1);
        QCOMPARE(int(fx->fake().collection("books").size()), made ? heldBooks : heldBooks + 1);
        if (byFile && !made) {
            // The service still held the first upload: the same one goes on.
            const QList<FakeRequest> files = sent("PUT", "uploads/*/file");
            QCOMPARE(files.size(), filesSent + 1);
            // The second segment of uploads/<id>/file is the upload. The first and the last PUT
            // name the same one, so the upload was taken up and not begun anew.
            QCOMPARE(files.first().path.at(1), files.last().path.at(1));
        }
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 1;").toInt(), 1);
        const int linked = scalar("SELECT remote_id FROM books WHERE user_id = 1;").toInt();
        QVERIFY(linked > 0);
        if (made)
            QCOMPARE(linked, madeId);
        // Counts the service's books with this token. One means that the upload neither got lost
        // nor came twice.
        int withToken = 0;
        for (const QJsonValue &book : fx->fake().collection("books"))
            withToken += book.toObject().value("creation_token").toString() == token ? 1 : 0;
        QCOMPARE(withToken, 1);
    }

    void uploadsCancelledWhenTheUserChanges()
    {
        // Half a second in which the announcement is out and the user can change.
        fx->fake().delay("POST", "uploads", 500);
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi);
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        call(queue.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(writeBook("Epsilon"))})});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "uploads").size(), 1, 10000);
        // A positive number while a book is being sent.
        QVERIFY(uploadsApi->property("current").toInt() > 0);
        switchUser(OtherUser);
        // The service object has let go within the switch itself, so no later step can run with
        // the new user's session.
        QCOMPARE(uploadsApi->property("current").toInt(), -1);
        QCOMPARE(arrayOf(queue.get(), "books").size(), 0);
        // Longer than the delay of 500, so the answer has had its chance to cause a PUT for the
        // file, which must not come.
        QTest::qWait(700);
        QVERIFY(settle());
        QCOMPARE(uploaded.count(), 0);
        QCOMPARE(sent("PUT", "uploads/*/file").size(), 0);
        // The row still says "waiting" and not "failed": a cancelled upload is not in trouble and
        // keeps its place for its own user.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 1 AND remote_id IS NULL "
                        "AND metadata LIKE '%\"status\":\"waiting\"%';").toInt(), 1);
        // Back: the book uploads for its own user.
        fx->fake().clearOverrides();
        switchUser(User);
        QVERIFY(settle());
        call(queue.get(), "start");
        QVERIFY(uploaded.wait(10000));
        QVERIFY(settle());
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 1 AND remote_id > 0;").toInt(), 1);
        // The upload must not have left a row with the second user.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 2;").toInt(), 0);
    }

    // The uploads object lets go of what it holds (as a new session's token
    // comes, a moment after the start has handed a book over): the book
    // waits with nothing under way to send it, and says so; the next
    // start() (the session's sync, Refresh Shelf) hands it over again, and
    // so does a retry, and it is uploaded once.
    void uploadsLetGoOfAreHandedOverAgain_data()
    {
        QTest::addColumn<bool>("byRetry");
        QTest::newRow("the next start") << false;
        QTest::newRow("a retry") << true;
    }

    void uploadsLetGoOfAreHandedOverAgain()
    {
        QFETCH(bool, byRetry);
        // Keeps the announcement out long enough to be cancelled on the way.
        fx->fake().delay("POST", "uploads", 500);
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi);
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        call(queue.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(writeBook("Zeta"))})});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "uploads").size(), 1, 10000);
        const int localId = arrayOf(queue.get(), "books").first().toObject().value("local_id").toInt();
        // On its way: it does not wait.
        QVERIFY(!js(queue->property("waitReasons")).toObject().contains(QString::number(localId)));
        // Called on the service object directly, past the queue, which therefore has to notice by
        // itself that its book was dropped.
        call(uploadsApi, "cancelAll");
        // Past the delayed answer, so that an upload going on in spite of the cancelling would
        // show.
        QTest::qWait(700);
        QVERIFY(settle());
        QCOMPARE(uploaded.count(), 0);
        fx->fake().clearOverrides();
        if (byRetry) {
            // It waits, and nothing holds it: not "queued".
            const QJsonObject reasons = js(queue->property("waitReasons")).toObject();
            QVERIFY2(reasons.contains(QString::number(localId)), qPrintable(QJsonDocument(reasons).toJson()));
            // An empty reason: the book waits, but nothing is in front of it or in its way.
            QCOMPARE(reasons.value(QString::number(localId)).toString(), QString());
            call(queue.get(), "retry", {localId});
        } else {
            call(queue.get(), "start");
        }
        QVERIFY(uploaded.wait(10000));
        QVERIFY(settle());
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 0);
        // The cancelled announcement and the one after it. A third would mean that the book was
        // handed over twice.
        QCOMPARE(sent("POST", "uploads").size(), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 1 AND remote_id > 0;").toInt(), 1);
    }

    // Books added at once while online, a comic in series the account
    // doesn't have yet among them (as its metadata names them): the series
    // are made on the service at once and every book uploads, each once,
    // the comic in the service's series, with no sync run to wait for.
    void uploadsOfBooksAddedTogetherWithNewSeries()
    {
        // The series queue has to exist beside the upload queue, as it is the one that creates
        // series at the service.
        auto series = makeQueue("SeriesSync", "library", seriesApi);
        auto queue = makeQueue("UploadQueue", "uploads", uploadsApi);
        QSignalSpy uploaded(queue.get(), SIGNAL(uploaded(QVariant, int)));
        const QString comic = filesDir.filePath(QStringLiteral("Captain_Science__001.cbz"));
        // QFile::copy() does not overwrite, so an older copy has to go first.
        QFile::remove(comic);
        // The sample is copied into the test's own folder, so nothing the app does to an added
        // file touches the original.
        QVERIFY(QFile::copy(SampleBooks::path(QStringLiteral("comic/Captain_Science__001.cbz")), comic));
        // The comic stands between two plain books, which shows that a book waiting for its series
        // does not stop the ones around it.
        call(queue.get(), "add", {QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(writeBook("Zeta")),
                                                                    QUrl::fromLocalFile(comic),
                                                                    QUrl::fromLocalFile(writeBook("Eta"))})});
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.count(), 3, 20000);
        QVERIFY(settle());
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 0);
        // The comic names two series, its own and its alternate one.
        QCOMPARE(sent("POST", "series").size(), 2);
        QCOMPARE(sent("POST", "uploads").size(), 3);
        QCOMPARE(sent("PUT", "uploads/*/file").size(), 3);
        QMap<QString, int> made;
        for (const QJsonValue &entry : fx->fake().collection("series"))
            made.insert(entry.toObject().value("title").toString(), entry.toObject().value("id").toInt());
        // QMap keeps its keys sorted, so the expected titles are given in alphabetical order and
        // not in the order made.
        QCOMPARE(made.keys(), (QStringList{"Captain Science", "Captain Science Alternate"}));
        // Title and id of the series named in the announcements. Equal to what the service made,
        // they show that the ids were known before the comic was announced.
        QMap<QString, int> inSeries;
        for (const FakeRequest &post : sent("POST", "uploads")) {
            const QJsonObject book = post.json().toObject().value("book").toObject();
            for (const QJsonValue &entry : book.value("series").toArray())
                inSeries.insert(entry.toObject().value("title").toString(), entry.toObject().value("id").toInt());
        }
        QCOMPARE(inSeries, made);
        QVERIFY(idle(series.get(), "_doing", QString()));
    }

    void uploadCallsGrowLinearly_data()
    {
        QTest::addColumn<bool>("burst");
        // In its own turn each list is worked through before the next one comes; in a burst all of
        // them are there before the event loop runs.
        QTest::newRow("each list in its own turn") << false;
        QTest::newRow("one burst") << true;
    }

    // 500 lists growing from 1 to 500 books, as an import of 500 files
    // lists them: each book is handed over once, and told about again only
    // when its record changed.
    void uploadCallsGrowLinearly()
    {
        QFETCH(bool, burst);
        // A service object whose three functions just count. It overrides those of BookUploads, so
        // no request is made and the calls of the queue are all there is to measure.
        auto recorder = make("import QtQml\nimport Network\nBookUploads {\n"
                             "    property int uploads: 0\n    property int updates: 0\n    property int cancels: 0\n"
                             "    function upload(localId, book) { uploads += 1 }\n"
                             "    function update(localId, book) { updates += 1 }\n"
                             "    function cancel(localId) { cancels += 1 }\n"
                             "}\n");
        QVERIFY(recorder);
        auto queue = makeQueue("UploadQueue", "uploads", recorder.get());
        QVERIFY(queue);
        QJsonArray list;
        // The lists hold 1 + 2 + ... + 500 = 125250 entries in all. A queue that went by entries
        // and not by changes would make that many calls instead of 500.
        for (int n = 1; n <= 500; ++n) {
            list.append(QJsonObject{{"local_id", 100000 + n},
                                    {"remote_id", -1},
                                    {"title", QStringLiteral("Book %1").arg(n)},
                                    {"upload", QJsonObject{{"status", "waiting"}}}});
            // The last list also changes the title of the first book, the one record that differs
            // from the list before.
            if (n == 500) {
                QJsonObject edited = list.at(0).toObject();
                edited.insert("title", "Edited");
                list.replace(0, edited);
            }
            // Emits what the database would send after each added file: the complete list and not
            // just what is new.
            emit store->pendingUploadsReady(User, list);
            if (!burst)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 500);
        const int uploads = recorder->property("uploads").toInt();
        const int updates = recorder->property("updates").toInt();
        const int cancels = recorder->property("cancels").toInt();
        QCOMPARE(uploads, 500);
        // In a burst the queue looks at the lists once, when the last has come, so it meets the
        // first book already edited and has no older record to update.
        QCOMPARE(updates, burst ? 0 : 1);
        QCOMPARE(cancels, 0);
        // A list without a book lets go of it once.
        list.removeAt(0);
        emit store->pendingUploadsReady(User, list);
        // The missing book is let go of once. The same list again changes nothing, which the next
        // lines check.
        QTRY_COMPARE(recorder->property("cancels").toInt(), 1);
        emit store->pendingUploadsReady(User, list);
        QTest::qWait(50);
        QCOMPARE(recorder->property("cancels").toInt(), 1);
        QCOMPARE(recorder->property("uploads").toInt(), 500);
        // Another user's list is not taken.
        emit store->pendingUploadsReady(OtherUser, QJsonArray{QJsonObject{{"local_id", 1}, {"upload", QJsonObject{{"status", "waiting"}}}}});
        QTest::qWait(50);
        QCOMPARE(recorder->property("uploads").toInt(), 500);
    }

    // Answers that overtake the database's list: a book answered stays
    // handed over until a list drops it or shows its new state.
    void uploadAnswerBeforeTheList()
    {
        // This recorder writes down the order of the calls and not just their number, as here the
        // order is what counts.
        auto recorder = make("import QtQml\nimport Network\nBookUploads {\n"
                             "    property var calls: []\n"
                             "    function upload(localId, book) { calls = calls.concat(['upload ' + localId]) }\n"
                             "    function update(localId, book) { calls = calls.concat(['update ' + localId]) }\n"
                             "    function cancel(localId) { calls = calls.concat(['cancel ' + localId]) }\n"
                             "}\n");
        QVERIFY(recorder);
        auto queue = makeQueue("UploadQueue", "uploads", recorder.get());
        // A record as the database lists it for a book not uploaded yet; a remote_id of -1 stands
        // for none.
        auto waiting = [](int localId) {
            return QJsonObject{{"local_id", localId}, {"remote_id", -1}, {"title", "T"},
                               {"upload", QJsonObject{{"status", "waiting"}}}};
        };
        const QJsonArray both{waiting(900001), waiting(900002)};
        emit store->pendingUploadsReady(User, both);
        QTRY_COMPARE(arrayOf(queue.get(), "books").size(), 2);
        QCOMPARE(js(recorder->property("calls")).toArray(), (QJsonArray{"upload 900001", "upload 900002"}));
        // Answered before the database has listed the answer: the list on
        // its way still shows both waiting.
        QMetaObject::invokeMethod(recorder.get(), "uploaded", Q_ARG(int, 900001),
                                  Q_ARG(QVariant, QVariant(QVariantMap{{"id", 5}})), Q_ARG(bool, false),
                                  Q_ARG(QVariant, QVariant(QVariantMap())));
        QMetaObject::invokeMethod(recorder.get(), "failed", Q_ARG(int, 900002), Q_ARG(QString, QString()),
                                  Q_ARG(QString, QStringLiteral("no answer")));
        // The outdated list says "waiting" for two books that are already answered. Taken at its
        // word, both would be uploaded a second time.
        emit store->pendingUploadsReady(User, both);
        QTest::qWait(50);
        QCOMPARE(js(recorder->property("calls")).toArray().size(), 2);
        // The failure's own list, and a start() that tries it again.
        QJsonObject failed = waiting(900002);
        // The code is empty, so this is a failure without an answer, which may be tried again.
        failed.insert("upload", QJsonObject{{"status", "failed"}, {"error", QJsonObject{{"code", ""}, {"message", "m"}}}});
        emit store->pendingUploadsReady(User, QJsonArray{failed});
        QTest::qWait(50);
        // The new list is what closes both: the first book is no longer in it, and the second
        // shows its failed state. Each is let go of once.
        QCOMPARE(js(recorder->property("calls")).toArray(),
                 (QJsonArray{"upload 900001", "upload 900002", "cancel 900001", "cancel 900002"}));
        queue->setProperty("online", false);
        // Coming online works like start() for failed uploads without a code.
        queue->setProperty("online", true); // back online: tried again once
        QCOMPARE(js(recorder->property("calls")).toArray().last().toString(), QStringLiteral("upload 900002"));
        // Two uploads, two cancels and the one new try.
        QCOMPARE(js(recorder->property("calls")).toArray().size(), 5);
    }

    // ================================================================ reading time

    void readingTimeInBatches()
    {
        const int local = addBook(70, User, "Read");
        QVERIFY(settle());
        // 250 entries for one book, with differing durations. The queue has to split them, as a
        // single request takes no more than 100 of them.
        for (int i = 0; i < 250; ++i)
            store->addReadingTime(User, {{"local_book_id", local}, {"logged_at", "2026-01-01T10:00:00Z"}, {"duration", 10 + i},
                                         {"online", true}, {"foreground", true}});
        QVERIFY(settle());
        auto queue = makeQueue("ReadingTimeQueue", "readingTime", readingTimeApi);
        call(queue.get(), "send");
        QVERIFY(idle(queue.get(), "_sending", false, 10000));
        const QList<FakeRequest> posts = sent("POST", "reading-time");
        // 250 entries go as 100, 100 and 50, each batch after the one before within the same run.
        QCOMPARE(posts.size(), 3);
        QCOMPARE(posts.at(0).json().toObject().value("records").toArray().size(), 100);
        QCOMPARE(posts.at(1).json().toObject().value("records").toArray().size(), 100);
        QCOMPARE(posts.at(2).json().toObject().value("records").toArray().size(), 50);
        // Entries are deleted once the service has taken them, so nothing can be counted twice.
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 0);
    }

    void readingTimeOfflineThenOnline()
    {
        const int local = addBook(71, User, "Read");
        auto queue = makeQueue("ReadingTimeQueue", "readingTime", readingTimeApi, {{"online", false}});
        // Goes through the queue and not straight to the store, so the queue adds whether the time
        // was spent online.
        call(queue.get(), "add", {QVariantMap{{"local_book_id", local}, {"logged_at", "2026-01-01T10:00:00Z"}, {"duration", 30},
                                              {"foreground", true}, {"listening", QVariant()}}});
        QVERIFY(settle());
        // Stored as read offline, because the queue was offline when it was added.
        QCOMPARE(scalar("SELECT online FROM reading_time;").toInt(), 0);
        QCOMPARE(sent("POST", "reading-time").size(), 0);
        queue->setProperty("online", true);
        // Going online sends the stored time without a call of send().
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "reading-time").size(), 1, 5000);
        QVERIFY(idle(queue.get(), "_sending", false));
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 0);
    }

    void readingTimeTrouble_data() { addTroubleRows(); }

    void readingTimeTrouble()
    {
        QFETCH(Trouble, trouble);
        const int local = addBook(72, User, "Read");
        // Stored as read online, so that the changed mark after a failed sending can be seen
        // below.
        for (int i = 0; i < 3; ++i)
            store->addReadingTime(User, {{"local_book_id", local}, {"logged_at", "2026-01-01T10:00:00Z"}, {"duration", 20},
                                         {"online", true}});
        QVERIFY(settle());
        fx->fake().on("POST", "reading-time", [trouble](const FakeRequest &) { return troubled(trouble); });
        auto queue = makeQueue("ReadingTimeQueue", "readingTime", readingTimeApi);
        call(queue.get(), "send");
        QVERIFY(idle(queue.get(), "_sending", false, 10000));
        if (trouble == Trouble::Refused) {
            // A refused batch is deleted. Kept, it would be offered with each later sending and
            // hold up the entries behind it.
            QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 0);
            return;
        }
        // Without an answer all three are kept, and their mark has changed to 0: time that could
        // not be delivered counts as read offline.
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time WHERE online = 0;").toInt(), 3);
        fx->fake().clearOverrides();
        call(queue.get(), "send");
        QVERIFY(idle(queue.get(), "_sending", false, 10000));
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 0);
    }

    void readingTimeFailedReadEndsTheRun()
    {
        auto queue = makeQueue("ReadingTimeQueue", "readingTime", readingTimeApi);
        // With the table away the store's read fails. The queue has to see that as the end of its
        // run and not wait for a list for good.
        sql("ALTER TABLE reading_time RENAME TO reading_time_away;");
        call(queue.get(), "send");
        // _sending is set within send() itself, so a second call cannot start a run beside the
        // first.
        QVERIFY(queue->property("_sending").toBool());
        QVERIFY(idle(queue.get(), "_sending", false, 5000));
        // Puts the table back for the second send below and for init(), which deletes from it.
        sql("ALTER TABLE reading_time_away RENAME TO reading_time;");
        QCOMPARE(sent("POST", "reading-time").size(), 0);
        // Not stuck: the next send asks again.
        call(queue.get(), "send");
        QVERIFY(queue->property("_sending").toBool());
        QVERIFY(idle(queue.get(), "_sending", false, 5000));
    }

    void readingTimeOfTheUserBefore()
    {
        const int mine = addBook(73, User, "Mine");
        const int theirs = addBook(74, OtherUser, "Theirs");
        store->addReadingTime(User, {{"local_book_id", mine}, {"logged_at", "2026-01-01T10:00:00Z"}, {"duration", 11}});
        store->addReadingTime(OtherUser, {{"local_book_id", theirs}, {"logged_at", "2026-01-01T10:00:00Z"}, {"duration", 22}});
        QVERIFY(settle());
        auto queue = makeQueue("ReadingTimeQueue", "readingTime", readingTimeApi);
        call(queue.get(), "send");
        // No event has been processed since send(), so the answer that now comes was asked for the
        // first user. Its entries must not be sent for the second.
        switchUser(OtherUser); // before the database answers for the first user
        QVERIFY(idle(queue.get(), "_sending", false, 5000));
        // A single request, and that for the second user, whose time the change of user itself
        // sets going.
        QTRY_COMPARE(sent("POST", "reading-time").size(), 1);
        QVERIFY(idle(queue.get(), "_sending", false, 5000));
        const QJsonArray records = sent("POST", "reading-time").first().json().toObject().value("records").toArray();
        QCOMPARE(records.size(), 1);
        // 22 is the second user's entry; the first user's has 11.
        QCOMPARE(records.first().toObject().value("duration").toInt(), 22);
        // Back: the first user's time goes.
        switchUser(User);
        QTRY_COMPARE(sent("POST", "reading-time").size(), 2);
        QVERIFY(idle(queue.get(), "_sending", false, 5000));
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 0);
    }

    // ================================================================ highlights

    void highlightsGroups()
    {
        // 250 books that were never asked about, followed by 30 that were.
        QList<int> all = addBooks(1, 250);
        for (const int id : addBooks(251, 280)) {
            all << id;
            // The hour is 10 plus the remainder of the id by 3: book 251 gets 12:00 and book 252
            // gets 10:00. So the 30 books share three different times, the oldest 10:00.
            sql("UPDATE books SET highlights_since = :s WHERE remote_id = :r;",
                {{":s", QStringLiteral("2026-01-01T%1:00:00.000Z").arg(10 + id % 3, 2, 10, QLatin1Char('0'))}, {":r", id}});
        }
        QVERIFY(settle());
        auto queue = makeQueue("HighlightsSync", "highlights", highlightsApi);
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        // Four requests: three for the 250 new books and one for the other 30.
        QVERIFY(QTest::qWaitFor([&] { return sent("POST", "highlights/changes").size() == 4; }, 10000));
        QTRY_VERIFY(js(queue->property("_current")).isNull());
        QVERIFY(settle());
        const QList<FakeRequest> asked = sent("POST", "highlights/changes");
        QList<int> sizes;
        for (const FakeRequest &r : asked)
            sizes << int(r.json().toObject().value("book_ids").toArray().size());
        // Groups hold at most 100 books, and books never asked about are not mixed with the
        // others. Mixed, the whole group would have to be asked from the beginning.
        QCOMPARE(sizes, (QList<int>{100, 100, 50, 30}));
        QCOMPARE(asked.at(0).json().toObject().value("since").toString(), QString());
        // A group asks from the oldest time among its books. With a later one, the books marked
        // 10:00 would miss changes; the others just get some they already have.
        QCOMPARE(asked.at(3).json().toObject().value("since").toString(), QStringLiteral("2026-01-01T10:00:00.000Z"));
        // Each book now has a time to ask from, so the next sync is a short one.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(highlights_since, '') = '';").toInt(), 0);
    }

    void highlightsBookOpenedGoesFirst()
    {
        // 150 books make two groups: 1 to 100 goes out at once, and 101 to 150 waits.
        const QList<int> all = addBooks(1, 150);
        QVERIFY(settle());
        fx->fake().delay("POST", "highlights/changes", 300);
        auto queue = makeQueue("HighlightsSync", "highlights", highlightsApi);
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size(), 1, 5000);
        // Answers to no request out are ignored: the request stays out and
        // nothing waiting is dropped.
        QMetaObject::invokeMethod(highlightsApi, "changesFailed", Q_ARG(QVariant, QVariant(12345)));
        // 0 is not the number of a request out either, so its time must not be stored for any
        // book.
        QMetaObject::invokeMethod(highlightsApi, "changesReceived", Q_ARG(QVariant, QVariant(0)), Q_ARG(int, User),
                                  Q_ARG(QVariant, QVariant()), Q_ARG(QString, QStringLiteral("2026-01-01T00:00:00.000Z")));
        QVERIFY(!js(queue->property("_current")).isNull());
        // The second group still waits, and the forged failure has not dropped it.
        QCOMPARE(js(queue->property("_groups")).toArray().size(), 1);
        // Book 140 is in the waiting group. Opened by the user, it is taken out of there and asked
        // for alone, before the rest.
        call(queue.get(), "syncBook", {140});
        // Book 5 is in the request now out and 140 is waiting, so this call must add nothing.
        call(queue.get(), "syncBooks", {QVariant::fromValue(QList<int>{5, 140})}); // waiting already
        call(queue.get(), "syncBook", {0});                                         // not uploaded: nothing
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size(), 3, 5000);
        QTRY_VERIFY(js(queue->property("_current")).isNull());
        const QList<FakeRequest> asked = sent("POST", "highlights/changes");
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(1).json().toObject().value("book_ids").toArray(), (QJsonArray{140}));
        // 50 waiting books less the one that went ahead.
        QCOMPARE(asked.at(2).json().toObject().value("book_ids").toArray().size(), 49);
    }

    void highlightsTrouble_data() { addTroubleRows(); }

    void highlightsTrouble()
    {
        QFETCH(Trouble, trouble);
        const QList<int> all = addBooks(1, 150);
        QVERIFY(settle());
        // Fails the first group. After a failure the queue gives up the second as well, as the
        // service would likely fail it too.
        fx->fake().on("POST", "highlights/changes", [trouble](const FakeRequest &) { return troubled(trouble); });
        auto queue = makeQueue("HighlightsSync", "highlights", highlightsApi);
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size() >= 1, true, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(js(queue->property("_current")).isNull(), 5000);
        // Time for a second request that must not follow.
        QTest::qWait(100);
        // The waiting group was dropped with the failure.
        QCOMPARE(js(queue->property("_groups")).toArray().size(), 0);
        QVERIFY(settle());
        // No book gets a new time, so nothing that was missed is skipped by the next call.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(highlights_since, '') != '';").toInt(), 0);
        // The next call starts afresh.
        fx->fake().clearOverrides();
        fx->fake().clearRequests();
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        // Both groups again, counted from zero.
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size(), 2, 5000);
        QTRY_VERIFY(js(queue->property("_current")).isNull());
        QVERIFY(settle());
        // The time is now stored for all 150, those of the second group included.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(highlights_since, '') != '';").toInt(), 150);
    }

    void highlightsUserChange()
    {
        const QList<int> all = addBooks(1, 150);
        QVERIFY(settle());
        fx->fake().delay("POST", "highlights/changes", 300);
        auto queue = makeQueue("HighlightsSync", "highlights", highlightsApi);
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size(), 1, 5000);
        // The first group is out and the second waits, and both belong to the user who leaves.
        switchUser(OtherUser);
        QTRY_VERIFY_WITH_TIMEOUT(js(queue->property("_current")).isNull(), 5000);
        // Longer than the delay of 300, so the first user's answer has come by now and can be seen
        // to be ignored.
        QTest::qWait(400);
        QVERIFY(settle());
        QCOMPARE(sent("POST", "highlights/changes").size(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(highlights_since, '') != '';").toInt(), 0);
        switchUser(User);
        call(queue.get(), "syncBooks", {QVariant::fromValue(all)});
        // One request from before the change and two now, since neither group was done.
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "highlights/changes").size(), 3, 5000);
        QTRY_VERIFY(js(queue->property("_current")).isNull());
        QVERIFY(settle());
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(highlights_since, '') != '';").toInt(), 150);
    }

    // ================================================================ reviews

    void reviewsSentOneAtATime()
    {
        const int a = addBook(11, User, "A");
        const int b = addBook(12, User, "B");
        store->saveReview(a, {{"text", "first"}, {"rating", 4}});
        // Reviews are sent in the order of their timestamps. A few milliseconds between the two
        // keep them from being equal.
        QTest::qWait(5);
        store->saveReview(b, {{"text", "second"}, {"rating", 2.5}});
        QVERIFY(settle());
        auto queue = makeQueue("ReviewsSync", "libraryReviews", reviewsApi);
        // Holds each answer back, so that a second review sent at the same time would be seen.
        fx->fake().delay("PUT", "books/*/review", 150);
        call(queue.get(), "sendPending");
        QTRY_COMPARE_WITH_TIMEOUT(sent("PUT", "books/*/review").size(), 1, 5000);
        QTest::qWait(50);
        // 50 ms into a delay of 150, the second review must still be waiting.
        QCOMPARE(sent("PUT", "books/*/review").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sent("PUT", "books/*/review").size(), 2, 5000);
        QTRY_VERIFY(js(queue->property("_sending")).isNull());
        QVERIFY(settle());
        const QList<FakeRequest> puts = sent("PUT", "books/*/review");
        // The path is books/<id>/review with the service's book id, and the older review goes
        // first.
        QCOMPARE(puts.at(0).path.at(1), QStringLiteral("11"));
        QCOMPARE(puts.at(1).path.at(1), QStringLiteral("12"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE sync_status != 0;").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE remote_id > 0;").toInt(), 2);

        // Should the database list the review answered last unchanged (its
        // answer not kept), it is not sent again as it was.
        const QStringList key = queue->property("_answered").toString().split(':');
        QCOMPARE(key.size(), 3);
        QCOMPARE(key.at(0).toInt(), b);
        // The same review as the one answered last, with the timestamp taken from that text so
        // that it matches exactly.
        const QJsonObject again{{"local_book_id", b}, {"book_id", 12}, {"timestamp", key.at(1).toLongLong()},
                                {"removed", false}, {"text", "second"}, {"rating", 2.5}};
        emit store->reviewsToSendReady(User, QJsonArray{again});
        QTest::qWait(100);
        QCOMPARE(sent("PUT", "books/*/review").size(), 2);
        QVERIFY(js(queue->property("_sending")).isNull());
        // Changed here since, it goes.
        QJsonObject changed = again;
        // One millisecond later is enough to make it a new change: it goes by the timestamp and
        // not by the text.
        changed.insert("timestamp", key.at(1).toLongLong() + 1);
        emit store->reviewsToSendReady(User, QJsonArray{changed});
        QTRY_COMPARE_WITH_TIMEOUT(sent("PUT", "books/*/review").size(), 3, 5000);
        QTRY_VERIFY(js(queue->property("_sending")).isNull());
    }

    void reviewsSendTrouble_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::addColumn<Trouble>("trouble");
        // Two kinds of change with four troubles each, eight rows.
        for (bool removal : {false, true}) {
            for (auto [name, trouble] : {std::pair{"refused", Trouble::Refused}, std::pair{"dropped", Trouble::Dropped},
                                         std::pair{"late", Trouble::Late}, std::pair{"broken", Trouble::Broken}})
                QTest::addRow("%s %s", removal ? "removal" : "save", name) << removal << trouble;
        }
    }

    // A review of book 13 changed here (written, or deleted when the
    // service has it), then one of book 14 written. A refusal forgets the
    // first here and the sending goes on; no answer stops the sending until
    // the next sendPending, which sends both.
    void reviewsSendTrouble()
    {
        QFETCH(bool, removal);
        QFETCH(Trouble, trouble);
        // The service has review 5 for book 13, which is the one the removal deletes.
        fx->fake().setCollection("reviews", QJsonArray{QJsonObject{{"id", 5}, {"book_id", 13}, {"text", "old"}}});
        const int a = addBook(13, User, "A");
        const int b = addBook(14, User, "B");
        if (removal) {
            // Written straight into the table as a review already in step with the service, so
            // that the removal after it is the only change waiting.
            sql("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
                "VALUES (:l, 5, 1, 0, '{\"text\":\"old\"}');",
                {{":l", a}});
            // Needs the service's id 5 besides the local book, since a DELETE goes by the review
            // and not by the book.
            store->removeReview(a, 5);
        } else {
            store->saveReview(a, {{"text", "changed"}, {"rating", 3}});
        }
        // Gives the second review a later timestamp, so that the troubled one is sent first.
        QTest::qWait(5);
        store->saveReview(b, {{"text", "new"}});
        QVERIFY(settle());
        if (removal) {
            fx->fake().on("DELETE", "reviews/*", [trouble](const FakeRequest &) { return troubled(trouble); });
        } else {
            // Both reviews go to the same kind of path, so the book id in it decides: 13 gets the
            // trouble, and book 14 is saved under id 77.
            fx->fake().on("PUT", "books/*/review", [trouble](const FakeRequest &request) {
                if (request.path.at(1) == QLatin1String("13"))
                    return troubled(trouble);
                QJsonObject saved = request.json().toObject();
                saved.insert("book_id", request.path.at(1).toInt());
                saved.insert("id", 77);
                return FakeResponse::json(saved);
            });
        }
        auto queue = makeQueue("ReviewsSync", "libraryReviews", reviewsApi);
        // Counts the saves of one book's review, as a look at all PUTs would mix the troubled one
        // with the next.
        auto sentFor = [this](int book) {
            int n = 0;
            for (const FakeRequest &r : sent("PUT", "books/*/review"))
                n += r.path.at(1).toInt() == book ? 1 : 0;
            return n;
        };
        call(queue.get(), "sendPending");
        QTRY_COMPARE_WITH_TIMEOUT(sent(removal ? "DELETE" : "PUT", removal ? "reviews/*" : "books/*/review").size() >= 1,
                                  true, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(js(queue->property("_sending")).isNull(), 5000);
        // _sending can be null for a moment between two reviews, so the test waits and looks again
        // before it calls the sending over.
        QTest::qWait(200);
        QTRY_VERIFY(js(queue->property("_sending")).isNull());
        QVERIFY(settle());
        if (trouble == Trouble::Refused) {
            QCOMPARE(sentFor(14), 1);
            // The refused review is deleted here, a written one and a removed one alike.
            QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE local_id = :l;", {{":l", a}}).toInt(), 0);
            QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE sync_status != 0;").toInt(), 0);
            return;
        }
        QCOMPARE(sentFor(14), 0);
        // Both changes still wait, the troubled one and the one that was not tried.
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE sync_status != 0;").toInt(), 2);
        fx->fake().clearOverrides();
        call(queue.get(), "sendPending");
        QTRY_COMPARE_WITH_TIMEOUT(sentFor(14), 1, 5000);
        QTRY_VERIFY(js(queue->property("_sending")).isNull());
        QVERIFY(settle());
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE sync_status != 0;").toInt(), 0);
        // After a removal just the review of book 14 is left, otherwise both are.
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews;").toInt(), removal ? 1 : 2);
    }

    void reviewsSearchesSplitAndFailedReads()
    {
        auto queue = makeQueue("ReviewsSync", "libraryReviews", reviewsApi);
        QList<int> ids;
        for (int id = 1; id <= 230; ++id)
            ids << id;
        // 0 and -5 are no ids of the service, and 7 is there already. None of the three may reach
        // a request, so 230 ids remain.
        ids << 0 << -5 << 7;
        QSignalSpy stored(store, &DataStore::booksReviewsReady);
        call(queue.get(), "syncBooks", {QVariant::fromValue(ids)});
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 3, 10000);
        QList<int> sizes;
        for (const FakeRequest &r : sent("POST", "reviews/search"))
            sizes << int(r.json().toObject().value("query").toObject().value("book_ids").toArray().size());
        // 230 ids go as 100, 100 and 30.
        QCOMPARE(sizes, (QList<int>{100, 100, 30}));
        // The second argument numbers the askings downwards: the first is -1, the third -3.
        QCOMPARE(stored.at(0).at(1).toLongLong(), -1);
        QCOMPARE(stored.at(2).at(1).toLongLong(), -3);

        // The database answers a failed read with an empty list.
        QSignalSpy toSend(store, &DataStore::reviewsToSendReady);
        // Makes the read fail, as in the reading time test.
        sql("ALTER TABLE reviews RENAME TO reviews_away;");
        call(queue.get(), "sendPending");
        QVERIFY(toSend.wait(5000));
        // The table is put back before the checks, so that a failing one does not leave the next
        // tests without it.
        sql("ALTER TABLE reviews_away RENAME TO reviews;");
        QCOMPARE(toSend.first().at(1).toJsonArray().size(), 0);
        // An empty list leaves nothing to send, so the queue is free for the next call.
        QVERIFY(js(queue->property("_sending")).isNull());
    }

    void reviewsOfTheUserBefore()
    {
        const int a = addBook(15, User, "A");
        store->saveReview(a, {{"text", "mine"}});
        QVERIFY(settle());
        auto queue = makeQueue("ReviewsSync", "libraryReviews", reviewsApi);
        QSignalSpy stored(store, &DataStore::booksReviewsReady);
        // Keeps the search out while the user changes.
        fx->fake().delay("POST", "reviews/search", 300);
        call(queue.get(), "syncBooks", {QVariant::fromValue(QList<int>{15})});
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", "reviews/search").size(), 1, 5000);
        switchUser(OtherUser);
        call(queue.get(), "sendPending"); // the second user has nothing to send
        // _asking is the search now out. It has to become null after the change too, or the next
        // user could not ask.
        QTRY_VERIFY_WITH_TIMEOUT(js(queue->property("_asking")).isNull(), 5000);
        QVERIFY(settle());
        // The late answer belongs to the first user and is stored for nobody.
        QCOMPARE(stored.count(), 0);
        QCOMPARE(sent("PUT", "books/*/review").size(), 0);
        switchUser(User);
        // The review written before the change was kept and goes now, under its own user.
        call(queue.get(), "sendPending");
        QTRY_COMPARE_WITH_TIMEOUT(sent("PUT", "books/*/review").size(), 1, 5000);
        QTRY_VERIFY(js(queue->property("_sending")).isNull());
        QVERIFY(settle());
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews WHERE sync_status != 0;").toInt(), 0);
    }
};

// Provides main() with an application object and runs the private slots as tests. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestSyncQueues)
#include "tst_syncqueues.moc"
