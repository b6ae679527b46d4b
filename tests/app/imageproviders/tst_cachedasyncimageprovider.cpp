/*
 * Drives the cover image provider and its download manager against a local fake service and a real
 * database in temporary folders, checking what each request yields and where the answer came from.
 * A test registers a picture with serve(), requests its address from a provider, and lets await()
 * run the event loop until the response finishes. Request counts on the fake service, coverReady
 * signals and a direct read of the cover table then tell a network answer from a database or
 * memory one. The fixture shares its service, database and network manager between tests, so cover
 * names are kept distinct where requests are counted. The memory test starts a second process of
 * this same program and reads the figures it prints.
 */
#include "../../childrun.h"
#include "../../processtree.h"
#include "cachedasyncimageprovider.h"
#include "comictestsupport.h"
#include "databasebackend.h"
#include "datastore.h"
#include "downloadmanager.h"
#include "fakeservice.h"
#include "servicehosts.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickTextureFactory>
#include <QtQuick/QQuickView>
#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

using ComicTest::png;

// Twice as wide as high, with a natural size of 100x50; the sizes expected in svgRenderedPerSize
// follow from that ratio.
const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0 0 100 50\">"
                       "<rect width=\"100\" height=\"50\" fill=\"#3366cc\"/></svg>";

// What remains of a response once await() has deleted it. A wait that runs out leaves finished
// false, and a response without a texture leaves image null.
struct Answer
{
    bool finished = false;
    QImage image;
    QString error;
};

// Takes ownership of the response and deletes it on return, so a caller must not touch its pointer
// afterwards. Waiting runs the event loop, which lets network and database answers reach this
// thread. The cast needs a response that came from CachedAsyncImageProvider.
Answer await(QQuickImageResponse *raw, int timeout = 20000)
{
    std::unique_ptr<CachedAsyncImageResponse> response(static_cast<CachedAsyncImageResponse *>(raw));
    Answer answer;
    answer.finished = QTest::qWaitFor([&] { return response->isFinished(); }, timeout);
    answer.error = response->errorString();
    // textureFactory() hands over a factory that the caller must delete. It may be null, and then
    // the image stays null, which the refusal tests check for.
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    if (factory)
        answer.image = factory->image();
    return answer;
}

// A cover as large as the service may send one: flat, so that its bytes
// stay small however many pixels it declares.
QByteArray largeCover(const QSize &size, const char *format)
{
    // RGB32 takes 4 bytes a pixel, so a 5600x5600 cover is about 125 MB here, while its flat
    // colour encodes to a small fraction of that.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2a, 0x4d, 0x69));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// Guards decodeThreads, because a message handler runs in whichever thread logs the message.
QMutex decodeThreadsLock;
QList<QThread *> decodeThreads;
// Null until qInstallMessageHandler() has returned, which is why recordDecodes() tests it before
// calling on.
QtMessageHandler previousHandler = nullptr;

// Notes the thread that logged a decode and swallows that message; other messages go on to the
// handler that was installed before.
void recordDecodes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Ties the test to the wording of the provider's debug message. If that text changes, the list
    // stays empty and rasterDecodedOffGuiThread fails on its isEmpty() check.
    if (message.startsWith(QLatin1String("decoding image bytes"))) {
        QMutexLocker locker(&decodeThreadsLock);
        decodeThreads.append(QThread::currentThread());
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first and
// cleanupTestCase last, and calls a slot ending in _data to fill the rows of its namesake. Covers
// stored by one test are still in the database for the next, so a reused name may be answered
// without a download.
class TestCachedAsyncImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void concurrentRequestsMakeOneDownload();
    void memoryAndDatabaseHits();
    void svgRenderedPerSize();
    void rasterSizes_data();
    void rasterSizes();
    void emptyIdFinishesAtOnce();
    void refusedIds_data();
    void refusedIds();
    void coverInBooksFolder();
    void redirectsStayOnServiceHosts_data();
    void redirectsStayOnServiceHosts();
    void httpErrorFinishes();
    void timeoutFinishes();
    void oversizedBodyAborted();
    void htmlBodyNeitherStoredNorKept();
    void rasterDecodedOffGuiThread();
    void downloadManagerDeduplicates();
    void decodedAtTheSizeAsked_data();
    void decodedAtTheSizeAsked();
    void cacheBoundedByBytes();
    void shelfOfLargeCovers_data();
    void shelfOfLargeCovers();
    void showShelfAndTell();

private:
    // Sets exists only when the database has answered. Callers therefore preset it to the opposite
    // of what they expect, so that a wait that runs out fails the test instead of passing it.
    QByteArray storedCover(const QString &url, bool *exists);
    QString serve(const QString &name, const QByteArray &bytes, const QByteArray &type, int delayMs = 0);

    // The database lives in m_dir, and m_books is the one folder that file addresses are tested
    // against. Both are deleted with the fixture, after cleanupTestCase has deleted the database
    // thread.
    QTemporaryDir m_dir;
    QTemporaryDir m_books;
    FakeService m_fake;
    QNetworkAccessManager m_manager;
};

void TestCachedAsyncImageProvider::initTestCase()
{
    // Moves the standard locations to test folders. It must come before they are used, since
    // cleanupTestCase deletes the application's local data folder recursively.
    QStandardPaths::setTestModeEnabled(true);
    DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return QByteArray(); }});
    QVERIFY(m_dir.isValid() && m_books.isValid());
    DataBase::setBooksFolder(m_books.path());
    DataStore::instance()->openDatabase(m_dir.path());
    // Opening completes later, so the event loop runs until the store reports ready; the tests
    // that follow read and write covers at once.
    QVERIFY(QTest::qWaitFor([] { return DataStore::instance()->ready(); }, 20000));
    // Started before the settings are written, because they record the address it listens on.
    QVERIFY(m_fake.start());
    // The program's service is the fake one, as a test profile points it:
    // pictures come from its host alone.
    QSettings settings;
    settings.setValue(QStringLiteral("service/apiUrl"), m_fake.url().toString());
    settings.setValue(QStringLiteral("service/webUrl"), m_fake.url().toString());
    // Writes the settings out now, so that other QSettings objects, created later by the code
    // under test, find the fake service's address.
    settings.sync();
}

