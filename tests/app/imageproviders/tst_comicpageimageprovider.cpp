/*
 * Checks how ComicPageImageProvider turns an id of the form "key/page" into a decoded picture.
 * Tests register an archive path and a list of page names with the static addBook, build ids from
 * the key it returns, wait for the response and drop the key with removeBook. The registry belongs
 * to the class, not to a provider object, so a key works with whichever provider is asked. Other
 * tests cover scaling, key numbering, the size of the thread pool, memory hand-back and real
 * archives read through ComicArchive, including many requests in flight together.
 */
#include "comicpageimageprovider.h"
#include "comictestsupport.h"
#include "freedmemory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using ComicTest::Answer;
using ComicTest::await;

namespace {

QString dataComic(const QString &name)
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/comic/") + name;
}

// Keeps the order of contents.pages, so page number i in an id and contents.pages.at(i) mean the
// same page.
QStringList pathsOf(const ComicArchive::Contents &contents)
{
    QStringList paths;
    for (const auto &page : contents.pages)
        paths << page.path;
    return paths;
}

} // namespace

class TestComicPageImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ids_data();
    void ids();
    void failureFinishesAfterReturn();
    void sizes_data();
    void sizes();
    void keysNeverReused();
    void freedMemoryHandedBackAfterTheLastDecode();
    void sameFileTwiceGivesTwoBooks();
    void removedDuringDecodeStillDelivers();
    void poolSize_data();
    void poolSize();
    void realComics_data();
    void realComics();
    void realComicsFromSeveralThreads();
    void failingComics_data();
    void failingComics();

private:
    QTemporaryDir m_dir;
    // Three pages of different sizes, so the size of a decoded image tells which page was
    // delivered.
    QString m_small;
    // One page of 1600x2400 for scaling down and for a longer decode, and one of 300x450 that is
    // smaller than some of the requested sizes.
    QString m_large;
};

void TestComicPageImageProvider::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_small = m_dir.filePath(QStringLiteral("small.cbz"));
    QVERIFY(ComicTest::writeComic(m_small, {QSize(30, 40), QSize(60, 40), QSize(20, 20)}));
    m_large = m_dir.filePath(QStringLiteral("large.cbz"));
    QVERIFY(ComicTest::writeComic(m_large, {QSize(1600, 2400), QSize(300, 450)}));
}

void TestComicPageImageProvider::ids_data()
{
    QTest::addColumn<QString>("suffix"); // after the key
    QTest::addColumn<bool>("good");
    QTest::addColumn<QSize>("size");
    QTest::newRow("first page") << QStringLiteral("/0") << true << QSize(30, 40);
    QTest::newRow("last page") << QStringLiteral("/2") << true << QSize(20, 20);
    // The book has three pages, so 2 is the last valid index and 3 the first invalid one.
    QTest::newRow("past the end") << QStringLiteral("/3") << false << QSize();
    QTest::newRow("negative") << QStringLiteral("/-1") << false << QSize();
    QTest::newRow("not a number") << QStringLiteral("/x") << false << QSize();
    QTest::newRow("key alone") << QString() << false << QSize();
    QTest::newRow("three parts") << QStringLiteral("/0/2") << false << QSize();
    QTest::newRow("trailing slash") << QStringLiteral("/0/") << false << QSize();
    // Begins with x, which makes ids() use it as the whole id instead of appending it to a real
    // key.
    QTest::newRow("bad key") << QStringLiteral("x/0") << false << QSize();
}

void TestComicPageImageProvider::ids()
{
    QFETCH(QString, suffix);
    QFETCH(bool, good);
    QFETCH(QSize, size);
    const int key = ComicPageImageProvider::addBook(m_small, {"000.png", "001.png", "002.png"});
    const QString id = suffix.startsWith(u'x') ? suffix : QString::number(key) + suffix;
    ComicPageImageProvider provider;
    const Answer answer = await(provider.requestImageResponse(id, QSize()));
    // Done before the checks, because a failing check returns from the function at once and would
    // leave the book registered.
    ComicPageImageProvider::removeBook(key);
    QVERIFY(answer.finished);
    if (good) {
        QCOMPARE(answer.error, QString());
        QCOMPARE(answer.image.size(), size);
    } else {
        // The message repeats the id as it was asked, malformed or not.
        QCOMPARE(answer.error, QStringLiteral("No comic page %1").arg(id));
        QVERIFY(answer.image.isNull());
    }
}

