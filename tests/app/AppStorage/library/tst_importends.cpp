// How an import of many books ends when it does not end well: a step that
// fails (the copy, the cover, the row), a process killed partway, a process
// asked to end by SIGTERM. After each, at the next start, a book's row and
// its files are kept together or neither is, no file is left that no row
// names, and every book the program answered as added is there.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/library/bookfile.h"
#include "AppStorage/library/unfinishedimports.h"
#include "AppStorage/pdf/pdfstore.h"
#include "booktestfiles.h"
#include "quitsignals.h"
#include "storesql.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Set in a child that is to be killed once a book's row is kept and before
// its mark goes: at the removal of the first mark.
std::atomic<bool> killAtAMarksRemoval = false;

} // namespace

// Every removal of a file in this process passes here (Qt and SQLite unlink
// through the C library), so a child can be ended by SIGKILL at the very
// moment an import's mark is to go, however the code before it runs.
extern "C" __attribute__((visibility("default"))) int unlink(const char *path)
{
    using Unlink = int (*)(const char *);
    static const Unlink real = reinterpret_cast<Unlink>(::dlsym(RTLD_NEXT, "unlink"));
    if (killAtAMarksRemoval.load() && path && std::strstr(path, "/.unfinished/")) {
        const char said[] = "\nkilled at a mark\n";
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, said, sizeof(said) - 1);
        ::kill(::getpid(), SIGKILL);
    }
    return real(path);
}

namespace {

constexpr int BookCount = 12;
// A cover as large as one may be kept, and a disk with room for less than
// its JPEG.
constexpr int coverWidth = 540;
constexpr int coverHeight = 776;
constexpr qint64 coverLimit = 160 * 1024;

QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString addedDir(int userId)
{
    return QStringLiteral("%1/books/%2/added").arg(dataRoot()).arg(userId);
}

// Every file below the account's added-books folder, marks included, by
// its path relative to the folder.
QStringList filesBelow(int userId)
{
    QStringList found;
    const QDir root(addedDir(userId));
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << root.relativeFilePath(it.next());
    found.sort();
    return found;
}

struct Kept
{
    QStringList copies;   // the copies' names, one per row
    QStringList named;    // every file the rows name (copies and covers), sorted
    QStringList problems; // rows without their files
};

// The account's books as the database holds them after a start.
Kept keptBooks(DataStore &store, int userId)
{
    Kept kept;
    for (const QVariantList &row : StoreSql::sql(
             &store, QStringLiteral("SELECT path, metadata FROM books WHERE user_id = %1;").arg(userId))) {
        const QString path = row.value(0).toString();
        const QFileInfo copy(path);
        if (!copy.isFile() || copy.size() == 0)
            kept.problems << "no copy: " + path;
        kept.copies << copy.fileName();
        kept.named << QDir(addedDir(userId)).relativeFilePath(path);
        const QJsonObject book = QJsonDocument::fromJson(row.value(1).toByteArray()).object();
        const QString cover = QUrl(book["cover"]["url"].toString()).toLocalFile();
        if (!cover.isEmpty()) {
            if (!QFileInfo(cover).isFile() || QFileInfo(cover).size() == 0)
                kept.problems << "no cover: " + cover;
            kept.named << QDir(addedDir(userId)).relativeFilePath(cover);
        }
    }
    kept.copies.sort();
    kept.named.sort();
    return kept;
}

// For a failure's message: the files there and those the rows name.
QString filesAndNames(DataStore &store, int userId)
{
    return QStringLiteral("files: %1; named: %2")
        .arg(filesBelow(userId).join(QStringLiteral(", ")), keptBooks(store, userId).named.join(QStringLiteral(", ")));
}

QStringList linesStarting(const QByteArray &output, const QByteArray &word)
{
    QStringList found;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(word + ' '))
            found << QString::fromUtf8(line.mid(word.size() + 1));
    }
    return found;
}

} // namespace

