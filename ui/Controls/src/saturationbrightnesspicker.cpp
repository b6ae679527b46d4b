#include "saturationbrightnesspicker.h"

#include <algorithm>

SaturationBrightnessPicker::SaturationBrightnessPicker(QQuickItem *parent)
    : QQuickSaturationLightnessPicker(parent)
{
    connect(this, &QQuickAbstractColorPicker::colorChanged, this,
            [this](const QColor &color) { followColor(color); });
    // The base sets its first colour before this object exists, so that
    // change is never seen by the handler: take it over here.
    followColor(color());
}

SaturationBrightnessPicker::~SaturationBrightnessPicker() = default;

void SaturationBrightnessPicker::setBrightnessCorrected(double value)
{
    if (qFuzzyCompare(m_brightnessCorrected, value))
        return;
    m_brightnessCorrected = value;
    emit brightnessCorrectedChanged();
}

void SaturationBrightnessPicker::setSaturationCorrected(double value)
{
    if (qFuzzyCompare(m_saturationCorrected, value))
        return;
    m_saturationCorrected = value;
    emit saturationCorrectedChanged();
}

QColor SaturationBrightnessPicker::colorAt(const QPointF &pos)
{
    // The whole item is the area: the paddings belong to the face's handle
    // placement only.
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return color();
    const qreal x = std::clamp(pos.x(), qreal(0), w);
    const qreal y = std::clamp(pos.y(), qreal(0), h);
    // Hue comes from the picker, not from the colour: a grey has no hue of
    // its own, and the area must keep showing the hue bar's choice.
    return QColor::fromHsvF(float(hue()), float(x / w), float(1.0 - y / h), 1.0f);
}

void SaturationBrightnessPicker::followColor(const QColor &color)
{
    setBrightnessCorrected(double(color.valueF()));
    setSaturationCorrected(double(color.hsvSaturationF()));
}
