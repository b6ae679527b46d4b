#include "pdfhelpers.h"

namespace PdfHelpers {

namespace {

constexpr QChar kHyphenMark(0x0002);  // PDFium: a hyphen that breaks a word at a line end
constexpr QChar kSoftHyphen(0x00AD);
// What QtPdf's page text gives for the same mark: PDFium's text of a page
// names a generated line-end hyphen so, with no line break after it.
constexpr QChar kHyphenMarkInPageText(0xFFFE);

// Walks PDFium text once and reports, for each character, what the plain text
// keeps of it: the character itself, a space, or nothing. The line-end
// hyphen marks are read as search reads them (soft hyphens, index for
// index), so speech and copies join the word as search does.
template <typename Sink>
void walkPlain(const QString &pdfiumText, Sink sink)
{
    const QString text = searchTextOf(pdfiumText);
    bool lastWasSpace = true;  // no leading spaces
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == kSoftHyphen) {
            // A line-end mark, the line break after it, or a soft hyphen of
            // the text: the word goes on.
            sink(i, QChar());
            continue;
        }
        if (c.isSpace()) {  // generated line breaks too
            if (lastWasSpace) {
                sink(i, QChar());
            } else {
                sink(i, QChar(u' '));
                lastWasSpace = true;
            }
            continue;
        }
        if (c.unicode() < 0x20 || c.isNull()) {
            sink(i, QChar());
            continue;
        }
        sink(i, c);
        lastWasSpace = false;
    }
}

} // namespace

QString searchTextOf(const QString &pdfiumText)
{
    QString out = pdfiumText;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c != kHyphenMark && c != kHyphenMarkInPageText)
            continue;
        out[i] = kSoftHyphen;
        // The line break the word was broken at, where PDFium left one.
        if (i + 1 < out.size() && out.at(i + 1) == u'\r')
            out[++i] = kSoftHyphen;
        if (i + 1 < out.size() && out.at(i + 1) == u'\n')
            out[++i] = kSoftHyphen;
    }
    return out;
}

QString plainTextOf(const QString &pdfiumText)
{
    QString out;
    out.reserve(pdfiumText.size());
    walkPlain(pdfiumText, [&](qsizetype, QChar c) {
        if (!c.isNull())
            out.append(c);
    });
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

PdfPageData PdfPageData::fromPdfiumText(const QString &pdfiumText)
{
    PdfPageData data;
    QString plain;
    plain.reserve(pdfiumText.size());
    data.m_toPlain.resize(pdfiumText.size() + 1);
    data.m_toPdfium.reserve(pdfiumText.size() + 1);
    QList<qsizetype> dropped;  // indices waiting for the next kept character
    walkPlain(pdfiumText, [&](qsizetype i, QChar c) {
        if (c.isNull()) {
            dropped.append(i);
            return;
        }
        const int offset = int(plain.size());
        for (qsizetype d : std::as_const(dropped))
            data.m_toPlain[d] = offset;
        dropped.clear();
        data.m_toPlain[i] = offset;
        data.m_toPdfium.append(int(i));
        plain.append(c);
    });
    // A trailing space says nothing; the characters behind it map to the end.
    while (plain.endsWith(u' ')) {
        plain.chop(1);
        dropped.prepend(data.m_toPdfium.takeLast());
    }
    for (qsizetype d : std::as_const(dropped))
        data.m_toPlain[d] = int(plain.size());
    data.m_toPlain[pdfiumText.size()] = int(plain.size());
    data.m_toPdfium.append(int(pdfiumText.size()));
    data.m_paragraphData = ParagraphData(plain, {});
    return data;
}

void PdfPageData::setSentenceOffsets(const QList<int> &offsets)
{
    m_paragraphData = ParagraphData(m_paragraphData.plainText(), offsets);
}

std::optional<int> PdfPageData::fromPdfium(int index) const
{
    if (index < 0 || index >= m_toPlain.size())
        return std::nullopt;
    return m_toPlain.at(index);
}

std::optional<int> PdfPageData::toPdfium(int plainOffset) const
{
    if (plainOffset < 0 || plainOffset >= m_toPdfium.size())
        return std::nullopt;
    return m_toPdfium.at(plainOffset);
}

bool PdfPageData::operator==(const PdfPageData &other) const
{
    return m_paragraphData.plainText() == other.m_paragraphData.plainText()
        && m_paragraphData.sentenceOffsets() == other.m_paragraphData.sentenceOffsets()
        && m_toPlain == other.m_toPlain
        && sentenceSelections == other.sentenceSelections && sentenceRects == other.sentenceRects;
}

} // namespace PdfHelpers
