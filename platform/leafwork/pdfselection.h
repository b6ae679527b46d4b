#pragma once

#include "leafwork_global.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QRectF>
#include <QtCore/QString>

class QDebug;

// A piece of a page's text: its characters (PDFium indices, start inclusive,
// end exclusive, -1 when there are none), the text and one rectangle per run
// of glyphs, in page points with y growing downward.
class LEAFWORK_EXPORT PdfSelection
{
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString effectiveText READ effectiveText CONSTANT)
    Q_PROPERTY(QList<QRectF> bounds READ bounds CONSTANT)
    Q_PROPERTY(QRectF boundingRectangle READ boundingRectangle CONSTANT)
    Q_PROPERTY(QRectF boundingRect READ boundingRectangle CONSTANT)
    Q_PROPERTY(int startIndex READ startIndex CONSTANT)
    Q_PROPERTY(int endIndex READ endIndex CONSTANT)

public:
    PdfSelection() = default;
    PdfSelection(const QString &text, const QList<QRectF> &bounds, const QRectF &boundingRectangle,
                 int startIndex, int endIndex, bool adjusted = false);

    // A selection is valid when it covers at least one drawn glyph.
    bool isValid() const { return !m_bounds.isEmpty(); }
    QString text() const { return m_text; }
    // The text as a reader means it: PDFium's generated line breaks and
    // hyphenation marks resolved the way the page's plain text resolves them.
    QString effectiveText() const;
    QList<QRectF> bounds() const { return m_bounds; }
    QRectF boundingRectangle() const { return m_boundingRectangle; }
    int startIndex() const { return m_startIndex; }
    int endIndex() const { return m_endIndex; }
    // Set by whoever rearranged the rectangles after the library made them;
    // carried, never interpreted here.
    bool isAdjusted() const { return m_adjusted; }

    bool operator==(const PdfSelection &other) const;
    bool operator!=(const PdfSelection &other) const { return !(*this == other); }

private:
    QString m_text;
    QList<QRectF> m_bounds;
    QRectF m_boundingRectangle;
    int m_startIndex = -1;
    int m_endIndex = -1;
    bool m_adjusted = false;
};

LEAFWORK_EXPORT QDebug operator<<(QDebug debug, const PdfSelection &selection);
