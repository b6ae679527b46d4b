/*
 * Feeds PdfTextSelectionModel through its setters and checks what its getters then return and
 * which signals go out. The model holds four kinds of data: the user's single selection, and for
 * each page its sentences, its text rectangles and word rectangles keyed by offset pairs. The two
 * helpers in the unnamed namespace build the input, and the sentence tests rely on the exact
 * offsets and heights laid out there. Log lines are announced with QTest::ignoreMessage before the
 * call that prints them, because an announced message that never comes fails the test.
 */
#include "models/pdftextselectionmodel.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using OffsetPairs = QList<std::pair<int, int>>;
using RectsMap = QMap<std::pair<int, int>, QList<QRectF>>;

namespace {

// The united rectangle starts out null, so an empty list of bounds gives a selection with a null
// overall rectangle. The default text is not empty, which hasAnyTextSelection() needs to answer
// true.
PdfSelection selection(const QList<QRectF> &bounds, const QString &text = QStringLiteral("x"), int start = 0,
                       int end = 1)
{
    QRectF united;
    for (const QRectF &r : bounds)
        united |= r;
    return PdfSelection(text, bounds, united, start, end);
}

// Three sentences starting at plain offsets 0, 40 and 95, one line each at
// y 10, 30 and 50 (10 points high).
PdfHelpers::PdfPageData threeSentences()
{
    // 120 characters reach past the last start at 95, so all three starts lie inside the text.
    PdfHelpers::PdfPageData data = PdfHelpers::PdfPageData::fromPdfiumText(QString(120, QLatin1Char('a')));
    const int starts[] = {0, 40, 95};
    for (int i = 0; i < 3; ++i) {
        const QRectF line(0, 10 + 20 * i, 100, 10);
        // The two maps have different keys: sentenceRects goes by start offset (0, 40, 95),
        // sentenceSelections by running number (0, 1, 2).
        data.sentenceRects.insert(starts[i], {line});
        data.sentenceSelections.insert(i, selection({line}, QStringLiteral("s%1").arg(i)));
    }
    return data;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row.
class TestPdfTextSelectionModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noRows();
    void setAndClearSelection();
    void invalidSelection();
    void sentencesStayUntilCleared();
    void pageRectsReplace();
    void wordRectsMerge();
    void missingWordOffsets();
    void wordRectsForOffset();
    void sentenceRectsForOffset_data();
    void sentenceRectsForOffset();
    void visibleSentences_data();
    void visibleSentences();
    void plainTextOffsets();
    void userSelectedText_data();
    void userSelectedText();
    void selectionBounds();
    void hitTests();
};

void TestPdfTextSelectionModel::noRows()
{
    PdfTextSelectionModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // -1 stands for no page, since 0 is a real page index.
    QCOMPARE(model.pageWithTextSelection(), -1);
}

void TestPdfTextSelectionModel::setAndClearSelection()
{
    PdfTextSelectionModel model;
    QSignalSpy changed(&model, &PdfTextSelectionModel::textSelectionChanged);
    model.clearSelection();
    QCOMPARE(changed.size(), 0);

    model.setTextSelection(3, selection({QRectF(0, 0, 10, 10)}));
    QCOMPARE(model.pageWithTextSelection(), 3);
    QVERIFY(model.hasAnyTextSelection());

    // -2 is neither a page nor the -1 for none, so the comparison with 3 further down also proves
    // that the slot ran.
    int pageDuringSignal = -2;
    // Records what a listener reads in the middle of the signal. During a clear the model still
    // names the old page, 3, and goes to -1 only afterwards, so a listener can still ask which
    // page is losing its selection.
    connect(&model, &PdfTextSelectionModel::textSelectionChanged, this,
            [&] { pageDuringSignal = model.pageWithTextSelection(); });
    model.clearSelection();
    // One signal for the set and one for the clear; clearing the empty model at the start added
    // none.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 3);
    QVERIFY(!changed.at(1).at(1).value<PdfSelection>().isValid());
    QCOMPARE(pageDuringSignal, 3);
    QCOMPARE(model.pageWithTextSelection(), -1);
    QVERIFY(!model.hasAnyTextSelection());
}

void TestPdfTextSelectionModel::invalidSelection()
{
    PdfTextSelectionModel model;
    model.setTextSelection(2, selection({QRectF(0, 0, 10, 10)}));
    // The spy is created after the first selection, so it counts only what the invalid one causes.
    QSignalSpy changed(&model, &PdfTextSelectionModel::textSelectionChanged);
    // An invalid selection given for page 5 removes the one held for page 2, and the signal names
    // the page passed in, not the page that lost its selection.
    model.setTextSelection(5, PdfSelection());
    QCOMPARE(model.pageWithTextSelection(), -1);
    QCOMPARE(model.textSelection(), PdfSelection());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 5);
    // A valid selection without text counts as none.
    model.setTextSelection(1, selection({QRectF(0, 0, 1, 1)}, QString()));
    // The page is still reported here, so code that needs text has to ask hasAnyTextSelection()
    // and not go by the page number.
    QCOMPARE(model.pageWithTextSelection(), 1);
    QVERIFY(!model.hasAnyTextSelection());
}

