// Files: book downloads, update packages, voice model files and files kept in
// memory. Each must land only where it belongs, whole, and never on its own
// terms (a name, a path or an address from outside).
#include "filedownloadmanager.h"
#include "networktestsupport.h"
#include "transactionaldownloader.h"
#include "updatechecker.h"
#include "updater.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

// Runs the download code against a FakeService that each test scripts with files, refusals, delays
// and broken replies. A test sets up the replies and folders, attaches its signal spies, starts
// the work, lets the event loop run until a signal or state arrives, then compares what is on disk
// with what was there before. The spies have to come before the start, since an early signal would
// otherwise go uncounted. A slot ending in _data fills the rows that the slot of the same name
// fetches and runs through one by one.
class TestNetworkDownloads : public QObject
{
    Q_OBJECT

private slots:
    void transactionalSuccess();
    void transactionalRefusesEscapes_data();
    void transactionalRefusesEscapes();
    void transactionalKeepsTargetOnFailure_data();
    void transactionalKeepsTargetOnFailure();
    void transactionalCancel();
    void transactionalAbsoluteInsideTarget();
    void transactionalMovesAllOrNothing();

    void memoryDownload();

    void bookDownload();
    void bookDownloadNameStaysInFolder();
    void bookDownloadFailureAndCancel();

    void updateCheck();
    void updateCheckFailures_data();
    void updateCheckFailures();
    void updateDownloadVerified();
    void updateDownloadRefused_data();
    void updateDownloadRefused();
    void applyUpdateFails();
    void anUnfinishedUpdateGoesAtTheNextStart_data();
    void anUnfinishedUpdateGoesAtTheNextStart();
    void releaseNotesForLanguage_data();
    void releaseNotesForLanguage();
    void isVersionBelow_data();
    void isVersionBelow();
};

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here.
// Comparing with non-empty content catches both.
static QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can name a nested path in a target that does not
// exist yet. QVERIFY returns from this helper alone: a failed open marks the test as failed, but
// the caller goes on.
static void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

void TestNetworkDownloads::transactionalSuccess()
{
    FakeService fake;
    QVERIFY(fake.start());
    // Large enough that its length shows whether the whole file arrived; the second file is 7
    // bytes, which makes the total below easy to trace.
    fake.setFile(QStringLiteral("files/model.onnx"), QByteArray(300000, 'm'), "application/octet-stream");
    fake.setFile(QStringLiteral("files/voice.json"), "{\"v\":1}", "application/json");
    QTemporaryDir dir;
    const QString staging = dir.filePath(QStringLiteral("staging"));
    const QString target = dir.filePath(QStringLiteral("target"));
    // Each pair is an address and a destination. These destinations are relative to the target,
    // and one needs a subfolder that the downloader has to make itself.
    TransactionalDownloader downloader({ { fake.url().resolved(QUrl("files/model.onnx")).toString(), QStringLiteral("en/model.onnx") },
                                         { fake.url().resolved(QUrl("files/voice.json")).toString(), QStringLiteral("voice.json") } },
                                       staging, target);
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    QSignalSpy progress(&downloader, &TransactionalDownloader::progress);
    downloader.startDownloads();
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(readAll(target + "/en/model.onnx").size(), 300000);
    QCOMPARE(readAll(target + "/voice.json"), QByteArray("{\"v\":1}"));
    QVERIFY(!progress.isEmpty());
    // The closing report has to cover the whole batch: 2 and 2 for the two files, then the bytes
    // of both together, 300000 + 7 = 300007.
    QCOMPARE(progress.last().at(0).toInt(), 2);
    QCOMPARE(progress.last().at(1).toInt(), 2);
    QCOMPARE(progress.last().at(2).toLongLong(), qint64(300007));
    // Nothing may stay behind in staging once the files are moved. The filter looks at files
    // directly in the folder, so a leftover empty subfolder would pass, as would a staging folder
    // that is gone.
    QVERIFY(QDir(staging).entryList(QDir::Files).isEmpty());
}

