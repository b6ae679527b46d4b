#include "textsearch.h"

#include <QtCore/QChar>
#include <QtCore/QHash>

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

void appendUnit(FoldedText &out, QChar unit, int start, int end)
{
    if (unit.isSpace()) {
        if (!out.folded.isEmpty() && out.folded.back() == QLatin1Char(' '))
            return;
        unit = QLatin1Char(' ');
    }
    out.folded.append(unit);
    out.starts.append(start);
    out.ends.append(end);
}

} // namespace

QString foldCodePoint(char32_t c)
{
    if (c < 0x80) {
        char16_t u = char16_t(c);
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u - 'A' + 'a');
        return QString(QChar(u));
    }
    switch (c) {
    case 0x00AB: case 0x00BB: case 0x201C: case 0x201D: case 0x201E: case 0x201F:
        return QStringLiteral("\"");
    case 0x2018: case 0x2019: case 0x201A: case 0x201B:
        return QStringLiteral("'");
    case 0x00AD:
        return QString();
    default:
        break;
    }
    if (QChar::category(c) == QChar::Other_Format)
        return QString();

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
    const QString folded = kept.toCaseFolded();
    cache.insert(c, folded);
    return folded;
}

namespace {

// Folds the text into out; false when the stop check ended it early.
bool foldInto(const QString &text, FoldedText &out, const StopCheck &shouldStop)
{
    out.folded.reserve(text.size());
    out.starts.reserve(text.size());
    out.ends.reserve(text.size());
    const int n = int(text.size());
    int nextCheck = stopCheckUnits;
    for (int i = 0; i < n;) {
        if (shouldStop && i >= nextCheck) {
            if (shouldStop())
                return false;
            nextCheck = i + stopCheckUnits;
        }
        const QChar unit = text.at(i);
        char32_t cp = unit.unicode();
        int len = 1;
        if (unit.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(unit, text.at(i + 1));
            len = 2;
        }
        const int end = i + len;
        if (cp == 0) {
            out.folded.append(QChar(0));
            out.starts.append(i);
            out.ends.append(end);
        } else if (QChar::isSpace(cp)) {
            appendUnit(out, QLatin1Char(' '), i, end);
        } else {
            const QString folded = foldCodePoint(cp);
            for (QChar f : folded)
                appendUnit(out, f, i, end);
        }
        i = end;
    }
    return true;
}

} // namespace

FoldedText foldText(const QString &text, const StopCheck &shouldStop)
{
    FoldedText out;
    if (!foldInto(text, out, shouldStop))
        return FoldedText();
    return out;
}

QString normalize(const QString &text)
{
    QString folded = foldText(text).folded;
    folded.remove(QChar(0));
    return folded.trimmed();
}

QString collapseWhitespace(QString text)
{
    // One pass, as "\s+" replaced by one space would give; a scan also copes
    // with an unpaired surrogate, which makes a regular expression refuse the
    // whole text.
    QString out;
    out.reserve(text.size());
    bool afterSpace = false;
    for (const QChar unit : std::as_const(text)) {
        if (unit.unicode() == 0 || isContextSpace(unit.unicode())) {
            if (!afterSpace)
                out.append(QLatin1Char(' '));
            afterSpace = true;
        } else {
            out.append(unit);
            afterSpace = false;
        }
    }
    return out;
}

namespace {

// The last three words of collapsed text with the white space after each,
// as "(?:\S+\s*){0,3}$" would find them. The expression backtracks through
// every split of a long word (a run of unspaced text, a URL), which costs
// seconds per hit; walking back from the end costs one step per unit.
QString lastWords(const QString &collapsed)
{
    qsizetype from = collapsed.size();
    qsizetype i = from;
    for (int words = 0; words < 3; ++words) {
        while (i > 0 && collapsed.at(i - 1) == QLatin1Char(' '))
            --i;
        if (i == 0)
            break;
        while (i > 0 && collapsed.at(i - 1) != QLatin1Char(' '))
            --i;
        from = i;
    }
    return collapsed.mid(from);
}

// The rest of the word the collapsed text begins in, then up to three more
// words with the white space before each, as "^\S*(?:\s*\S+){0,3}" would.
QString nextWords(const QString &collapsed)
{
    const qsizetype n = collapsed.size();
    qsizetype end = 0;
    while (end < n && collapsed.at(end) != QLatin1Char(' '))
        ++end;
    for (int words = 0; words < 3; ++words) {
        qsizetype i = end;
        while (i < n && collapsed.at(i) == QLatin1Char(' '))
            ++i;
        if (i == n)
            break;
        while (i < n && collapsed.at(i) != QLatin1Char(' '))
            ++i;
        end = i;
    }
    return collapsed.left(end);
}

} // namespace

QString makeSnippet(const QString &text, int start, int end)
{
    constexpr int Context = 200;
    const int beforeStart = qMax(0, start - Context);
    const QString contextBefore = lastWords(collapseWhitespace(text.mid(beforeStart, start - beforeStart)));
    const QString contextAfter = nextWords(collapseWhitespace(text.mid(end, Context)));
    const QString matchText = collapseWhitespace(text.mid(start, end - start));
    return contextBefore.toHtmlEscaped() + QStringLiteral("<b>") + matchText.toHtmlEscaped()
        + QStringLiteral("</b>") + contextAfter.toHtmlEscaped();
}

QList<Match> findMatches(const QString &text, const QString &query, const StopCheck &shouldStop)
{
    QList<Match> matches;
    if (query.isEmpty())
        return matches;
    FoldedText folded;
    if (!foldInto(text, folded, shouldStop))
        return matches;
    const qsizetype length = query.size();
    qsizetype k = folded.folded.indexOf(query, 0, Qt::CaseSensitive);
    while (k >= 0) {
        if (shouldStop && matches.size() % stopCheckMatches == stopCheckMatches - 1 && shouldStop())
            return {};
        Match m;
        m.start = folded.starts.at(k);
        m.end = folded.ends.at(k + length - 1);
        m.snippet = makeSnippet(text, m.start, m.end);
        matches.append(m);
        k = folded.folded.indexOf(query, k + length, Qt::CaseSensitive);
    }
    return matches;
}

} // namespace TextSearch
