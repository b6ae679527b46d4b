#pragma once

#include "leafwork_global.h"

#include <QtCore/QMetaType>

// How a page is drawn. The program always passes default options: the page
// upright, annotations drawn, on a transparent background. Kept as a type of
// its own so that the calls read like the library's.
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

    bool operator==(const PdfDocumentRenderOptions &o) const
    { return m_rotation == o.m_rotation && m_renderAnnotations == o.m_renderAnnotations; }

private:
    Rotation m_rotation = Rotation::None;
    bool m_renderAnnotations = true;
};
