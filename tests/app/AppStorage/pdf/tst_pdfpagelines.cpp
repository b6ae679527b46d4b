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
Q_DECLARE_METATYPE(QList<QPointF>)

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

    // A page written through Qt's own PDF writer, read back through the
    // library: its lines come in the order written (a column to its foot
    // before the next; a timetable's rows, a cell at a time, in a small
    // condensed face), each with its words and its place as drawn.
    void linesOfAWrittenPage_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        // Each written line: its text and the point its baseline starts at.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QPointF>>("starts");

        QStringList texts{QStringLiteral("The left column begins here"), QStringLiteral("and carries on below it"),
                          QStringLiteral("to its foot"), QStringLiteral("The right column comes next"),
                          QStringLiteral("beside the left one"), QStringLiteral("and ends the page")};
        QList<QPointF> starts;
        for (const qreal x : {50.0, 320.0}) {
            for (int l = 0; l < 3; ++l)
                starts << QPointF(x, 100 + 16 * l);
        }
        QTest::newRow("two columns") << QStringLiteral("Liberation Sans") << 12 << texts << starts;

        texts.clear();
        starts.clear();
        const QStringList names{QStringLiteral("Anna Berg"), QStringLiteral("Carl Dahl"), QStringLiteral("Eva Fors"),
                                QStringLiteral("Gustav Holm")};
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                texts << QStringLiteral("%1 %2:%3")
                             .arg(names.at((row + column) % 4))
                             .arg(10 + row)
                             .arg(column * 15, 2, 10, QLatin1Char('0'));
                starts << QPointF(40 + 130 * column, 80 + 10 * row);
            }
        }
        QTest::newRow("a timetable row by row") << QStringLiteral("Liberation Sans Narrow") << 7 << texts << starts;
    }

    void linesOfAWrittenPage()
    {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(QStringList, texts);
        QFETCH(QList<QPointF>, starts);

        const QString path = m_temp.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            // At 72 dots an inch the writer places each glyph apart, and
            // the library reads a space between every two.
            constexpr qreal dots = 1200.0 / 72;
            writer.setResolution(1200);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(family);
            font.setPixelSize(qRound(pixels * dots));
            painter.setFont(font);
            for (qsizetype i = 0; i < texts.size(); ++i)
                painter.drawText(starts.at(i) * dots, texts.at(i));
        }
        PdfDocument document;
        QCOMPARE(document.load(path), PdfDocument::Error::None);
        const QList<Line> lines = PdfPageLines::linesOf(document.getAllText(0), [&](QPointF from, QPointF to) {
            return document.getSelection(0, from, to).text();
        });
        QStringList read;
        for (const Line &line : lines)
            read << line.text;
        QCOMPARE(read, texts);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF &rect = lines.at(i).rect;
            const QPointF start = starts.at(i);
            QVERIFY2(std::abs(rect.left() - start.x()) < 2 && rect.top() < start.y()
                         && rect.bottom() > start.y() - pixels / 3.0 && rect.bottom() < start.y() + pixels / 3.0,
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