void TestComicPageImageProvider::failureFinishesAfterReturn()
{
    ComicPageImageProvider provider;
    // Key 999999 is far above what the few addBook calls of this run hand out, so it belongs to no
    // book.
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(QStringLiteral("999999/0"), QSize()));
    // The spy can be attached only after the request returns. A finished emitted inside
    // requestImageResponse would be missed, by this spy and by a real caller alike, so even an
    // immediate failure has to be reported later.
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    // Gives a second finished signal the chance to show up.
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(response->errorString(), QStringLiteral("No comic page 999999/0"));
}

void TestComicPageImageProvider::sizes_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("scaled down") << 0 << QSize(400, 600) << QSize(400, 600);
    // The width sets the scale: 1600 to 400 is a quarter, so 2400 becomes 600 and the bound of
    // 1000 isn't reached.
    QTest::newRow("aspect kept") << 0 << QSize(400, 1000) << QSize(400, 600);
    // The page already fits into the bound and keeps its own size.
    QTest::newRow("never up") << 1 << QSize(400, 600) << QSize(300, 450);
    QTest::newRow("invalid is full size") << 0 << QSize() << QSize(1600, 2400);
    // A side of 0 sets no limit. Halving 1600 to 800 halves 2400 to 1200.
    QTest::newRow("width alone") << 0 << QSize(800, 0) << QSize(800, 1200);
    // 2400 to 300 is an eighth, so 1600 becomes 200.
    QTest::newRow("height alone") << 0 << QSize(0, 300) << QSize(200, 300);
    // With no limit on either side, this acts like an invalid size and gives the full page.
    QTest::newRow("both zero") << 1 << QSize(0, 0) << QSize(300, 450);
    QTest::newRow("width alone, small page") << 1 << QSize(800, 0) << QSize(300, 450);
}

void TestComicPageImageProvider::sizes()
{
    QFETCH(int, page);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    const int key = ComicPageImageProvider::addBook(m_large, {"000.png", "001.png"});
    ComicPageImageProvider provider;
    const Answer answer = await(provider.requestImageResponse(QStringLiteral("%1/%2").arg(key).arg(page), requested));
    ComicPageImageProvider::removeBook(key);
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.image.size(), expected);
}

// Decodes that overlap give the pool's freed memory back once, after the
// last of them; a page decoded alone gives it back after it.
void TestComicPageImageProvider::freedMemoryHandedBackAfterTheLastDecode()
{
    const int key = ComicPageImageProvider::addBook(m_small, {"000.png", "001.png", "002.png"});
    ComicPageImageProvider provider;
    // The counter runs on through the whole process, so only differences from this value mean
    // anything.
    const int before = FreedMemory::handBacks();
    QVERIFY(await(provider.requestImageResponse(QStringLiteral("%1/0").arg(key), QSize())).error.isEmpty());
    // Checked straight after the answer, so the memory must have been handed back by the time the
    // page is delivered.
    QCOMPARE(FreedMemory::handBacks(), before + 1);

    // Three asked at once: however their decodes overlap, memory is handed
    // back after the last of them, and never more often than pages end.
    QQuickImageResponse *a = provider.requestImageResponse(QStringLiteral("%1/0").arg(key), QSize());
    QQuickImageResponse *b = provider.requestImageResponse(QStringLiteral("%1/1").arg(key), QSize());
    QQuickImageResponse *c = provider.requestImageResponse(QStringLiteral("%1/2").arg(key), QSize());
    for (QQuickImageResponse *response : {a, b, c})
        QVERIFY(await(response).error.isEmpty());
    // The page decoded alone accounts for the first hand-back. The three together add one if they
    // all overlap and three if none do, so the total lies from before + 2 to before + 4.
    QVERIFY(FreedMemory::handBacks() >= before + 2);
    QVERIFY(FreedMemory::handBacks() <= before + 4);
    ComicPageImageProvider::removeBook(key);
}

void TestComicPageImageProvider::keysNeverReused()
{
    const int first = ComicPageImageProvider::addBook(m_small, {"000.png"});
    // Keys start at 1, which leaves 0 free to mean no key.
    QVERIFY(first >= 1);
    const int second = ComicPageImageProvider::addBook(m_small, {"000.png"});
    // Exact numbers can be expected because the tests run one after another and nothing else adds
    // books in between.
    QCOMPARE(second, first + 1);
    ComicPageImageProvider::removeBook(first);
    const int third = ComicPageImageProvider::addBook(m_small, {"000.png"});
    // The freed key isn't given out again. Otherwise an old URL could show a page of a different
    // book.
    QCOMPARE(third, second + 1);
    ComicPageImageProvider provider;
    const Answer old = await(provider.requestImageResponse(QStringLiteral("%1/0").arg(first), QSize()));
    QCOMPARE(old.error, QStringLiteral("No comic page %1/0").arg(first));
    const Answer fresh = await(provider.requestImageResponse(QStringLiteral("%1/0").arg(third), QSize()));
    QCOMPARE(fresh.error, QString());
    ComicPageImageProvider::removeBook(second);
    ComicPageImageProvider::removeBook(third);
}