void TestPdfTextSelectionModel::sentencesStayUntilCleared()
{
    PdfTextSelectionModel model;
    QSignalSpy ready(&model, &PdfTextSelectionModel::pageSentencesDataReady);
    const PdfHelpers::PdfPageData first = threeSentences();
    PdfHelpers::PdfPageData second = PdfHelpers::PdfPageData::fromPdfiumText(QStringLiteral("other"));
    model.setPageSentencesForPage(1, first);
    model.setPageSentencesForPage(1, second);
    // The first data wins: the second call for the same page is dropped without a signal.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(model.pageDataForPage(1), first);
    QVERIFY(model.areSentencesReadyForPage(1));

    model.setTextSelection(1, selection({QRectF(0, 0, 1, 1)}));
    // Drops the page's sentence data, which opens the page for new data again.
    model.clearSelectionForPageIndex(1);
    QVERIFY(!model.areSentencesReadyForPage(1));
    QCOMPARE(model.pageWithTextSelection(), 1);  // the user's selection stays
    model.setPageSentencesForPage(1, second);
    QCOMPARE(ready.size(), 2);
    QCOMPARE(model.pageDataForPage(1), second);
}

void TestPdfTextSelectionModel::pageRectsReplace()
{
    PdfTextSelectionModel model;
    QSignalSpy ready(&model, &PdfTextSelectionModel::pageTextRectsReady);
    model.setPageRectsForPage(0, selection({QRectF(0, 0, 1, 1)}));
    model.setPageRectsForPage(0, selection({QRectF(5, 5, 1, 1)}));
    // Page rectangles, unlike sentences, are overwritten by a second call, and both calls signal.
    QCOMPARE(ready.size(), 2);
    QVERIFY(model.areRectsReadyForPage(0));
    QCOMPARE(model.pageRectsForPage(0).bounds(), QList<QRectF>{QRectF(5, 5, 1, 1)});
    QCOMPARE(model.pageRectsForPage(9), PdfSelection());
}

void TestPdfTextSelectionModel::wordRectsMerge()
{
    PdfTextSelectionModel model;
    QSignalSpy ready(&model, &PdfTextSelectionModel::rectsForPlainTextOffsetsReady);
    const QList<QRectF> a{QRectF(0, 0, 1, 1)};
    const QList<QRectF> b{QRectF(2, 0, 1, 1)};
    const RectsMap second{{{5, 9}, b}, {{10, 12}, b}};
    // Both calls contain {5, 9}. After merging, {0, 4} comes from the first call, {10, 12} from
    // the second, and {5, 9} has the rectangles of the later one.
    model.setRectsForPlainTextOffsets(0, RectsMap{{{0, 4}, a}, {{5, 9}, a}});
    model.setRectsForPlainTextOffsets(0, second);
    QCOMPARE(ready.size(), 2);
    // The signal carries just the batch passed in, not the merged map.
    QCOMPARE(ready.at(1).at(1).value<RectsMap>(), second);
    QVERIFY(model.hasWordRectsForOffsets(0, 0, 4));
    QVERIFY(model.hasWordRectsForOffsets(0, 10, 12));
    // Lookup needs the exact pair: {0, 5} is not found although {0, 4} is known.
    QVERIFY(!model.hasWordRectsForOffsets(0, 0, 5));
    QCOMPARE(model.wordRectsForOffset(0, 5, 9), b);

    // An empty list is an answer too: the word counts as looked up and is not reported as missing.
    model.setRectsForPlainTextOffsets(1, RectsMap{{{0, 4}, {}}});
    QVERIFY(model.hasWordRectsForOffsets(1, 0, 4));
}

