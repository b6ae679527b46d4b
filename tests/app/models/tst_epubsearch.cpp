// The EPUB book's search over real EpubDataModels and books written at test
// time: hits and their offsets, chapters that are not searched, the chapter
// cache, books that are not parsed yet or cannot be, and batches stopped by
// a new phrase, a new book or the search's end.

#include "epubtestbooks.h"
#include "epubutils.h"
#include "models/epubdatamodel.h"
#include "models/epubsearch.h"
#include "readersearchtest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFutureWatcher>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <memory>

namespace {

// An upper limit in milliseconds and not a delay: the waits that use it return as soon as their
// condition holds, so a large value costs time only when something fails.
constexpr int slowMs = 60000;

// The ids are made from the position in the list, c0, c1 and so on, and the spine repeats that
// order. A chapter's index in the list is therefore the chapterIndex its hits report. The file
// names are relative to the folder of the package.
QByteArray opf(const QList<std::pair<QByteArray, QByteArray>> &chapters)
{
    QByteArray manifest, spine;
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + chapters.at(i).first + "\" media-type=\""
            + chapters.at(i).second + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Search</dc:title></metadata>"
           "<manifest>"
        + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

// A book of one chapter, HTML under "text/html" and XHTML otherwise, named
// after the running row.
QString oneChapterBook(const QTemporaryDir &dir, const QByteArray &chapter, const QByteArray &mediaType)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    const QByteArray name = mediaType == "text/html" ? "one.html" : "one.xhtml";
    entries["OEBPS/content.opf"] = opf({{name, mediaType}});
    entries["OEBPS/" + name] = chapter;
    // The file is named after the current data row, so this can be called only from a test that
    // has rows. Rows need different names across all tests that use it, since they write into one
    // directory.
    return EpubTest::writeEpub(dir, QString::fromLatin1(QTest::currentDataTag()) + ".epub", entries);
}

// Four chapters: XHTML with two hits, an SVG document that mentions the word
// but is not searched, HTML under a media type in capitals, XHTML without a hit.
QMap<QString, QByteArray> searchBook()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    // The picture sits between chapters that are searched, so a wrong way of skipping it would
    // shift the index of the chapters after it.
    entries["OEBPS/content.opf"] = opf({{"one.xhtml", "application/xhtml+xml"},
                                        {"picture.svg", "image/svg+xml"},
                                        {"three.html", "TEXT/HTML"},
                                        {"four.xhtml", "application/xhtml+xml"}});
    entries["OEBPS/one.xhtml"] = EpubTest::chapter("One", "<p>Call me a Whale.</p><p>The white WHALE swims.</p>");
    entries["OEBPS/picture.svg"] = "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>whale</text></svg>";
    // The entity and the line break make the searchable text differ from the raw bytes, so offsets
    // taken from the file itself would not fit the text they are checked against.
    entries["OEBPS/three.html"] = "<html><body><p>A whale &amp; a ship<br>the end</p></body></html>";
    entries["OEBPS/four.xhtml"] = EpubTest::chapter("Four", "<p>Nothing here.</p>");
    return entries;
}

// One XHTML chapter of many paragraphs, each with the word.
QMap<QString, QByteArray> largeBook(int paragraphs)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    // The tail chapter is the only place with "last whale". A search for that phrase must get
    // through or past the big chapter and end with a single chapter index, 1.
    entries["OEBPS/content.opf"] = opf({{"big.xhtml", "application/xhtml+xml"}, {"tail.xhtml", "application/xhtml+xml"}});
    QByteArray body;
    // A paragraph with a number of five digits takes 59 bytes, so 80 for each is enough to build
    // the body without growing the buffer again and again.
    body.reserve(paragraphs * 80);
    for (int i = 0; i < paragraphs; ++i)
        body += "<p>Paragraph " + QByteArray::number(i) + " tells of the sea and a whale again.</p>\n";
    entries["OEBPS/big.xhtml"] = EpubTest::chapter("Big", body);
    entries["OEBPS/tail.xhtml"] = EpubTest::chapter("Tail", "<p>The last whale.</p>");
    return entries;
}