class tst_ImportEnds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theSweepRemovesOnlyMarkedCopiesNoRowNames_data();
    void theSweepRemovesOnlyMarkedCopiesNoRowNames();
    void aFailedStepKeepsRowAndFilesTogether_data();
    void aFailedStepKeepsRowAndFilesTogether();
    void anImportEndedBySignalLeavesNothingNoRowNames_data();
    void anImportEndedBySignalLeavesNothingNoRowNames();
    void aKeptRowKeepsItsCopyHoweverTheFoldersAreSpelt_data();
    void aKeptRowKeepsItsCopyHoweverTheFoldersAreSpelt();
    // What the children run for the cases above; skipped in an ordinary run.
    void addAndTell();
    void startAndTell();

private:
    // Starts a child that adds every book to the library in `dbFolder` for
    // `userId`, saying each answer on its output.
    void startDrop(QProcess &process, const QString &dbFolder, int userId);
    // Waits until the child began the drop and said `afterAdded` books were
    // added; false when it ended first.
    bool dropReached(QProcess &process, QByteArray &output, int afterAdded);
    bool child() const { return !qEnvironmentVariableIsEmpty("PAPERLOOM_ENDS_DB"); }
    void checkAfterRestart(const QString &dbFolder, int userId, const QStringList &answeredAdded);

    QTemporaryDir tmp;
    QList<QUrl> books;
    QStringList bookNames;
};

void tst_ImportEnds::initTestCase()
{
    // A child asked to find its data folder where XDG_DATA_HOME names it,
    // spelt as given.
    QStandardPaths::setTestModeEnabled(qEnvironmentVariableIsEmpty("PAPERLOOM_ENDS_XDG"));
    PdfStore::instance()->init();
    if (child())
        return;
    // The program's data folder of this test, fresh for each run.
    QDir(dataRoot()).removeRecursively();
    QVERIFY(tmp.isValid());
    // Books of some size, so that a drop takes a while: each with a cover,
    // a series, some bytes of its own that do not compress and a description
    // that no page the library has free can take.
    QRandomGenerator random(137);
    for (int i = 0; i < BookCount; ++i) {
        QByteArray noise(600 * 1024 + i * 4096, Qt::Uninitialized);
        for (char &byte : noise)
            byte = char(random.generate());
        const QString name = QStringLiteral("Ends %1.epub").arg(i);
        const QByteArray title = "Ends " + QByteArray::number(i);
        books << QUrl::fromLocalFile(BookTest::writeBook(
            tmp, name,
            BookTest::package("<dc:title>" + title + "</dc:title><dc:description>" + QByteArray(6000, 'd')
                                  + "</dc:description><meta name=\"calibre:series\" content=\"Ends\"/>",
                              "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
            {{"OEBPS/c.png", BookTest::picture(30 + i, 50)}, {"OEBPS/noise.bin", noise}}));
        bookNames << name;
    }
}

void tst_ImportEnds::cleanupTestCase()
{
    if (!child())
        QDir(dataRoot()).removeRecursively();
    PdfStore::instance()->shutdown();
}

// At the next start: every row has its copy and cover, every file in the
// folder is named by a row and no mark is left, every book answered as
// added is there; and the same books added again are each added once more
// at most, under their own names (never "Ends 3 (2).epub" beside a
// leftover).
void tst_ImportEnds::checkAfterRestart(const QString &dbFolder, int userId, const QStringList &answeredAdded)
{
    DataStore store;
    store.openDatabase(dbFolder);
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 30000);
    // As the shelf's upload queue asks at the start; the covers that were
    // not kept are drawn again from the answer (their files come before the
    // rows that name them).
    store.requestPendingUploads(userId);
    QTRY_VERIFY2_WITH_TIMEOUT(filesBelow(userId) == keptBooks(store, userId).named,
                              qPrintable(filesAndNames(store, userId)), 20000);
    Kept kept = keptBooks(store, userId);
    QVERIFY2(kept.problems.isEmpty(), qPrintable(kept.problems.join('\n')));
    for (const QString &name : answeredAdded)
        QVERIFY2(kept.copies.contains(name), qPrintable(name + " was answered as added and is not kept"));

    QStringList added;
    QStringList told;
    connect(&store, &DataStore::bookFileAdded, this,
            [&added](const QJsonObject &book) { added << QFileInfo(book["path"].toString()).fileName(); });
    connect(&store, &DataStore::bookFileNotAdded, this,
            [&told](const QString &fileName, const QString &reason) { told << fileName + " " + reason; });
    store.addBookFiles(userId, books);
    QTRY_COMPARE_WITH_TIMEOUT(added.size() + told.size(), BookCount, 60000);
    for (const QString &line : std::as_const(told))
        QVERIFY2(line.endsWith(" duplicate"), qPrintable(line));
    kept = keptBooks(store, userId);
    QVERIFY2(kept.problems.isEmpty(), qPrintable(kept.problems.join('\n')));
    QStringList all = bookNames;
    all.sort();
    QCOMPARE(kept.copies, all);
    QCOMPARE(filesBelow(userId), kept.named);
    store.closeDatabase();
}

