#pragma once

#include "leafwork_global.h"

#include <QtCore/QMetaType>
#include <QtGui/QColor>

// How a page is drawn: upright or turned, with or without its annotations, on
// a transparent background or on an opaque colour (the paper the page is
// shown on), which gives an image without an alpha channel. Default options
// draw the page upright, annotations drawn, on transparency.
class LEAFWORK_EXPORT PdfDocumentRenderOptions
{
    Q_GADGET
public:
    enum class Rotation { None, Clockwise90, Clockwise180, Clockwise270 };
    Q_ENUM(Rotation)

    PdfDocumentRenderOptions() = default;

    Rotation rotation() const { return m_rotation; }
    void setRotation(Rotation rotation) { m_rotation = rotation; }
    bool renderAnnotations() const { return m_renderAnnotations; }
    void setRenderAnnotations(bool on) { m_renderAnnotations = on; }
    // Invalid (the default) or not opaque: transparency.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }

    bool operator==(const PdfDocumentRenderOptions &o) const
    {
        return m_rotation == o.m_rotation && m_renderAnnotations == o.m_renderAnnotations
            && m_backgroundColor == o.m_backgroundColor;
    }

private:
    Rotation m_rotation = Rotation::None;
    bool m_renderAnnotations = true;
    QColor m_backgroundColor;
};
