#include "pdfpagelines.h"

#include <QtCore/QVariantMap>

#include <algorithm>
#include <cstdlib>

namespace PdfPageLines {

namespace {

// The library's line break, and the mark it leaves where it joined a word
// hyphenated at a line's end to the rest of the word on the next line: the
// drawn line ends there, with the hyphen.
const QString lineBreak = QStringLiteral("\r\n");
constexpr QChar joinedHyphen(0xFFFE);

struct Drawn
{
    QRectF rect;
    QRectF firstRun;
    QRectF lastRun;
    // The line's first and last runs in the library's list.
    qsizetype first = 0;
    qsizetype last = 0;
    // A run of another size or raised or lowered against the line's first
    // (a mark, an index): where the library may end its line inside the
    // drawn one.
    bool uneven = false;
};

// Whether two boxes stand on one row: they share at least half the height
// of the lower one (a raised mark shares all of its own with its line), or
// one lies within the other's height and a third of it more each way (a
// comma or a period the library boxes glyph by glyph, which reaches below
// the letters beside it).
bool sameRow(const QRectF &a, const QRectF &b)
{
    const qreal shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    if (shared >= 0.5 * std::min(a.height(), b.height()))
        return true;
    const auto within = [](const QRectF &inner, const QRectF &outer) {
        const qreal margin = outer.height() / 3;
        return inner.top() >= outer.top() - margin && inner.bottom() <= outer.bottom() + margin;
    };
    return within(a, b) || within(b, a);
}

// The runs gathered into drawn lines. A run carries on its line when it
// stands on the line's row, starting where the line's last run ends or
// after it, however far (the next cell of a table's row, drawn after the
// one before it); the library's order keeps a column's lines apart from
// the lines of the column beside it, which it gives after the column's
// foot.
QList<Drawn> drawnLines(const QList<QRectF> &runs)
{
    QList<Drawn> lines;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const QRectF &run = runs.at(i);
        if (run.width() <= 0 || run.height() <= 0)
            continue;
        if (!lines.isEmpty()) {
            Drawn &line = lines.last();
            const qreal height = std::max(line.firstRun.height(), run.height());
            const qreal gap = run.left() - line.lastRun.right();
            if (sameRow(line.rect, run) && gap >= -0.5 * height) {
                line.rect = line.rect.united(run);
                line.lastRun = run;
                line.last = i;
                const qreal first = line.firstRun.height();
                line.uneven = line.uneven || std::abs(run.height() - first) > 0.2 * height
                    || std::abs(run.center().y() - line.firstRun.center().y()) > 0.2 * height;
                continue;
            }
        }
        lines.append({run, run, run, i, i, false});
    }
    return lines;
}

// The text as a screen reader should say it: the library's line breaks
// inside it as spaces, its joined hyphen as the hyphen drawn, other control
// characters (some fonts map a symbol to one) left out, blanks run together.
QString spoken(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c == joinedHyphen) {
            out.append(QLatin1Char('-'));
            blank = false;
        } else if (c.isSpace()) {
            blank = !out.isEmpty();
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            continue;
        } else {
            if (blank)
                out.append(QLatin1Char(' '));
            out.append(c);
            blank = false;
        }
    }
    return out;
}

int nonBlank(const QString &text)
{
    return int(std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); }));
}

// The page's text read a line at a time, as the library ended its lines.
class Stream
{
public:
    explicit Stream(const QString &text) : m_text(text) {}

    // The library's lines that hold anything but blanks.
    int lineCount() const
    {
        int count = 0;
        for (qsizetype at = 0; at < m_text.size();) {
            const qsizetype end = lineEnd(at);
            if (nonBlank(m_text.mid(at, end - at)) > 0)
                ++count;
            at = std::max(end, at + 1);
        }
        return count;
    }

    // The characters that are not blanks in the rest of the library's line
    // the stream stands in.
    int restOfLine() const
    {
        qsizetype at = m_at;
        while (at < m_text.size() && m_text.at(at).isSpace())
            ++at;
        return nonBlank(m_text.mid(at, lineEnd(at) - at));
    }

    // The rest of the library's line the stream stands in.
    QString nextLine()
    {
        skipBlanks();
        return takeUpTo(lineEnd(m_at));
    }