bool load(EpubDataModel &model, const QString &path)
{
    // The spy comes before setSource so that the signal cannot be missed. A book that never gets
    // to dataReady makes this return false after the full time limit.
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    model.setSource(QUrl::fromLocalFile(path));
    return ready.wait(slowMs) || ready.count() > 0;
}

// Runs the whole book: search, then loadMore at every pause.
bool searchAll(EpubSearch &search, const QString &phrase)
{
    return ReaderSearchTest::searchAll(search, phrase, slowMs);
}

// The book at `path` loaded into `model` and searched whole for `phrase`:
// its hits, in the list's order; none when the book does not load.
QList<QVariantMap> hitsIn(EpubDataModel &model, const QString &path, const QString &phrase)
{
    if (!load(model, path))
        return {};
    // The search is local and the model is the caller's: the hits are copied out before the search
    // goes, and the caller can still ask the model about its spine afterwards. A failed load and a
    // search without hits both give an empty list, so callers check the number of hits first.
    EpubSearch search;
    search.setBook(&model);
    if (!searchAll(search, phrase))
        return {};
    QList<QVariantMap> hits;
    for (int row = 0; row < search.count(); ++row)
        hits << search.get(row);
    return hits;
}

QList<int> chaptersOf(const ReaderSearch &search)
{
    return ReaderSearchTest::chapterIndexes(search);
}

QList<QFutureWatcherBase *> runningBatches(const EpubSearch &search)
{
    // A batch is watched by a QFutureWatcher that is a child of the search, so the children tell
    // which batches have not been cleared away yet. Looking for the base class finds watchers of
    // any result type.
    return search.findChildren<QFutureWatcherBase *>();
}

// Chapters of some 20 000 characters each, every one with the word in
// places of its own.
QMap<QString, QByteArray> longChaptersBook(int chapters)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    QList<std::pair<QByteArray, QByteArray>> spine;
    for (int c = 0; c < chapters; ++c) {
        const QByteArray name = "c" + QByteArray::number(c) + ".xhtml";
        spine.append({name, "application/xhtml+xml"});
        QByteArray body;
        for (int p = 0; p < 250; ++p) {
            // The word falls on different lines in neighbouring chapters: on 0, 7, 14 in chapter 0
            // and on 6, 13, 20 in chapter 1. Text read back for the wrong chapter would therefore
            // give other offsets.
            body += "<p>Chapter " + QByteArray::number(c) + ", line " + QByteArray::number(p) + " of the sea";
            if ((p + c) % 7 == 0)
                body += " and a whale";
            body += ", told once more.</p>\n";
        }
        entries["OEBPS/" + name] = EpubTest::chapter("Chapter", body);
    }
    // The package is written last because its spine list is gathered in the loop above. The
    // entries are kept in a map, so the order of insertion does not matter.
    entries["OEBPS/content.opf"] = opf(spine);
    return entries;
}

// Where every result lies, in the list's order.
QStringList placesOf(const ReaderSearch &search)
{
    QStringList places;
    for (int row = 0; row < search.count(); ++row) {
        const QVariantMap hit = search.get(row);
        // A hit at 12 to 17 in chapter 0 reads "0:12-17". As plain strings two result lists can be
        // compared in one step, and a difference shows its place when printed.
        places << QStringLiteral("%1:%2-%3")
                      .arg(hit.value("chapterIndex").toInt())
                      .arg(hit.value("startOffset").toInt())
                      .arg(hit.value("endOffset").toInt());
    }
    return places;
}

} // namespace

// Each test makes its own model and search, so no kept text or running batch passes from one test
// to the next through them. What they share is the temporary directory, where a reused file name
// would replace another test's book.
class TestEpubSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void hitsAndSkippedChapters();
    void chaptersInOtherEncodings_data();
    void chaptersInOtherEncodings();
    void secondSearchComesFromTheCache();
    void keptTextsStayWithinTheirBound();
    void withoutBook();
    void searchBeforeParsing();
    void corruptBook();
    void replacingTheBook();
    void destroyedModel();
    void newPhraseStopsInsideChapter();
    void destroyedWhileBatchesRun();
    void corpusBook();
    void blocksReadApart_data();
    void blocksReadApart();

