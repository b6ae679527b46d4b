// Storing pages of the service's books into the encrypted on-disk database:
// storeBooksFromSearch (look-up of the page's rows, merge, inserts) against
// the floor of the same rows written by a plain prepared-statement loop in one
// transaction on an equally keyed connection with the same durable writes,
// and the sqlite3 command-line tool writing them into a plain file in one
// transaction. Printed as the time per book and the ratio to the floor.
// Also storing books imported from this computer, one addBookFile job per
// book as the import posts them (the row, its series and the record of its
// two files), against one prepared insert per book committed on its own.
#include "AppStorage/database/databasebackend.h"

#include "sqlcipherdriver.h"

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const QByteArray Key(32, '\x42');

// A book record of the size the service sends.
QJsonObject bookRecord(int id)
{
    // The id makes the record unique, while id % 97 lets books share author ids: 3 and 100 both
    // get author 3.
    return {{"id", id},
            {"title", QStringLiteral("A Book Title Number %1").arg(id)},
            {"authors", QJsonArray{QJsonObject{{"id", id % 97}, {"name", "Some Author"}}}},
            {"cover", QJsonObject{{"url", QStringLiteral("https://covers.example/%1.jpg").arg(id)}}},
            {"summary", QString(400, QLatin1Char('s'))},
            {"categories", QJsonArray{QJsonObject{{"id", 3}, {"name", "Fiction"}}}},
            {"tags", QJsonArray{"one", "two"}},
            {"bookshelves", QJsonArray{QJsonObject{{"id", 12}, {"name", "Shelf"}}}},
            {"series", QJsonArray()},
            {"type", "book"},
            {"updated_at", "2024-05-01T10:00:00.000Z"},
            {"metadata_version", 2}};
}

// The ids run without gaps: page(101, 100) holds 101 to 200. Callers move firstId on by size to
// get books not stored before.
QJsonArray page(int firstId, int size)
{
    QJsonArray books;
    for (int i = 0; i < size; ++i)
        books.append(bookRecord(firstId + i));
    return books;
}

// The program's database in `folder`, keyed and made as at start-up; none
// when it cannot be opened.
std::unique_ptr<DataBase> openOurDatabase(const QString &folder)
{
    // Set for the class as a whole, not for one object, and before the connection is opened, so
    // that the database is opened with Key.
    DataBase::setKeySource({[] { return std::optional<QByteArray>(Key); },
                            [] { return std::optional<QByteArray>(Key); }, [] { return QByteArray(); }});
    auto db = std::make_unique<DataBase>(folder);
    // The callers take a null result as the sign to skip their benchmark with an error.
    if (!db->createConnection(false))
        return nullptr;
    db->init();
    return db;
}

// Filled by PerBookReporter and read in main, under the full name of the benchmark with its
// argument and suffix. Reading a name that is not there with [] gives 0.
std::map<std::string, double> nanosPerBook;

void BM_StoreBooksFromSearch(benchmark::State &state)
{
    // Declared before the database, so it is destroyed after it: the database goes first and then
    // the folder its files are in.
    QTemporaryDir dir;
    const std::unique_ptr<DataBase> db = openOurDatabase(dir.path());
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    const int size = int(state.range(0));
    int nextId = 1;
    qint64 books = 0;
    for (auto _ : state) {
        // Making the JSON is kept out of the time, as it stands for the service's answer.
        state.PauseTiming();
        const QJsonArray books_ = page(nextId, size);
        // The ids go on from page to page, so each iteration brings books the database does not
        // have yet: 1 to 1000, then 1001 to 2000. Repeating a page would measure updates of
        // existing rows instead. The table therefore grows during the run.
        nextId += size;
        state.ResumeTiming();
        db->storeBooksFromSearch(books_, 5, 1);
        books += size;
    }
    // A rate, inverted, is the elapsed time divided by the count, so the counter holds seconds per
    // book despite its name; the reporter multiplies it by 1e9. 1000 books in 0.05 s give 0.00005,
    // stored as 50,000 ns.
    state.counters["ns_per_book"] = benchmark::Counter(double(books), benchmark::Counter::kIsRate
                                                                          | benchmark::Counter::kInvert);
}
// Wall time is used because waiting for the disk takes no processor time. It also adds
// "/real_time" to the name, which the look-ups in main depend on.
BENCHMARK(BM_StoreBooksFromSearch)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A floor's own database: keyed and as durable as the program's, with the
// books table alone. Not open when it cannot be made.
QSqlDatabase openFloorDatabase(const QString &connection, const QString &path)
{
    // The driver's name is known only after main has called SqlCipher::registerDriver().
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db;
    QSqlQuery setup(db);
    // SQLCipher needs the key before anything else touches the database. The x'...' form hands
    // over the 64 hex digits as the raw key, without deriving one from a passphrase.
    setup.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(Key.toHex())));
    // Makes each commit wait for the disk, which is the larger part of the cost when books are
    // committed one by one.
    setup.exec(QStringLiteral("PRAGMA synchronous = FULL;"));
    // The unique constraint makes SQLite keep an index, so its upkeep is in the floor as well.
    // Rows with a NULL remote_id do not clash under it, which BM_InsertPerBook relies on.
    setup.exec(QStringLiteral("CREATE TABLE books (local_id INTEGER PRIMARY KEY AUTOINCREMENT, remote_id INTEGER, "
                              "user_id INTEGER NOT NULL, path TEXT, metadata TEXT, synced_at INTEGER, "
                              "highlights_since TEXT, UNIQUE (remote_id, user_id));"));
    return db;
}

