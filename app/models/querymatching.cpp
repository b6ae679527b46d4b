/*
 * Prepares query values as terms or name matchers and tests record texts against them; names and
 * codes of languages are reduced to one form of code. WildcardPattern compares exactly and relies
 * on its callers here to fold both the pattern and the text with TextSearch::normalize. Terms look
 * at single words or runs of words, while name matchers look at a whole name.
 */
#include "querymatching.h"

#include "textsearch.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

WildcardPattern::WildcardPattern(const QString &text)
    : m_pieces(text.split(QLatin1Char('*'), Qt::KeepEmptyParts))
{
}

bool WildcardPattern::matches(const QString &text) const
{
    if (m_pieces.isEmpty())
        return false;
    // No star means one piece, which must equal the whole text.
    if (m_pieces.size() == 1)
        return text == m_pieces.front();
    const QString &first = m_pieces.front();
    const QString &last = m_pieces.back();
    // Keeps the start and end from sharing characters: "ab*ba" needs at least four, so "aba" fails
    // although it starts with "ab" and ends with "ba".
    if (text.size() < first.size() + last.size())
        return false;
    if (!text.startsWith(first, Qt::CaseSensitive) || !text.endsWith(last, Qt::CaseSensitive))
        return false;
    // The middle pieces must fit, in order and without overlapping, between
    // the fixed start and end; the leftmost place of each leaves the most
    // room for the rest, so no other placement needs trying.
    qsizetype from = first.size();
    const qsizetype limit = text.size() - last.size();
    for (qsizetype i = 1; i + 1 < m_pieces.size(); ++i) {
        const QString &piece = m_pieces.at(i);
        if (piece.isEmpty())
            continue;
        // For "a*b*c" in "axbyc", limit is 4; the search for "b" starts at 1, finds it at 2 and
        // moves from to 3.
        const qsizetype at = QStringView(text).left(limit).indexOf(piece, from, Qt::CaseSensitive);
        if (at < 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

bool NameMatcher::matches(const QString &name) const
{
    const QString folded = TextSearch::normalize(name);
    if (names.contains(folded))
        return true;
    for (const WildcardPattern &pattern : patterns) {
        if (pattern.matches(folded))
            return true;
    }
    return false;
}

QStringList wordsOf(const QString &text)
{
    const QString folded = TextSearch::normalize(text);
    QStringList words;
    QString current;
    const auto endWord = [&] {
        qsizetype from = 0;
        qsizetype to = current.size();
        // Outer apostrophes are dropped and inner ones stay, so "'don't'" becomes "don't", and a
        // run of apostrophes alone gives no word.
        while (from < to && current.at(from) == QLatin1Char('\''))
            ++from;
        while (to > from && current.at(to - 1) == QLatin1Char('\''))
            --to;
        if (to > from)
            words.append(current.mid(from, to - from));
        current.clear();
    };
    for (QChar unit : folded) {
        if (unit.isLetterOrNumber() || unit == QLatin1Char('\''))
            current.append(unit);
        else
            endWord();
    }
    // The last word may have no separator after it to end it.
    endWord();
    return words;
}

WildcardPattern wildcardPattern(const QString &text)
{
    return WildcardPattern(text);
}

TextTerm makeTextTerm(const QString &value)
{
    TextTerm term;
    if (value.contains(QLatin1Char('*'))) {
        term.hasPattern = true;
        term.pattern = wildcardPattern(TextSearch::normalize(value));
    } else {
        term.words = wordsOf(value);
    }
    return term;
}

bool termMatches(const TextTerm &term, const QString &text)
{
    const QStringList words = wordsOf(text);
    if (term.hasPattern) {
        for (const QString &word : words) {
            if (term.pattern.matches(word))
                return true;
        }
        return false;
    }
    const qsizetype n = term.words.size();
    // Without this, a value with no words in it would match at the first position of every text.
    if (n == 0)
        return false;
    // Looks for the words as an unbroken run: "red fox" is found in "the red fox" at start 1, but
    // not in "red old fox".
    for (qsizetype start = 0; start + n <= words.size(); ++start) {
        qsizetype k = 0;
        while (k < n && words.at(start + k) == term.words.at(k))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

NameMatcher makeNameMatcher(const QStringList &values)
{
    NameMatcher matcher;
    for (const QString &value : values) {
        const QString folded = TextSearch::normalize(value);
        if (folded.contains(QLatin1Char('*')))
            matcher.patterns.append(wildcardPattern(folded));
        else
            matcher.names.insert(folded);
    }
    return matcher;
}

namespace {

const QHash<QString, QString> &languageNameTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> names;
        const int last = qMin(348, int(QLocale::LastLanguage));
        // Starts after AnyLanguage and C, the first two values. Languages without a two-letter
        // code are left out.
        for (int value = 2; value <= last; ++value) {
            const auto language = QLocale::Language(value);
            const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
            if (!code.isEmpty())
                names.insert(QLocale::languageToString(language).toLower(), code);
        }
        return names;
    }();
    return table;
}

} // namespace

// Names are tried before codes: "German" is in the table and gives "de", while "deu" is read as a
// code and gives "de" too. Unknown text gives an empty string.
QString languageCode(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return QString();
    const QHash<QString, QString> &table = languageNameTable();
    const auto found = table.constFind(t);
    if (found != table.constEnd())
        return *found;
    const QLocale::Language language = QLocale::codeToLanguage(t, QLocale::AnyLanguageCode);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QString();
    return QLocale::languageToCode(language, QLocale::ISO639Part1);
}