void TestCachedAsyncImageProvider::cleanupTestCase()
{
    // The store outlives the application object; its database goes while
    // the application still runs.
    delete DataStore::instance()->databaseThread();
    // Comes after the database thread is gone, so that nothing in it still uses the folder. Test
    // mode, set in initTestCase, keeps this away from the user's own data.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
}

// Registers a picture under covers/ and returns the address to request it by. The handler captures
// its values by copy because it is called long after this method has returned.
QString TestCachedAsyncImageProvider::serve(const QString &name, const QByteArray &bytes, const QByteArray &type,
                                           int delayMs)
{
    m_fake.on("GET", QStringLiteral("covers/") + name, [bytes, type, delayMs](const FakeRequest &) {
        FakeResponse response = FakeResponse::bytes(bytes, type);
        // Holding the answer back keeps a download under way long enough for a test to ask again
        // meanwhile, or for a timeout to strike.
        response.delayMs = delayMs;
        return response;
    });
    return m_fake.url(QStringLiteral("covers/") + name).toString();
}

QByteArray TestCachedAsyncImageProvider::storedCover(const QString &url, bool *exists)
{
    // Three states: -1 for no answer yet, 0 for no row, 1 for a row found. Both values are shared
    // with the lambda, since the query may still run after this method has stopped waiting and its
    // locals are gone.
    auto found = std::make_shared<std::atomic<int>>(-1);
    auto bytes = std::make_shared<QByteArray>();
    DataStore::instance()->databaseThread()->call([url, found, bytes](DataBase *db) {
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("SELECT cover FROM cover_image WHERE url = :url"));
        query.bindValue(QStringLiteral(":url"), url);
        // The bytes are assigned before the atomic is set, so whoever sees 1 also sees the
        // complete cover. A query that fails gives 0, just as an absent row does.
        if (query.exec() && query.next()) {
            *bytes = query.value(0).toByteArray();
            *found = 1;
        } else {
            *found = 0;
        }
    });
    // Returns without touching exists, which leaves the caller's preset value to fail its check.
    if (!QTest::qWaitFor([&] { return found->load() >= 0; }, 10000))
        return {};
    *exists = found->load() == 1;
    return *bytes;
}

void TestCachedAsyncImageProvider::concurrentRequestsMakeOneDownload()
{
    const QByteArray bytes = png(QSize(40, 60));
    // The 300 ms delay keeps the first download in flight while the second and third requests
    // arrive, so they have to join it.
    const QString url = serve("one.png", bytes, "image/png", 300);
    CachedAsyncImageProvider provider(&m_manager);
    QList<QQuickImageResponse *> responses;
    for (int i = 0; i < 3; ++i)
        responses << provider.requestImageResponse(url, QSize());
    // The first await() runs the event loop for the other two responses as well, so those may have
    // finished by the time their turn comes.
    for (auto *response : responses) {
        const Answer answer = await(response);
        QVERIFY(answer.finished);
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.image.size(), QSize(40, 60));
    }
    QCOMPARE(m_fake.requestCount("GET", "covers/one.png"), 1);
    bool exists = false;
    // The database holds the encoded bytes exactly as the service sent them, not a picture encoded
    // anew.
    QCOMPARE(storedCover(url, &exists), bytes);
    QVERIFY(exists);
}

