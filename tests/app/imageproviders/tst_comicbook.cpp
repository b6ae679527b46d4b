/*
 * Drives ComicBook through whole loads of small comics written into a temporary folder, plus a few
 * real files. Setting a source emits sourceChanged and a first loaded at once; the archive is read
 * later, and a second loaded reports the result, followed by tocReady if the read succeeded. The
 * tests therefore attach spies before setSource and wait on signal counts or ready(). A loaded
 * book also registers its pages under a number that its page URLs carry, so several tests pass
 * those URLs on to ComicPageImageProvider to see whether the registration is there or gone.
 */
#include "comicbook.h"
#include "comicpageimageprovider.h"
#include "comictestsupport.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Has the same keys and int values as one entry of ComicBook::pageSizes(), so whole lists can be
// compared at once.
QVariantMap sizeEntry(int w, int h)
{
    return {{QStringLiteral("width"), w}, {QStringLiteral("height"), h}};
}

} // namespace

class TestComicBook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalOrder();
    void sameSourceDoesNothing();
    void emptySource();
    void staleReadDropped();
    void defaultSize_data();
    void defaultSize();
    void bookmarksAsFlatTree();
    void directionAndPageKinds();
    void failures_data();
    void failures();
    void pageUrls();
    void pagesDecodeThroughProvider();
    void destroyedBookLeavesRegistry();

private:
    // A file is written once per name: a second call with the same name returns the first file and
    // ignores the sizes and info passed. Tests that need different content must use different
    // names.
    QString comic(const QString &name, const QList<QSize> &sizes, const QByteArray &comicInfo = {});
    // Shared by all tests of the run and deleted with the test object, so a comic written by one
    // test is still there for the next.
    QTemporaryDir m_dir;
};

QString TestComicBook::comic(const QString &name, const QList<QSize> &sizes, const QByteArray &comicInfo)
{
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        ComicTest::writeComic(path, sizes, comicInfo);
    return path;
}

void TestComicBook::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestComicBook::signalOrder()
{
    ComicBook book;
    QStringList log;
    connect(&book, &ComicBook::sourceChanged, this, [&] { log << QStringLiteral("source"); });
    // Ready is read while the signal is being delivered, which is what tells the two loaded
    // signals apart in the log.
    connect(&book, &ComicBook::loaded, this,
            [&] { log << (book.ready() ? QStringLiteral("loaded ready") : QStringLiteral("loaded")); });
    connect(&book, &ComicBook::tocReady, this, [&] { log << QStringLiteral("toc"); });
    book.setSource(QUrl::fromLocalFile(comic("order.cbz", {QSize(10, 20), QSize(10, 20)})));
    // Compared without running the event loop, so both signals must come from inside setSource,
    // while the book still has no pages.
    QCOMPARE(log, QStringList({"source", "loaded"}));
    QCOMPARE(book.pageCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log, QStringList({"source", "loaded", "loaded ready", "toc"}), 20000);
    QCOMPARE(book.pageCount(), 2);
    QCOMPARE(book.error(), QString());
}

void TestComicBook::sameSourceDoesNothing()
{
    ComicBook book;
    const QUrl url = QUrl::fromLocalFile(comic("same.cbz", {QSize(10, 20)}));
    QSignalSpy loaded(&book, &ComicBook::loaded);
    book.setSource(url);
    // One loaded comes from setSource itself and one from the end of the read, so a count of 2
    // means the book has settled.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 20000);
    // Created after the first load, so it counts only what the repeated setSource emits.
    QSignalSpy changed(&book, &ComicBook::sourceChanged);
    book.setSource(url);
    // Gives a wrongly started second read time to report before the counts are checked.
    QTest::qWait(50);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(loaded.count(), 2);
    QVERIFY(book.ready());
}