private:
    QTemporaryDir m_dir;
};

void TestEpubSearch::hitsAndSkippedChapters()
{
    const QString path = EpubTest::writeEpub(m_dir, "hits.epub", searchBook());
    EpubDataModel model;
    QVERIFY(load(model, path));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    QSignalSpy bookChanged(&search, &EpubSearch::bookChanged);
    search.setBook(&model);
    // Setting the same book again must neither announce a change nor start over, so the two calls
    // give one signal.
    search.setBook(&model);
    QCOMPARE(bookChanged.count(), 1);
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    // Upper and lower case match alike, which gives two hits in the first chapter. The HTML
    // chapter reports 2 and not 1: indexes count the spine, including entries that are not
    // searched.
    QCOMPARE(chaptersOf(search), QList<int>({0, 0, 2}));

    // The offsets point at the word in each chapter's searchable text.
    const auto entries = searchBook();
    // The expected text is built from the same bytes by the function that makes a chapter
    // searchable. The flag is true for XHTML and false for HTML, and must fit the chapter or the
    // offsets will not.
    const QString one = EpubUtils::searchableText(entries.value("OEBPS/one.xhtml"), true);
    const QString three = EpubUtils::searchableText(entries.value("OEBPS/three.html"), false);
    for (int row = 0; row < search.count(); ++row) {
        const QVariantMap hit = search.get(row);
        const QString &text = hit.value("chapterIndex").toInt() == 0 ? one : three;
        const int start = hit.value("startOffset").toInt();
        const int end = hit.value("endOffset").toInt();
        // The end offset is exclusive: the length is end minus start, five characters for this
        // word. Lower case is needed because the text keeps the spelling of the book.
        QCOMPARE(text.mid(start, end - start).toLower(), QStringLiteral("whale"));
        // A hit in an EPUB chapter is placed by its text offsets alone, so the list of rectangles
        // stays empty.
        QVERIFY(hit.value("rects").toList().isEmpty());
        QVERIFY(hit.value("snippet").toString().contains(QLatin1String("<b>")));
    }
    // The snippet keeps the capital of the book and not the case of the typed phrase, and the mark
    // goes round the word without the full stop.
    QVERIFY2(search.get(0).value("snippet").toString().startsWith(QStringLiteral("Call me a <b>Whale</b>.")),
             qPrintable(search.get(0).value("snippet").toString()));
    // The SVG document mentions the word but is never searched.
    QVERIFY(!chaptersOf(search).contains(1));
}

void TestEpubSearch::chaptersInOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("chapter");
    QTest::addColumn<QByteArray>("mediaType");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("start");

    const QString body = QString::fromUtf8("<p>Un caf\u00e9 \u201cnoir\u201d</p>");
    const auto utf16 = [](const QString &text) {
        // Puts the two bytes FF FE in front, the mark of little-endian UTF-16, and then the
        // string's own units as they lie in memory on a little-endian machine. Each unit has two
        // bytes, hence the size times two.
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    const QString html = QStringLiteral("<html><head><title>t</title></head><body>") + body + QStringLiteral("</body></html>");
    const QString xhtml = QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>")
        + body + QStringLiteral("</body></html>");
    // "Un " is three characters, so the word starts at 3 in whichever encoding the chapter is
    // stored. Counting bytes would not give that in UTF-16, where each of them takes two.
    QTest::newRow("HTML declaring Latin-1")
        << (QByteArray("<html><head><meta charset=\"iso-8859-1\"><title>t</title></head><body><p>Un caf\xE9 noir</p>")
            + "</body></html>")
        << QByteArray("text/html") << QString::fromUtf8("caf\u00e9") << 3;
    QTest::newRow("HTML in UTF-16") << utf16(html) << QByteArray("text/html") << QString::fromUtf8("caf\u00e9") << 3;
    QTest::newRow("XHTML declaring windows-1252")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                      "<head><title>t</title></head><body><p>Un caf\xE9 \x93noir\x94</p></body></html>")
        << QByteArray("application/xhtml+xml") << QStringLiteral("\"noir\"") << 8;
    QTest::newRow("XHTML in UTF-16") << utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + xhtml)
                                     << QByteArray("application/xhtml+xml") << QString::fromUtf8("caf\u00e9") << 3;
    QTest::newRow("UTF-8 as it is")
        << (QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xhtml.toUtf8())
        << QByteArray("application/xhtml+xml") << QString::fromUtf8("caf\u00e9") << 3;
}