void TestCachedAsyncImageProvider::memoryAndDatabaseHits()
{
    const QString url = serve("hits.png", png(QSize(30, 30)), "image/png");
    {
        CachedAsyncImageProvider provider(&m_manager);
        QCOMPARE(await(provider.requestImageResponse(url, QSize())).image.size(), QSize(30, 30));
        // Created after the first answer, so the database lookup belonging to that request is not
        // counted.
        QSignalSpy databaseAnswers(DataStore::instance(), &DataStore::coverReady);
        // From memory: answered before the call returns, no database read.
        auto *response = static_cast<CachedAsyncImageResponse *>(provider.requestImageResponse(url, QSize()));
        // Checked before the event loop runs again: a memory hit must finish within
        // requestImageResponse() itself.
        QVERIFY(response->isFinished());
        QCOMPARE(await(response).image.size(), QSize(30, 30));
        // Gives a late database answer time to show up; without the pause, a count of zero would
        // prove little.
        QTest::qWait(100);
        QCOMPARE(databaseAnswers.count(), 0);
    }
    // A new provider has empty memory: the database answers, not the network.
    CachedAsyncImageProvider fresh(&m_manager);
    QSignalSpy databaseAnswers(DataStore::instance(), &DataStore::coverReady);
    QCOMPARE(await(fresh.requestImageResponse(url, QSize())).image.size(), QSize(30, 30));
    QCOMPARE(databaseAnswers.count(), 1);
    // Counts over the whole test: one download served both providers.
    QCOMPARE(m_fake.requestCount("GET", "covers/hits.png"), 1);
}

void TestCachedAsyncImageProvider::svgRenderedPerSize()
{
    const QString url = serve("shape.svg", svg, "image/svg+xml");
    CachedAsyncImageProvider provider(&m_manager);
    // Both sizes are requested before either is awaited, so one download has to serve two
    // different renderings.
    auto *small = provider.requestImageResponse(url, QSize(100, 100));
    auto *large = provider.requestImageResponse(url, QSize(400, 200));
    // The drawing is fitted into the box with its ratio kept: 100x100 allows a scale of 1 by width
    // and 2 by height, and the smaller gives 100x50. At 400x200 it is drawn larger than its
    // natural size.
    QCOMPARE(await(small).image.size(), QSize(100, 50));
    QCOMPARE(await(large).image.size(), QSize(400, 200));
    // A height of zero leaves that side free: 60 wide at 2:1 gives 30 high.
    QCOMPARE(await(provider.requestImageResponse(url, QSize(60, 0))).image.size(), QSize(60, 30));
    const Answer natural = await(provider.requestImageResponse(url, QSize()));
    QCOMPARE(natural.image.size(), QSize(100, 50));
    // The centre pixel must have the fill colour, which shows that the shape was drawn and not
    // just an image of the right size made.
    QCOMPARE(QColor(natural.image.pixel(50, 25)), QColor(0x33, 0x66, 0xcc));
    QCOMPARE(m_fake.requestCount("GET", "covers/shape.svg"), 1);
}

void TestCachedAsyncImageProvider::rasterSizes_data()
{
    // The picture is 200x100. Fitting it into 50x300 compares 50/200 with 300/100 and takes the
    // smaller, 0.25, for 50x25. A side of zero is free, so a height of 20 alone gives 40x20; with
    // both sides zero or invalid the natural size stands.
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("invalid is natural") << QSize(-1, -1) << QSize(200, 100);
    QTest::newRow("fit") << QSize(50, 300) << QSize(50, 25);
    QTest::newRow("width alone") << QSize(50, 0) << QSize(50, 25);
    QTest::newRow("height alone") << QSize(0, 20) << QSize(40, 20);
    QTest::newRow("both zero") << QSize(0, 0) << QSize(200, 100);
}

void TestCachedAsyncImageProvider::rasterSizes()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    // The rows share one name, so later rows may be answered from the database; for that reason no
    // request count is checked here.
    const QString url = serve("wide.png", png(QSize(200, 100)), "image/png");
    CachedAsyncImageProvider provider(&m_manager);
    const Answer answer = await(provider.requestImageResponse(url, requested));
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.image.size(), expected);
}

void TestCachedAsyncImageProvider::emptyIdFinishesAtOnce()
{
    CachedAsyncImageProvider provider(&m_manager);
    QSignalSpy databaseAnswers(DataStore::instance(), &DataStore::coverReady);
    auto *response = static_cast<CachedAsyncImageResponse *>(provider.requestImageResponse(QString(), QSize()));
    // An empty id must be finished on return, with a null image and no database lookup.
    QVERIFY(response->isFinished());
    const Answer answer = await(response);
    QVERIFY(answer.image.isNull());
    QTest::qWait(100);
    QCOMPARE(databaseAnswers.count(), 0);
}

