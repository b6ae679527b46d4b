#include "AppStorage/pdf/pdfpagelines.h"

#include <leafworktesting.h>
#include <pdfdocument.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>

using PdfPageLines::Line;

namespace {

const QString paperPath = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");

// What the library would answer for a selection between two points: the
// text of the drawn line whose box holds the first point, but for its last
// character, which QtPdf's selection between two points leaves out.
struct Answer
{
    QRectF box;
    QString text;
};

} // namespace

Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(QList<Answer>)

// A page's lines as a screen reader reads them, from the library's text of
// the page and its runs of glyphs.
class PdfPageLinesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;

private slots:
    void linesOfAPage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QRectF>>("runs");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QList<Line>>("expected");
        QTest::addColumn<int>("asked");

        // Two columns written one after the other: the left column is read
        // to its foot before the right one, whatever their heights.
        QTest::newRow("columns in the order written")
            << QStringLiteral("Left one\r\nLeft two\r\nRight one\r\nRight two")
            << QList<QRectF>{{50, 100, 200, 10}, {50, 112, 180, 10}, {320, 100, 200, 10}, {320, 112, 150, 10}}
            << QList<Answer>{}
            << QList<Line>{{QStringLiteral("Left one"), {50, 100, 200, 10}},
                           {QStringLiteral("Left two"), {50, 112, 180, 10}},
                           {QStringLiteral("Right one"), {320, 100, 200, 10}},
                           {QStringLiteral("Right two"), {320, 112, 150, 10}}}
            << 0;
        // Words in italics are runs of their own along one line.
        QTest::newRow("runs of one size along a line")
            << QStringLiteral("A word in italics here\r\nNext line")
            << QList<QRectF>{{50, 100, 40, 10}, {92, 100, 50, 10}, {144, 100, 40, 10}, {50, 112, 60, 10}}
            << QList<Answer>{}
            << QList<Line>{{QStringLiteral("A word in italics here"), {50, 100, 134, 10}},
                           {QStringLiteral("Next line"), {50, 112, 60, 10}}}
            << 0;
        // The library ends its line after a raised mark inside the drawn
        // line (authors and their affiliations); the drawn line asks for its
        // own text and takes both of the library's lines.
        QTest::newRow("raised marks inside a line")
            << QStringLiteral("Ada Lovelace*\r\n, Charles Babbage*\r\nLondon")
            << QList<QRectF>{{50, 100, 80, 10}, {131, 99, 4, 4}, {136, 100, 90, 10}, {227, 99, 4, 4},
                             {100, 120, 50, 10}}
            << QList<Answer>{{{50, 95, 190, 20}, QStringLiteral("Ada Lovelace*\r\n, Charles Babbage*")}}
            << QList<Line>{{QStringLiteral("Ada Lovelace* , Charles Babbage*"), {50, 99, 181, 11}},
                           {QStringLiteral("London"), {100, 120, 50, 10}}}
            << 1;
        // A word hyphenated at a line's end is joined by the library to its
        // rest on the next line; each drawn line keeps its part.
        QTest::newRow("a word hyphenated across lines")
            << QStringLiteral("more difficult to com\uFFFEpile than ones.\r\nEnd")
            << QList<QRectF>{{50, 100, 200, 10}, {50, 112, 120, 10}, {50, 124, 30, 10}}
            << QList<Answer>{}
            << QList<Line>{{QStringLiteral("more difficult to com-"), {50, 100, 200, 10}},
                           {QStringLiteral("pile than ones."), {50, 112, 120, 10}},
                           {QStringLiteral("End"), {50, 124, 30, 10}}}
            << 0;
        // A table written row by row: the library runs one row's cells into
        // one line; the cells stay lines of their own, each at its place.
        QTest::newRow("cells of one row")
            << QStringLiteral("Monday 10:00 Tuesday 11:00\r\nWednesday 12:00")
            << QList<QRectF>{{50, 100, 80, 10}, {300, 100, 90, 10}, {50, 112, 100, 10}}
            << QList<Answer>{{{40, 95, 100, 20}, QStringLiteral("Monday 10:00")},
                             {{290, 95, 110, 20}, QStringLiteral("Tuesday 11:00")}}
            << QList<Line>{{QStringLiteral("Monday 10:00"), {50, 100, 80, 10}},
                           {QStringLiteral("Tuesday 11:00"), {300, 100, 90, 10}},
                           {QStringLiteral("Wednesday 12:00"), {50, 112, 100, 10}}}
            << 2;
    }

    void linesOfAPage()
    {
        QFETCH(QString, text);
        QFETCH(QList<QRectF>, runs);
        QFETCH(QList<Answer>, answers);
        QFETCH(QList<Line>, expected);
        QFETCH(int, asked);

        int calls = 0;
        const PdfSelection page(text, runs, QRectF(), 0, int(text.size()));
        const QList<Line> lines = PdfPageLines::linesOf(page, [&](QPointF from, QPointF) {
            ++calls;
            for (const Answer &answer : answers) {
                if (answer.box.contains(from))
                    return answer.text.chopped(1);
            }
            return QString();
        });
        QCOMPARE(lines, expected);
        QCOMPARE(calls, asked);
    }

    // A page written in two columns, the left one first, with a raised
    // mark after its first word: through the library, its lines come
    // column by column, each with its words and its place as drawn.
    void linesOfAWrittenPage()
    {
        const QString path = m_temp.filePath(QStringLiteral("columns.pdf"));
        const QStringList left{QStringLiteral("The left column begins here"),
                               QStringLiteral("and carries on below it"), QStringLiteral("to its foot")};
        const QStringList right{QStringLiteral("The right column comes next"),
                                QStringLiteral("beside the left one"), QStringLiteral("and ends the page")};
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // At 72 dots an inch the writer places each glyph apart, and
            // the library reads a space between every two.
            constexpr qreal dots = 1200.0 / 72;
            writer.setResolution(1200);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(qRound(12 * dots));
            painter.setFont(font);
            for (qsizetype l = 0; l < left.size(); ++l)
                painter.drawText(QPointF(50, 100 + 16 * l) * dots, left.at(l));
            for (qsizetype l = 0; l < right.size(); ++l)
                painter.drawText(QPointF(320, 100 + 16 * l) * dots, right.at(l));
        }
        PdfDocument document;
        QCOMPARE(document.load(path), PdfDocument::Error::None);
        const QList<Line> lines = PdfPageLines::linesOf(document.getAllText(0), [&](QPointF from, QPointF to) {
            return document.getSelection(0, from, to).text();
        });
        QStringList texts;
        for (const Line &line : lines)
            texts << line.text;
        QCOMPARE(texts, left + right);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF &rect = lines.at(i).rect;
            const qreal x = i < left.size() ? 50 : 320;
            const qreal baseline = 100 + 16 * (i % left.size());
            QVERIFY2(std::abs(rect.left() - x) < 3 && rect.top() < baseline && rect.bottom() > baseline - 4
                         && rect.bottom() < baseline + 4,
                     qPrintable(QStringLiteral("line %1 at %2,%3 %4x%5")
                                    .arg(i)
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())));
        }
    }

    // The paper: its first page's lines from the title at the top to the
    // right column's last line at the foot, its authors (raised marks after
    // each name) one line each; a page of running text costs its one text
    // load and nothing more.
    void linesOfThePaper()
    {
        PdfDocument document;
        QCOMPARE(document.load(paperPath), PdfDocument::Error::None);
        const auto linesOfPage = [&document](int page) {
            return PdfPageLines::linesOf(document.getAllText(page), [&](QPointF from, QPointF to) {
                return document.getSelection(page, from, to).text();
            });
        };
        const QList<Line> first = linesOfPage(0);
        QVERIFY(first.size() > 60);
        QCOMPARE(first.first().text, QStringLiteral("Trace-based Just-in-Time Type Specialization for Dynamic"));
        QCOMPARE(first.at(1).text, QStringLiteral("Languages"));
        QVERIFY2(first.at(2).text.startsWith(QStringLiteral("Andreas Gal")) &&
                     first.at(2).text.endsWith(QStringLiteral("David Mandelin∗ ,")),
                 qPrintable(first.at(2).text));
        QCOMPARE(first.last().text, QStringLiteral("or that the same types will occur in subsequent loop iterations."));
        // The title is drawn at the page's top, the last line at the right
        // column's foot.
        QVERIFY(first.first().rect.top() < 100);
        QVERIFY(first.last().rect.left() > 300 && first.last().rect.top() > 700);

        Leafwork::Testing::resetPageTextLoads();
        const QList<Line> third = linesOfPage(2);
        QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(1));
        QVERIFY(third.size() > 60);
    }
};

QTEST_MAIN(PdfPageLinesTest)
#include "tst_pdfpagelines.moc"
