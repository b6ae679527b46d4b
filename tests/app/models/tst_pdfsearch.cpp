// The PDF document's search against the real PDF service: each search takes
// only the answers to its own requests, and a new phrase or document drops
// the late ones.

#include "models/pdfsearch.h"
#include "pdfstore.h"
#include "readersearchtest.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

namespace {

// Upper limit for each wait. The QTRY macros return as soon as their condition holds, so the full
// minute is spent only when a test fails.
constexpr int slowMs = 60000;

const QUrl paper = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf"));
const QUrl other = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/basicapi.pdf"));

bool searchAll(PdfSearch &search, const QString &phrase)
{
    return ReaderSearchTest::searchAll(search, phrase, slowMs);
}

// The shared helper speaks of chapter indexes; for a PDF the tests read them as pages.
QList<int> pagesOf(const ReaderSearch &search)
{
    return ReaderSearchTest::chapterIndexes(search);
}

} // namespace

// All tests share the one PdfStore, whose two documents are opened once in initTestCase(), while
// each test makes its own PdfSearch. Answers come back through the store's signal, so a test has
// to wait for them before it looks at rows.
class TestPdfSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PdfStore *store = PdfStore::instance();
        store->init();
        // The spy is connected before the requests so that neither documentReady can be missed.
        QSignalSpy ready(store, &PdfStore::documentReady);
        store->requestDocument(1, -1, paper);
        store->requestDocument(2, -1, other);
        // One signal is expected for each document. Searches need an open document: the last test
        // shows that one never opened gives a warning and no hits.
        QTRY_VERIFY_WITH_TIMEOUT(ready.count() == 2, slowMs);
    }
    void cleanupTestCase() { PdfStore::instance()->shutdown(); }

    void wholeDocument()
    {
        PdfSearch search;
        QAbstractItemModelTester tester(&search);
        QSignalSpy sourceChanged(&search, &PdfSearch::sourceChanged);
        search.setSource(paper);
        // Setting the same URL again must be a no-op, so sourceChanged is counted once.
        search.setSource(paper);
        QCOMPARE(sourceChanged.count(), 1);
        QVERIFY(searchAll(search, QStringLiteral("TraceMonkey")));
        QVERIFY(search.count() > 10);
        const QList<int> pages = pagesOf(search);
        // Hits are listed in page order; equal neighbours pass, since one page may hold several
        // hits.
        QVERIFY(std::is_sorted(pages.begin(), pages.end()));
        for (int row = 0; row < search.count(); ++row) {
            const QVariantMap hit = search.get(row);
            QVERIFY(!hit.value("rects").toList().isEmpty());
            QVERIFY(hit.value("snippet").toString().contains(QLatin1String("</b>")));
        }
    }

    void twoSearchesOfOneDocument()
    {
        // Every search hears every answer of the service; each keeps its own.
        PdfSearch first, second;
        QAbstractItemModelTester firstTester(&first);
        QAbstractItemModelTester secondTester(&second);
        first.setSource(paper);
        second.setSource(paper);
        first.search(QStringLiteral("trace"));
        second.search(QStringLiteral("loop"));
        // Both requests are under way together, so waiting for both lets each search hear the
        // other's answer before the rows are checked.
        QTRY_VERIFY_WITH_TIMEOUT(!first.searching() && !second.searching(), slowMs);
        QVERIFY(first.count() > 0);
        QVERIFY(second.count() > 0);
        for (int row = 0; row < first.count(); ++row)
            QVERIFY(first.get(row).value("snippet").toString().contains(QLatin1String("<b>"), Qt::CaseInsensitive));
        for (int row = 0; row < first.count(); ++row) {
            const QString snippet = first.get(row).value("snippet").toString();
            // Takes the text between the first pair of bold tags: "a <b>Trace</b> b" becomes
            // "Trace</b> b" and then "Trace". It is lowered before comparing because the snippet
            // may keep the document's capitals.
            const QString match = snippet.section(QStringLiteral("<b>"), 1).section(QStringLiteral("</b>"), 0, 0);
            QCOMPARE(match.toLower(), QStringLiteral("trace"));
        }
        for (int row = 0; row < second.count(); ++row) {
            const QString snippet = second.get(row).value("snippet").toString();
            const QString match = snippet.section(QStringLiteral("<b>"), 1).section(QStringLiteral("</b>"), 0, 0);
            QCOMPARE(match.toLower(), QStringLiteral("loop"));
        }
    }

    void newSearchDropsLateAnswers()
    {
        PdfSearch search;
        QAbstractItemModelTester tester(&search);
        search.setSource(paper);
        // Listens to the store rather than the search, so it also counts answers that the search
        // drops.
        QSignalSpy answers(PdfStore::instance(), &PdfStore::searchResultsReady);
        search.search(QStringLiteral("trace"));
        search.search(QStringLiteral("monkey"));
        // Both requests are answered; only the second one's hits are rows.
        QTRY_VERIFY_WITH_TIMEOUT(answers.count() >= 2, slowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!search.searching(), slowMs);
        // Argument 1 of the signal is the request id and argument 2 the list of hits. Ids grow
        // with each request, which tells the older answer from the newer.
        const qulonglong firstId = answers.at(0).at(1).toULongLong();
        const qulonglong secondId = answers.at(1).at(1).toULongLong();
        QVERIFY(secondId > firstId);
        // The first answer did carry hits, so their absence from the rows proves they were dropped
        // and not merely empty.
        QVERIFY(!answers.at(0).at(2).value<QList<TextSearch::Hit>>().isEmpty());
        QVERIFY(search.count() > 0);
        for (int row = 0; row < search.count(); ++row) {
            // A word broken at a line end keeps a soft hyphen, which is not drawn.
            const QString snippet = search.get(row).value("snippet").toString().remove(QChar(0x00AD));
            QCOMPARE(snippet.section(QStringLiteral("<b>"), 1).section(QStringLiteral("</b>"), 0, 0).toLower(),
                     QStringLiteral("monkey"));
        }
    }

    void newSourceDropsLateAnswers()
    {
        PdfSearch search;
        QAbstractItemModelTester tester(&search);
        search.setSource(paper);
        QSignalSpy answers(PdfStore::instance(), &PdfStore::searchResultsReady);
        search.search(QStringLiteral("the"));
        // Created after search(), so the single change counted below comes from setSource() alone:
        // a new document also changes the query.
        QSignalSpy queryChanged(&search, &ReaderSearch::queryChanged);
        search.setSource(other);
        QCOMPARE(queryChanged.count(), 1);
        // Checked without waiting: changing the source ends the running search at once, before its
        // answer arrives.
        QVERIFY(!search.searching());
        QTRY_VERIFY_WITH_TIMEOUT(answers.count() >= 1, slowMs);
        // The spy only tells that the store has answered. Running the event loop a little longer
        // gives a wrongly accepted answer time to turn into rows.
        QTest::qWait(50);
        QCOMPARE(search.count(), 0);
        // Dropping a search is not finishing it, and nothing has been searched in the new document
        // yet.
        QVERIFY(!search.complete());
    }

    void emptySourceAndClosedDocument()
    {
        PdfSearch search;
        QAbstractItemModelTester tester(&search);
        // With no source set, the search is complete by the time the call returns, with no rows
        // and no wait needed.
        search.search(QStringLiteral("anything"));
        QVERIFY(search.complete());
        QCOMPARE(search.count(), 0);

        search.setSource(QUrl::fromLocalFile(QStringLiteral("/nowhere/never-opened.pdf")));
        // Has to precede the search that logs the warning; the test also fails if the warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "No document available for search request");
        search.search(QStringLiteral("anything"));
        // A document that is not open must still bring the search to an end, with zero rows,
        // instead of leaving it searching forever.
        QTRY_VERIFY_WITH_TIMEOUT(search.complete(), slowMs);
        QCOMPARE(search.count(), 0);
    }
};

QTEST_MAIN(TestPdfSearch)
#include "tst_pdfsearch.moc"