void TestCachedAsyncImageProvider::refusedIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("plain http elsewhere") << QStringLiteral("http://covers.example.com/a.png");
    // A service record's picture address reaches the service's hosts alone.
    QTest::newRow("https elsewhere") << QStringLiteral("https://covers.example.com/a.png");
    QUrl otherPort = m_fake.url(QStringLiteral("covers/a.png"));
    // Picks a neighbouring port. Port 65535 is the highest there is, so from there the step goes
    // down to 65534.
    otherPort.setPort(otherPort.port() == 65535 ? 65534 : otherPort.port() + 1);
    QTest::newRow("another service of this computer") << otherPort.toString();
    QUrl otherScheme = m_fake.url(QStringLiteral("covers/a.png"));
    otherScheme.setScheme(QStringLiteral("https"));
    QTest::newRow("the service's host over another scheme") << otherScheme.toString();
    // The same machine under another name: hosts are compared as written, not by where they lead.
    // The row depends on the fake service's address containing 127.0.0.1.
    QTest::newRow("another name of this computer")
        << m_fake.url(QStringLiteral("covers/a.png")).toString().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    QTest::newRow("data") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    QTest::newRow("qrc") << QStringLiteral("qrc:/qt/qml/PaperloomDesktop/icons/logo.png");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png");
    QTest::newRow("file outside the books folder")
        << QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/SOURCES.md")).toString();
    // Climbs out of the temporary folder, in which the books folder lies, by a parent step; with
    // /tmp as that folder the path leads to /etc/passwd.
    QTest::newRow("escape from the books folder")
        << QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/../etc/passwd")).toString();
}

void TestCachedAsyncImageProvider::refusedIds()
{
    QFETCH(QString, id);
    // Drops what earlier tests and rows requested, so that the count of zero below speaks for this
    // id alone.
    m_fake.clearRequests();
    CachedAsyncImageProvider provider(&m_manager);
    QSignalSpy databaseAnswers(DataStore::instance(), &DataStore::coverReady);
    const Answer answer = await(provider.requestImageResponse(id, QSize()));
    QVERIFY(answer.finished);
    QVERIFY(!answer.error.isEmpty());
    QVERIFY(answer.image.isNull());
    // The refusal comes before both lookups: neither the database nor the service is asked.
    QCOMPARE(databaseAnswers.count(), 0);
    QCOMPARE(m_fake.requests().size(), 0);
    // The download manager refuses it on its own too.
    QSignalSpy failed(provider.downloadManager(), &DownloadManager::failed);
    QSignalSpy ready(provider.downloadManager(), &DownloadManager::ready);
    provider.downloadManager()->append(id);
    // wait() returns true only for a signal emitted while it waits, so this also requires append()
    // to report the refusal later from the event loop, not from within the call.
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(), id);
    QCOMPARE(ready.count(), 0);
}

void TestCachedAsyncImageProvider::coverInBooksFolder()
{
    const QString path = m_books.filePath(QStringLiteral("cover-7.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png(QSize(12, 18)));
    // Closing flushes the picture to disk before the provider reads it through its file address.
    file.close();
    CachedAsyncImageProvider provider(&m_manager);
    const Answer answer = await(provider.requestImageResponse(QUrl::fromLocalFile(path).toString(), QSize()));
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.image.size(), QSize(12, 18));
}

// A service's picture that its host redirects is fetched from where it
// leads only when that is a host of the service too: elsewhere, nothing is
// asked of it, and the picture fails as one refused from the start does.
void TestCachedAsyncImageProvider::redirectsStayOnServiceHosts_data()
{
    QTest::addColumn<bool>("elsewhere");
    QTest::addColumn<bool>("throughQml");
    QTest::newRow("to another host, by the cover cache") << true << false;
    QTest::newRow("to another host, by the engine's own loads") << true << true;
    QTest::newRow("to the service's own host, by the cover cache") << false << false;
    QTest::newRow("to the service's own host, by the engine's own loads") << false << true;
}

void TestCachedAsyncImageProvider::redirectsStayOnServiceHosts()
{
    QFETCH(bool, elsewhere);
    QFETCH(bool, throughQml);
    // A second service with an address of its own. It would deliver the picture if asked, so an
    // empty request list proves that the redirect was not followed.
    FakeService other;
    QVERIFY(other.start());
    const QByteArray bytes = png(QSize(30, 20));
    other.on("GET", "covers/moved.png", [bytes](const FakeRequest &) { return FakeResponse::bytes(bytes, "image/png"); });
    serve("moved.png", bytes, "image/png");
    const QString target = (elsewhere ? other.url(QStringLiteral("covers/moved.png"))
                                      : m_fake.url(QStringLiteral("covers/moved.png")))
                               .toString();
    // A name for each row, so no cover stored by an earlier row can answer and the count of 1
    // below holds. For example, "to another host, by the cover cache" becomes
    // redirected-to-another-host-by-the-cover-cache.png.
    const QString name = QStringLiteral("redirected-%1.png").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                             .remove(QLatin1Char(',')).remove(QLatin1Char('\''));
    m_fake.on("GET", QStringLiteral("covers/") + name, [target](const FakeRequest &) {
        FakeResponse response = FakeResponse::bytes("moved", "text/plain", 302);
        response.location = target.toUtf8();
        return response;
    });
    const QString url = m_fake.url(QStringLiteral("covers/") + name).toString();
    QImage image;
    if (throughQml) {
        // What the QML engine loads itself goes through the same guard.
        ServicePicturesNetwork factory;
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        // Declared after the manager and so destroyed before it; the manager would otherwise
        // delete the reply as its child first, and the pointer would delete it again.
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(url))));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
        if (reply->error() == QNetworkReply::NoError)
            image = QImage::fromData(reply->readAll());
    } else {
        CachedAsyncImageProvider provider(&m_manager);
        const Answer answer = await(provider.requestImageResponse(url, QSize()));
        QVERIFY(answer.finished);
        // An error must be present exactly when the redirect leads elsewhere.
        QCOMPARE(answer.error.isEmpty(), !elsewhere);
        image = answer.image;
    }
    // The first address belongs to the service, so it is asked once whether or not its redirect is
    // then followed.
    QCOMPARE(m_fake.requestCount("GET", QStringLiteral("covers/") + name), 1);
    if (elsewhere) {
        QVERIFY(image.isNull());
        QCOMPARE(other.requests().size(), 0);
    } else {
        QCOMPARE(image.size(), QSize(30, 20));
    }
}