void TestNetworkDownloads::transactionalRefusesEscapes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("destination");
    QTest::newRow("parent folder") << "files/a" << "../outside.bin";
    // Goes into en, back to the target, then one level up: the path ends beside the target
    // although it begins inside it. Looking at the start of the path is not enough.
    QTest::newRow("parent inside the path") << "files/a" << "en/../../outside.bin";
    // ELSEWHERE and TARGET are placeholders. The real paths lie in a temporary folder that is made
    // when the row runs, so the test fills them in.
    QTest::newRow("absolute") << "files/a" << "ELSEWHERE/outside.bin";
    QTest::newRow("drive letter") << "files/a" << "C:/outside.bin";
    QTest::newRow("back slashes") << "files/a" << "..\\outside.bin";
    QTest::newRow("home") << "files/a" << "~/outside.bin";
    QTest::newRow("empty") << "files/a" << "";
    QTest::newRow("absolute climbing out") << "files/a" << "TARGET/../outside.bin";
    // With a target of /tmp/x/target this becomes /tmp/x/target-other/x.bin, which begins with the
    // same characters. A prefix comparison that leaves out the separator would accept it.
    QTest::newRow("absolute sibling with the folder's name as prefix") << "files/a" << "TARGET-other/x.bin";
    // The text of this path stays inside the target; what leads out is the link on disk. This row
    // and the next need links resolved, not just dots removed.
    QTest::newRow("link out of the folder") << "files/a" << "link/outside.bin";
    QTest::newRow("absolute through a link") << "files/a" << "TARGET/link/outside.bin";
    // In the last two rows the destination is fine and the address is the reason for the refusal.
    QTest::newRow("plain http to another host") << "http://example.org/a" << "a.bin";
    QTest::newRow("file scheme") << "file:///etc/passwd" << "a.bin";
}

void TestNetworkDownloads::transactionalRefusesEscapes()
{
    QFETCH(QString, url);
    QFETCH(QString, destination);
    FakeService fake;
    QVERIFY(fake.start());
    fake.setFile(QStringLiteral("files/a"), "data", "application/octet-stream");
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    // A link can exist only in a target that exists, so these rows create the folder beforehand.
    // The check at the end has to leave them out for the same reason.
    const bool withLink = destination.contains(QLatin1String("link/"));
    if (withLink) {
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), target + "/link"));
    }
    destination.replace(QLatin1String("TARGET"), target);
    // An absolute folder beside the target, in this test's own folder.
    destination.replace(QLatin1String("ELSEWHERE"), dir.filePath("elsewhere"));
    // A colon marks a complete address, which is used as it stands; "files/a" has none and is
    // resolved against the fake service.
    const QString full = url.contains(QLatin1Char(':')) ? url : fake.url().resolved(QUrl(url)).toString();
    TransactionalDownloader downloader({ { full, destination } }, dir.filePath("staging"), target);
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    downloader.startDownloads();
    QCOMPARE(failed.size(), 0); // answered later, never inside the call
    // The wait runs the event loop, which is where the refusal is delivered. Together with the
    // zero count above it shows that a caller may connect its handlers or finish its own work
    // after startDownloads returns.
    QVERIFY(failed.wait(2000));
    QVERIFY(!failed.first().first().toString().isEmpty());
    QCOMPARE(finished.size(), 0);
    // The refusal comes before any traffic: even where the address is served by the fake, no
    // request reaches it.
    QCOMPARE(fake.requests().size(), 0);
    QVERIFY(!QFile::exists(dir.filePath("outside.bin")));
    QVERIFY(!QFile::exists(dir.filePath("elsewhere/outside.bin")));
    QVERIFY(!QFile::exists(dir.filePath("target-other/x.bin")));
    // A refused batch does not so much as create the target folder.
    if (!withLink)
        QVERIFY(!QDir(target).exists());
}

void TestNetworkDownloads::transactionalKeepsTargetOnFailure_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("refused") << "refuse";
    QTest::newRow("connection dropped") << "fail";
    QTest::newRow("shorter than declared") << "short";
}

void TestNetworkDownloads::transactionalKeepsTargetOnFailure()
{
    QFETCH(QString, mode);
    FakeService fake;
    QVERIFY(fake.start());
    // The first file is served properly in all three modes, so only the second one can make the
    // batch fail.
    fake.setFile(QStringLiteral("files/a"), "new a", "application/octet-stream");
    if (mode == QLatin1String("refuse"))
        fake.refuse("GET", "files/b", 404);
    else if (mode == QLatin1String("fail"))
        fake.fail("GET", "files/b");
    else
        fake.on("GET", "files/b", [](const FakeRequest &) {
            // Declares 1000 bytes but carries 4. The transfer has to be judged by the declared
            // length, or the four bytes would pass for a whole file.
            FakeResponse r = FakeResponse::bytes("part", "application/octet-stream");
            r.declaredLength = 1000;
            return r;
        });
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    // An earlier copy of the file that downloads well. If files were moved as they arrive, this
    // one would already be replaced by the time the second fails.
    writeFile(target + "/a.bin", "old a");
    TransactionalDownloader downloader({ { fake.url().resolved(QUrl("files/a")).toString(), QStringLiteral("a.bin") },
                                         { fake.url().resolved(QUrl("files/b")).toString(), QStringLiteral("b.bin") } },
                                       dir.filePath("staging"), target);
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    downloader.startDownloads();
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(readAll(target + "/a.bin"), QByteArray("old a"));
    QVERIFY(!QFile::exists(target + "/b.bin"));
}

