#include "AppStorage/pdf/pdfpagelines.h"

#include <leafworktesting.h>
#include <pdfdocument.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetricsF>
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

// One A4 page of texts in Helvetica, the way most writers put a table down:
// each text a string shown whole (not a glyph at a time), each cell in a
// text object of its own, or each row in one text object, its cells placed
// apart within it. Each text: its row, its words and the point its baseline
// starts at (page points from the top left). Answers whether it was written.
struct Placed
{
    qsizetype row;
    QString text;
    QPointF at;
};

bool writeTextObjects(const QString &path, const QList<Placed> &texts, bool rowAnObject, int size)
{
    constexpr qreal pageHeight = 842;
    QByteArray content;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Placed &text = texts.at(i);
        const bool opens = !rowAnObject || i == 0 || texts.at(i - 1).row != text.row;
        const bool closes = !rowAnObject || i + 1 == texts.size() || texts.at(i + 1).row != text.row;
        // Within a row's object each cell moves on from the one before.
        const QPointF from = opens ? QPointF(0, pageHeight) : texts.at(i - 1).at;
        const QPointF move(text.at.x() - from.x(), opens ? pageHeight - text.at.y() : 0);
        if (opens)
            content += "BT /F1 " + QByteArray::number(size) + " Tf ";
        content += QByteArray::number(move.x()) + ' ' + QByteArray::number(move.y()) + " Td ("
            + text.text.toLatin1() + ") Tj ";
        if (closes)
            content += "ET\n";
    }
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray file("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << file.size();
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = file.size();
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(table) + "\n%%EOF\n";
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

// The page's rows as `pdftotext -layout` reads them, blanks run together;
// empty when the reference cannot be run.
QStringList referenceRows(const QString &path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return {};
    QProcess reference;
    reference.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reference.waitForFinished(30000) || reference.exitCode() != 0)
        return {};
    QStringList rows;
    for (const QString &line : QString::fromUtf8(reference.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            rows << simple;
    }
    return rows;
}

// A tide table: a day of one or two digits, times, a height with a space
// in it, a wind, a note some rows leave empty.
QList<QStringList> tideTable()
{
    return {
        {QStringLiteral("Day"), QStringLiteral("High"), QStringLiteral("Low"), QStringLiteral("Height"),
         QStringLiteral("Wind"), QStringLiteral("Note")},
        {QStringLiteral("1"), QStringLiteral("01:00"), QStringLiteral("10:00"), QStringLiteral("2.0 m"),
         QStringLiteral("NW"), QStringLiteral("spring")},
        {QStringLiteral("2"), QStringLiteral("01:48"), QStringLiteral("10:47"), QStringLiteral("1.9 m"),
         QStringLiteral("W"), QString()},
        {QStringLiteral("3"), QStringLiteral("02:36"), QStringLiteral("11:35"), QStringLiteral("1.7 m"),
         QStringLiteral("SW"), QStringLiteral("neap soon")},
        {QStringLiteral("4"), QStringLiteral("03:25"), QStringLiteral("12:22"), QStringLiteral("1.5 m"),
         QStringLiteral("S"), QString()},
        {QStringLiteral("10"), QStringLiteral("04:13"), QStringLiteral("13:10"), QStringLiteral("1.4 m"),
         QStringLiteral("SE"), QStringLiteral("neap")},
        {QStringLiteral("11"), QStringLiteral("05:02"), QStringLiteral("13:58"), QStringLiteral("1.3 m"),
         QStringLiteral("E"), QStringLiteral("calm")}};
}

// The lines of a written document's first page, as the reader gives them;
// none when it cannot be read.
QStringList readFirstPage(const QString &path, QList<Line> *lines)
{
    PdfDocument document;
    if (document.load(path) != PdfDocument::Error::None)
        return {};
    *lines = PdfPageLines::linesOf(document.getAllText(0), [&](QPointF from, QPointF to) {
        return document.getSelection(0, from, to).text();
    });
    QStringList read;
    for (const Line &line : *lines)
        read << line.text;
    return read;
}

} // namespace

Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(QList<Answer>)
Q_DECLARE_METATYPE(QList<QPointF>)
Q_DECLARE_METATYPE(QList<QStringList>)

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
        // one line, and the row is one line, across its cells.
        QTest::newRow("cells of one row")
            << QStringLiteral("Monday 10:00 Tuesday 11:00\r\nWednesday 12:00")
            << QList<QRectF>{{50, 100, 80, 10}, {300, 100, 90, 10}, {50, 112, 100, 10}}
            << QList<Answer>{{{40, 95, 100, 20}, QStringLiteral("Monday 10:00")},
                             {{290, 95, 110, 20}, QStringLiteral("Tuesday 11:00")}}
            << QList<Line>{{QStringLiteral("Monday 10:00 Tuesday 11:00"), {50, 100, 340, 10}},
                           {QStringLiteral("Wednesday 12:00"), {50, 112, 100, 10}}}
            << 0;
        // Runs a glyph each (a writer that places every glyph on its own):
        // each glyph's character is known, and a raised mark at a row's end
        // that the library gives to the next row stays with its own.
        QTest::newRow("a run per glyph, a mark the library gives to the next row")
            << QStringLiteral("ab c\r\n* de")
            << QList<QRectF>{{50, 100, 5, 10}, {56, 100, 5, 10}, {70, 100, 5, 10}, {76, 97, 3, 4},
                             {50, 120, 5, 10}, {56, 120, 5, 10}}
            << QList<Answer>{}
            << QList<Line>{{QStringLiteral("ab c *"), {50, 97, 29, 13}}, {QStringLiteral("de"), {50, 120, 11, 10}}}
            << 0;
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
    // before the next), each with its words and its place as drawn.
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
        QList<Line> lines;
        QCOMPARE(readFirstPage(path, &lines), texts);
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

    // A page laid out as a table (a tide table: a day of one digit, times,
    // a height with a space in it, a wind, a note some rows leave empty),
    // each cell drawn on its own, a row at a time, between a line of prose
    // above and one below, read back through the library: each row is one
    // line, its cells in the order drawn, as `pdftotext -layout` reads the
    // page, and each line lies over its own row's words. A raised mark
    // after a note, or a header in another face, makes the library end its
    // line inside the row; the row stays one line.
    void linesOfATable_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<qreal>("rowStep");
        QTest::addColumn<bool>("raisedMark");
        QTest::addColumn<bool>("boldHeader");
        QTest::addColumn<QList<QStringList>>("table");
        QTest::addColumn<QList<qreal>>("columns");

        const QList<QStringList> tides = tideTable();
        const QList<qreal> tideColumns{50, 90, 150, 210, 270, 320};
        QTest::newRow("plain face") << QStringLiteral("Liberation Sans") << 10 << 16.0 << false << false << tides
                                    << tideColumns;
        QTest::newRow("small condensed face, rows close")
            << QStringLiteral("Liberation Sans Narrow") << 7 << 10.0 << false << false << tides << tideColumns;
        QTest::newRow("serif face, header in bold")
            << QStringLiteral("Liberation Serif") << 9 << 13.0 << false << true << tides << tideColumns;
        QTest::newRow("a raised mark after a note")
            << QStringLiteral("Liberation Sans") << 10 << 16.0 << true << false << tides << tideColumns;

        // A timetable of names and times, four cells a row, in a small
        // condensed face.
        const QStringList names{QStringLiteral("Anna Berg"), QStringLiteral("Carl Dahl"), QStringLiteral("Eva Fors"),
                                QStringLiteral("Gustav Holm")};
        QList<QStringList> timetable{{QStringLiteral("Who"), QStringLiteral("First"), QStringLiteral("Second"),
                                      QStringLiteral("Third")}};
        for (int row = 0; row < 4; ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << QStringLiteral("%1 %2:%3")
                             .arg(names.at((row + column) % 4))
                             .arg(10 + row)
                             .arg(column * 15, 2, 10, QLatin1Char('0'));
            timetable << cells;
        }
        QTest::newRow("a timetable of names") << QStringLiteral("Liberation Sans Narrow") << 7 << 10.0 << false << false
                                              << timetable << QList<qreal>{40, 170, 300, 430};
    }

    void linesOfATable()
    {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(qreal, rowStep);
        QFETCH(bool, raisedMark);
        QFETCH(bool, boldHeader);
        QFETCH(QList<QStringList>, table);
        QFETCH(QList<qreal>, columns);

        const QString above = QStringLiteral("Tides at the harbour mouth, the first days of the month");
        const QString below = QStringLiteral("Times are local; heights above chart datum.");
        const qreal top = 100;

        // Where each row is drawn: its baseline, its left and its right end
        // (page points).
        struct Row
        {
            qreal baseline;
            qreal left;
            qreal right;
        };
        QList<Row> rows;
        const QString path = m_temp.filePath(QStringLiteral("table-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            constexpr qreal dots = 1200.0 / 72;
            writer.setResolution(1200);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            QFont font(family);
            font.setPixelSize(qRound(pixels * dots));
            QFont bold = font;
            bold.setBold(true);
            QFont mark = font;
            mark.setPixelSize(qRound(pixels * 0.6 * dots));
            const auto draw = [&](const QFont &face, QPointF at, const QString &text) {
                painter.setFont(face);
                painter.drawText(at * dots, text);
                return at.x() + QFontMetricsF(face, &writer).horizontalAdvance(text) / dots;
            };
            const qreal aboveRight = draw(font, QPointF(50, top - 2 * rowStep), above);
            rows.append({top - 2 * rowStep, 50, aboveRight});
            for (qsizetype r = 0; r < table.size(); ++r) {
                const qreal baseline = top + rowStep * r;
                Row row{baseline, columns.first(), 0};
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (table.at(r).at(c).isEmpty())
                        continue;
                    row.right = draw(r == 0 && boldHeader ? bold : font, QPointF(columns.at(c), baseline),
                                     table.at(r).at(c));
                    if (raisedMark && r == 1 && c == columns.size() - 1)
                        row.right = draw(mark, QPointF(row.right + 0.5, baseline - pixels * 0.4), QStringLiteral("*"));
                }
                rows.append(row);
            }
            const qreal belowBaseline = top + rowStep * (table.size() + 1);
            rows.append({belowBaseline, 50, draw(font, QPointF(50, belowBaseline), below)});
        }

        // The page's rows as `pdftotext -layout` reads them.
        const QStringList expected = referenceRows(path);
        QVERIFY2(!expected.isEmpty(), "pdftotext (poppler-utils) is needed as the reference");
        QCOMPARE(expected.size(), rows.size());
        // The reference reads a row whole.
        QCOMPARE(expected.at(2), table.at(1).join(QLatin1Char(' ')).simplified() + (raisedMark ? " *" : ""));

        QList<Line> lines;
        QCOMPARE(readFirstPage(path, &lines), expected);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF &rect = lines.at(i).rect;
            const Row &row = rows.at(i);
            QVERIFY2(std::abs(rect.left() - row.left) < 2 && std::abs(rect.right() - row.right) < 2
                         && rect.top() < row.baseline - pixels / 2.0 && rect.bottom() > row.baseline - pixels / 3.0
                         && rect.bottom() < row.baseline + pixels / 3.0,
                     qPrintable(QStringLiteral("line %1 (%2) at %3,%4 %5x%6, drawn from %7 to %8 on %9")
                                    .arg(i)
                                    .arg(lines.at(i).text)
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(row.left)
                                    .arg(row.right)
                                    .arg(row.baseline)));
        }
    }

    // A table as most writers put it down: each cell's words shown whole,
    // a text object a cell or a text object a row (the tide table again,
    // under a line of prose and above another): each row is one line, its
    // cells in the order drawn, as `pdftotext -layout` reads the page, and
    // each line lies over its own row, from its first cell to its last.
    void linesOfATableOfWords_data()
    {
        QTest::addColumn<bool>("rowAnObject");
        QTest::newRow("a text object a cell") << false;
        QTest::newRow("a text object a row") << true;
    }

    void linesOfATableOfWords()
    {
        QFETCH(bool, rowAnObject);
        const QList<QStringList> table = tideTable();
        const QList<qreal> columns{50, 90, 150, 210, 270, 320};
        constexpr int size = 10;
        QList<Placed> texts{{0, QStringLiteral("Tides at the harbour mouth, the first days of the month"), {50, 82}}};
        for (qsizetype r = 0; r < table.size(); ++r) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (!table.at(r).at(c).isEmpty())
                    texts.append({r + 1, table.at(r).at(c), {columns.at(c), 112 + 16.0 * r}});
            }
        }
        texts.append({table.size() + 1, QStringLiteral("Times are local; heights above chart datum."),
                      {50, 112 + 16.0 * (table.size() + 1)}});
        const QString path = m_temp.filePath(QStringLiteral("words-%1.pdf").arg(rowAnObject));
        QVERIFY(writeTextObjects(path, texts, rowAnObject, size));

        const QStringList expected = referenceRows(path);
        QVERIFY2(!expected.isEmpty(), "pdftotext (poppler-utils) is needed as the reference");
        QCOMPARE(expected.size(), table.size() + 2);
        QCOMPARE(expected.at(1), QStringLiteral("Day High Low Height Wind Note"));
        QCOMPARE(expected.at(3), QStringLiteral("2 01:48 10:47 1.9 m W"));

        QList<Line> lines;
        QCOMPARE(readFirstPage(path, &lines), expected);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF &rect = lines.at(i).rect;
            const auto first = std::find_if(texts.cbegin(), texts.cend(), [i](const Placed &p) { return p.row == i; });
            const auto last = std::find_if(texts.crbegin(), texts.crend(), [i](const Placed &p) { return p.row == i; });
            const qreal baseline = first->at.y();
            QVERIFY2(std::abs(rect.left() - first->at.x()) < 2 && rect.right() > last->at.x() + 3
                         && rect.top() < baseline - size / 2.0 && rect.bottom() > baseline - size / 3.0
                         && rect.bottom() < baseline + size / 3.0,
                     qPrintable(QStringLiteral("line %1 (%2) at %3, drawn from %4 on %5")
                                    .arg(i)
                                    .arg(lines.at(i).text, QDebug::toString(rect))
                                    .arg(first->at.x())
                                    .arg(baseline)));
        }
    }

    // The paper: its first page's lines from the title at the top to the
    // right column's last line at the foot, its authors (raised marks after
    // each name) one line each; a page of running text costs its one text
    // load and nothing more. The table of its eighth page (tags, types and
    // what they stand for, above the right column) is read a row at a time,
    // each row over its own cells, while the left column beside it keeps
    // its lines.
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

        const QList<Line> eighth = linesOfPage(7);
        const QStringList rows{QStringLiteral("Tag JS Type Description"),
                               QStringLiteral("xx1 number 31-bit integer representation"),
                               QStringLiteral("000 object pointer to JSObject handle"),
                               QStringLiteral("010 number pointer to double handle"),
                               QStringLiteral("100 string pointer to JSString handle"),
                               QStringLiteral("110 boolean enumeration for null, undefined, true, false")};
        const auto header = std::find_if(eighth.cbegin(), eighth.cend(),
                                         [&rows](const Line &line) { return line.text == rows.first(); });
        QVERIFY(header != eighth.cend());
        QVERIFY(eighth.cend() - header >= rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const Line &row = *(header + r);
            QCOMPARE(row.text, rows.at(r));
            // From the tag column to the description, each row
            // below the one before.
            QVERIFY2(row.rect.left() > 320 && row.rect.left() < 330 && row.rect.right() > 430
                         && row.rect.top() > 70 + 9 * r && row.rect.bottom() < 84 + 10 * r,
                     qPrintable(QDebug::toString(row.rect)));
        }
        QCOMPARE(eighth.first().text, QStringLiteral("5.1 Optimizations"));
        QCOMPARE(eighth.at(1).text, QStringLiteral("Because traces are in SSA form and have no join points or φ-"));
        QVERIFY(eighth.at(1).rect.right() < 300);
    }
};

QTEST_MAIN(PdfPageLinesTest)
#include "tst_pdfpagelines.moc"