void TestCachedAsyncImageProvider::httpErrorFinishes()
{
    m_fake.on("GET", "covers/missing.png", [](const FakeRequest &) { return FakeResponse::bytes("gone", "text/plain", 404); });
    const QString url = m_fake.url("covers/missing.png").toString();
    CachedAsyncImageProvider provider(&m_manager);
    QSignalSpy failed(provider.downloadManager(), &DownloadManager::failed);
    const Answer answer = await(provider.requestImageResponse(url, QSize()));
    QVERIFY(answer.finished);
    QVERIFY(!answer.error.isEmpty());
    QCOMPARE(failed.count(), 1);
    // Preset to true so that a database that does not answer in time fails the check below.
    bool exists = true;
    storedCover(url, &exists);
    QVERIFY(!exists);
    // Nothing was kept: the next request goes out again.
    await(provider.requestImageResponse(url, QSize()));
    QCOMPARE(m_fake.requestCount("GET", "covers/missing.png"), 2);
}

void TestCachedAsyncImageProvider::timeoutFinishes()
{
    // A manager of its own, because a 300 ms limit on the shared one would carry over to other
    // tests. It is declared before the provider and so outlives it.
    QNetworkAccessManager impatient;
    impatient.setTransferTimeout(300);
    // The answer is due after 3000 ms, ten times the transfer limit, so the request has to end by
    // the timeout.
    const QString url = serve("slow.png", png(QSize(5, 5)), "image/png", 3000);
    CachedAsyncImageProvider provider(&impatient);
    const Answer answer = await(provider.requestImageResponse(url, QSize()), 10000);
    QVERIFY(answer.finished);
    QVERIFY(!answer.error.isEmpty());
    QVERIFY(answer.image.isNull());
}

void TestCachedAsyncImageProvider::oversizedBodyAborted()
{
    QByteArray huge = png(QSize(8, 8));
    // A valid PNG followed by as many zero bytes as the limit allows, so the body exceeds the
    // limit by the size of the PNG. Since it starts as a proper image, its size is what gets it
    // refused.
    huge.append(QByteArray(DownloadManager::MaxBodyBytes, '\0'));
    const QString url = serve("huge.png", huge, "image/png");
    CachedAsyncImageProvider provider(&m_manager);
    const Answer answer = await(provider.requestImageResponse(url, QSize()));
    QVERIFY(answer.finished);
    QCOMPARE(answer.error, QStringLiteral("Image larger than 16 MiB"));
    bool exists = true;
    storedCover(url, &exists);
    QVERIFY(!exists);
}

void TestCachedAsyncImageProvider::htmlBodyNeitherStoredNorKept()
{
    // The address ends in .png but the body is a web page, so the name alone must not make it pass
    // as a picture.
    const QString url = serve("page.png", "<html><body>Sign in first</body></html>", "text/html");
    CachedAsyncImageProvider provider(&m_manager);
    const Answer answer = await(provider.requestImageResponse(url, QSize()));
    QVERIFY(answer.finished);
    QCOMPARE(answer.error, QStringLiteral("Not an image: %1").arg(url));
    bool exists = true;
    storedCover(url, &exists);
    QVERIFY(!exists);
    const Answer again = await(provider.requestImageResponse(url, QSize()));
    QVERIFY(!again.error.isEmpty());
    // Two requests, two downloads: the refused body was kept neither in memory nor in the
    // database.
    QCOMPARE(m_fake.requestCount("GET", "covers/page.png"), 2);
}