void tst_ImportEnds::startDrop(QProcess &process, const QString &dbFolder, int userId)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PAPERLOOM_ENDS_DB", dbFolder);
    env.insert("PAPERLOOM_ENDS_USER", QString::number(userId));
    QStringList paths;
    for (const QUrl &url : std::as_const(books))
        paths << url.toLocalFile();
    env.insert("PAPERLOOM_ENDS_FILES", paths.join('\n'));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {"addAndTell"});
}

bool tst_ImportEnds::dropReached(QProcess &process, QByteArray &output, int afterAdded)
{
    if (!process.waitForStarted(30000))
        return false;
    const auto reached = [&] {
        return output.contains("\nbegun\n") && linesStarting(output, "added").size() >= afterAdded;
    };
    while (!reached() && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        output += process.readAllStandardOutput();
    }
    return reached();
}

void tst_ImportEnds::theSweepRemovesOnlyMarkedCopiesNoRowNames_data()
{
    QTest::addColumn<bool>("keepFiles");
    QTest::newRow("the library at hand") << false;
    QTest::newRow("a library set aside") << true;
}

void tst_ImportEnds::theSweepRemovesOnlyMarkedCopiesNoRowNames()
{
    if (child())
        QSKIP("the child's run");
    QFETCH(bool, keepFiles);
    // What dead imports left: marked copies, one of them with its cover,
    // one named by a row, one a link out of the folder; beside them a copy
    // no mark names and an import of this process under way.
    QTemporaryDir root;
    const QString added = root.filePath("books/7/added");
    const QString marks = added + "/.unfinished";
    QVERIFY(QDir().mkpath(marks));
    const QString outside = root.filePath("outside.epub");
    QVERIFY(BookTest::writeFile(outside, "theirs"));
    for (const char *name : {"Dead.epub", "Dead.epub.0123456789ab.jpg", "Kept.epub", "Unmarked.epub", "Alive.epub"})
        QVERIFY(BookTest::writeFile(added + "/" + name, name));
    QVERIFY(QFile::link(outside, added + "/Link.epub"));
    for (const char *name : {"Dead.epub", "Kept.epub", "Link.epub"})
        QVERIFY(BookTest::writeFile(marks + "/" + name, {}));
    QVERIFY(UnfinishedImports::mark(added + "/Alive.epub"));

    QStringList asked;
    const int removed = UnfinishedImports::sweep(root.filePath("books"), [&asked](const QString &copy) {
        asked << QFileInfo(copy).fileName();
        return QFileInfo(copy).fileName() == "Kept.epub";
    }, keepFiles);

    QStringList left = QDir(added).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    QStringList wanted = {"Alive.epub", "Kept.epub", "Link.epub", "Unmarked.epub"};
    if (keepFiles)
        wanted << "Dead.epub" << "Dead.epub.0123456789ab.jpg";
    wanted.sort();
    QCOMPARE(left, wanted);
    QCOMPARE(removed, keepFiles ? 0 : 1);
    QVERIFY(QFileInfo(outside).isFile());
    // The marks of dead imports go; the one under way stays with it.
    QCOMPARE(QDir(marks).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"Alive.epub"});
    UnfinishedImports::unmark(added + "/Alive.epub");
    QVERIFY(QDir(marks).isEmpty());
    if (!keepFiles)
        QVERIFY(!asked.contains("Alive.epub"));
}