void TestNetworkDownloads::transactionalCancel()
{
    FakeService fake;
    QVERIFY(fake.start());
    fake.setFile(QStringLiteral("files/a"), "a", "application/octet-stream");
    // Holds the reply back for two seconds so that the cancel falls in the middle of the transfer.
    fake.delay("GET", "files/a", 2000);
    QTemporaryDir dir;
    TransactionalDownloader downloader({ { fake.url().resolved(QUrl("files/a")).toString(), QStringLiteral("a.bin") } },
                                       dir.filePath("staging"), dir.filePath("target"));
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    downloader.startDownloads();
    // Waits until the request has reached the service; cancelling sooner would test a download
    // that had not begun.
    QTRY_COMPARE(fake.requests().size(), 1);
    downloader.cancelDownload();
    // Cancelling must end the work within three seconds, and the checks below count only once it
    // has ended.
    QVERIFY(downloader.wait(3000));
    // Gives signals still queued a turn of the event loop. Without it the zero count below could
    // just mean that they had not been delivered yet.
    QTest::qWait(20);
    // A cancelled batch reports neither success nor failure, so the caller gets no closing signal.
    QCOMPARE(finished.size() + failed.size(), 0);
    QVERIFY(!QFile::exists(dir.filePath("target/a.bin")));
}