void TestPdfTextSelectionModel::missingWordOffsets()
{
    PdfTextSelectionModel model;
    // The repeated {5, 9} shows that the result keeps the order and the duplicates of the input;
    // only known pairs are left out.
    const OffsetPairs input{{0, 4}, {5, 9}, {5, 9}};
    QCOMPARE(model.missingWordOffsetsForPage(0, input), input);
    model.setRectsForPlainTextOffsets(0, RectsMap{{{0, 4}, {}}});
    QCOMPARE(model.missingWordOffsetsForPage(0, input), (OffsetPairs{{5, 9}, {5, 9}}));
}

void TestPdfTextSelectionModel::wordRectsForOffset()
{
    PdfTextSelectionModel model;
    QSignalSpy requests(&model, &PdfTextSelectionModel::requestRectsForPlainTextOffsets);
    // With no data for the page the call warns, returns an empty list and sends no request.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Missing word offsets for page: +2$")));
    QCOMPARE(model.wordRectsForOffset(2, 0, 4), QList<QRectF>());
    QCOMPARE(requests.size(), 0);

    model.setPageSentencesForPage(2, threeSentences());
    model.setRectsForPlainTextOffsets(2, RectsMap{{{0, 4}, {}}});
    // Nobody answers yet, so both calls return nothing and both ask: a request under way is not
    // remembered.
    QCOMPARE(model.wordRectsForOffset(2, 5, 9), QList<QRectF>());
    QCOMPARE(model.wordRectsForOffset(2, 5, 9), QList<QRectF>());
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).at(1).value<OffsetPairs>(), (OffsetPairs{{5, 9}}));
    QCOMPARE(requests.at(0).at(2).value<PdfHelpers::PdfPageData>(), threeSentences());

    // A handler that answers at once is read back before the call returns.
    const QList<QRectF> answer{QRectF(1, 2, 3, 4)};
    // In one thread the connection is direct, so the lambda runs inside the emit and the
    // rectangles are stored before the model looks again.
    connect(&model, &PdfTextSelectionModel::requestRectsForPlainTextOffsets, this,
            [&](int page, const OffsetPairs &pairs) { model.setRectsForPlainTextOffsets(page, {{pairs.at(0), answer}}); });
    QCOMPARE(model.wordRectsForOffset(2, 20, 25), answer);
}

// A sentence reaches from its start to just before the next one, so 39 belongs to the first and 40
// to the second. The last has no upper limit: 500 still finds it, though the text has 120
// characters. No sentence starts at or before -1.
void TestPdfTextSelectionModel::sentenceRectsForOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("sentence");  // -1: none
    QTest::newRow("start of the first") << 0 << 0;
    QTest::newRow("end of the first") << 39 << 0;
    QTest::newRow("start of the second") << 40 << 1;
    QTest::newRow("start of the third") << 95 << 2;
    QTest::newRow("past the last") << 500 << 2;
    QTest::newRow("negative") << -1 << -1;
}

void TestPdfTextSelectionModel::sentenceRectsForOffset()
{
    QFETCH(int, offset);
    QFETCH(int, sentence);
    PdfTextSelectionModel model;
    QCOMPARE(model.sentenceRectsForOffset(0, offset), QList<QRectF>());  // no data, no log line
    model.setPageSentencesForPage(0, threeSentences());
    const QList<QRectF> expected =
        sentence < 0 ? QList<QRectF>() : QList<QRectF>{QRectF(0, 10 + 20 * sentence, 100, 10)};
    QCOMPARE(model.sentenceRectsForOffset(0, offset), expected);
    QCOMPARE(model.allSentencesBoundsForPage(0).size(), 3);
    QCOMPARE(model.allSentencesBoundsForPage(1), QList<QRectF>());
}

// The first visible sentence is the topmost whose bottom edge is at or below the point: at 25 the
// first line, ending at 20, is passed over for the one ending at 40. The last visible one is the
// lowest whose top edge is at or above the point: at 45 the line starting at 50 is too low, so the
// one starting at 30 is taken.
void TestPdfTextSelectionModel::visibleSentences_data()
{
    QTest::addColumn<bool>("last");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<QString>("expected");  // empty: none
    // Lines span y 10–20, 30–40, 50–60.
    QTest::newRow("first: above all") << false << 0.0 << "s0";
    QTest::newRow("first: on a bottom edge") << false << 20.0 << "s0";
    QTest::newRow("first: between lines") << false << 25.0 << "s1";
    QTest::newRow("first: below all") << false << 61.0 << "";
    QTest::newRow("last: below all") << true << 100.0 << "s2";
    QTest::newRow("last: on a top edge") << true << 30.0 << "s1";
    QTest::newRow("last: between lines") << true << 45.0 << "s1";
    QTest::newRow("last: above all") << true << 5.0 << "";
}