void TestEpubSearch::chaptersInOtherEncodings()
{
    // A chapter is searched as it is served: decoded by the encoding it
    // has, so that a hit lies where the reader page counts it.
    QFETCH(QByteArray, chapter);
    QFETCH(QByteArray, mediaType);
    QFETCH(QString, word);
    QFETCH(int, start);
    EpubDataModel model;
    const QList<QVariantMap> hits = hitsIn(model, oneChapterBook(m_dir, chapter, mediaType), word);
    QCOMPARE(hits.size(), 1);
    const QVariantMap &hit = hits.first();
    QCOMPARE(hit.value("startOffset").toInt(), start);
    // The hit is as long as the typed word: 3 + 4 = 7 for the accented word and 8 + 6 = 14 for the
    // quoted one. A letter decoded into two characters would move one of the ends.
    QCOMPARE(hit.value("endOffset").toInt(), start + int(word.size()));
    // The accented word must be readable in the snippet of each row, also in the one that searches
    // for the quoted word next to it.
    QVERIFY2(hit.value("snippet").toString().contains(QString::fromUtf8("caf\u00e9")),
             qPrintable(hit.value("snippet").toString()));
}

void TestEpubSearch::secondSearchComesFromTheCache()
{
    const QString path = EpubTest::writeEpub(m_dir, "cache.epub", searchBook());
    EpubDataModel model;
    QVERIFY(load(model, path));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&model);
    // The first search runs to the end of the book, so the text of each searchable chapter has
    // been read by then, whether or not it had a hit. The later searches depend on that.
    QVERIFY(searchAll(search, QStringLiteral("the")));
    const int first = search.count();
    QVERIFY(first > 0);
    // With the file gone, only the kept chapter texts can answer.
    QVERIFY(QFile::remove(path));
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    QCOMPARE(chaptersOf(search), QList<int>({0, 0, 2}));
    QVERIFY(searchAll(search, QStringLiteral("the")));
    // Returning to the first phrase with the file gone must give the same number of hits, so a
    // search for something else in between has not changed the kept texts.
    QCOMPARE(search.count(), first);
}

// The texts kept for later searches stay within their bound: those used
// longest ago are let go, and a search that comes back to them reads them
// again and finds what a search that kept everything finds.
void TestEpubSearch::keptTextsStayWithinTheirBound()
{
    const QString path = EpubTest::writeEpub(m_dir, "long.epub", longChaptersBook(8));
    EpubDataModel model;
    QVERIFY(load(model, path));
    EpubSearch everything;
    everything.setBook(&model);
    EpubSearch bounded;
    QAbstractItemModelTester tester(&bounded);
    // About three chapters' texts.
    const qint64 limit = 150 * 1024;
    // The limit is set before the book, so it holds from the first chapter that is read.
    bounded.setTextLimit(limit);
    bounded.setBook(&model);

    // The first phrase returns at the end, when the bounded search has had to let go of some of
    // the texts it read for it. Its places must then equal those of the search that kept
    // everything.
    for (const QString &phrase : {QStringLiteral("whale"), QStringLiteral("line 12 "), QStringLiteral("whale")}) {
        QVERIFY(searchAll(everything, phrase));
        QVERIFY(searchAll(bounded, phrase));
        // More than eight hits in eight chapters means that at least one chapter has several. It
        // also keeps the comparison of places from passing on two empty lists.
        QVERIFY(everything.count() > 8);
        QCOMPARE(placesOf(bounded), placesOf(everything));
        QVERIFY2(bounded.keptTextBytes() <= limit, qPrintable(QString::number(bounded.keptTextBytes())));
        // A search that kept nothing would satisfy the limit as well, so something must remain.
        QVERIFY(bounded.keptTextBytes() > 0);
    }
    // All eight kept, unbounded: the bound is what held the other one back.
    QVERIFY(everything.keptTextBytes() > 2 * limit);
}

