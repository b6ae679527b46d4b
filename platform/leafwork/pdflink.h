#pragma once

#include "leafwork_global.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QRectF>

// A place in a document: a page, a point on it (page points from the top-left
// corner; (-1, -1) for no particular place), a zoom (0 or less keeps the
// present one) and the rectangles to show, the first to bring into view.
class LEAFWORK_EXPORT PdfLink
{
    Q_GADGET
    Q_PROPERTY(int page READ page CONSTANT)
    Q_PROPERTY(QPointF location READ location CONSTANT)
    Q_PROPERTY(qreal zoom READ zoom CONSTANT)
    Q_PROPERTY(QList<QRectF> rectangles READ rectangles CONSTANT)

public:
    PdfLink() = default;
    PdfLink(int page, QPointF location, qreal zoom, const QList<QRectF> &rectangles = {})
        : m_page(page), m_location(location), m_zoom(zoom), m_rectangles(rectangles) {}

    int page() const { return m_page; }
    QPointF location() const { return m_location; }
    qreal zoom() const { return m_zoom; }
    QList<QRectF> rectangles() const { return m_rectangles; }

    bool operator==(const PdfLink &o) const
    {
        return m_page == o.m_page && m_location == o.m_location && qFuzzyCompare(1 + m_zoom, 1 + o.m_zoom)
            && m_rectangles == o.m_rectangles;
    }

private:
    int m_page = 0;
    QPointF m_location{-1, -1};
    qreal m_zoom = 0;
    QList<QRectF> m_rectangles;
};
