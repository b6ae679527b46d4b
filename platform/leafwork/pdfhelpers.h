#pragma once

#include "leafwork_global.h"
#include "pdfselection.h"

#include <paragraphdata.h>

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>

namespace PdfHelpers {

// One page's text as the reader speaks and cuts it ("plain text") with its
// sentences, in the program's own paragraph record (Core's ParagraphData).
// PDFium numbers the characters of a page in its own way: it adds generated
// characters (CR LF at line ends, spaces between words), marks a
// hyphen that breaks a word at a line end with U+0002, and so on. The plain
// text resolves those marks; fromPdfium() and toPdfium() map between the two
// numberings.
class LEAFWORK_EXPORT PdfPageData
{
    Q_GADGET
    Q_PROPERTY(ParagraphData paragraphData READ paragraphData CONSTANT)
    Q_PROPERTY(int pdfiumLength READ pdfiumLength CONSTANT)

public:
    PdfPageData() = default;

    // Builds the plain text and both maps from PDFium's text of a page.
    static PdfPageData fromPdfiumText(const QString &pdfiumText);

    ParagraphData paragraphData() const { return m_paragraphData; }
    void setSentenceOffsets(const QList<int> &offsets);

    // The plain-text offset of a PDFium character index. A character that the
    // plain text drops (the LF of CR LF, a hyphenation mark) answers the
    // offset of the next character that stays, so that an end index (one past
    // the last selected character) maps to the end of the cut. No value for
    // an index outside 0 .. pdfiumLength().
    std::optional<int> fromPdfium(int index) const;
    // The PDFium index of the character at a plain-text offset; the plain
    // text's length maps to pdfiumLength(). No value outside that range.
    std::optional<int> toPdfium(int plainOffset) const;
    int pdfiumLength() const { return m_toPlain.isEmpty() ? 0 : int(m_toPlain.size()) - 1; }
    bool isEmpty() const { return m_toPlain.isEmpty(); }

    // Sentence start (plain-text offset) -> the sentence as a selection.
    QMap<int, PdfSelection> sentenceSelections;
    // Sentence start (plain-text offset) -> the sentence's rectangles.
    QMap<int, QList<QRectF>> sentenceRects;

    bool operator==(const PdfPageData &other) const;
    bool operator!=(const PdfPageData &other) const { return !(*this == other); }

private:
    ParagraphData m_paragraphData;
    QList<int> m_toPlain;   // PDFium index -> plain offset, one more entry than characters
    QList<int> m_toPdfium;  // plain offset -> PDFium index, one more entry than characters
};

// The plain-text form of a run of PDFium text (see PdfPageData).
LEAFWORK_EXPORT QString plainTextOf(const QString &pdfiumText);

// PDFium text made fit for search and its snippets, index for index: a mark
// of a hyphen that breaks a word at a line end (U+0002 or U+FFFE), and a line
// break straight after one, become soft hyphens, so that the word's halves
// are found as one word and a snippet shows it whole rather than a box. Every
// other character, a real hyphen among them, is kept as it is.
LEAFWORK_EXPORT QString searchTextOf(const QString &pdfiumText);

} // namespace PdfHelpers