void TestComicBook::emptySource()
{
    ComicBook book;
    book.setSource(QUrl::fromLocalFile(comic("forgotten.cbz", {QSize(10, 20)})));
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    // Kept now because the book gives out an empty URL once its source is cleared.
    const QUrl first = book.pageUrl(0);
    QSignalSpy changed(&book, &ComicBook::sourceChanged);
    QSignalSpy loaded(&book, &ComicBook::loaded);
    book.setSource(QUrl());
    QCOMPARE(changed.count(), 1);
    // Clearing has nothing to read, so the single loaded comes at once and no second one may
    // follow; the wait below checks that.
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!book.ready());
    QCOMPARE(book.pageCount(), 0);
    QCOMPARE(book.error(), QString());
    QCOMPARE(book.pageUrl(0), QUrl());
    QTest::qWait(50);
    QCOMPARE(loaded.count(), 1);
    // The old book left the provider.
    ComicPageImageProvider provider;
    const auto answer = ComicTest::await(provider.requestImageResponse(first.path().mid(1), QSize()));
    QVERIFY(answer.error.startsWith(QStringLiteral("No comic page ")));
}

void TestComicBook::staleReadDropped()
{
    QList<QSize> many;
    // Sixty pages make the first read long enough that the second source normally replaces it
    // while it is still running.
    for (int i = 0; i < 60; ++i)
        many << QSize(200, 300);
    const QString slow = comic("slow.cbz", many);
    const QString quick = comic("quick.cbz", {QSize(10, 20), QSize(10, 20), QSize(10, 20)});
    ComicBook book;
    QSignalSpy loaded(&book, &ComicBook::loaded);
    QSignalSpy toc(&book, &ComicBook::tocReady);
    book.setSource(QUrl::fromLocalFile(slow));
    book.setSource(QUrl::fromLocalFile(quick));
    // Each setSource emits its own immediate loaded. The third must come from the quick comic, and
    // a fourth would mean that the dropped read had reported too.
    QCOMPARE(loaded.count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 3, 20000);
    QCOMPARE(book.pageCount(), 3);
    // The slow read ends as well, and nothing follows.
    QTest::qWait(500);
    QCOMPARE(loaded.count(), 3);
    QCOMPARE(toc.count(), 1);
    QCOMPARE(book.pageCount(), 3);
}

void TestComicBook::defaultSize_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    // Comma-separated positions in the finished archive, not in sizes. The archive holds the pages
    // of both columns: no sizes and "0,1" give two pages.
    QTest::addColumn<QByteArray>("broken"); // pages written as non-images
    QTest::addColumn<QVariantList>("expected");
    const QSize a(80, 120);
    const QSize b(160, 120);
    // Pages 0 to 4 are a, b, a, b, a and page 5 is broken. Size a occurs three times against two,
    // so page 5 gets 80x120.
    QTest::newRow("most frequent") << QList<QSize>{a, b, a, b, a} << QByteArray("5")
                                   << QVariantList{sizeEntry(80, 120), sizeEntry(160, 120), sizeEntry(80, 120),
                                                   sizeEntry(160, 120), sizeEntry(80, 120), sizeEntry(80, 120)};
    // Both sizes occur twice, but b has its second page at index 2 and a only at index 3. The tie
    // goes to b, so page 4 gets 160x120.
    QTest::newRow("first to reach the count") << QList<QSize>{a, b, b, a} << QByteArray("4")
                                              << QVariantList{sizeEntry(80, 120), sizeEntry(160, 120),
                                                              sizeEntry(160, 120), sizeEntry(80, 120),
                                                              sizeEntry(160, 120)};
    // With no size to borrow, each page falls back to 1000x1500.
    QTest::newRow("no known size") << QList<QSize>{} << QByteArray("0,1")
                                   << QVariantList{sizeEntry(1000, 1500), sizeEntry(1000, 1500)};
}

void TestComicBook::defaultSize()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QByteArray, broken);
    QFETCH(QVariantList, expected);
    // Pages whose bytes are no image have no known size.
    const QString path = m_dir.filePath(QStringLiteral("default-%1.cbz").arg(QTest::currentDataTag()));
    {
        // The inner block destroys the writer, and so completes the archive, before the book opens
        // the file.
        QZipWriter writer(path);
        // Advances on good pages only, while i counts every page. For "0,1" and no sizes it is
        // never used.
        int index = 0;
        const QList<QByteArray> brokenAt = broken.split(',');
        for (int i = 0; i < sizes.size() + brokenAt.size(); ++i) {
            // Zero padding makes name order equal to page order: 000.png, 001.png and so on.
            const QString name = QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0'));
            if (brokenAt.contains(QByteArray::number(i)))
                writer.addFile(name, "not an image");
            else
                writer.addFile(name, ComicTest::png(sizes.at(index++)));
        }
    }
    ComicBook book;
    book.setSource(QUrl::fromLocalFile(path));
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    QCOMPARE(book.pageSizes(), expected);
}