void tst_ImportEnds::aFailedStepKeepsRowAndFilesTogether_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("userId");
    QTest::newRow("the copy") << "copy" << 41;
    QTest::newRow("the copy, the disk full midway") << "copy midway" << 44;
    QTest::newRow("the cover") << "cover" << 42;
    // The cover drawn again after all, as the program ended: its picture
    // written, its row never told. The next start takes it.
    QTest::newRow("the cover, drawn as the program ended") << "cover drawn" << 46;
    QTest::newRow("the cover, the disk full midway") << "cover midway" << 45;
    QTest::newRow("the row") << "row" << 43;
}

void tst_ImportEnds::aFailedStepKeepsRowAndFilesTogether()
{
    if (child())
        QSKIP("the child's run");
    QFETCH(QString, step);
    QFETCH(int, userId);
    QTemporaryDir dbDir;
    QUrl book = books.at(3);
    QString name = bookNames.at(3);
    if (step == "cover midway") {
        // A small book whose cover is not: a fine checkerboard, which PNG
        // packs into little and JPEG cannot.
        QImage board(coverWidth, coverHeight, QImage::Format_RGB32);
        for (int y = 0; y < board.height(); ++y)
            for (int x = 0; x < board.width(); ++x)
                board.setPixel(x, y, (x + y) % 2 ? 0xff000000u : 0xffffffffu);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && board.save(&buffer, "PNG"));
        name = QStringLiteral("Board.epub");
        book = QUrl::fromLocalFile(BookTest::writeBook(
            tmp, name,
            BookTest::package("<dc:title>Board</dc:title>",
                              "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
            {{"OEBPS/c.png", png}}));
        QVERIFY(QFileInfo(book.toLocalFile()).size() < coverLimit / 4);
    }
    QStringList added;
    QStringList told;
    {
        DataStore store;
        store.openDatabase(dbDir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 30000);
        connect(&store, &DataStore::bookFileAdded, this,
                [&added](const QJsonObject &book) { added << QFileInfo(book["path"].toString()).fileName(); });
        connect(&store, &DataStore::bookFileNotAdded, this,
                [&told](const QString &fileName, const QString &reason) { told << fileName + " " + reason; });
        QString inTheWay;
        // Files of this process may grow no larger than this while the book
        // is added: its copy then fails partway, as on a full disk.
        struct rlimit sizes = {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &sizes) == 0);
        const struct rlimit unbounded = sizes;
        const auto sizesAgain = qScopeGuard([&unbounded] { ::setrlimit(RLIMIT_FSIZE, &unbounded); });
        if (step == "cover midway") {
            // The cover outgrows what the disk has left; the copy and the
            // library do not.
            QVERIFY(QFileInfo(dbDir.path() + "/settings.db").size() < coverLimit);
            ::signal(SIGXFSZ, SIG_IGN);
            sizes.rlim_cur = coverLimit;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &sizes) == 0);
        } else if (step == "copy midway") {
            const qint64 library = QFileInfo(dbDir.path() + "/settings.db").size();
            QVERIFY(library > 0 && library < 300 * 1024);
            ::signal(SIGXFSZ, SIG_IGN);
            sizes.rlim_cur = 400 * 1024;
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &sizes) == 0);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not copy a book added from this computer:"));
        } else if (step == "copy") {
            // The folder for the copies cannot be made: a file is in its way.
            QVERIFY(QDir().mkpath(QFileInfo(addedDir(userId)).absolutePath()));
            inTheWay = addedDir(userId);
            QVERIFY(BookTest::writeFile(inTheWay, "in the way"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not copy a book added from this computer:"));
        } else if (step == "cover" || step == "cover drawn") {
            // The cover's name is taken by a folder: it cannot be written.
            const QString digest = BookFile::digest(book.toLocalFile()).left(12);
            inTheWay = addedDir(userId) + "/" + name + "." + digest + ".jpg";
            QVERIFY(QDir().mkpath(inTheWay));
        } else {
            // The library is full: the row cannot be written.
            const QList<QVariantList> pages = StoreSql::sql(&store, "PRAGMA page_count;");
            QVERIFY(!pages.isEmpty());
            StoreSql::sql(&store, QStringLiteral("PRAGMA max_page_count = %1;").arg(pages.first().value(0).toInt()));
        }
        store.addBookFiles(userId, {book});
        QTRY_COMPARE_WITH_TIMEOUT(added.size() + told.size(), 1, 30000);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &unbounded) == 0);
        if (step == "cover midway") {
            // Kept without a cover, or not at all: either way nothing of the
            // cover is left (checked below).
            const Kept kept = keptBooks(store, userId);
            QCOMPARE(kept.copies, added);
            QVERIFY(kept.problems.isEmpty());
        } else if (step == "cover" || step == "cover drawn") {
            QCOMPARE(added, QStringList{name});
            const Kept kept = keptBooks(store, userId);
            QCOMPARE(kept.copies, QStringList{name});
            QCOMPARE(kept.named, QStringList{name});
            QVERIFY(QDir().rmdir(inTheWay));
        } else {
            // The library refusing the row says why; the import's own steps
            // fail as before.
            QCOMPARE(told, QStringList{name + (step == "row" ? " full" : " failed")});
            QVERIFY(keptBooks(store, userId).copies.isEmpty());
            if (!inTheWay.isEmpty())
                QVERIFY(QFile::remove(inTheWay));
        }
        // What the failure left now, before any restart (a cover drawn again
        // meanwhile comes before its row names it).
        QTRY_VERIFY2_WITH_TIMEOUT(filesBelow(userId) == keptBooks(store, userId).named,
                                  qPrintable(filesAndNames(store, userId)), 20000);
        StoreSql::sql(&store, "PRAGMA max_page_count = 1000000;");
        store.closeDatabase();
    }
    if (step == "cover drawn") {
        const QString digest = BookFile::digest(book.toLocalFile()).left(12);
        QVERIFY(BookTest::writeFile(addedDir(userId) + "/" + name + "." + digest + ".jpg", "a cover no row names"));
    }
    if (step == "cover midway") {
        // The book is none of the twelve that the restart's check adds again.
        DataStore store;
        store.openDatabase(dbDir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 30000);
        // The cover the disk had no room for is drawn again by the start:
        // its file, then its row.
        store.requestPendingUploads(userId);
        QTRY_VERIFY2_WITH_TIMEOUT(filesBelow(userId) == keptBooks(store, userId).named,
                              qPrintable(filesAndNames(store, userId)), 20000);
        QCOMPARE(keptBooks(store, userId).copies, added);
        store.closeDatabase();
        return;
    }
    checkAfterRestart(dbDir.path(), userId, added);
}

