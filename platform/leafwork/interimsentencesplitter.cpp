// INTERIM: see interimsentencesplitter.h.
#include "interimsentencesplitter.h"

#include <QtCore/QSet>

namespace PdfHelpers {

namespace {

bool isTerminator(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == QChar(0x2026) || c == QChar(0x3002)
        || c == QChar(0xFF01) || c == QChar(0xFF1F);
}

bool isCloser(QChar c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == QChar(0x2019)
        || c == QChar(0x201D) || c == QChar(0x00BB);
}

bool isOpener(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == QChar(0x2018)
        || c == QChar(0x201C) || c == QChar(0x00AB);
}

const QSet<QString> &abbreviations()
{
    // Entries are lower case and lack the final full stop, because wordBefore() lower-cases and is
    // given the terminator's position as its end; "e.g" keeps its inner one.
    static const QSet<QString> words = {
        u"mr"_qs, u"mrs"_qs, u"ms"_qs, u"dr"_qs, u"prof"_qs, u"st"_qs, u"jr"_qs, u"sr"_qs,
        u"vs"_qs, u"etc"_qs, u"al"_qs, u"fig"_qs, u"figs"_qs, u"eq"_qs, u"no"_qs, u"vol"_qs,
        u"pp"_qs, u"cf"_qs, u"e.g"_qs, u"i.e"_qs, u"sec"_qs, u"ch"_qs, u"ref"_qs, u"refs"_qs};
    return words;
}

// The word that ends at `end` (exclusive), lower-cased, without a leading opener.
QString wordBefore(const QString &text, qsizetype end)
{
    qsizetype start = end;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    QString word = text.mid(start, end - start).toLower();
    while (!word.isEmpty() && isOpener(word.front()))
        word.remove(0, 1);
    return word;
}

} // namespace

QList<int> interimSentenceStarts(const QString &text, const QString &language)
{
    Q_UNUSED(language)
    QList<int> starts;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The first visible character starts a sentence even in lower case; blank text gives an empty
    // list.
    if (i < text.size())
        starts.append(int(i));

    while (i < text.size()) {
        if (!isTerminator(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype termPos = i;
        // Takes a run such as `?!"` or "..." as one ending, while termPos stays on its first
        // character.
        while (i < text.size() && (isTerminator(text.at(i)) || isCloser(text.at(i))))
            ++i;
        if (i >= text.size() || !text.at(i).isSpace())
            continue;  // "3.14", "e.g.x": not a sentence end
        qsizetype next = i;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        if (next >= text.size())
            break;
        const QChar first = text.at(next);
        // In effect only a lower-case letter is refused, so scripts without case can start a
        // sentence.
        const bool looksLikeStart = first.isDigit() || isOpener(first)
            || !first.isLower();
        // In "Dr. Lee left. He ran." the stop at 2 follows "dr", so the scan resumes at 4 without
        // a new start; the stop at 12 follows "left" and adds 14. The result is 0, 14. Single
        // letters are skipped likewise, as in "J. Smith".
        if (text.at(termPos) == u'.') {
            const QString word = wordBefore(text, termPos);
            const bool initial = word.size() == 1 && word.front().isLetter();
            if (initial || abbreviations().contains(word)) {
                i = next;
                continue;
            }
        }
        if (looksLikeStart)
            starts.append(int(next));
        i = next;
    }
    return starts;
}

} // namespace PdfHelpers