void TestEpubSearch::withoutBook()
{
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("anything"));
    // With no book there is nothing to wait for: the search is complete before the event loop
    // runs. The phrase is still kept as the query, so a search field bound to it does not lose
    // what was typed.
    QVERIFY(search.complete());
    QVERIFY(!search.searching());
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.query(), QStringLiteral("anything"));
}

void TestEpubSearch::searchBeforeParsing()
{
    const QString path = EpubTest::writeEpub(m_dir, "early.epub", searchBook());
    EpubDataModel model;
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&model);
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    model.setSource(QUrl::fromLocalFile(path));
    // Started while the package is still being read, which the empty spy on the next line
    // confirms. The model has no chapters to offer at that moment.
    search.search(QStringLiteral("whale"));
    QVERIFY(ready.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(search.complete() || ready.count() > 0, slowMs);
    // If the search ended before the parse it must have found nothing. If the parse came first,
    // the results were cleared already and there is nothing to say about them here.
    if (ready.isEmpty())
        QCOMPARE(search.count(), 0);
    // The parse clears the search; a new one finds the hits.
    QTRY_VERIFY_WITH_TIMEOUT(ready.count() > 0, slowMs);
    // After dataReady the search is back at its start: no query, no rows, not complete. A result
    // found against an empty spine must not stay as if it were the answer for the book.
    QVERIFY(!search.complete());
    QVERIFY(search.query().isEmpty());
    QCOMPARE(search.count(), 0);
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    QCOMPARE(search.count(), 3);
}

void TestEpubSearch::corruptBook()
{
    const QString path = m_dir.filePath("corrupt.epub");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Starts with the signature of a zip entry and goes on with plain words, so a look at the
        // first bytes is not enough to reject it. The braces around the file close it before the
        // model opens the path.
        file.write(QByteArray("PK\x03\x04 this is not really a zip archive at all"));
    }
    EpubDataModel model;
    model.setSource(QUrl::fromLocalFile(path));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&model);
    // Searched twice, at once and again after the model has had time to give up. In both cases the
    // search has to come to an end with no hits and must not wait for a book that will not arrive.
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    QCOMPARE(search.count(), 0);
    QTest::qWait(200); // the model has had time to fail
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    QCOMPARE(search.count(), 0);
}

void TestEpubSearch::replacingTheBook()
{
    // 40000 paragraphs keep the first search busy long enough that the book can be replaced while
    // its batch still runs, which the check of searching() below relies on.
    const QString big = EpubTest::writeEpub(m_dir, "replace-big.epub", largeBook(40000));
    const QString small = EpubTest::writeEpub(m_dir, "replace-small.epub", searchBook());
    EpubDataModel first, second;
    QVERIFY(load(first, big));
    QVERIFY(load(second, small));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&first);
    search.search(QStringLiteral("whale"));
    QVERIFY(search.searching());
    QSignalSpy queryChanged(&search, &ReaderSearch::queryChanged);
    search.setBook(&second);
    // Changing the book clears the query at once and announces it one time. The spy is created
    // after the search has started, so it does not count the phrase being set.
    QCOMPARE(queryChanged.count(), 1);
    QVERIFY(search.query().isEmpty());
    QVERIFY(!search.searching());
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    // The hits are those of the small book, although the batch of the big one may still be running
    // on its own thread.
    QCOMPARE(chaptersOf(search), QList<int>({0, 0, 2}));
    // The old book's batch ends without adding anything.
    QTRY_VERIFY_WITH_TIMEOUT(runningBatches(search).isEmpty(), slowMs);
    QCOMPARE(chaptersOf(search), QList<int>({0, 0, 2}));
    // The first book's parse no longer reaches this search.
    QSignalSpy cleared(&search, &ReaderSearch::queryChanged);
    // Sent by hand to stand for a late parse of the old book. A parse of the current book clears
    // the search, so an unchanged query and three rows show that the old model is no longer
    // listened to.
    Q_EMIT first.dataReady();
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(search.count(), 3);
}