void TestCachedAsyncImageProvider::rasterDecodedOffGuiThread()
{
    // The decode message is a debug message of this category, so the category has to be enabled
    // before the request for the handler to see it.
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.images.cached.debug=true"));
    previousHandler = qInstallMessageHandler(recordDecodes);
    const QString url = serve("thread.png", png(QSize(64, 64)), "image/png");
    CachedAsyncImageProvider provider(&m_manager);
    const Answer answer = await(provider.requestImageResponse(url, QSize()));
    // The handler and the filter rules are put back before the checks, because a failing QCOMPARE
    // returns from the test at once.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(answer.image.size(), QSize(64, 64));
    QMutexLocker locker(&decodeThreadsLock);
    // Without this, a run in which no decode was recorded would pass the loop below unnoticed.
    QVERIFY(!decodeThreads.isEmpty());
    for (QThread *thread : std::as_const(decodeThreads))
        QVERIFY(thread != QCoreApplication::instance()->thread());
}

void TestCachedAsyncImageProvider::downloadManagerDeduplicates()
{
    const QString url = serve("dedup.png", png(QSize(3, 3)), "image/png", 200);
    // Differs from the first address by case alone. Paths are case-sensitive, so the two count as
    // separate downloads.
    QString other = url;
    other.replace(QStringLiteral("dedup"), QStringLiteral("DEDUP"));
    m_fake.on("GET", "covers/DEDUP.png", [](const FakeRequest &) { return FakeResponse::bytes("x", "image/png"); });
    DownloadManager downloads(&m_manager);
    QSignalSpy ready(&downloads, &DownloadManager::ready);
    // Qt Test fails the test if an announced message does not come, so this also checks that the
    // second append() was recognised as a duplicate. The message appears only while the category
    // is enabled, as it is around the appends.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^url already in queue")));
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.images.downloads.debug=true"));
    downloads.append(url);
    downloads.append(url);
    downloads.append(other);
    QLoggingCategory::setFilterRules(QString());
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 10000);
    // Time for a third signal to arrive, should the duplicate have been downloaded after all.
    QTest::qWait(300);
    QCOMPARE(ready.count(), 2);
    QCOMPARE(m_fake.requestCount("GET", "covers/dedup.png"), 1);
    QCOMPARE(m_fake.requestCount("GET", "covers/DEDUP.png"), 1);
    // Duplicates are merged only while the address is queued: once its download is done, appending
    // it again fetches it again.
    downloads.append(url);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 10000);
    QCOMPARE(m_fake.requestCount("GET", "covers/dedup.png"), 2);
}

void TestCachedAsyncImageProvider::decodedAtTheSizeAsked_data()
{
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // A shelf's card asks for its cover at the size the card draws it.
    QTest::newRow("service cover on a card") << QSize(5600, 5600) << QByteArray("JPG") << QSize(140, 201)
                                             << QSize(140, 140);
    // Fitting 1600x2560 into 140x201 is limited by the height: 201/2560 of 1600 is 125.6, cut to
    // 125.
    QTest::newRow("ordinary cover on a card") << QSize(1600, 2560) << QByteArray("JPG") << QSize(140, 201)
                                              << QSize(125, 201);
    // With the height free, 264/1600 of 2560 is 422.4, cut to 422.
    QTest::newRow("ordinary cover in the details") << QSize(1600, 2560) << QByteArray("JPG") << QSize(264, 0)
                                                   << QSize(264, 422);
    QTest::newRow("PNG cover on a card") << QSize(3000, 4500) << QByteArray("PNG") << QSize(140, 201)
                                         << QSize(134, 201);
    // Without a size asked, a cover comes at its own size, within bounds.
    QTest::newRow("no size asked") << QSize(1600, 2560) << QByteArray("JPG") << QSize() << QSize(1600, 2560);
    // The cover is square, so both sides come down to MaxUnsizedSide.
    QTest::newRow("no size asked of a service cover")
        << QSize(5600, 5600) << QByteArray("JPG") << QSize()
        << QSize(CachedAsyncImageProvider::MaxUnsizedSide, CachedAsyncImageProvider::MaxUnsizedSide);
}

