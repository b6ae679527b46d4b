#pragma once

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

// How the values of a smart query are compared with the texts of book
// records: folded words and phrases, "*" wildcards, whole names and
// language codes. Folding is TextSearch::normalize, so case, accents and
// typographic quotes never matter.

// A "*" wildcard matched against a whole text. The pieces between the stars
// are found left to right, so matching takes time linear in the text however
// many stars a saved query holds (a backtracking expression would not).
class WildcardPattern
{
public:
    WildcardPattern() = default;
    explicit WildcardPattern(const QString &text);

    bool matches(const QString &text) const;

private:
    QStringList m_pieces; // at least two once built: the text split at every "*"
};

struct TextTerm
{
    QStringList words;
    bool hasPattern = false;
    WildcardPattern pattern;
};

struct NameMatcher
{
    QSet<QString> names;
    QList<WildcardPattern> patterns;

    bool matches(const QString &name) const;
};

QStringList wordsOf(const QString &text);
TextTerm makeTextTerm(const QString &value);
bool termMatches(const TextTerm &term, const QString &text);
WildcardPattern wildcardPattern(const QString &text);
NameMatcher makeNameMatcher(const QStringList &values);
QString languageCode(const QString &text);