// The voice models' controller names its files by absolute paths inside the
// target folder.
void TestNetworkDownloads::transactionalAbsoluteInsideTarget()
{
    FakeService fake;
    QVERIFY(fake.start());
    fake.setFile(QStringLiteral("files/model.onnx"), "model", "application/octet-stream");
    fake.setFile(QStringLiteral("files/voice.json"), "{}", "application/json");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    // An older copy at the destination, which a successful batch has to replace.
    writeFile(target + "/voice.json", "old");
    // The second path contains ".." but comes out as target/voice.json, still inside. It is
    // accepted, unlike "TARGET/../outside.bin" in the refusal rows: where the path ends decides,
    // not whether it has dots.
    TransactionalDownloader downloader({ { fake.url().resolved(QUrl("files/model.onnx")).toString(), target + "/en/model.onnx" },
                                         { fake.url().resolved(QUrl("files/voice.json")).toString(), target + "/en/../voice.json" } },
                                       dir.filePath(QStringLiteral("staging")), target);
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    downloader.startDownloads();
    QVERIFY(finished.wait(5000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(readAll(target + "/en/model.onnx"), QByteArray("model"));
    QCOMPARE(readAll(target + "/voice.json"), QByteArray("{}"));
    // With hidden files listed too, this shows that no backup of the old copy and no partial file
    // is left at the top of the target. The folder "en" does not appear because only files are
    // asked for.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{"voice.json"});
}

// A file that cannot be put in place after others were: the target holds
// exactly what it held before.
void TestNetworkDownloads::transactionalMovesAllOrNothing()
{
    FakeService fake;
    QVERIFY(fake.start());
    fake.setFile(QStringLiteral("files/a"), "new a", "application/octet-stream");
    fake.setFile(QStringLiteral("files/b"), "new b", "application/octet-stream");
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    writeFile(target + "/a.bin", "old a");
    // A folder with something in it stands where the second file should go. Both downloads succeed
    // and the batch breaks at the moving step, when a.bin may already have been replaced.
    writeFile(target + "/b.bin/inside", "a folder where b.bin would go");
    TransactionalDownloader downloader({ { fake.url().resolved(QUrl("files/a")).toString(), QStringLiteral("a.bin") },
                                         { fake.url().resolved(QUrl("files/b")).toString(), QStringLiteral("b.bin") } },
                                       dir.filePath("staging"), target);
    QSignalSpy finished(&downloader, &TransactionalDownloader::downloadFinished);
    QSignalSpy failed(&downloader, &TransactionalDownloader::downloadFailed);
    downloader.startDownloads();
    QVERIFY(failed.wait(5000));
    QCOMPARE(finished.size(), 0);
    // Both files were asked for, so the failure is not an early refusal.
    QCOMPARE(fake.requests().size(), 2);
    QCOMPARE(readAll(target + "/a.bin"), QByteArray("old a"));
    QCOMPARE(readAll(target + "/b.bin/inside"), QByteArray("a folder where b.bin would go"));
    // Beyond the old contents being back, no temporary or backup name may remain in the target,
    // hidden or not. Here b.bin is the folder made above.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"a.bin", "b.bin"}));
}

void TestNetworkDownloads::memoryDownload()
{
    FakeService fake;
    QVERIFY(fake.start());
    fake.setFile(QStringLiteral("files/meta.json"), "{\"voices\":[]}", "application/json");
    // One manager serves all the steps below. The number given at the start comes back as the
    // first argument of the signal, which is how an answer is matched to its request.
    FileDownloadManager manager;
    QSignalSpy done(&manager, &FileDownloadManager::downloadToMemoryFinished);
    manager.startInMemoryDownload(1, QNetworkRequest(fake.url().resolved(QUrl("files/meta.json"))), 0);
    QVERIFY(done.wait(2000)); // before the thread runs: fails, still answered
    QCOMPARE(done.last().at(1).toByteArray(), QByteArray());

    manager.startThread();
    manager.startInMemoryDownload(1, QNetworkRequest(fake.url().resolved(QUrl("files/meta.json"))), 0);
    QVERIFY(done.wait(3000));
    QCOMPARE(done.last().at(0).toInt(), 1);
    QCOMPARE(done.last().at(1).toByteArray(), QByteArray("{\"voices\":[]}"));

    // A failed download answers through the same signal with empty data, so a caller that waits
    // for its number is not left hanging.
    manager.startInMemoryDownload(2, QNetworkRequest(fake.url().resolved(QUrl("files/missing"))), 0);
    QVERIFY(done.wait(3000));
    QCOMPARE(done.last().at(0).toInt(), 2);
    QVERIFY(done.last().at(1).toByteArray().isEmpty());

    // The transactional downloader's rule for addresses holds here too: plain http to another host
    // yields empty data.
    manager.startInMemoryDownload(3, QNetworkRequest(QUrl("http://example.org/meta.json")), 0);
    QVERIFY(done.wait(3000));
    QCOMPARE(done.last().at(0).toInt(), 3);
    QVERIFY(done.last().at(1).toByteArray().isEmpty());

    fake.delay("GET", "files/meta.json", 1000);
    manager.startInMemoryDownload(4, QNetworkRequest(fake.url().resolved(QUrl("files/meta.json"))), 0);
    // The count is 2 because download 1 asked for this file once after the thread was started; the
    // attempt before that never reached the service. The second request is download 4, now waiting
    // for its delayed reply.
    QTRY_COMPARE(fake.requestCount("GET", "files/meta.json"), 2);
    manager.cancelDownload(4);
    // Longer than the one-second delay, so the reply would have come by now. The last answer is
    // still number 3: a cancelled download gives none.
    QTest::qWait(1300);
    QCOMPARE(done.last().at(0).toInt(), 3);
    // Ends the thread while the manager and the fake service both still exist.
    manager.stopThread();
}

// Signed-in set-up for book downloads. The object is created by its type name and held as a plain
// QObject, so the tests reach it through property names, invoke and text signatures. A misspelt
// name shows up only when the test runs.
struct BooksFixture : NetworkFixture
{
    QObject *books = nullptr;
    QTemporaryDir dir;
    BooksFixture()
    {
        books = create(QStringLiteral("LibraryBooks"));
        // Keeps the books in this fixture's temporary folder, which starts out empty, so the tests
        // can count exactly what a download leaves there.
        books->setProperty("downloadFolder", dir.filePath(QStringLiteral("books")));
        signIn();
    }
};

void TestNetworkDownloads::bookDownload()
{
    BooksFixture f;
    f.fake().setFile(QStringLiteral("books/11/file"), QByteArray(5000, 'e'), "application/epub+zip");
    // The arguments are the book's number, a text (the file's path on success), whether it
    // succeeded, and the user the download was started for.
    QSignalSpy finished(f.books, SIGNAL(finished(int,QString,bool,int)));
    QSignalSpy progress(f.books, SIGNAL(downloadProgress(int,double,double)));
    f.books->setProperty("userId", 41);
    f.invoke(f.books, QStringLiteral("downloadBook"), { 11, "Moby Dick", "book" });
    // The download is listed as soon as the call returns, before the event loop has run.
    QCOMPARE(f.books->property("downloads").toList().size(), 1);
    // Another account signs in while the file is on its way: the download
    // still belongs to the user it was started for.
    f.books->setProperty("userId", 42);
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.first().at(0).toInt(), 11);
    QCOMPARE(finished.first().at(3).toInt(), 41);
    const QString path = finished.first().at(1).toString();
    QCOMPARE(finished.first().at(2).toBool(), true);
    // The space in the title becomes an underscore and the book's number is added, so "Moby Dick"
    // with number 11 gives Moby_Dick_11. Two books with the same title thus get different names.
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Moby_Dick_11.epub"));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(f.dir.filePath("books")).absolutePath());
    QCOMPARE(readAll(path).size(), 5000);
    QVERIFY(!progress.isEmpty());
    QVERIFY(f.books->property("downloads").toList().isEmpty());
    // Exactly one file, hidden ones counted: the partial file is gone once the book is complete.
    QCOMPARE(QDir(f.dir.filePath("books")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestNetworkDownloads::bookDownloadNameStaysInFolder()
{
    BooksFixture f;
    f.fake().setFile(QStringLiteral("books/12/file"), "%PDF-1.4", "application/pdf");
    QSignalSpy finished(f.books, SIGNAL(finished(int,QString,bool,int)));
    // A title is text from outside and may look like a path. Used unchanged it would climb three
    // folders up; the checks below want the file directly in the books folder and no ".." left in
    // its name.
    f.invoke(f.books, QStringLiteral("downloadBook"), { 12, "../../../etc/passwd", "book" });
    QVERIFY(finished.wait(3000));
    const QString path = finished.first().at(1).toString();
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(f.dir.filePath("books")).absolutePath());
    QVERIFY(QFileInfo(path).fileName().endsWith(QStringLiteral(".pdf")));
    QVERIFY(!QFileInfo(path).fileName().contains(QStringLiteral("..")));
}

void TestNetworkDownloads::bookDownloadFailureAndCancel()
{
    BooksFixture f;
    QSignalSpy finished(f.books, SIGNAL(finished(int,QString,bool,int)));
    f.invoke(f.books, QStringLiteral("downloadBook"), { 13, "Gone", "book" }); // the service has no such file
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.last().at(2).toBool(), false);
    // On failure the text argument is not empty although no file was kept. A receiver must look at
    // the success flag before it treats the text as a path.
    QVERIFY(!finished.last().at(1).toString().isEmpty());
    QVERIFY(QDir(f.dir.filePath("books")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    f.fake().setFile(QStringLiteral("books/14/file"), "data", "application/epub+zip");
    f.fake().delay("GET", "books/14/file", 1000);
    f.books->setProperty("userId", 7);
    f.invoke(f.books, QStringLiteral("downloadBook"), { 14, "Slow", "book" });
    // The user changes between the two calls, so the number reported at the end tells which call
    // owns the download: 7, the first. The repeated call neither adds an entry nor takes the
    // download over.
    f.books->setProperty("userId", 8);
    f.invoke(f.books, QStringLiteral("downloadBook"), { 14, "Slow", "book" }); // one download per book
    QCOMPARE(f.books->property("downloads").toList().size(), 1);
    f.invoke(f.books, QStringLiteral("cancelDownload"), { 14 });
    // There is no wait before this check, so the cancel has to report within the call itself. The
    // first of the two signals belongs to book 13.
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.last().at(0).toInt(), 14);
    // An empty text with a false flag means cancelled; the failure above came with a text. That is
    // how a receiver tells the two apart.
    QCOMPARE(finished.last().at(1).toString(), QString());
    QCOMPARE(finished.last().at(2).toBool(), false);
    QCOMPARE(finished.last().at(3).toInt(), 7);
    QVERIFY(f.books->property("downloads").toList().isEmpty());
    // Lets the one-second delay run out. The late reply must not bring a second signal or a file.
    QTest::qWait(1200);
    QCOMPARE(finished.size(), 2);
    QVERIFY(QDir(f.dir.filePath("books")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Updates.

struct UpdaterFixture
{
    // The order of these members matters. The updater becomes a child of the service, and members
    // are destroyed in reverse order, so the updater goes first and takes itself off the service's
    // list of children. The other way round, the service would try to delete a member of this
    // struct.
    FakeService fake;
    RestService service;
    Updater updater;
    QTemporaryDir dir;
    QByteArray package = QByteArray(20000, 'p');
    UpdaterFixture()
    {
        fake.start();
        service.setUrl(fake.url(QStringLiteral("updates")));
        // Short enough for the "too slow" row, whose reply is held back for 1500 ms, to run into
        // the timeout.
        service.setTimeout(300);
        updater.setParent(&service);
        // The version all feeds are compared with: 1.6.0 is newer, 1.5.46 is the same.
        updater.setCurrentVersion(QStringLiteral("1.5.46"));
        updater.setDownloadFolder(dir.filePath(QStringLiteral("updates")));
        fake.setFile(QStringLiteral("files/paperloom-1.6.0.deb"), package, "application/octet-stream");
        setFeed(QStringLiteral("release"), feed(QStringLiteral("1.6.0")));
    }
    // Builds a feed that matches the served package unless told otherwise. An empty checksum is
    // replaced by the package's real SHA-256, a negative size by its 20000 bytes and an empty
    // address by the package's own. A test that wants a bad checksum must therefore pass something
    // that is not empty.
    QJsonObject feed(const QString &version, const QByteArray &sha = {}, qint64 size = -1, const QString &url = {}) const
    {
        return { { QStringLiteral("version"), version },
                 { QStringLiteral("channel"), QStringLiteral("release") },
                 { QStringLiteral("release_notes"), QJsonObject{ { QStringLiteral("en"), QStringLiteral("<p>New</p>") } } },
                 { QStringLiteral("download"),
                   QJsonObject{ { QStringLiteral("url"), url.isEmpty() ? fake.url(QStringLiteral("files")).toString() + QStringLiteral("paperloom-1.6.0.deb") : url },
                                { QStringLiteral("size"), double(size < 0 ? package.size() : size) },
                                { QStringLiteral("sha256"), QString::fromLatin1(sha.isEmpty() ? QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex() : sha) } } } };
    }
    // The path is the channel, followed by the key for a canary feed: "canary/key-1" is served at
    // updates/canary/key-1/latest.json.
    void setFeed(const QString &path, const QJsonObject &json) { fake.setDocument(QStringLiteral("updates/") + path + QStringLiteral("/latest.json"), json); }
};

void TestNetworkDownloads::updateCheck()
{
    UpdaterFixture f;
    QSignalSpy status(&f.updater, &Updater::updateStatusChanged);
    f.updater.requestUpdateMetadata(true);
    QVERIFY(status.wait(3000));
    QCOMPARE(status.first().first().toBool(), true);
    QCOMPARE(f.updater.latestVersion(), QStringLiteral("1.6.0"));
    QCOMPARE(f.updater.latestChannel(), QStringLiteral("release"));
    QVERIFY(f.updater.updateAvailable());
    QCOMPARE(f.updater.failure(), Updater::NoFailure);
    QCOMPARE(f.updater.downloadSize(), double(f.package.size()));
    // The last request is the one for the feed. It must not carry the user's authorization.
    QVERIFY(!f.fake.lastRequest().headers.contains("authorization"));

    // The feed now names the running version. The signal still comes, with false, and the update
    // offered before is withdrawn.
    f.setFeed(QStringLiteral("release"), f.feed(QStringLiteral("1.5.46")));
    f.updater.requestUpdateMetadata();
    QVERIFY(status.wait(3000));
    QCOMPARE(status.last().first().toBool(), false);
    QVERIFY(!f.updater.updateAvailable());

    // The canary feed is found through its key. The release feed still says 1.5.46, so getting
    // 1.7.0 proves that the channel and the key went into the address.
    f.setFeed(QStringLiteral("canary/key-1"), f.feed(QStringLiteral("1.7.0")));
    f.updater.setChannel(QStringLiteral("canary"));
    f.updater.setCanaryKey(QStringLiteral("key-1"));
    f.updater.requestUpdateMetadata();
    QVERIFY(status.wait(3000));
    QCOMPARE(f.updater.latestVersion(), QStringLiteral("1.7.0"));
    QVERIFY(!f.updater.canaryUnavailable());
}

void TestNetworkDownloads::updateCheckFailures_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("canaryUnavailable");
    // Only the release channel has a feed in the fixture, so beta finds nothing. That is an
    // ordinary failed check, not a canary problem.
    QTest::newRow("no feed") << "beta" << "" << "" << false;
    QTest::newRow("dropped") << "release" << "" << "fail" << false;
    QTest::newRow("too slow") << "release" << "" << "timeout" << false;
    QTest::newRow("broken") << "release" << "" << "malformed" << false;
    QTest::newRow("canary without a key") << "canary" << "" << "" << true;
    // No feed is served under this key. On the canary channel a missing feed means that the key no
    // longer works, which is told apart from the other failures.
    QTest::newRow("canary key replaced") << "canary" << "old-key" << "" << true;
}

void TestNetworkDownloads::updateCheckFailures()
{
    QFETCH(QString, channel);
    QFETCH(QString, key);
    QFETCH(QString, mode);
    QFETCH(bool, canaryUnavailable);
    UpdaterFixture f;
    f.updater.setChannel(channel);
    f.updater.setCanaryKey(key);
    if (mode == QLatin1String("fail"))
        f.fake.fail("GET", "updates/**");
    else if (mode == QLatin1String("timeout"))
        f.fake.delay("GET", "updates/**", 1500);
    else if (mode == QLatin1String("malformed"))
        f.fake.malformed("GET", "updates/**");
    QSignalSpy status(&f.updater, &Updater::updateStatusChanged);
    QSignalSpy error(&f.updater, &Updater::errorStringChanged);
    f.updater.requestUpdateMetadata(true);
    // Watches the state rather than the status signal, because a failed check does not send that
    // one; the zero count below confirms it. A receiver that listens to the status alone would not
    // learn of the failure.
    QTRY_VERIFY_WITH_TIMEOUT(f.updater.failure() == Updater::CheckFailed, 3000);
    QVERIFY(!f.updater.errorString().isEmpty());
    QVERIFY(!error.isEmpty());
    QCOMPARE(status.size(), 0);
    QCOMPARE(f.updater.canaryUnavailable(), canaryUnavailable);
}

void TestNetworkDownloads::updateDownloadVerified()
{
    UpdaterFixture f;
    QSignalSpy status(&f.updater, &Updater::updateStatusChanged);
    QSignalSpy ready(&f.updater, &Updater::updateReadyChanged);
    // The check comes first: the address, size and checksum that the download relies on are taken
    // from the feed.
    f.updater.requestUpdateMetadata();
    QVERIFY(status.wait(3000));
    f.updater.startDownload();
    // Already above zero when the call returns, before the event loop has run, so the start shows
    // at once.
    QVERIFY(f.updater.downloadProgress() > 0);
    QVERIFY(ready.wait(3000));
    QVERIFY(f.updater.updateReady());
    QCOMPARE(f.updater.failure(), Updater::NoFailure);
    // The full size is reported at the end, and the content is then compared byte by byte with
    // what was served.
    QCOMPARE(f.updater.downloadedBytes(), double(f.package.size()));
    QCOMPARE(readAll(f.updater.downloadedFile()), f.package);
    QVERIFY(f.updater.downloadedFile().startsWith(f.dir.filePath(QStringLiteral("updates"))));
}

void TestNetworkDownloads::updateDownloadRefused_data()
{
    QTest::addColumn<QString>("problem");
    QTest::newRow("checksum differs") << "sha";
    QTest::newRow("no checksum") << "nosha";
    QTest::newRow("size differs") << "size";
    QTest::newRow("not a secure address") << "http";
    QTest::newRow("file missing") << "missing";
}

void TestNetworkDownloads::updateDownloadRefused()
{
    QFETCH(QString, problem);
    UpdaterFixture f;
    QJsonObject feed = f.feed(QStringLiteral("1.6.0"));
    // Each branch spoils one thing. 64 letters "a" have the length of a SHA-256 in hex but not its
    // value; "-" stands for no checksum, since an empty one would be filled in by the fixture; the
    // size becomes 19990 while 20000 bytes are served.
    if (problem == QLatin1String("sha"))
        feed = f.feed(QStringLiteral("1.6.0"), QByteArray(64, 'a'));
    else if (problem == QLatin1String("nosha"))
        feed = f.feed(QStringLiteral("1.6.0"), QByteArray("-"));
    else if (problem == QLatin1String("size"))
        feed = f.feed(QStringLiteral("1.6.0"), {}, f.package.size() - 10);
    else if (problem == QLatin1String("http"))
        feed = f.feed(QStringLiteral("1.6.0"), {}, -1, QStringLiteral("http://example.org/paperloom.deb"));
    else if (problem == QLatin1String("missing"))
        feed = f.feed(QStringLiteral("1.6.0"), {}, -1, f.fake.url(QStringLiteral("files")).toString() + QStringLiteral("nothing.deb"));
    f.setFeed(QStringLiteral("release"), feed);
    QSignalSpy status(&f.updater, &Updater::updateStatusChanged);
    f.updater.requestUpdateMetadata();
    // The check itself succeeds in all the rows, so what follows is the download being refused,
    // not the feed.
    QVERIFY(status.wait(3000));
    f.updater.startDownload();
    QTRY_VERIFY_WITH_TIMEOUT(f.updater.failure() == Updater::DownloadFailed, 3000);
    QVERIFY(!f.updater.updateReady());
    QVERIFY(!f.updater.errorString().isEmpty());
    // Progress falls back to zero, so a failed download does not look like one still under way.
    QCOMPARE(f.updater.downloadProgress(), 0.0);
    // Hidden files are included because a partial download has a name that starts with a dot.
    // Neither it nor the rejected package may stay.
    QVERIFY(QDir(f.dir.filePath(QStringLiteral("updates"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestNetworkDownloads::applyUpdateFails()
{
    UpdaterFixture f;
    QSignalSpy error(&f.updater, &Updater::errorStringChanged);
    // Nothing has been downloaded in this test. The failure is set when the call returns, so no
    // wait is needed.
    f.updater.applyUpdate();
    QCOMPARE(f.updater.failure(), Updater::InstallFailed);
    QVERIFY(f.updater.errorString().contains(QStringLiteral("package manager")));
    // The count is kept because the second try fails with the same state. The signal has to be
    // sent again all the same, or a user who presses the button twice would see no answer to the
    // second press.
    const qsizetype first = error.size();
    QVERIFY(first >= 1);
    f.updater.applyUpdate(); // tried again: reported again
    QVERIFY(error.size() > first);
    QCOMPARE(f.updater.failure(), Updater::InstallFailed);
}

// What the update's download ended midway by a kill leaves in the updates
// folder: its partial file (hidden, or as an earlier version named it), gone
// once the next start's updater is there. The package downloaded whole, a
// partial file this run is writing, and the same names in a folder that is
// not the program's stay.
void TestNetworkDownloads::anUnfinishedUpdateGoesAtTheNextStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("goes");
    // The dots of the version and of the file name turn into underscores: 1.6.0 gives 1_6_0, and
    // the ending .deb gives _deb.
    QTest::newRow("left by a killed download") << ".Paperloom-1_6_0-paperloom-1_6_0_deb.part" << "earlier" << true;
    QTest::newRow("as an earlier version named it") << "Paperloom-1_6_0-paperloom-1_6_0_deb.part" << "earlier" << true;
    QTest::newRow("the package downloaded whole") << "Paperloom-1_6_0-paperloom-1_6_0_deb" << "earlier" << false;
    QTest::newRow("written by this run") << ".Paperloom-1_6_0-paperloom-1_6_0_deb.part" << "now" << false;
    // Has the leading dot and the .part ending, but not the shape of a download's name. Going by
    // the ending alone would delete it.
    QTest::newRow("a name no download makes") << ".release.notes.part" << "earlier" << false;
    // In a regular expression "$" also matches just before a final line break, so a pattern closed
    // with it would take this name for a partial download.
    QTest::newRow("a line break after the name") << ".Paperloom-1_6_0-paperloom-1_6_0_deb.part\n" << "earlier"
                                                 << false;
    QTest::newRow("the folder outside the program's") << ".Paperloom-1_6_0-paperloom-1_6_0_deb.part" << "outside"
                                                       << false;
}

void TestNetworkDownloads::anUnfinishedUpdateGoesAtTheNextStart()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, goes);
    // The folder decides whether clean-up is allowed: "updates" under the cache location is the
    // program's own, while Downloads in the home folder is not, even with a matching file name in
    // it.
    const QString folder = kind == QLatin1String("outside")
        ? QDir::home().filePath(QStringLiteral("Downloads"))
        : QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(2400, 'u')), 2400);
        // Written out before the time is changed. Data still in the buffer would be written on
        // closing and move the modification time back to the present, and the file would then seem
        // to be from this run. Ten minutes back is well before this run began.
        QVERIFY(file.flush());
        // As a run that ended before this one began left it.
        if (kind != QLatin1String("now"))
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
    }
    {
        // The next start: the program's updater, its folder given.
        Updater updater;
        // The updater learns here which folder to look in; a fresh one is made for each row, as at
        // a program start.
        updater.setDownloadFolder(folder);
        // Gives clean-up that runs from the event loop time to happen. The rows whose file stays
        // need this as well, or they would pass merely because nothing had run yet.
        QTest::qWait(100);
        QCoreApplication::processEvents();
        QCOMPARE(QFileInfo::exists(path), !goes);
    }
    // Several rows use the same name in the same folder, so a file that was kept must not be there
    // for the next row.
    QFile::remove(path);
}

void TestNetworkDownloads::releaseNotesForLanguage_data()
{
    QTest::addColumn<QVariant>("notes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    const QVariantMap notes{ { "en", "English" }, { "de", "Deutsch" }, { "pt_BR", "Brasil" } };
    QTest::newRow("exact") << QVariant(notes) << "pt_BR" << "Brasil";
    // The dash is treated as an underscore, so both spellings find the pt_BR text.
    QTest::newRow("dash form") << QVariant(notes) << "pt-BR" << "Brasil";
    // There is no entry for de_AT, so the part before the underscore is tried next and finds "de".
    // A language with neither falls back to English, as the next row shows.
    QTest::newRow("base language") << QVariant(notes) << "de_AT" << "Deutsch";
    QTest::newRow("English otherwise") << QVariant(notes) << "fi" << "English";
    // Notes may also be a single text instead of a map; it is returned whatever the language. With
    // no notes at all the result is an empty text.
    QTest::newRow("one text") << QVariant(QStringLiteral("Only")) << "fi" << "Only";
    QTest::newRow("none") << QVariant() << "en" << "";
}

void TestNetworkDownloads::releaseNotesForLanguage()
{
    QFETCH(QVariant, notes);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // Needs no service or folder: the result depends on the arguments alone.
    Updater updater;
    QCOMPARE(updater.releaseNotesForLanguage(notes, language), expected);
}

void TestNetworkDownloads::isVersionBelow_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("below");
    // Compared as text, "1.5.10" would come before "1.5.9" because "1" sorts before "9". The parts
    // have to be compared as numbers, 9 against 10.
    QTest::newRow("numbers, not text") << "1.5.9" << "1.5.10" << true;
    QTest::newRow("newer") << "1.5.10" << "1.5.9" << false;
    QTest::newRow("equal") << "1.5.46" << "1.5.46" << false;
    QTest::newRow("shorter") << "1.5" << "1.5.1" << true;
    // A missing part counts as zero, so 1.5.0 is not below 1.5, whereas 1.5 in the row above is
    // below 1.5.1.
    QTest::newRow("trailing zero") << "1.5.0" << "1.5" << false;
    // An empty version to compare with puts nothing below it, so a missing value does not count as
    // a newer version.
    QTest::newRow("empty other") << "1.5.46" << "" << false;
    // The first part that differs decides: 0 is below 1, and the 99 further on no longer matters.
    QTest::newRow("major") << "0.9.99" << "1.0.0" << true;
}

void TestNetworkDownloads::isVersionBelow()
{
    QFETCH(QString, version);
    QFETCH(QString, other);
    QFETCH(bool, below);
    QCOMPARE(UpdateChecker::isVersionBelow(version, other), below);
}

// Supplies main with an application object, which the waits above need for their event loop. The
// .moc file is included below because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestNetworkDownloads)
#include "tst_network_downloads.moc"
