/*
 * Tests the picker whose area maps the horizontal position to saturation and the vertical one to
 * brightness at a fixed hue. One group asks for the colour at a point, through a subclass that
 * makes that hook callable. The other follows the corrected brightness and saturation: their start
 * values, how they change with the colour, which signals they send and in what order. Expected
 * values are often read back from the picker's own colour, because storing a colour can shift its
 * components slightly.
 */
#include "saturationbrightnesspicker.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Opens the colour-at-point hook that the base classes call.
class Probe : public SaturationBrightnessPicker
{
public:
    using SaturationBrightnessPicker::colorAt;
};

// An opaque colour from components between 0 and 1. QColor takes floats here, hence the casts.
QColor hsv(qreal h, qreal s, qreal v)
{
    return QColor::fromHsvF(float(h), float(s), float(v), 1.0f);
}

} // namespace

class tst_SaturationBrightnessPicker : public QObject
{
    Q_OBJECT

private slots:
    void colorAt_data();
    void colorAt();
    void colorAtZeroSizeAnswersCurrentColor_data();
    void colorAtZeroSizeAnswersCurrentColor();
    void startsWithTheInitialColorsValues();
    void correctedValuesFollowColor_data();
    void correctedValuesFollowColor();
    void settersCompareFuzzily();
};

// Saturation is x / width and value is 1 - y / height. The "middle" row at (50, 25) gives 50 / 200
// = 0.25 and 1 - 25 / 100 = 0.75. Points outside the area are held to the range 0 to 1.
void tst_SaturationBrightnessPicker::colorAt_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<qreal>("hue");
    QTest::addColumn<QColor>("expected");

    // A 200 × 100 area.
    QTest::newRow("top-left is white") << QPointF(0, 0) << 0.6 << hsv(0.6, 0, 1);
    QTest::newRow("top-right is the full hue") << QPointF(200, 0) << 0.6 << hsv(0.6, 1, 1);
    // Black still carries its hue and its saturation of 120 / 200 = 0.6; the comparison covers
    // those too, not just the visible colour.
    QTest::newRow("bottom edge is black") << QPointF(120, 100) << 0.25 << hsv(0.25, 0.6, 0);
    QTest::newRow("middle") << QPointF(50, 25) << 0.1 << hsv(0.1, 0.25, 0.75);
    QTest::newRow("left of the item clamps to saturation 0") << QPointF(-40, 50) << 0.5 << hsv(0.5, 0, 0.5);
    QTest::newRow("above clamps to value 1") << QPointF(100, -10) << 0.5 << hsv(0.5, 0.5, 1);
    QTest::newRow("right clamps to saturation 1") << QPointF(900, 50) << 0.5 << hsv(0.5, 1, 0.5);
    QTest::newRow("below clamps to value 0") << QPointF(100, 300) << 0.5 << hsv(0.5, 0.5, 0);
}

void tst_SaturationBrightnessPicker::colorAt()
{
    QFETCH(QPointF, point);
    QFETCH(qreal, hue);
    QFETCH(QColor, expected);

    Probe picker;
    picker.setSize(QSizeF(200, 100));
    // A half transparent colour: the area's answer is opaque all the same.
    picker.setColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f));
    // Set after the colour, so that the row's hue is in force and not the one the colour brought
    // along.
    picker.setHue(hue);

    const QColor answer = picker.colorAt(point);
    QCOMPARE(answer.alphaF(), 1.0f);
    // QColor's equality also compares the spec, so an RGB answer of the same look would fail the
    // next check.
    QCOMPARE(answer.spec(), QColor::Hsv);
    QCOMPARE(answer, expected);
}

// Without a positive width and height there is nothing to divide by, so the picker answers with
// its current colour.
void tst_SaturationBrightnessPicker::colorAtZeroSizeAnswersCurrentColor_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("no width") << QSizeF(0, 100);
    QTest::newRow("no height") << QSizeF(100, 0);
    QTest::newRow("negative") << QSizeF(-5, -5);
}

void tst_SaturationBrightnessPicker::colorAtZeroSizeAnswersCurrentColor()
{
    QFETCH(QSizeF, size);
    Probe picker;
    const QColor current = QColor::fromRgbF(0.8f, 0.1f, 0.3f, 0.25f);
    picker.setColor(current);
    picker.setWidth(size.width());
    picker.setHeight(size.height());
    const QColor answer = picker.colorAt(QPointF(10, 10));
    // Compared as 8-bit channels, which hides the small shifts of a colour stored and read back.
    // The alpha has a tolerance of its own, since 0.25 has no exact 8-bit form.
    QCOMPARE(answer.rgba(), picker.color().rgba());
    QVERIFY(qAbs(answer.alphaF() - 0.25f) < 0.01f);
}