void TestCachedAsyncImageProvider::decodedAtTheSizeAsked()
{
    QFETCH(QSize, cover);
    QFETCH(QByteArray, format);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    const QString name = QStringLiteral("sized-%1.img").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    // The PNG row is served as image/jpeg too, so decoding must go by the bytes and not by the
    // declared type.
    const QString url = serve(name, largeCover(cover, format.constData()), "image/jpeg");
    // The second provider starts with empty memory: the database answers.
    for (int round = 0; round < 2; ++round) {
        CachedAsyncImageProvider provider(&m_manager);
        // Held here instead of passed to await(), because the checks need the response's own
        // image() as well as its texture.
        std::unique_ptr<CachedAsyncImageResponse> response(
            static_cast<CachedAsyncImageResponse *>(provider.requestImageResponse(url, requested)));
        QVERIFY(QTest::qWaitFor([&] { return response->isFinished(); }, 20000));
        QCOMPARE(response->errorString(), QString());
        // The picture held is the one drawn: decoded at that size, not
        // whole and scaled for the texture.
        QCOMPARE(response->image().size(), expected);
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        QCOMPARE(factory->image().size(), expected);
        // The cache accounts for this one picture at its drawn size and nothing more; a whole
        // decoded cover kept beside it would show here.
        QCOMPARE(provider.decodedBytes(), response->image().sizeInBytes());
        // Asked again, from memory at once.
        std::unique_ptr<CachedAsyncImageResponse> again(
            static_cast<CachedAsyncImageResponse *>(provider.requestImageResponse(url, requested)));
        QVERIFY(again->isFinished());
        QCOMPARE(again->image().size(), expected);
        // Still one download after both rounds, so the second provider's bytes came from the
        // database.
        QCOMPARE(m_fake.requestCount("GET", QStringLiteral("covers/") + name), 1);
    }
}

void TestCachedAsyncImageProvider::cacheBoundedByBytes()
{
    // Forty ordinary covers at their own size: 16 MB each decoded, far more
    // than the caches may hold together.
    const QByteArray bytes = largeCover(QSize(1600, 2560), "JPG");
    CachedAsyncImageProvider provider(&m_manager);
    QStringList urls;
    // Forty names for the same bytes, so the caches see forty different covers: about 655 MB if
    // all stayed decoded.
    for (int i = 0; i < 40; ++i)
        urls << serve(QStringLiteral("bound-%1.jpg").arg(i), bytes, "image/jpeg");
    for (const QString &url : std::as_const(urls)) {
        const Answer answer = await(provider.requestImageResponse(url, QSize()));
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.image.size(), QSize(1600, 2560));
        // Checked after each cover and not just at the end, so that a passing excess over the
        // bound is caught as well.
        QVERIFY2(provider.decodedBytes() <= CachedAsyncImageProvider::MaxDecodedBytes,
                 qPrintable(QString::number(provider.decodedBytes())));
        QVERIFY(provider.encodedBytes() <= CachedAsyncImageProvider::MaxEncodedBytes);
    }
    // What the cache let go comes from the database again, not the network.
    QSignalSpy databaseAnswers(DataStore::instance(), &DataStore::coverReady);
    // Asks for the first cover, the oldest one, at a size not asked before; the request count must
    // stay at 1.
    QCOMPARE(await(provider.requestImageResponse(urls.first(), QSize(140, 201))).image.size(), QSize(125, 201));
    QCOMPARE(m_fake.requestCount("GET", QStringLiteral("covers/bound-0.jpg")), 1);
}

void TestCachedAsyncImageProvider::shelfOfLargeCovers_data()
{
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QByteArray>("format");
    // 30 of these held 3.6 GB once.
    QTest::newRow("service covers of 5600x5600") << QSize(5600, 5600) << QByteArray("JPG");
    // 16 MB a cover once.
    QTest::newRow("ordinary covers of 1600x2560") << QSize(1600, 2560) << QByteArray("JPG");
    QTest::newRow("PNG covers of 5600x5600") << QSize(5600, 5600) << QByteArray("PNG");
}

// A shelf of thirty large covers, shown as the cards show them, in a process
// of its own whose memory is watched: it grows by little more than the
// pictures drawn, and the caches stay within their bounds.
void TestCachedAsyncImageProvider::shelfOfLargeCovers()
{
    // Writes the cover to a file, runs showShelfAndTell in a child process with that file's path
    // in its environment, and then judges the child's peak memory and the figures it printed.
    QFETCH(QSize, cover);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cover.img"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(largeCover(cover, format.constData())) > 0);
    }
    qInfo().noquote() << "cover of" << QFileInfo(path).size() << "bytes";

    QProcessEnvironment env;
    env.insert(QStringLiteral("PAPERLOOM_SHELF_COVER"), path);
    // The child points the settings at a fake service of its own: in a home
    // of its own, so that this process keeps its service.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("home")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    // Past the ceiling the child is ended: such a shelf once took gigabytes.
    const qint64 ceiling = qint64(1536) << 20;
    const ChildRun::WatchedResult run =
        ChildRun::runWatched(QStringLiteral("showShelfAndTell"), env, 120000, ceiling, 20);
    const qint64 peak = run.peakBytes;

    const qint64 mib = 1 << 20;
    // The names read with valueOf() are those showShelfAndTell prints, so the two must be changed
    // together.
    const qint64 before = ChildRun::valueOf(run.output, "before").toLongLong();
    qInfo().noquote() << "peak" << peak / mib << "MiB, before the covers" << before / mib << "MiB, in" << run.ms << "ms";
    if (run.exitCode != 0)
        qInfo().noquote() << "the child said:\n" << run.output.right(4000) << "\n" << run.errors.right(4000);
    // Checked ahead of the other results, so that a child ended for its memory is reported as that
    // and not as one that merely did not finish.
    QVERIFY2(peak <= ceiling, qPrintable(QStringLiteral("ended at %1 MiB").arg(peak / mib)));
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still showing after %1 ms").arg(run.ms)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ChildRun::valueOf(run.output, "shown").toInt(), 30);
    // A figure that was not printed would read as 0 and count the child's entire memory as growth.
    // The limit below leaves room for one 5600x5600 cover decoded whole (about 120 MiB) but not
    // for two at once.
    QVERIFY(before > 0);
    // The covers drawn take 30 x 140 x 201 x 4 bytes (3.4 MB); decoding
    // takes a little more for a moment.
    QVERIFY2(peak - before < 160 * mib, qPrintable(QStringLiteral("grew by %1 MiB").arg((peak - before) / mib)));
    const qint64 decoded = ChildRun::valueOf(run.output, "decoded").toLongLong();
    // The bound is thirty cards at 4 bytes a pixel, 3,376,800 bytes. Square covers need less:
    // 140x140 each, 2,352,000 in all.
    QVERIFY2(decoded > 0 && decoded <= 30 * 140 * 201 * 4, qPrintable(QString::number(decoded)));
    QVERIFY(ChildRun::valueOf(run.output, "encoded").toLongLong() <= CachedAsyncImageProvider::MaxEncodedBytes);
}

