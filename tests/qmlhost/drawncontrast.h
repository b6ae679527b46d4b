#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

class QQuickItem;

// How what an item draws stands out from what it is drawn on, measured in the
// pixels of its window rather than from the colour it is given: the
// singleton DrawnContrast of the module PaperloomTest. Thin strokes and
// outlines that cover part of a pixel blend the colour with the ground, so a
// colour chosen to a ratio can be drawn well below it.
class DrawnContrast : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The item's box in its window, grabbed as drawn. The ground is the
    // colour most of the box shows; every pixel that differs from it by at
    // least 1.25:1 is ink (a fringe fainter than that is not seen as part of
    // the mark). Answers { ink (pixels), ground (colour), median, quarter
    // (the ratio that three quarters of the ink reach), darkest (the highest
    // ratio of any pixel), core (the ratio that one ink pixel in twenty
    // reaches: the glyphs' cores, fully covered, drawn in the text's own
    // colour), pixels (the box's) }; an empty map when the window cannot be
    // grabbed. Small text is read by the colour of its cores against its
    // ground: most of its ink is edge blended with the ground, so its median
    // stays below the colour's own ratio however dark the colour; the core
    // is what is checked against a ratio a text must reach.
    Q_INVOKABLE QVariantMap measure(QQuickItem *item) const;

    // The contrast of two opaque colours as accessibility guidelines reckon
    // it: the ratio of their relative luminances plus 0.05, from 1 to 21.
    Q_INVOKABLE static double ratio(const QColor &a, const QColor &b);

    static void registerType();
};