void TestEpubSearch::destroyedModel()
{
    const QString path = EpubTest::writeEpub(m_dir, "gone.epub", searchBook());
    auto model = std::make_unique<EpubDataModel>();
    QVERIFY(load(*model, path));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(model.get());
    // Destroys the model while the search still refers to it. The search must notice by itself, so
    // that book() gives null and a new search ends at once, as it does without a book.
    model.reset();
    QCOMPARE(search.book(), nullptr);
    search.search(QStringLiteral("whale"));
    QVERIFY(search.complete());
    QCOMPARE(search.count(), 0);
}

void TestEpubSearch::newPhraseStopsInsideChapter()
{
    // One chapter large enough that searching it whole takes a while; the
    // old phrase's batch must end long before that once a new phrase comes.
    const QString path = EpubTest::writeEpub(m_dir, "large.epub", largeBook(20000));
    EpubDataModel model;
    QVERIFY(load(model, path));
    const QString chapter = EpubUtils::searchableText(largeBook(20000).value("OEBPS/big.xhtml"), true);
    QElapsedTimer whole;
    whole.start();
    // The same text and phrase as the batch below, matched here without interruption, so the time
    // taken is a measure of this machine and not a fixed number.
    const int everyHit = int(TextSearch::findMatches(chapter, QStringLiteral("a")).size());
    const qint64 wholeMs = whole.elapsed();
    // Each paragraph has the letter nine times, so 20000 of them give 180000 hits. Far fewer would
    // make the match too quick to be stopped halfway.
    QVERIFY(everyHit > 100000);

    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&model);
    // Fill the cache first so that the batch spends its time matching.
    QVERIFY(searchAll(search, QStringLiteral("no such phrase")));

    // Watchers of the search before may not have been removed yet. Taking them out of the later
    // list leaves the one that belongs to the new batch.
    const QList<QFutureWatcherBase *> earlier = runningBatches(search);
    search.search(QStringLiteral("a"));
    QList<QFutureWatcherBase *> started = runningBatches(search);
    for (QFutureWatcherBase *watcher : earlier)
        started.removeAll(watcher);
    QCOMPARE(started.size(), 1);
    QFutureWatcherBase *old = started.front();
    // The spy is set before the event loop runs again, so the end of the batch cannot slip by
    // unseen.
    QSignalSpy oldFinished(old, &QFutureWatcherBase::finished);
    // Lets the batch get well into the chapter, for a tenth of the measured time but no less than
    // 20 ms and no more than 500. With 1000 ms for the whole chapter it waits 100, with 100 ms it
    // waits 20.
    QTest::qWait(int(qBound(qint64(20), wholeMs / 10, qint64(500))));
    QElapsedTimer stop;
    stop.start();
    search.search(QStringLiteral("last whale"));
    QTRY_VERIFY_WITH_TIMEOUT(oldFinished.count() > 0, slowMs);
    const qint64 stopMs = stop.elapsed();
    // If the old batch looked for the new phrase only between chapters, it would need about the
    // rest of the whole time. Stopping in less than half of it shows that it looks inside the
    // chapter too.
    QVERIFY2(stopMs < wholeMs / 2, qPrintable(QStringLiteral("stopped after %1 ms, whole chapter %2 ms")
                                                  .arg(stopMs)
                                                  .arg(wholeMs)));
    QTRY_VERIFY_WITH_TIMEOUT(search.complete(), slowMs);
    // Only the new phrase's hit in the tail chapter is listed, and none of the many hits the old
    // batch had found by then.
    QCOMPARE(chaptersOf(search), QList<int>({1}));
}

