#include "textsearch.h"

#include <QtCore/QChar>
#include <QtCore/QHash>
#include <QtCore/QVarLengthArray>

#include <algorithm>

namespace TextSearch {

namespace {

// Decompositions are costly; each thread keeps what it has folded before.
QHash<char32_t, QString> &foldCache()
{
    static thread_local QHash<char32_t, QString> cache;
    return cache;
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// How often a long search asks whether it should stop: every so many units
// folded, every so many matches snippeted. Both cost far less than a
// millisecond between checks.
constexpr int stopCheckUnits = 16384;
constexpr int stopCheckMatches = 256;

// The white space of the snippet's context: what a Unicode-aware "\s" holds,
// which is Qt's white space and U+180E besides. All of it lies in the basic
// plane, so one UTF-16 unit tells.
bool isContextSpace(char16_t unit)
{
    return unit == 0x180E || QChar::isSpace(unit);
}

// The folded units of a character from U+0080 up, as foldCodePoint gives
// them, without a string of their own: a constant, or the fold cache's entry
// (valid until the cache next grows).
const QString &foldedUnits(char32_t c)
{
    static const QString doubleQuote = QStringLiteral("\"");
    static const QString apostrophe = QStringLiteral("'");
    static const QString nothing;
    switch (c) {
    case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E: case 0x201F:
        return doubleQuote;
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:
        return apostrophe;
    case 0x00AD:
        return nothing;
    default:
        break;
    }
    if (QChar::category(c) == QChar::Other_Format)
        return nothing;

    QHash<char32_t, QString> &cache = foldCache();
    const auto cached = cache.constFind(c);
    if (cached != cache.constEnd())
        return *cached;

    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString kept;
    kept.reserve(decomposed.size());
    for (int i = 0; i < decomposed.size();) {
        char32_t cp = decomposed.at(i).unicode();
        int len = 1;
        if (decomposed.at(i).isHighSurrogate() && i + 1 < decomposed.size()
            && decomposed.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(decomposed.at(i), decomposed.at(i + 1));
            len = 2;
        }
        if (!isMark(cp))
            kept.append(decomposed.mid(i, len));
        i += len;
    }
    return *cache.insert(c, kept.toCaseFolded());
}

char16_t foldedAscii(char16_t u)
{
    return u >= 'A' && u <= 'Z' ? char16_t(u - 'A' + 'a') : u;
}

bool isAsciiSpace(char16_t u)
{
    return u == ' ' || (u >= 0x09 && u <= 0x0D);
}

} // namespace

QString foldCodePoint(char32_t c)
{
    if (c < 0x80)
        return QString(QChar(foldedAscii(char16_t(c))));
    return foldedUnits(c);
}

namespace {

// The length of the character that starts at `i`: a high surrogate followed
// by a low one is one character of two units; any other unit is one.
int characterLength(const QString &text, int i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// Folds the text into `folded` and `shifts`; false when the stop check ended
// it early. Written in place: a text is mostly ASCII, one unit folded to
// one, and this runs over every chapter of a book. Where blocks meet
// (`breaks`) a space is folded in, at the offset of the character after it,
// so that a phrase reads across them as the page shows them; a normalised
// query never starts or ends with a space, so no match starts or ends on
// one of these.
bool foldInto(const QString &text, QString &foldedText, QList<PreparedText::Shift> &shifts,
              const StopCheck &shouldStop, const QList<int> &breaks = {})
{
    const int n = int(text.size());
    qsizetype capacity = n;
    foldedText.resize(capacity);
    shifts.clear();
    char16_t *folded = reinterpret_cast<char16_t *>(foldedText.data());
    qsizetype k = 0;
    int shift = 0;
    const auto append = [&](char16_t unit, int start) {
        if (start - int(k) != shift) {
            shift = start - int(k);
            shifts.append({int(k), shift});
        }
        if (k == capacity) {
            capacity = qMax<qsizetype>(2 * capacity, 16);
            foldedText.resize(capacity);
            folded = reinterpret_cast<char16_t *>(foldedText.data());
        }
        folded[k++] = unit;
    };
    // White space folds to one space, and a run of it to a single one.
    const auto appendFolded = [&](QChar unit, int start) {
        if (unit.isSpace()) {
            if (k > 0 && folded[k - 1] == u' ')
                return;
            unit = QLatin1Char(' ');
        }
        append(unit.unicode(), start);
    };
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    int nextCheck = stopCheckUnits;
    qsizetype breakIndex = 0;
    int nextBreak = breaks.isEmpty() ? n : breaks.constFirst();
    for (int i = 0; i < n;) {
        if (shouldStop && i >= nextCheck) {
            if (shouldStop())
                return false;
            nextCheck = i + stopCheckUnits;
        }
        while (nextBreak <= i) {
            if (nextBreak == i && k > 0)
                appendFolded(QLatin1Char(' '), i);
            nextBreak = ++breakIndex < breaks.size() ? breaks.at(breakIndex) : n;
        }
        const char16_t unit = units[i];
        if (unit > 0x20 && unit < 0x80) {
            // A run of visible ASCII, one unit each: after its first unit the
            // shift stays as it is.
            append(foldedAscii(unit), i++);
            const int runEnd = qMin(n, qMin(nextCheck, nextBreak));
            while (i < runEnd && k < capacity && units[i] > 0x20 && units[i] < 0x80)
                folded[k++] = foldedAscii(units[i++]);
            continue;
        }
        if (unit < 0x80) {
            if (unit == 0)
                append(0, i);
            else if (isAsciiSpace(unit))
                appendFolded(QLatin1Char(' '), i);
            else
                append(foldedAscii(unit), i);
            ++i;
            continue;
        }
        char32_t cp = unit;
        int len = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            cp = QChar::surrogateToUcs4(unit, units[i + 1]);
            len = 2;
        }
        if (QChar::isSpace(cp)) {
            appendFolded(QLatin1Char(' '), i);
        } else {
            for (QChar f : foldedUnits(cp))
                appendFolded(f, i);
        }
        i += len;
    }
    foldedText.resize(k);
    return true;
}

} // namespace

int PreparedText::startOf(qsizetype k) const
{
    // The last shift that begins at or before k.
    const auto after = std::upper_bound(shifts.cbegin(), shifts.cend(), k,
                                        [](qsizetype unit, const Shift &s) { return unit < s.from; });
    return int(k) + (after == shifts.cbegin() ? 0 : std::prev(after)->shift);
}

int PreparedText::endOf(qsizetype k) const
{
    const int start = startOf(k);
    return start + characterLength(text, start);
}

PreparedText prepare(const QString &text, const StopCheck &shouldStop)
{
    return prepare(text, {}, shouldStop);
}

PreparedText prepare(const QString &text, const QList<int> &breaks, const StopCheck &shouldStop)
{
    PreparedText prepared;
    prepared.text = text;
    prepared.breaks = breaks;
    if (!foldInto(text, prepared.folded, prepared.shifts, shouldStop, breaks))
        return PreparedText();
    return prepared;
}

FoldedText foldText(const QString &text, const StopCheck &shouldStop)
{
    FoldedText out;
    QList<PreparedText::Shift> shifts;
    if (!foldInto(text, out.folded, shifts, shouldStop))
        return FoldedText();
    const qsizetype n = out.folded.size();
    out.starts.reserve(text.size());
    out.ends.reserve(text.size());
    qsizetype next = 0;
    int shift = 0;
    for (qsizetype k = 0; k < n; ++k) {
        if (next < shifts.size() && shifts.at(next).from == k)
            shift = shifts.at(next++).shift;
        const int start = int(k) + shift;
        out.starts.append(start);
        out.ends.append(start + characterLength(text, start));
    }
    return out;
}

QString normalize(const QString &text)
{
    QString folded;
    QList<PreparedText::Shift> shifts;
    foldInto(text, folded, shifts, {});
    folded.remove(QChar(0));
    return folded.trimmed();
}

namespace {

// Stretches of a text around a match, as snippets take them: a few hundred
// units, so they live on the stack.
using Units = QVarLengthArray<char16_t, 512>;

// Each run of white space (U+0000 included) made one space, in one pass, as
// "\s+" replaced by one space would give; a scan also copes with an unpaired
// surrogate, which makes a regular expression refuse the whole text. The
// text is the stretch of the searched text from `offset`; each break at an
// offset in [from, to) reads as a space before the unit there (or after the
// stretch, at its end).
void collapseInto(QStringView text, Units &out, int offset = 0, const QList<int> &breaks = {}, int from = 0,
                  int to = 0)
{
    out.clear();
    out.reserve(text.size() + 1);
    bool afterSpace = false;
    auto nextBreak = std::lower_bound(breaks.cbegin(), breaks.cend(), from);
    const auto breakAt = [&](qsizetype i) {
        bool found = false;
        while (nextBreak != breaks.cend() && *nextBreak < to && *nextBreak <= offset + i) {
            found = found || *nextBreak == offset + i;
            ++nextBreak;
        }
        if (found && !afterSpace) {
            out.append(u' ');
            afterSpace = true;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        breakAt(i);
        const QChar unit = text.at(i);
        if (unit.unicode() == 0 || isContextSpace(unit.unicode())) {
            if (!afterSpace)
                out.append(u' ');
            afterSpace = true;
        } else {
            out.append(unit.unicode());
            afterSpace = false;
        }
    }
    breakAt(text.size());
}

// Where the last three words of collapsed text begin, with the white space
// after each, as "(?:\S+\s*){0,3}$" would find them. The expression
// backtracks through every split of a long word (a run of unspaced text, a
// URL), which costs seconds per hit; walking back from the end costs one step
// per unit.
qsizetype lastWordsStart(const Units &collapsed)
{
    qsizetype from = collapsed.size();
    qsizetype i = from;
    for (int words = 0; words < 3; ++words) {
        while (i > 0 && collapsed[i - 1] == u' ')
            --i;
        if (i == 0)
            break;
        while (i > 0 && collapsed[i - 1] != u' ')
            --i;
        from = i;
    }
    return from;
}

// Where the rest of the word the collapsed text begins in ends, with up to
// three more words and the white space before each, as "^\S*(?:\s*\S+){0,3}"
// would find them.
qsizetype nextWordsEnd(const Units &collapsed)
{
    const qsizetype n = collapsed.size();
    qsizetype end = 0;
    while (end < n && collapsed[end] != u' ')
        ++end;
    for (int words = 0; words < 3; ++words) {
        qsizetype i = end;
        while (i < n && collapsed[i] == u' ')
            ++i;
        if (i == n)
            break;
        while (i < n && collapsed[i] != u' ')
            ++i;
        end = i;
    }
    return end;
}

// As QString::toHtmlEscaped, appended.
void appendEscaped(QString &out, const char16_t *units, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        switch (units[i]) {
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += QChar(units[i]);
            break;
        }
    }
}

} // namespace

QString collapseWhitespace(QString text)
{
    Units collapsed;
    collapseInto(text, collapsed);
    return QString(reinterpret_cast<const QChar *>(collapsed.constData()), collapsed.size());
}

QString makeSnippet(const QString &text, int start, int end, const QList<int> &breaks)
{
    constexpr int Context = 200;
    const int beforeStart = qMax(0, start - Context);
    const QStringView all(text);
    Units before, match, after;
    // A break where the match starts reads before it, one where it ends
    // after it: the bold words are the match's own.
    collapseInto(all.mid(beforeStart, start - beforeStart), before, beforeStart, breaks, beforeStart, start + 1);
    collapseInto(all.mid(start, end - start), match, start, breaks, start + 1, end);
    collapseInto(all.mid(end, Context), after, end, breaks, end, end + Context);
    const qsizetype from = lastWordsStart(before);
    const qsizetype to = nextWordsEnd(after);
    QString snippet;
    snippet.reserve(before.size() - from + match.size() + to + 16);
    appendEscaped(snippet, before.constData() + from, before.size() - from);
    snippet += QLatin1String("<b>");
    appendEscaped(snippet, match.constData(), match.size());
    snippet += QLatin1String("</b>");
    appendEscaped(snippet, after.constData(), to);
    return snippet;
}

QList<Match> findMatches(const QString &text, const QString &query, const StopCheck &shouldStop)
{
    if (query.isEmpty())
        return {};
    PreparedText prepared;
    prepared.text = text;
    if (!foldInto(text, prepared.folded, prepared.shifts, shouldStop))
        return {};
    return findMatches(prepared, query, shouldStop);
}

QList<Match> findMatches(const PreparedText &prepared, const QString &query, const StopCheck &shouldStop)
{
    QList<Match> matches;
    if (query.isEmpty())
        return matches;
    const qsizetype length = query.size();
    qsizetype k = prepared.folded.indexOf(query, 0, Qt::CaseSensitive);
    while (k >= 0) {
        if (shouldStop && matches.size() % stopCheckMatches == stopCheckMatches - 1 && shouldStop())
            return {};
        Match m;
        m.start = prepared.startOf(k);
        m.end = prepared.endOf(k + length - 1);
        m.snippet = makeSnippet(prepared.text, m.start, m.end, prepared.breaks);
        matches.append(m);
        k = prepared.folded.indexOf(query, k + length, Qt::CaseSensitive);
    }
    return matches;
}

} // namespace TextSearch