void tst_ImportEnds::anImportEndedBySignalLeavesNothingNoRowNames_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("afterAdded");
    QTest::addColumn<int>("thenMs");
    // Killed as the drop begins (the first copies being made), a moment
    // later, and after one, three and eight books were answered as added:
    // copies, covers and rows at every stage.
    QTest::newRow("killed as the drop begins") << 51 << int(SIGKILL) << 0 << 0;
    QTest::newRow("killed, the first copies made") << 52 << int(SIGKILL) << 0 << 30;
    QTest::newRow("killed, one added") << 53 << int(SIGKILL) << 1 << 0;
    QTest::newRow("killed, three added") << 54 << int(SIGKILL) << 3 << 0;
    QTest::newRow("killed, three added, the next under way") << 55 << int(SIGKILL) << 3 << 15;
    QTest::newRow("killed, eight added") << 56 << int(SIGKILL) << 8 << 0;
    // Asked to end, as a session's end or a shutdown asks.
    QTest::newRow("SIGTERM as the drop begins") << 61 << int(SIGTERM) << 0 << 0;
    QTest::newRow("SIGTERM, two added") << 62 << int(SIGTERM) << 2 << 0;
    QTest::newRow("SIGHUP, one added") << 63 << int(SIGHUP) << 1 << 0;
}