// The child's part of the case above; skipped in an ordinary run.
void TestCachedAsyncImageProvider::showShelfAndTell()
{
    // The variable set by shelfOfLargeCovers marks the child process; this slot is listed like the
    // others and so runs in the parent too, where it skips.
    const QString path = qEnvironmentVariable("PAPERLOOM_SHELF_COVER");
    if (path.isEmpty())
        QSKIP("run by shelfOfLargeCovers in a process of its own");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringList urls;
    for (int i = 0; i < 30; ++i)
        urls << serve(QStringLiteral("shelf-%1.jpg").arg(i), bytes, "image/jpeg");

    QQuickView view;
    // The engine takes ownership of the provider, so it is not deleted here and stays usable for
    // the figures below while the view lives.
    auto *provider = new CachedAsyncImageProvider(&m_manager);
    view.engine()->addImageProvider(QStringLiteral("cached"), provider);
    // The cards' pictures as the rounded image asks for them: at the size
    // drawn, loaded asynchronously.
    QQmlComponent component(view.engine());
    // An Image adds to shown only when it becomes Ready, so one that fails to load keeps the count
    // below thirty and the wait below runs out.
    component.setData("import QtQuick\n"
                      "Grid {\n"
                      "  property var urls: []\n"
                      "  property int shown: 0\n"
                      "  columns: 10\n"
                      "  Repeater {\n"
                      "    model: urls\n"
                      "    Image {\n"
                      "      required property string modelData\n"
                      "      width: 140; height: 201\n"
                      "      sourceSize: Qt.size(140, 201)\n"
                      "      fillMode: Image.PreserveAspectFit\n"
                      "      asynchronous: true\n"
                      "      source: \"image://cached/\" + modelData\n"
                      "      onStatusChanged: if (status === Image.Ready) parent.shown++\n"
                      "    }\n"
                      "  }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/shelf.qml")));
    // Declared after the view and the component, so the grid is destroyed before the engine it
    // belongs to.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("urls"), urls}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *grid = qobject_cast<QQuickItem *>(object.get());
    // Sets the visual parent only, which is what makes the grid appear; the unique_ptr still owns
    // it.
    grid->setParentItem(view.contentItem());
    // Ten columns of 140 fill the width of 1400, and three rows of 201 take 603 of the 804 high,
    // so the thirty covers are all in view.
    view.resize(1400, 402 * 2);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Read once the window is exposed, so that what the window itself costs is not charged to the
    // covers.
    const qint64 before = ProcessTree::residentMemory(QCoreApplication::applicationPid());
    // Shorter than the 120 seconds the parent allows, so a shelf that does not fill up is reported
    // by this check before the parent gives up on the child.
    QVERIFY(QTest::qWaitFor([&] { return grid->property("shown").toInt() == 30; }, 90000));
    // Drawn once, so that the textures are made too.
    QVERIFY(!view.grabWindow().isNull());
    // One name and value a line, the form in which shelfOfLargeCovers looks them up.
    std::printf("before %lld\nshown %d\ndecoded %lld\nencoded %lld\n", before, grid->property("shown").toInt(),
                provider->decodedBytes(), provider->encodedBytes());
    // Output to a pipe is buffered in blocks; flushing hands the figures over now and not at exit.
    std::fflush(stdout);
}

// Supplies main() with an application object, which the event loop, the network and the view need.
// The moc output is included below because the Q_OBJECT class is declared in a source file, not in
// a header.
QTEST_MAIN(TestCachedAsyncImageProvider)
#include "tst_cachedasyncimageprovider.moc"