void tst_SaturationBrightnessPicker::startsWithTheInitialColorsValues()
{
    SaturationBrightnessPicker picker;
    const QColor initial = picker.color();
    QCOMPARE(picker.brightnessCorrected(), double(initial.valueF()));
    QCOMPARE(picker.saturationCorrected(), double(initial.hsvSaturationF()));

    // Setting the colour the picker already has changes nothing.
    QSignalSpy brightness(&picker, &SaturationBrightnessPicker::brightnessCorrectedChanged);
    QSignalSpy saturation(&picker, &SaturationBrightnessPicker::saturationCorrectedChanged);
    picker.setColor(initial);
    QCOMPARE(brightness.count(), 0);
    QCOMPARE(saturation.count(), 0);
}

// Each row moves from one colour to another and lists the signals due. White has saturation 0 and
// value 1, so red changes only the saturation and grey only the value.
void tst_SaturationBrightnessPicker::correctedValuesFollowColor_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<QStringList>("expectedSignals");

    QTest::newRow("both change: brightness first")
        << hsv(0.3, 0.5, 0.5) << hsv(0.3, 0.8, 0.9)
        << QStringList{"brightness", "saturation"};
    // The base keeps its colour in HSL, so a round trip moves arbitrary HSV
    // components by a few parts in 10^5; these pairs survive it exactly.
    QTest::newRow("only saturation changes: white to red")
        << QColor(Qt::white) << QColor(Qt::red)
        << QStringList{"saturation"};
    QTest::newRow("only brightness changes: white to grey")
        << QColor(Qt::white) << QColor::fromRgbF(0.5f, 0.5f, 0.5f)
        << QStringList{"brightness"};
    QTest::newRow("black sets both to zero")
        << hsv(0.3, 0.5, 0.5) << QColor(Qt::black)
        << QStringList{"brightness", "saturation"};
    QTest::newRow("another hue alone: nothing")
        << hsv(0.3, 0.5, 0.5) << hsv(0.7, 0.5, 0.5)
        << QStringList{};
}

void tst_SaturationBrightnessPicker::correctedValuesFollowColor()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(QStringList, expectedSignals);

    SaturationBrightnessPicker picker;
    picker.setColor(first);
    QStringList order;
    // Both handlers append to one list, which records the order between the two signals; a spy for
    // each could only count them.
    connect(&picker, &SaturationBrightnessPicker::brightnessCorrectedChanged, this,
            [&] { order << QStringLiteral("brightness"); });
    connect(&picker, &SaturationBrightnessPicker::saturationCorrectedChanged, this,
            [&] { order << QStringLiteral("saturation"); });
    picker.setColor(second);

    QCOMPARE(order, expectedSignals);
    // Measured against the colour the picker reports, not the one passed in, as the two may differ
    // slightly.
    const QColor now = picker.color();
    QCOMPARE(picker.brightnessCorrected(), double(now.valueF()));
    QCOMPARE(picker.saturationCorrected(), double(now.hsvSaturationF()));
    // Black has no saturation in HSV, so 0.5 has to fall to exactly 0 along with the brightness.
    if (second == QColor(Qt::black)) {
        QCOMPARE(picker.brightnessCorrected(), 0.0);
        QCOMPARE(picker.saturationCorrected(), 0.0);
    }
}

void tst_SaturationBrightnessPicker::settersCompareFuzzily()
{
    SaturationBrightnessPicker picker;
    // Known start values, set before the spies exist so that these changes are not counted.
    picker.setBrightnessCorrected(0.5);
    picker.setSaturationCorrected(0.0);
    QSignalSpy brightness(&picker, &SaturationBrightnessPicker::brightnessCorrectedChanged);
    QSignalSpy saturation(&picker, &SaturationBrightnessPicker::saturationCorrectedChanged);

    picker.setBrightnessCorrected(0.5);
    // A difference of 1e-14 is within the relative tolerance of about one part in 10^12, so the
    // old value stays and no signal is sent.
    picker.setBrightnessCorrected(0.5 + 1e-14);
    QCOMPARE(brightness.count(), 0);
    QCOMPARE(picker.brightnessCorrected(), 0.5);

    // A zero equals only an exact zero.
    picker.setSaturationCorrected(0.000001);
    QCOMPARE(saturation.count(), 1);
    QCOMPARE(picker.saturationCorrected(), 0.000001);
    // The way back to zero is a change as well: a relative tolerance shrinks to nothing when one
    // side is 0.
    picker.setSaturationCorrected(0.0);
    QCOMPARE(saturation.count(), 2);
}

QTEST_MAIN(tst_SaturationBrightnessPicker)
#include "tst_saturationbrightnesspicker.moc"
