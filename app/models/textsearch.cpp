#include "textsearch.h"

#include <QtCore/QChar>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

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

FoldedText foldText(const QString &text)
{
    FoldedText out;
    out.folded.reserve(text.size());
    out.starts.reserve(text.size());
    out.ends.reserve(text.size());
    const int n = int(text.size());
    for (int i = 0; i < n;) {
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
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    text.replace(QChar(0), QLatin1Char(' '));
    text.replace(whitespace, QStringLiteral(" "));
    return text;
}

QString makeSnippet(const QString &text, int start, int end)
{
    static const QRegularExpression before(QStringLiteral("(?:\\S+\\s*){0,3}$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression after(QStringLiteral("^\\S*(?:\\s*\\S+){0,3}"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    constexpr int Context = 200;
    const int beforeStart = qMax(0, start - Context);
    const QString beforeText = collapseWhitespace(text.mid(beforeStart, start - beforeStart));
    const QString afterText = collapseWhitespace(text.mid(end, Context));
    const QString matchText = collapseWhitespace(text.mid(start, end - start));

    const QString contextBefore = before.match(beforeText).captured(0);
    const QString contextAfter = after.match(afterText).captured(0);
    return contextBefore.toHtmlEscaped() + QStringLiteral("<b>") + matchText.toHtmlEscaped()
        + QStringLiteral("</b>") + contextAfter.toHtmlEscaped();
}

QList<Match> findMatches(const QString &text, const QString &query)
{
    QList<Match> matches;
    if (query.isEmpty())
        return matches;
    const FoldedText folded = foldText(text);
    const qsizetype length = query.size();
    qsizetype k = folded.folded.indexOf(query, 0, Qt::CaseSensitive);
    while (k >= 0) {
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