void tst_ImportEnds::anImportEndedBySignalLeavesNothingNoRowNames()
{
    if (child())
        QSKIP("the child's run");
    QFETCH(int, userId);
    QFETCH(int, signalNumber);
    QFETCH(int, afterAdded);
    QFETCH(int, thenMs);
    QTemporaryDir dbDir;
    QProcess process;
    QByteArray output;
    startDrop(process, dbDir.path(), userId);
    QVERIFY2(dropReached(process, output, afterAdded), output.constData());
    if (thenMs > 0)
        QThread::msleep(thenMs);
    if (process.processId() > 0)
        ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(120000));
    output += process.readAllStandardOutput();
    const QStringList added = linesStarting(output, "added");
    if (signalNumber == SIGKILL) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    } else {
        // It ends of its own accord, as after Quit: the books on their way
        // in finished and stored, the library closed.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(output.contains("\nclosed 0\n"), output.constData());
        QVERIFY(added.size() >= afterAdded);
    }
    checkAfterRestart(dbDir.path(), userId, added);
}

void tst_ImportEnds::aKeptRowKeepsItsCopyHoweverTheFoldersAreSpelt_data()
{
    // The data folder (XDG_DATA_HOME) as the killed drop and the next start
    // name it, below the test's folder: "real" is a folder, "linked" a link
    // to it, "home/.local" a link to "disk/local" (a home whose
    // ~/.local/share lives on another disk), "bound" the same folder as
    // "real" through a bind mount.
    // A row may also hold its path as an earlier version wrote it: the
    // account's folder named otherwise ("storedAs" in place of
    // "/books/71/added/").
    QTest::addColumn<QString>("atTheDrop");
    QTest::addColumn<QString>("atTheStart");
    QTest::addColumn<bool>("bound");
    QTest::addColumn<QString>("storedAs");
    QTest::newRow("as it is, no link") << "real/share" << "real/share" << false << "";
    QTest::newRow("a linked data folder") << "linked/share" << "linked/share" << false << "";
    QTest::newRow("~/.local/share linked elsewhere") << "home/.local/share" << "home/.local/share" << false << "";
    QTest::newRow("through the link, then by its target") << "linked/share" << "real/share" << false << "";
    QTest::newRow("by the target, then through the link") << "real/share" << "linked/share" << false << "";
    QTest::newRow("named with ..") << "real/sub/../share" << "real/sub/../share" << false << "";
    QTest::newRow("a link, then .. from it") << "linked/sub/../share" << "linked/sub/../share" << false << "";
    QTest::newRow("named with doubled slashes") << "real//share" << "real//share" << false << "";
    QTest::newRow("a row kept with ..") << "real/share" << "real/share" << false << "/books/71/../71/added/";
    QTest::newRow("a row kept with doubled slashes") << "real/share" << "real/share" << false << "/books/71//added/";
    QTest::newRow("a row kept with . and ..") << "linked/share" << "real/share" << false << "/books/./71/added/../added/";
    QTest::newRow("through a bind mount at the start") << "real/share" << "bound/share" << true << "";
    QTest::newRow("through a bind mount at the drop") << "bound/share" << "real/share" << true << "";
    QTest::newRow("through a bind mount at both") << "bound/share" << "bound/share" << true << "";
    QTest::newRow("through a bind mount, a row kept with ..") << "bound/share" << "bound/share" << true
                                                               << "/books/71/added/../added/";
}