void TestComicBook::bookmarksAsFlatTree()
{
    const QByteArray info = "<?xml version=\"1.0\"?><ComicInfo><Pages>"
                            "<Page Image=\"0\" Bookmark=\"Cover\"/>"
                            "<Page Image=\"3\" Bookmark=\"Second story\"/>"
                            "<Page Image=\"5\" Bookmark=\"Letters\"/>"
                            "</Pages></ComicInfo>";
    QList<QSize> sizes(6, QSize(10, 15));
    ComicBook book;
    QSignalSpy toc(&book, &ComicBook::tocReady);
    book.setSource(QUrl::fromLocalFile(comic("bookmarks.cbz", sizes, info)));
    QTRY_COMPARE_WITH_TIMEOUT(toc.count(), 1, 20000);
    // First emission, first argument: the root of the bookmark tree.
    const auto root = toc.at(0).at(0).value<QSharedPointer<PdfBookmarkNode>>();
    QVERIFY(root);
    QVERIFY(root->parent.isNull());
    QCOMPARE(root->title, QString());
    QCOMPARE(root->children.size(), 3);
    const QStringList titles{"Cover", "Second story", "Letters"};
    const QList<int> pages{0, 3, 5};
    for (int i = 0; i < 3; ++i) {
        const auto &child = root->children.at(i);
        QCOMPARE(child->title, titles.at(i));
        QCOMPARE(child->pageIndex, pages.at(i));
        // The link to the parent is weak, so it has to be turned into a strong one for comparing;
        // the local root keeps the tree alive meanwhile.
        QCOMPARE(child->parent.toStrongRef(), root);
        QVERIFY(child->children.isEmpty());
        // Levels count from the root's children, which are 0, not from the untitled root.
        QCOMPARE(child->level, 0);
    }

    ComicBook plain;
    QSignalSpy plainToc(&plain, &ComicBook::tocReady);
    plain.setSource(QUrl::fromLocalFile(comic("nobookmarks.cbz", {QSize(10, 15)})));
    QTRY_COMPARE_WITH_TIMEOUT(plainToc.count(), 1, 20000);
    // A comic without bookmarks still emits tocReady, with a root that has no children rather than
    // a null pointer.
    QVERIFY(plainToc.at(0).at(0).value<QSharedPointer<PdfBookmarkNode>>()->children.isEmpty());
}

void TestComicBook::directionAndPageKinds()
{
    // The spaces and the capital in " True " are deliberate input: the value must still count as
    // true. Pages 0 and 2 have no entry and stay "auto".
    const QByteArray info = "<?xml version=\"1.0\"?><ComicInfo><Manga>YesAndRightToLeft</Manga><Pages>"
                            "<Page Image=\"1\" DoublePage=\" True \"/>"
                            "</Pages></ComicInfo>";
    ComicBook book;
    book.setSource(QUrl::fromLocalFile(comic("manga.cbz", {QSize(10, 15), QSize(20, 15), QSize(10, 15)}, info)));
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    QCOMPARE(book.direction(), QStringLiteral("rtl"));
    QCOMPARE(book.pageSpreads(), QStringList({"auto", "center", "auto"}));

    ComicBook western;
    western.setSource(QUrl::fromLocalFile(comic("western.cbz", {QSize(10, 15)})));
    QTRY_VERIFY_WITH_TIMEOUT(western.ready(), 20000);
    QCOMPARE(western.direction(), QStringLiteral("ltr"));
    QCOMPARE(western.pageSpreads(), QStringList({"auto"}));
}

