/*
 * Stores a selection's raw text and geometry as given, and derives the reader's text from them
 * only on request. Equality covers every stored field, and the debug form leaves the text out.
 */
#include "pdfselection.h"

#include "pdfhelpers.h"

#include <QtCore/QDebug>

PdfSelection::PdfSelection(const QString &text, const QList<QRectF> &bounds,
                           const QRectF &boundingRectangle, int startIndex, int endIndex,
                           bool adjusted)
    : m_text(text)
    , m_bounds(bounds)
    , m_boundingRectangle(boundingRectangle)
    , m_startIndex(startIndex)
    , m_endIndex(endIndex)
    , m_adjusted(adjusted)
{
}

QString PdfSelection::effectiveText() const
{
    // Worked out anew on each call; m_text keeps PDFium's marks.
    return PdfHelpers::plainTextOf(m_text);
}

bool PdfSelection::operator==(const PdfSelection &other) const
{
    // The adjusted flag counts, so otherwise identical selections can differ.
    return m_startIndex == other.m_startIndex && m_endIndex == other.m_endIndex
        && m_text == other.m_text && m_bounds == other.m_bounds
        && m_boundingRectangle == other.m_boundingRectangle && m_adjusted == other.m_adjusted;
}

QDebug operator<<(QDebug debug, const PdfSelection &selection)
{
    // Restores the caller's spacing, which nospace() changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "PdfSelection(" << selection.startIndex() << ".." << selection.endIndex()
                    << ", " << selection.bounds().size() << " rects, "
                    << selection.boundingRectangle() << ')';
    return debug;
}