void TestPdfTextSelectionModel::visibleSentences()
{
    QFETCH(bool, last);
    QFETCH(qreal, y);
    QFETCH(QString, expected);
    PdfTextSelectionModel model;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Page sentences data not found for page: +0$")));
    QCOMPARE(model.firstVisibleTextSelectionForPage(0, QPointF(0, y)), PdfSelection());
    model.setPageSentencesForPage(0, threeSentences());
    if (expected.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Could not find any rect for point: ")));
    const QPointF point(999, y);  // only the height counts
    const PdfSelection found = last ? model.lastVisibleTextSelectionForPage(0, point)
                                    : model.firstVisibleTextSelectionForPage(0, point);
    // A search that finds nothing gives a selection with empty text, so these rows need no check
    // of their own.
    QCOMPARE(found.text(), expected);
}

void TestPdfTextSelectionModel::plainTextOffsets()
{
    PdfTextSelectionModel model;
    QCOMPARE(model.plainTextOffsetForPdfiumOffset(0, 5), -1);
    model.setPageSentencesForPage(0, threeSentences());
    QCOMPARE(model.plainTextOffsetForPdfiumOffset(0, 5), 5);
    // An offset beyond the text gives 0, while -1 is the answer for a page without data.
    QCOMPARE(model.plainTextOffsetForPdfiumOffset(0, 100000), 0);
}

// The end is exclusive: 2 to 5 takes the characters at 2, 3 and 4, and 10 is a valid end for ten
// characters.
void TestPdfTextSelectionModel::userSelectedText_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a span") << 2 << 5 << "cde";
    QTest::newRow("up to the end") << 8 << 10 << "ij";
    QTest::newRow("end before start") << 5 << 2 << "";
    QTest::newRow("empty span") << 3 << 3 << "";
}

void TestPdfTextSelectionModel::userSelectedText()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    PdfTextSelectionModel model;
    model.setTextSelection(0, selection({QRectF(0, 0, 1, 1)}, QStringLiteral("raw"), start, end));
    // Without sentence data the selection's own text answers.
    QCOMPARE(model.userSelectedText(), PdfSelection(model.textSelection()).effectiveText());
    // From here on the text is cut from the page by the selection's offsets. "raw" is no longer
    // used, even when the cut comes out empty.
    model.setPageSentencesForPage(0, PdfHelpers::PdfPageData::fromPdfiumText(QStringLiteral("abcdefghij")));
    QCOMPARE(model.userSelectedText(), expected);
}

void TestPdfTextSelectionModel::selectionBounds()
{
    PdfTextSelectionModel model;
    // -1 is accepted quietly, so the result of pageWithTextSelection() can be passed straight on.
    QCOMPARE(model.textSelectionBounds(-1), QList<QRectF>());  // no warning
    const QList<QRectF> bounds{QRectF(0, 0, 1, 1), QRectF(0, 2, 1, 1)};
    model.setTextSelection(4, selection(bounds));
    QCOMPARE(model.textSelectionBounds(4), bounds);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No selection data for page: +5$")));
    QCOMPARE(model.textSelectionBounds(5), QList<QRectF>());
}

void TestPdfTextSelectionModel::hitTests()
{
    PdfTextSelectionModel model;
    QVERIFY(!model.isInsideTextSelection(0, QPointF(1, 1)));
    QCOMPARE(model.topLeftOfTextSelection(0, QPointF(1, 1)), QPointF(-1, -1));
    // Hit tests go by the page rectangles, with no user selection set. The squares overlap from 5
    // to 10: (7, 7) lies in both and gets the corner of the first, (12, 12) lies in the second
    // alone.
    model.setPageRectsForPage(0, selection({QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)}));
    QVERIFY(model.isInsideTextSelection(0, QPointF(10, 10)));  // on the edge
    QVERIFY(!model.isInsideTextSelection(0, QPointF(20, 20)));
    QCOMPARE(model.topLeftOfTextSelection(0, QPointF(7, 7)), QPointF(0, 0));
    QCOMPARE(model.topLeftOfTextSelection(0, QPointF(12, 12)), QPointF(5, 5));
}

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same file.
QTEST_MAIN(TestPdfTextSelectionModel)
#include "tst_pdftextselectionmodel.moc"
