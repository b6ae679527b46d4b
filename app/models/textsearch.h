#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <functional>

// Phrase search over plain text the way a reader expects: letter case,
// accents, compatibility forms, typographic quotes, soft hyphens, invisible
// format characters and the kind of white space make no difference. Offsets
// are UTF-16 units of the searched text.
namespace TextSearch {

// One result of a book's search: a chapter (EPUB) or page (PDF) and the match.
struct Hit
{
    int chapterIndex = 0;
    int startOffset = 0;
    int endOffset = 0; // exclusive
    QString snippet;   // rich text: escaped context, the match in <b>
    QList<QRectF> rects;
};

// One occurrence in one text.
struct Match
{
    int start = 0;
    int end = 0; // exclusive
    QString snippet;
};

// The folded form of a text and, for every folded unit, the span of the
// searched character it came from.
struct FoldedText
{
    QString folded;
    QList<int> starts;
    QList<int> ends;
};

// Asked now and then during a long search; true ends the search early.
using StopCheck = std::function<bool()>;

// A text folded once for any number of searches, with a compact way back
// from the folded units to the text's characters: the folded form is most
// often the text itself, lower-cased, with runs of white space made one, so
// only where a unit's offset in the text stops being its own plus the last
// shift is a new shift kept.
struct PreparedText
{
    struct Shift
    {
        int from = 0;  // the first folded unit it holds for
        int shift = 0; // the text's offset of that unit's character, less the unit's index
    };
    QString text;
    // Offsets in `text` where one block of the page meets the next with no
    // white space between them (ascending): read as a space, though the
    // text, whose offsets the reader page counts, holds none.
    QList<int> breaks;
    QString folded;
    QList<Shift> shifts; // ascending by `from`; none before the first means 0

    // Where the character that folded unit k came from starts, and the
    // offset just past it.
    int startOf(qsizetype k) const;
    int endOf(qsizetype k) const;
};

// Every non-overlapping occurrence of an already normalised query, in order.
// With a stop check, a search that is told to stop gives an empty list (its
// caller throws the partial answer away anyway).
QList<Match> findMatches(const QString &text, const QString &query, const StopCheck &shouldStop = {});
// The same over a text prepared before. A text told to stop while it is
// prepared gives an empty PreparedText.
QList<Match> findMatches(const PreparedText &text, const QString &query, const StopCheck &shouldStop = {});
PreparedText prepare(const QString &text, const StopCheck &shouldStop = {});
// The same for a text whose blocks meet at `breaks` (see PreparedText).
PreparedText prepare(const QString &text, const QList<int> &breaks, const StopCheck &shouldStop = {});
// The text folded, with U+0000 removed and the ends trimmed.
QString normalize(const QString &text);

FoldedText foldText(const QString &text, const StopCheck &shouldStop = {});
QString foldCodePoint(char32_t codePoint);
// A space is read at each of `breaks` (see PreparedText).
QString makeSnippet(const QString &text, int start, int end, const QList<int> &breaks = {});
QString collapseWhitespace(QString text);

} // namespace TextSearch

Q_DECLARE_METATYPE(TextSearch::Hit)