void TestComicBook::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    const QString data = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/comic/");
    QTest::newRow("empty cbz") << data + "empty.cbz" << QStringLiteral("No pages");
    QTest::newRow("cbt") << data + "Captain_Science__001-cix.cbt" << QStringLiteral("Neither a ZIP nor a RAR");
    QTest::newRow("cb7") << data + "Captain_Science__001.cb7" << QStringLiteral("Neither a ZIP nor a RAR");
    // A file that doesn't exist gives the same text as one of an unsupported format.
    QTest::newRow("missing file") << data + "no-such.cbz" << QStringLiteral("Neither a ZIP nor a RAR");
}

void TestComicBook::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    ComicBook book;
    QSignalSpy loaded(&book, &ComicBook::loaded);
    QSignalSpy toc(&book, &ComicBook::tocReady);
    // Has to be set before the load starts. It also makes the warning compulsory: QtTest fails the
    // test if no matching message arrives. The error is escaped so that it matches literally
    // inside the pattern.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ComicBook: can't read QUrl\\(.*\\) \"%1\"$")
                                                              .arg(QRegularExpression::escape(error))));
    book.setSource(QUrl::fromLocalFile(path));
    // A failed read ends with a second loaded as well, but ready() stays false, so the count is
    // the thing to wait for.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 20000);
    QCOMPARE(book.error(), error);
    QVERIFY(!book.ready());
    QCOMPARE(book.pageCount(), 0);
    QCOMPARE(book.pageUrl(0), QUrl());
    QTest::qWait(50);
    QCOMPARE(toc.count(), 0);
}

void TestComicBook::pageUrls()
{
    ComicBook book;
    const QUrl url = QUrl::fromLocalFile(comic("urls.cbz", {QSize(10, 15), QSize(10, 15), QSize(10, 15)}));
    book.setSource(url);
    QCOMPARE(book.pageUrl(0), QUrl());
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    const QString first = book.pageUrl(0).toString();
    QVERIFY(first.startsWith(QStringLiteral("image://comic/")));
    QVERIFY(first.endsWith(QStringLiteral("/0")));
    const int key = first.section(u'/', 3, 3).toInt();
    QVERIFY(key > 0);
    QCOMPARE(book.pageUrl(2), QUrl(QStringLiteral("image://comic/%1/2").arg(key)));
    QCOMPARE(book.pageUrl(-1), QUrl());
    QCOMPARE(book.pageUrl(3), QUrl());

    // A new read registers under a new key.
    book.setSource(QUrl());
    // The empty source in between is needed, since setting the current URL again starts no read.
    book.setSource(url);
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    QVERIFY(book.pageUrl(0).toString().section(u'/', 3, 3).toInt() > key);
}

void TestComicBook::pagesDecodeThroughProvider()
{
    ComicBook book;
    book.setSource(QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/comic/Captain_Science__001.cbz")));
    QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
    QCOMPARE(book.pageCount(), 5);
    ComicPageImageProvider provider;
    for (int i = 0; i < book.pageCount(); ++i) {
        const QVariantMap size = book.pageSizes().at(i).toMap();
        const auto answer =
            ComicTest::await(provider.requestImageResponse(book.pageUrl(i).toString().mid(14), QSize()));
        QVERIFY2(answer.error.isEmpty(), qPrintable(answer.error));
        QCOMPARE(answer.image.size(), QSize(size.value("width").toInt(), size.value("height").toInt()));
    }
}

void TestComicBook::destroyedBookLeavesRegistry()
{
    QString id;
    {
        ComicBook book;
        book.setSource(QUrl::fromLocalFile(comic("gone.cbz", {QSize(10, 15)})));
        QTRY_VERIFY_WITH_TIMEOUT(book.ready(), 20000);
        id = book.pageUrl(0).toString().mid(14);
        ComicPageImageProvider provider;
        // Shows that the id works while the book lives, so the error after the block can only come
        // from the book's destruction.
        QCOMPARE(ComicTest::await(provider.requestImageResponse(id, QSize())).error, QString());
    }
    ComicPageImageProvider provider;
    QCOMPARE(ComicTest::await(provider.requestImageResponse(id, QSize())).error, QStringLiteral("No comic page %1").arg(id));
}

// The class has Q_OBJECT in a .cpp file, so the moc output must be included here, after the class
// definition.
QTEST_MAIN(TestComicBook)
#include "tst_comicbook.moc"