// A drop killed once the first book's row is kept and before its mark goes
// (SIGKILL at the mark's removal), then a start: every row's copy and cover
// are there, whatever way the folders on the way to them are named.
void tst_ImportEnds::aKeptRowKeepsItsCopyHoweverTheFoldersAreSpelt()
{
    if (child())
        QSKIP("the child's run");
    QFETCH(QString, atTheDrop);
    QFETCH(QString, atTheStart);
    QFETCH(bool, bound);
    QFETCH(QString, storedAs);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir top(root.path());
    QVERIFY(top.mkpath("real/share") && top.mkpath("real/sub") && top.mkpath("disk/local/share")
            && top.mkpath("home") && top.mkpath("bound") && top.mkpath("db"));
    QVERIFY(QFile::link(top.filePath("real"), top.filePath("linked")));
    QVERIFY(QFile::link(top.filePath("disk/local"), top.filePath("home/.local")));
    if (bound) {
        // Mounts only in the children's own mount namespaces.
        QProcess probe;
        probe.start("unshare", {"--mount", "--propagation", "private", "mount", "--bind", top.filePath("real"),
                                top.filePath("bound")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("bind mounts cannot be made here (no mount namespace of our own)");
    }
    const auto run = [&](QProcess &process, const QString &function, const QString &dataHome,
                         const QString &respelt = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!respelt.isEmpty())
            env.insert("PAPERLOOM_ENDS_RESPELL", respelt);
        env.insert("PAPERLOOM_ENDS_DB", top.filePath("db"));
        env.insert("PAPERLOOM_ENDS_USER", "71");
        env.insert("PAPERLOOM_ENDS_XDG", "1");
        env.insert("PAPERLOOM_ENDS_KILL_AT_MARK", "1");
        env.insert("HOME", top.filePath("home"));
        env.insert("XDG_CONFIG_HOME", top.filePath("home/config"));
        env.insert("XDG_CACHE_HOME", top.filePath("home/cache"));
        // Spelt as given: QDir would clean ".." and doubled slashes away.
        env.insert("XDG_DATA_HOME", root.path() + "/" + dataHome);
        QStringList paths;
        for (const QUrl &url : books.mid(0, 3))
            paths << url.toLocalFile();
        env.insert("PAPERLOOM_ENDS_FILES", paths.join('\n'));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString self = QCoreApplication::applicationFilePath();
        if (bound) {
            process.start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                                      "mount --bind \"$0\" \"$1\" && exec \"$2\" \"$3\"", top.filePath("real"),
                                      top.filePath("bound"), self, function});
        } else {
            process.start(self, {function});
        }
        QVERIFY2(process.waitForStarted(30000), qPrintable(process.errorString()));
    };

    QProcess drop;
    run(drop, "addAndTell", atTheDrop);
    QVERIFY(drop.waitForFinished(120000));
    const QByteArray dropOutput = drop.readAll();
    QVERIFY2(dropOutput.contains("\nkilled at a mark\n"), dropOutput.constData());
    QCOMPARE(drop.exitStatus(), QProcess::CrashExit);
    if (!storedAs.isEmpty()) {
        // As an earlier version kept the row, its import killed before the
        // mark went.
        QProcess respell;
        run(respell, "startAndTell", atTheDrop, storedAs);
        QVERIFY(respell.waitForFinished(120000));
        const QByteArray said = respell.readAll();
        QVERIFY2(said.contains("\nrespelt 1\n"), said.constData());
    }

    QProcess start;
    run(start, "startAndTell", atTheStart);
    QVERIFY(start.waitForFinished(120000));
    const QByteArray output = start.readAll();
    QVERIFY2(start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0, output.constData());
    const QStringList rows = linesStarting(output, "row");
    // The book whose row was kept as the drop was killed, at least.
    QVERIFY2(!rows.isEmpty(), output.constData());
    for (const QString &row : rows)
        QVERIFY2(row.startsWith("there "), qPrintable(row + "\n" + QString::fromUtf8(output)));
    QVERIFY2(linesStarting(output, "mark").isEmpty(), output.constData());
    // What the sweep took were copies no row names.
    for (const QString &copy : linesStarting(output, "removed")) {
        for (const QString &row : rows)
            QVERIFY2(!row.endsWith("/" + QFileInfo(copy).fileName()), qPrintable(copy));
    }
    // Nothing is left that no row names either.
    QStringList named;
    for (const QString &row : rows)
        named << QFileInfo(row.mid(row.indexOf(' ') + 1)).fileName();
    named.sort();
    QStringList files = linesStarting(output, "file");
    files.sort();
    QCOMPARE(files, named);
}