    // The text of the drawn line that the library says holds `asked`, its
    // answer for a selection between the line's two ends (which, as QtPdf
    // finds the characters at the two points, may leave out the last one).
    // Taken to the end of the library's line that ends nearest the count
    // of characters that are not blanks, within a few characters (an end
    // point may miss a narrow glyph); or, when no line ends there (half of
    // a line that runs on into the one beside it), cut after as many such
    // characters, at the end of the word it cuts into.
    QString take(const QString &asked)
    {
        skipBlanks();
        const int count = nonBlank(asked);
        const int wanted = count + 1;
        constexpr int slack = 3;
        int counted = 0;
        qsizetype best = -1;
        int bestMiss = slack + 1;
        for (qsizetype at = m_at; at < m_text.size();) {
            const qsizetype end = lineEnd(at);
            counted += nonBlank(m_text.mid(at, end - at));
            const int miss = std::abs(counted - wanted);
            if (miss < bestMiss) {
                best = end;
                bestMiss = miss;
            }
            if (counted > wanted + slack)
                break;
            at = std::max(end, at + 1);
        }
        if (best >= 0)
            return takeUpTo(best);
        qsizetype end = m_at;
        for (int left = count; left > 0 && end < m_text.size(); ++end) {
            if (!m_text.at(end).isSpace())
                --left;
        }
        const qsizetype lineEnds = lineEnd(m_at);
        while (end < lineEnds && !m_text.at(end).isSpace())
            ++end;
        return takeUpTo(end);
    }

private:
    QString takeUpTo(qsizetype end)
    {
        const QString taken = m_text.mid(m_at, end - m_at);
        m_at = end;
        return taken;
    }

    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }

    // Where the line starting at `from` ends: at the library's break, or
    // just after a joined hyphen.
    qsizetype lineEnd(qsizetype from) const
    {
        qsizetype end = m_text.indexOf(lineBreak, from);
        if (end < 0)
            end = m_text.size();
        const qsizetype hyphen = m_text.indexOf(joinedHyphen, from);
        if (hyphen >= 0 && hyphen < end)
            end = hyphen + 1;
        return end;
    }

    const QString m_text;
    qsizetype m_at = 0;
};

// A point inside a run's first or last glyph, on its middle row.
QPointF insideStart(const QRectF &run)
{
    return QPointF(run.left() + std::min<qreal>(1.0, run.width() / 4), run.center().y());
}

QPointF insideEnd(const QRectF &run)
{
    return QPointF(run.right() - std::min<qreal>(1.0, run.width() / 4), run.center().y());
}

// Where each run's glyph stands in the page's text, when the library gave
// a run per glyph (a writer that places each glyph on its own): as many
// runs as characters that are not blanks, which follow each other in the
// same order. Empty otherwise.
QList<qsizetype> glyphPlaces(const QString &text, qsizetype runs)
{
    if (nonBlank(text) != runs)
        return {};
    QList<qsizetype> places;
    places.reserve(runs);
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!text.at(at).isSpace())
            places.append(at);
    }
    return places;
}

} // namespace

QList<Line> linesOf(const PdfSelection &page, const TextBetween &textBetween)
{
    const QList<Drawn> drawn = drawnLines(page.bounds());
    const QString pageText = page.text();
    // A run per glyph: each drawn line is the text from its first glyph to
    // its last, wherever the library ended its own lines (it may give a
    // raised mark at a row's end to the next row).
    const QList<qsizetype> places = glyphPlaces(pageText, page.bounds().size());
    if (!places.isEmpty()) {
        QList<Line> lines;
        lines.reserve(drawn.size());
        for (const Drawn &line : drawn) {
            const qsizetype from = places.at(line.first);
            const QString said = spoken(pageText.mid(from, places.at(line.last) - from + 1));
            if (!said.isEmpty())
                lines.append({said, line.rect});
        }
        return lines;
    }
    Stream stream(pageText);
    // Line for line: each drawn line is the library's next line.
    const bool agree = stream.lineCount() == drawn.size();
    QList<Line> lines;
    lines.reserve(drawn.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const Drawn &line = drawn.at(i);
        // A line with a raised or smaller run may hold several of the
        // library's lines. A line may be half of one when the library runs
        // it on into the next line in its order (their characters follow
        // each other): a line beside it on its row, or any line when the
        // library's holds more than the line could (glyphs are seldom
        // narrower than a third of their height). Runs of one size along a
        // line (a word in italics) are one line to the library too.
        const bool beside = (i > 0 && sameRow(drawn.at(i - 1).rect, line.rect))
            || (i + 1 < drawn.size() && sameRow(drawn.at(i + 1).rect, line.rect));
        const bool tooShort = stream.restOfLine() > line.rect.width() / (0.3 * line.rect.height());
        QString text;
        if (!agree && textBetween && (line.uneven || beside || tooShort)) {
            const QString asked = textBetween(insideStart(line.firstRun), insideEnd(line.lastRun));
            if (nonBlank(asked) > 0)
                text = stream.take(asked);
        }
        if (text.isEmpty())
            text = stream.nextLine();
        const QString said = spoken(text);
        if (!said.isEmpty())
            lines.append({said, line.rect});
    }
    return lines;
}

QVariantList toVariant(const QList<Line> &lines)
{
    QVariantList out;
    out.reserve(lines.size());
    for (const Line &line : lines)
        out.append(QVariantMap{{QStringLiteral("text"), line.text}, {QStringLiteral("rect"), line.rect}});
    return out;
}

} // namespace PdfPageLines