void TestEpubSearch::destroyedWhileBatchesRun()
{
    const QString path = EpubTest::writeEpub(m_dir, "destroyed.epub", largeBook(40000));
    EpubDataModel model;
    QVERIFY(load(model, path));
    auto search = std::make_unique<EpubSearch>();
    search->setBook(&model);
    search->search(QStringLiteral("whale"));
    // The second phrase comes while the first batch may still be running, so there can be two
    // batches when the search is destroyed. The short wait gives them time to start.
    search->search(QStringLiteral("sea"));
    QTest::qWait(20);
    search.reset();
    // The batches finish on their own, with nobody to answer.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(slowMs));
}

void TestEpubSearch::corpusBook()
{
    const QString path = SampleBooks::path(QStringLiteral("epub/moby-dick.epub"));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    EpubDataModel model;
    QVERIFY(load(model, path));
    EpubSearch search;
    QAbstractItemModelTester tester(&search);
    search.setBook(&model);
    QVERIFY(searchAll(search, QStringLiteral("Ambergris")));
    QVERIFY(search.count() > 5);
    QList<int> chapters = chaptersOf(search);
    // Hits have to come in the order of the spine, also when they were found in several batches.
    QVERIFY(std::is_sorted(chapters.begin(), chapters.end()));
    for (int row = 0; row < search.count(); ++row)
        QVERIFY(search.get(row).value("snippet").toString().contains(QLatin1String("</b>")));

    // A common word needs several loads; each pause holds at least a hundred new rows.
    search.search(QStringLiteral("whale"));
    // Nothing asks for more here, so the search stops at its first pause: not searching, yet not
    // complete. That differs from the end of the book, where complete() is true.
    QTRY_VERIFY_WITH_TIMEOUT(!search.searching(), slowMs);
    QVERIFY(!search.complete());
    QVERIFY(search.count() >= 100);
    // Begins again with the same phrase and goes on through each pause, so the count now covers
    // the whole book and not the first rows alone.
    QVERIFY(searchAll(search, QStringLiteral("whale")));
    QVERIFY(search.count() > 1000);
}

void TestEpubSearch::blocksReadApart_data()
{
    // A chapter's body, or a real book; the phrase typed; the one hit's
    // words as the list shows them; what its offsets take of the chapter's
    // text, which is what the reader page marks.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("mediaType");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("marked");

    const QByteArray xhtml("application/xhtml+xml");
    // The inline element ends no block, so the letters stay together. A space at each tag would
    // give "s k y" and the phrase would not be found.
    QTest::newRow("word split by an inline element")
        << QByteArray("<p>A grey s<em>k</em>y above.</p>") << xhtml << QString() << QStringLiteral("sky")
        << QStringLiteral("A grey <b>sky</b> above.") << QStringLiteral("sky");
    // The chapter's text runs "(1.2.5)" and "grey" together, and the snippet sets them apart. It
    // shows three words on each side of the hit, so "Set" and "rain" are left out.
    QTest::newRow("two paragraphs")
        << QByteArray("<p>Set out in (1.2.5)</p><p>grey sky while the rain</p>") << xhtml << QString()
        << QStringLiteral("grey") << QStringLiteral("out in (1.2.5) <b>grey</b> sky while the")
        << QStringLiteral("grey");
    QTest::newRow("heading and paragraph")
        << QByteArray("<h2>Chapter One</h2><p>It was dark.</p>") << xhtml << QString() << QStringLiteral("dark")
        << QStringLiteral("One It was <b>dark</b>.") << QStringLiteral("dark");
    QTest::newRow("line break")
        << QByteArray("<p>noctem flammis<br/>funalia vincunt.</p>") << xhtml << QString() << QStringLiteral("funalia")
        << QStringLiteral("noctem flammis <b>funalia</b> vincunt.") << QStringLiteral("funalia");
    QTest::newRow("list items")
        << QByteArray("<ul><li>salt</li><li>pepper</li><li>oil</li></ul>") << xhtml << QString()
        << QStringLiteral("pepper") << QStringLiteral("salt <b>pepper</b> oil") << QStringLiteral("pepper");
    QTest::newRow("table cells")
        << QByteArray("<table><tr><td>one</td><td>two</td></tr><tr><td>three</td></tr></table>") << xhtml
        << QString() << QStringLiteral("two") << QStringLiteral("one <b>two</b> three") << QStringLiteral("two");
    QTest::newRow("quotation and division")
        << QByteArray("<div>said</div><blockquote>nothing</blockquote>") << xhtml << QString()
        << QStringLiteral("nothing") << QStringLiteral("said <b>nothing</b>") << QStringLiteral("nothing");
    // The typed phrase has a space where the chapter's text has none, and must match all the same.
    // The offsets take up the seven characters of "greysky", while the snippet shows the eight of
    // "grey sky".
    QTest::newRow("a phrase across two paragraphs")
        << QByteArray("<p>under a grey</p><p>sky at noon</p>") << xhtml << QString() << QStringLiteral("grey sky")
        << QStringLiteral("under a <b>grey sky</b> at noon") << QStringLiteral("greysky");
    QTest::newRow("two paragraphs read as HTML")
        << QByteArray("<p>A whale</p><p>swims<br>on</p>") << QByteArray("text/html") << QString()
        << QStringLiteral("swims") << QStringLiteral("A whale <b>swims</b> on") << QStringLiteral("swims");
    // The body stays empty because the chapter comes from a sample book. The two words are divided
    // by a line break there, so the phrase has a space and the marked text has none.
    QTest::newRow("line break of a real book")
        << QByteArray() << xhtml << QStringLiteral("epub/wasteland-otf-obf.epub") << QStringLiteral("meis vidi")
        << QStringLiteral("ego ipse oculis <b>meis vidi</b> in ampulla pendere,") << QStringLiteral("meisvidi");
}

