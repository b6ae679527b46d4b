#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuickDialogs2QuickImpl/private/qquicksaturationlightnesspicker_p.h>

// The square area of the colour picker: at the picker's hue, x chooses the
// HSV saturation and y the HSV value (white to full colour along the top,
// black along the bottom). Qt's own picker maps the area to HSL lightness;
// this one keeps its pointer and keyboard handling and swaps the mapping.
//
// The face places its handle by the colour's HSV saturation and value, which
// the base does not publish in that form (its `saturation` follows the
// colour's own model), so they are kept here as two properties that follow
// every colour change.
class SaturationBrightnessPicker : public QQuickSaturationLightnessPicker
{
    Q_OBJECT
    Q_PROPERTY(double brightnessCorrected READ brightnessCorrected WRITE setBrightnessCorrected
                   NOTIFY brightnessCorrectedChanged FINAL)
    Q_PROPERTY(double saturationCorrected READ saturationCorrected WRITE setSaturationCorrected
                   NOTIFY saturationCorrectedChanged FINAL)
    QML_NAMED_ELEMENT(SaturationBrightnessPickerImpl)

public:
    explicit SaturationBrightnessPicker(QQuickItem *parent = nullptr);
    ~SaturationBrightnessPicker() override;

    double brightnessCorrected() const { return m_brightnessCorrected; }
    void setBrightnessCorrected(double value);
    double saturationCorrected() const { return m_saturationCorrected; }
    void setSaturationCorrected(double value);

Q_SIGNALS:
    void brightnessCorrectedChanged();
    void saturationCorrectedChanged();

protected:
    QColor colorAt(const QPointF &pos) override;

private:
    void followColor(const QColor &color);

    double m_brightnessCorrected = 0.0;
    double m_saturationCorrected = 0.0;
};