// The floor: the same rows through one prepared insert in one transaction.
void BM_PreparedInsertLoop(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("bench-floor");
    {
        // The connection object and its queries live in this block alone, because Qt wants them
        // gone before removeDatabase is called on the name.
        QSqlDatabase db = openFloorDatabase(name, dir.filePath("floor.db"));
        if (!db.isOpen()) {
            state.SkipWithError("no database");
            return;
        }
        const int size = int(state.range(0));
        int nextId = 1;
        qint64 books = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const QJsonArray books_ = page(nextId, size);
            nextId += size;
            state.ResumeTiming();
            // One transaction around the page means one durable commit for all its books, not one
            // per book.
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO books (remote_id, user_id, path, metadata) "
                                          "VALUES (:remoteId, :userId, '', :metadata);"));
            for (const QJsonValue &value : books_) {
                const QJsonObject record = value.toObject();
                insert.bindValue(QStringLiteral(":remoteId"), record.value("id").toInt());
                insert.bindValue(QStringLiteral(":userId"), 5);
                // Turning the record into JSON text is inside the timed part and so belongs to the
                // floor.
                insert.bindValue(QStringLiteral(":metadata"), QJsonDocument(record).toJson(QJsonDocument::Compact));
                insert.exec();
            }
            insert.finish();
            db.commit();
            books += size;
        }
        state.counters["ns_per_book"] = benchmark::Counter(double(books), benchmark::Counter::kIsRate
                                                                              | benchmark::Counter::kInvert);
        db.close();
    }
    // The function is entered again for the other page size and for other iteration counts, so the
    // name has to be free for the next addDatabase.
    QSqlDatabase::removeDatabase(name);
}
BENCHMARK(BM_PreparedInsertLoop)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The sqlite3 tool reading one script of inserts in one transaction, into a
// plain file with the same durable writes; the process start is included.
void BM_Sqlite3Cli(benchmark::State &state)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("cli.db");
    // The table is made by a process of its own before the timed loop, with the same columns and
    // constraint as the floor's.
    QProcess::execute(tool, {file, "CREATE TABLE books (local_id INTEGER PRIMARY KEY AUTOINCREMENT, remote_id INTEGER, "
                                   "user_id INTEGER NOT NULL, path TEXT, metadata TEXT, synced_at INTEGER, "
                                   "highlights_since TEXT, UNIQUE (remote_id, user_id));"});
    const int size = int(state.range(0));
    int nextId = 1;
    qint64 books = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray script = "PRAGMA synchronous = FULL;\nBEGIN;\n";
        for (const QJsonValue &value : page(nextId, size)) {
            const QJsonObject record = value.toObject();
            QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
            // In SQL a quote inside a text is doubled: it's becomes it''s. Otherwise an apostrophe
            // in a record would end the literal early.
            json.replace('\'', "''");
            script += "INSERT INTO books (remote_id, user_id, path, metadata) VALUES ("
                + QByteArray::number(record.value("id").toInt()) + ", 5, '', '" + json + "');\n";
        }
        script += "COMMIT;\n";
        nextId += size;
        state.ResumeTiming();
        QProcess process;
        process.start(tool, {file});
        process.write(script);
        // The end of the input is what makes the tool quit; without it the wait below, which has
        // no time limit, would not return.
        process.closeWriteChannel();
        process.waitForFinished(-1);
        books += size;
    }
    state.counters["ns_per_book"] = benchmark::Counter(double(books), benchmark::Counter::kIsRate
                                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Sqlite3Cli)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// What the import hands the database for one book file.
QJsonObject importedRecord(const QString &path, int n)
{
    // There is no id here, as the service does not know the book yet. n % 7 spreads the books over
    // seven series, so most of them join a series already seen. The digest is the number padded to
    // 64 characters, which keeps it different for each book. The paths are only text: the
    // benchmark creates no such files.
    return {{"title", QStringLiteral("An Imported Book %1").arg(n)},
            {"type", "book"},
            {"format", "epub"},
            {"authors", QJsonArray{QJsonObject{{"name", "Some Author"}}}},
            {"series", QJsonArray{QJsonObject{{"title", QStringLiteral("Series %1").arg(n % 7)}}}},
            {"summary", QString(400, QLatin1Char('s'))},
            {"upload", QJsonObject{{"status", "waiting"},
                                   {"digest", QString::number(n).rightJustified(64, QLatin1Char('0'))},
                                   {"file_name", QStringLiteral("book-%1.epub").arg(n)}}},
            {"cover", QJsonObject{{"url", QUrl::fromLocalFile(path + ".0123456789ab.jpg").toString()},
                                  {"width", 540},
                                  {"height", 776}}}};
}