void TestComicPageImageProvider::sameFileTwiceGivesTwoBooks()
{
    const int a = ComicPageImageProvider::addBook(m_small, {"000.png", "001.png", "002.png"});
    const int b = ComicPageImageProvider::addBook(m_small, {"002.png"});
    QVERIFY(a != b);
    ComicPageImageProvider provider;
    QCOMPARE(await(provider.requestImageResponse(QStringLiteral("%1/2").arg(a), QSize())).image.size(), QSize(20, 20));
    // The page number counts within the list given to addBook, not within the archive: page 0 of b
    // is 002.png, the same picture as page 2 of a.
    QCOMPARE(await(provider.requestImageResponse(QStringLiteral("%1/0").arg(b), QSize())).image.size(), QSize(20, 20));
    ComicPageImageProvider::removeBook(a);
    // Removing one book mustn't disturb another that reads the same file.
    QCOMPARE(await(provider.requestImageResponse(QStringLiteral("%1/0").arg(b), QSize())).image.size(), QSize(20, 20));
    ComicPageImageProvider::removeBook(b);
}

void TestComicPageImageProvider::removedDuringDecodeStillDelivers()
{
    const int key = ComicPageImageProvider::addBook(m_large, {"000.png", "001.png"});
    ComicPageImageProvider provider;
    QQuickImageResponse *response = provider.requestImageResponse(QStringLiteral("%1/0").arg(key), QSize());
    // The decode is probably still waiting or running here. The response has to work from what it
    // took at the request; if it looked the book up later, this removal could turn a good page
    // into an error.
    ComicPageImageProvider::removeBook(key);
    const Answer answer = await(response);
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.image.size(), QSize(1600, 2400));
    const Answer after = await(provider.requestImageResponse(QStringLiteral("%1/0").arg(key), QSize()));
    QCOMPARE(after.error, QStringLiteral("No comic page %1/0").arg(key));
}

void TestComicPageImageProvider::poolSize_data()
{
    QTest::addColumn<int>("ideal");
    QTest::addColumn<int>("threads");
    QTest::newRow("1") << 1 << 2;
    QTest::newRow("4") << 4 << 2;
    // Half of the ideal count, rounded down, but at least 2: 5 gives 2, 12 gives 6, and 1 is
    // raised to 2.
    QTest::newRow("5") << 5 << 2;
    QTest::newRow("6") << 6 << 3;
    QTest::newRow("12") << 12 << 6;
    QTest::newRow("16") << 16 << 8;
}

void TestComicPageImageProvider::poolSize()
{
    QFETCH(int, ideal);
    QFETCH(int, threads);
    QCOMPARE(ComicPageImageProvider::poolSizeFor(ideal), threads);
    ComicPageImageProvider provider;
    // Compares with this machine's own count, so the check holds on any hardware.
    QCOMPARE(provider.maxThreadCount(), ComicPageImageProvider::poolSizeFor(QThread::idealThreadCount()));
}

void TestComicPageImageProvider::realComics_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pages");
    QTest::newRow("cbz") << QStringLiteral("Captain_Science__001.cbz") << 5;
    QTest::newRow("rar 5 cbr") << QStringLiteral("Captain_Science__001-cix-cbi.cbr") << 5;
    QTest::newRow("zip with __MACOSX") << QStringLiteral("macos_resource_fork.cbz") << 2;
}

void TestComicPageImageProvider::realComics()
{
    QFETCH(QString, file);
    QFETCH(int, pages);
    const ComicArchive::Contents contents = ComicArchive::read(dataComic(file));
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.pages.size(), pages);
    const int key = ComicPageImageProvider::addBook(dataComic(file), pathsOf(contents));
    ComicPageImageProvider provider;
    for (int i = 0; i < pages; ++i) {
        const QSize natural = contents.pages.at(i).size;
        QVERIFY(natural.isValid());
        const Answer full = await(provider.requestImageResponse(QStringLiteral("%1/%2").arg(key).arg(i), QSize()));
        QVERIFY2(full.error.isEmpty(), qPrintable(full.error));
        QCOMPARE(full.image.size(), natural);
        // The same quarter on both sides nearly keeps the page's shape, but rounding can leave one
        // side a little short. Hence the checks: neither side exceeds the bound and at least one
        // meets it.
        const QSize bound = natural / 4;
        const Answer small = await(provider.requestImageResponse(QStringLiteral("%1/%2").arg(key).arg(i), bound));
        QVERIFY(small.image.width() <= bound.width() && small.image.height() <= bound.height());
        QVERIFY(small.image.width() == bound.width() || small.image.height() == bound.height());
    }
    ComicPageImageProvider::removeBook(key);
}