void tst_ImportEnds::addAndTell()
{
    if (!child())
        QSKIP("run by the cases above in a process of their own");
    const int userId = qEnvironmentVariableIntValue("PAPERLOOM_ENDS_USER");
    QList<QUrl> files;
    for (const QString &path : qEnvironmentVariable("PAPERLOOM_ENDS_FILES").split('\n', Qt::SkipEmptyParts))
        files << QUrl::fromLocalFile(path);
    DataStore store;
    store.openDatabase(qEnvironmentVariable("PAPERLOOM_ENDS_DB"));
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 30000);
    connect(&store, &DataStore::bookFileAdded, this, [](const QJsonObject &book) {
        std::printf("added %s\n", QFileInfo(book["path"].toString()).fileName().toUtf8().constData());
        std::fflush(stdout);
    });
    connect(&store, &DataStore::bookFileNotAdded, this, [](const QString &fileName, const QString &reason) {
        std::printf("told %s %s\n", fileName.toUtf8().constData(), reason.toUtf8().constData());
        std::fflush(stdout);
    });
    // As the program's start-up does: a signal to end is its Quit.
    QVERIFY(Startup::quitOnSignals(&store, [] { QCoreApplication::quit(); }));
    killAtAMarksRemoval = !qEnvironmentVariableIsEmpty("PAPERLOOM_ENDS_KILL_AT_MARK");
    store.addBookFiles(userId, files);
    std::printf("\nbegun\n");
    std::fflush(stdout);
    const int code = QCoreApplication::exec();
    // What the program does after its event loop.
    store.finishBooksInProgress();
    store.closeDatabase();
    std::printf("\nclosed %d\n", code);
    std::fflush(stdout);
}

// A start of the program on the library and data folder the parent names:
// each row's copy and cover, whether there ("there <path>") or not ("gone
// <path>"), each file and mark below the account's added-books folder, and
// the copies the start's sweep removed.
void tst_ImportEnds::startAndTell()
{
    if (!child())
        QSKIP("run by the cases above in a process of their own");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        static const QString removed = QStringLiteral("Removed the copy of an import that did not finish: ");
        if (message.startsWith(removed))
            std::printf("removed %s\n", message.mid(removed.size()).toUtf8().constData());
    });
    const int userId = qEnvironmentVariableIntValue("PAPERLOOM_ENDS_USER");
    DataStore store;
    store.openDatabase(qEnvironmentVariable("PAPERLOOM_ENDS_DB"));
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 30000);
    const QString added = QStringLiteral("%1/books/%2/added").arg(dataRoot()).arg(userId);
    if (const QString respelt = qEnvironmentVariable("PAPERLOOM_ENDS_RESPELL"); !respelt.isEmpty()) {
        const QString spelt = QStringLiteral("/books/%1/added/").arg(userId);
        StoreSql::sql(&store, QStringLiteral("UPDATE books SET path = replace(path, '%1', '%2');").arg(spelt, respelt));
        const QList<QVariantList> rows =
            StoreSql::sql(&store, QStringLiteral("SELECT path FROM books WHERE INSTR(path, '%1') > 0;").arg(respelt));
        for (const QVariantList &row : rows)
            QVERIFY(BookTest::writeFile(added + "/.unfinished/" + QFileInfo(row.value(0).toString()).fileName(), {}));
        store.closeDatabase();
        std::printf("\nrespelt %d\n", int(rows.size()));
        std::fflush(stdout);
        return;
    }
    for (const QVariantList &row :
         StoreSql::sql(&store, QStringLiteral("SELECT path, metadata FROM books WHERE user_id = %1;").arg(userId))) {
        QStringList named = {row.value(0).toString()};
        const QJsonObject book = QJsonDocument::fromJson(row.value(1).toByteArray()).object();
        if (const QString cover = QUrl(book["cover"]["url"].toString()).toLocalFile(); !cover.isEmpty())
            named << cover;
        for (const QString &path : named)
            std::printf("row %s %s\n", QFileInfo(path).isFile() ? "there" : "gone", path.toUtf8().constData());
    }
    for (const QString &name : QDir(added).entryList(QDir::Files | QDir::Hidden | QDir::System))
        std::printf("file %s\n", name.toUtf8().constData());
    for (const QString &name : QDir(added + "/.unfinished").entryList(QDir::Files | QDir::Hidden | QDir::System))
        std::printf("mark %s\n", name.toUtf8().constData());
    std::fflush(stdout);
    store.closeDatabase();
    qInstallMessageHandler(nullptr);
}

QTEST_MAIN(tst_ImportEnds)
#include "tst_importends.moc"