void BM_AddBookFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::unique_ptr<DataBase> db = openOurDatabase(dir.path());
    if (!db) {
        state.SkipWithError("no database");
        return;
    }
    const int size = int(state.range(0));
    int next = 1;
    qint64 books = 0;
    for (auto _ : state) {
        // next runs on across the iterations, so no path or digest comes twice. The record is
        // built inside the timed loop, as in BM_InsertPerBook, so that cost is on both sides.
        for (int i = 0; i < size; ++i, ++next) {
            const QString path = dir.filePath(QStringLiteral("added/book-%1.epub").arg(next));
            db->addBookFile(5, QFileInfo(path).fileName(), path, importedRecord(path, next));
        }
        books += size;
    }
    state.counters["ns_per_book"] = benchmark::Counter(double(books), benchmark::Counter::kIsRate
                                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddBookFile)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// Its floor: the same records through one prepared insert, each book
// committed on its own with the same durable writes.
void BM_InsertPerBook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = QStringLiteral("bench-per-book");
    {
        QSqlDatabase db = openFloorDatabase(name, dir.filePath("floor.db"));
        if (!db.isOpen()) {
            state.SkipWithError("no database");
            return;
        }
        const int size = int(state.range(0));
        int next = 1;
        qint64 books = 0;
        QSqlQuery insert(db);
        // Prepared once and outside the timing, so the loop holds little more than binding,
        // inserting and committing. remote_id is left out and stays NULL, so any number of these
        // rows fits the unique constraint.
        insert.prepare(QStringLiteral("INSERT INTO books (user_id, path, metadata) VALUES (:userId, :path, :metadata);"));
        for (auto _ : state) {
            for (int i = 0; i < size; ++i, ++next) {
                const QString path = dir.filePath(QStringLiteral("added/book-%1.epub").arg(next));
                // A transaction for each book: 100 books make 100 durable commits, where
                // BM_PreparedInsertLoop makes one per page.
                db.transaction();
                insert.bindValue(QStringLiteral(":userId"), 5);
                insert.bindValue(QStringLiteral(":path"), path);
                insert.bindValue(QStringLiteral(":metadata"),
                                 QJsonDocument(importedRecord(path, next)).toJson(QJsonDocument::Compact));
                insert.exec();
                db.commit();
            }
            books += size;
        }
        // Releases the statement before the connection is closed.
        insert.finish();
        state.counters["ns_per_book"] = benchmark::Counter(double(books), benchmark::Counter::kIsRate
                                                                              | benchmark::Counter::kInvert);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
BENCHMARK(BM_InsertPerBook)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the usual console table and also keeps each run's time per book for the comparisons in
// main.
class PerBookReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("ns_per_book");
            // A benchmark skipped for want of a database or tool returned before setting the
            // counter, so it leaves no entry.
            if (it != r.counters.end())
                nanosPerBook[r.benchmark_name()] = it->second.value * 1e9;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Has to come before the runs, since the floors open their databases by the driver's name.
    SqlCipher::registerDriver();
    benchmark::Initialize(&argc, argv);
    PerBookReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *size : {"100", "1000"}) {
        // The name is put together as the library does it: function, argument, then the suffix
        // from UseRealTime, as in BM_StoreBooksFromSearch/100/real_time. Renaming a benchmark or
        // changing its arguments means changing this too.
        const double ours = nanosPerBook[std::string("BM_StoreBooksFromSearch/") + size + "/real_time"];
        const double floor = nanosPerBook[std::string("BM_PreparedInsertLoop/") + size + "/real_time"];
        const double cli = nanosPerBook[std::string("BM_Sqlite3Cli/") + size + "/real_time"];
        const std::string what = std::string("storing pages of ") + size + " books, per book";
        // The stored nanoseconds are shown in microseconds: 50,000 becomes 50.
        printComparison(what, ours / 1e3, "prepared insert loop", floor / 1e3, "us");
        printComparison(what, ours / 1e3, "sqlite3 tool (plain file)", cli / 1e3, "us");
    }
    // These two are registered with 100 books only, so they stand outside the loop over sizes.
    const double imported = nanosPerBook["BM_AddBookFile/100/real_time"];
    const double perBook = nanosPerBook["BM_InsertPerBook/100/real_time"];
    printComparison("storing 100 books imported from this computer, per book", imported / 1e3,
                    "prepared insert committed per book", perBook / 1e3, "us");
    benchmark::Shutdown();
    return 0;
}