void TestEpubSearch::blocksReadApart()
{
    // The words of a hit read as the page shows them: where one block
    // meets the next with nothing between them, a space, and none inside a
    // word; the hit's offsets stay those of the chapter's text.
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, mediaType);
    QFETCH(QString, book);
    QFETCH(QString, phrase);
    QFETCH(QString, snippet);
    QFETCH(QString, marked);
    // Decides how the body is wrapped and later how the chapter is turned into text. The two must
    // agree, or the offsets would be compared against a text the search did not see.
    const bool html = mediaType == "text/html";
    QString path;
    if (book.isEmpty()) {
        path = oneChapterBook(m_dir,
                              html ? "<html><head><title>t</title></head><body>" + body + "</body></html>"
                                   : EpubTest::chapter("One", body),
                              mediaType);
    } else {
        path = SampleBooks::path(book);
    }
    EpubDataModel model;
    // Loads the model on the way, so its spine can be asked for below. The phrase must occur
    // exactly once in the whole book, also in the sample book.
    const QList<QVariantMap> hits = hitsIn(model, path, phrase);
    QCOMPARE(hits.size(), 1);
    const QVariantMap &hit = hits.first();
    QCOMPARE(hit.value("snippet").toString(), snippet);

    const int chapter = hit.value("chapterIndex").toInt();
    const auto spine = model.spineEntries();
    QVERIFY(chapter < spine.size());
    // Reads the chapter straight from the archive, by the path the spine gives for the hit's
    // index. The offsets are thus checked against the file and not against anything the search has
    // kept.
    const QByteArray chapterBytes = Helpers::QZipReader(path).fileData(spine.at(chapter).first);
    QVERIFY(!chapterBytes.isEmpty());
    const QString text = EpubUtils::searchableText(chapterBytes, !html);
    const int start = hit.value("startOffset").toInt();
    const int end = hit.value("endOffset").toInt();
    // The marked text is cut from the chapter by the hit's own offsets. A space added for the
    // snippet that also moved the offsets would show here as a text shifted or too long.
    QCOMPARE(text.mid(start, end - start), marked);
}

// Creates the application object and runs the slots, giving the batches the event loop they report
// back through.
QTEST_MAIN(TestEpubSearch)
#include "tst_epubsearch.moc"