void TestComicPageImageProvider::realComicsFromSeveralThreads()
{
    // Keeps the key beside the sizes from the archive, from which the expected results are worked
    // out.
    struct Book
    {
        int key;
        ComicArchive::Contents contents;
    };
    QList<Book> books;
    for (const QString &file : {QStringLiteral("Captain_Science__001.cbz"), QStringLiteral("Captain_Science__001-cix-cbi.cbr")}) {
        const auto contents = ComicArchive::read(dataComic(file));
        books.append({ComicPageImageProvider::addBook(dataComic(file), pathsOf(contents)), contents});
    }
    ComicPageImageProvider provider;
    // Every page of both books three times over, all in flight at once, so
    // the pool decodes several pages of one reader together.
    QList<QQuickImageResponse *> responses;
    // Runs parallel to responses: entry i is the size that response i must have.
    QList<QSize> expected;
    for (int round = 0; round < 3; ++round)
        for (const Book &book : books)
            for (int i = book.contents.pages.size() - 1; i >= 0; --i) {
                // The middle round asks for a width of 200, so scaled and full-size decodes of the
                // same pages mix in the pool.
                const QSize bound = round == 1 ? QSize(200, 0) : QSize();
                responses << provider.requestImageResponse(QStringLiteral("%1/%2").arg(book.key).arg(i), bound);
                const QSize natural = book.contents.pages.at(i).size;
                // The huge height makes the width the limiting side: 1000x1500 would give 200x300.
                // Pages no wider than 200 aren't enlarged.
                expected << (round == 1 && natural.width() > 200 ? natural.scaled(200, 1 << 24, Qt::KeepAspectRatio)
                                                                   : natural);
            }
    // No event loop has run since the first request, so this relies on finished being delivered
    // through it. QSignalSpy can't be copied, so the list holds shared pointers.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (auto *response : responses)
        spies << std::make_shared<QSignalSpy>(response, &QQuickImageResponse::finished);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(spies.begin(), spies.end(), [](const auto &s) { return s->count() == 1; }),
                             60000);
    for (int i = 0; i < responses.size(); ++i) {
        // The test owns the responses. The texture factory is declared later and so is deleted
        // before its response.
        std::unique_ptr<QQuickImageResponse> response(responses.at(i));
        QVERIFY2(response->errorString().isEmpty(), qPrintable(response->errorString()));
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        // One pixel of slack, since the decoder may round a scaled side differently from
        // QSize::scaled.
        QVERIFY(std::abs(factory->image().width() - expected.at(i).width()) <= 1);
        QVERIFY(std::abs(factory->image().height() - expected.at(i).height()) <= 1);
    }
    for (const Book &book : books)
        ComicPageImageProvider::removeBook(book.key);
}

void TestComicPageImageProvider::failingComics_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("error");
    // The archive opens without an error and merely has no pages. The "No pages" text that
    // ComicBook reports for this file isn't the reader's.
    QTest::newRow("empty cbz") << QStringLiteral("empty.cbz") << QString();
    QTest::newRow("cbt") << QStringLiteral("Captain_Science__001-cix.cbt") << QStringLiteral("Neither a ZIP nor a RAR");
    QTest::newRow("cb7") << QStringLiteral("Captain_Science__001.cb7") << QStringLiteral("Neither a ZIP nor a RAR");
}

void TestComicPageImageProvider::failingComics()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    const ComicArchive::Contents contents = ComicArchive::read(dataComic(file));
    QCOMPARE(contents.error, error);
    QVERIFY(contents.pages.isEmpty());
    // A page asked of such a file anyway fails with the reader's text.
    const int key = ComicPageImageProvider::addBook(dataComic(file), {QStringLiteral("page.jpg")});
    ComicPageImageProvider provider;
    const Answer answer = await(provider.requestImageResponse(QStringLiteral("%1/0").arg(key), QSize()));
    ComicPageImageProvider::removeBook(key);
    QVERIFY(answer.image.isNull());
    // The message reads "page.jpg in <path>: " followed by the reader's text. Only the front is
    // compared, since the rest depends on the kind of file.
    QVERIFY(answer.error.startsWith(QStringLiteral("page.jpg in %1: ").arg(dataComic(file))));
}

// Generated from the Q_OBJECT class above, so the include has to stay below it.
QTEST_MAIN(TestComicPageImageProvider)
#include "tst_comicpageimageprovider.moc"
