/*
 * Runs tables of sample colours through Utils::colorName(), and tests the conversion to Lab and
 * the colour difference separately with numbers. When a name fails while the numeric rows pass,
 * the choice of name is the first place to look. The rows share no state and can run in any order.
 */
#include <colornames.h>
#include <utils.h>

#include <QtTest/qtest.h>

// The names a screen reader says for colours: the program's own highlight
// and tag colours by the names the program gives them, and colours picked
// anywhere on the wheel by the name a person would say; the colour science
// under it against published values.
class TstColorNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void invalidColourHasNoName();
    void toLab_data();
    void toLab();
    void difference_data();
    void difference();
};

// Names are compared exactly, capitals included. Several rows sit on either side of a border
// between two names, so a change to the naming that repairs one row can break its neighbour.
void TstColorNames::names_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("name");

    // The three colours every account starts with.
    QTest::newRow("default yellow") << "#fed000"
                                    << "Yellow";
    QTest::newRow("default green") << "#79cf76"
                                   << "Green";
    QTest::newRow("default red") << "#ff4954"
                                 << "Red";
    // The tag colours, under the names the program gives them.
    QTest::newRow("tag turquoise") << "#56ccf2"
                                   << "Turquoise";
    QTest::newRow("tag purple") << "#ac97ff"
                                << "Purple";
    // Differs from the tag yellow below mainly in its green part, 153 against 201; the border
    // between Orange and Yellow has to fall between them.
    QTest::newRow("tag orange") << "#f2994a"
                                << "Orange";
    QTest::newRow("tag yellow") << "#f2c94c"
                                << "Yellow";
    QTest::newRow("tag pink") << "#f04eb9"
                              << "Pink";
    // The same value as the default green above, so both rows must expect the same name.
    QTest::newRow("tag green") << "#79cf76"
                               << "Green";
    QTest::newRow("tag red") << "#fe5a59"
                             << "Red";
    // Colours an account picked with the wheel, named as a person would.
    QTest::newRow("lemon") << "#ffeb3b"
                           << "Yellow";
    // Still Yellow with a green part of 193, while tangerine further down, with 152, is Orange.
    QTest::newRow("amber") << "#ffc107"
                           << "Yellow";
    QTest::newRow("leaf") << "#4caf50"
                          << "Green";
    QTest::newRow("grass") << "#33cc33"
                           << "Green";
    // Lightness adds a word to the name: leaf is plain Green, this one Dark green and mint Light
    // green.
    QTest::newRow("forest") << "#1b5e20"
                            << "Dark green";
    QTest::newRow("mint") << "#a5f2a5"
                          << "Light green";
    QTest::newRow("sky") << "#2196f3"
                         << "Blue";
    QTest::newRow("royal") << "#1f3fe0"
                           << "Blue";
    QTest::newRow("navy") << "#0d1b6e"
                          << "Dark blue";
    QTest::newRow("powder") << "#b3e0f2"
                            << "Light blue";
    QTest::newRow("aqua") << "#00bcd4"
                          << "Turquoise";
    // A darker turquoise has a name of its own, not "Dark turquoise". Brown, in the chocolate row,
    // likewise stands where a dark orange would be.
    QTest::newRow("sea") << "#00796b"
                         << "Teal";
    QTest::newRow("violet") << "#9c27b0"
                            << "Purple";
    QTest::newRow("rose") << "#e91e63"
                          << "Pink";
    // Pale as it is, this stays plain Pink; not every light colour gets the word "Light".
    QTest::newRow("blush") << "#ffb6c1"
                           << "Pink";
    QTest::newRow("tomato") << "#f44336"
                            << "Red";
    // Dark, but not enough for "Dark red", which maroon gets.
    QTest::newRow("crimson") << "#c62828"
                             << "Red";
    QTest::newRow("maroon") << "#800000"
                            << "Dark red";
    QTest::newRow("tangerine") << "#ff9800"
                               << "Orange";
    QTest::newRow("chocolate") << "#795548"
                               << "Brown";
    // Greys of 51, 158 and 221 out of 255 give the three grey names; the ends 0 and 255 are Black
    // and White.
    QTest::newRow("charcoal") << "#333333"
                              << "Dark grey";
    QTest::newRow("slate") << "#9e9e9e"
                           << "Grey";
    QTest::newRow("silver") << "#dddddd"
                            << "Light grey";
    QTest::newRow("black") << "#000000"
                           << "Black";
    QTest::newRow("white") << "#ffffff"
                           << "White";
    QTest::newRow("fuchsia") << "#ff00ff"
                             << "Magenta";
}

// Through the program's own entry, as the highlight menus ask.
void TstColorNames::names()
{
    QFETCH(QString, color);
    QFETCH(QString, name);
    // A mistyped colour in the table makes an invalid QColor, whose name is empty, so the row
    // fails instead of passing by chance.
    QCOMPARE(Utils::instance()->colorName(QColor(color)), name);
}

// Asks both entries, the direct one and the one through Utils, with a default QColor and with one
// made from an unknown name; both are invalid.
void TstColorNames::invalidColourHasNoName()
{
    QCOMPARE(ColorNames::nearestName(QColor()), QString());
    QCOMPARE(Utils::instance()->colorName(QColor(QStringLiteral("not a colour"))), QString());
}

void TstColorNames::toLab_data()
{
    QTest::addColumn<QString>("color");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");

    // White must come out with a and b at 0, which holds when the conversion uses sRGB's own
    // reference white, D65.
    QTest::newRow("white") << "#ffffff" << 100.0 << 0.0 << 0.0;
    QTest::newRow("black") << "#000000" << 0.0 << 0.0 << 0.0;
    // Catches a missing gamma step: 128 / 255 = 0.502 is 0.216 in linear light, and 116 *
    // cbrt(0.216) - 16 gives about 53.6. Without that step the result would be about 76.2.
    QTest::newRow("mid grey") << "#808080" << 53.585 << 0.0 << 0.0;
    QTest::newRow("red") << "#ff0000" << 53.241 << 80.092 << 67.203;
    QTest::newRow("green") << "#00ff00" << 87.735 << -86.183 << 83.179;
    QTest::newRow("blue") << "#0000ff" << 32.297 << 79.188 << -107.860;
}

void TstColorNames::toLab()
{
    QFETCH(QString, color);
    QFETCH(double, l);
    QFETCH(double, a);
    QFETCH(double, b);
    const ColorNames::Lab lab = ColorNames::toLab(QColor(color));
    // The tolerance is absolute because QCOMPARE compares doubles relative to their size, which
    // fails around 0, where a and b of the greys lie. The message shows the value reached.
    QVERIFY2(qAbs(lab.l - l) < 0.02, qPrintable(QString::number(lab.l)));
    QVERIFY2(qAbs(lab.a - a) < 0.02, qPrintable(QString::number(lab.a)));
    QVERIFY2(qAbs(lab.b - b) < 0.02, qPrintable(QString::number(lab.b)));
}

void TstColorNames::difference_data()
{
    QTest::addColumn<double>("l1");
    QTest::addColumn<double>("a1");
    QTest::addColumn<double>("b1");
    QTest::addColumn<double>("l2");
    QTest::addColumn<double>("a2");
    QTest::addColumn<double>("b2");
    QTest::addColumn<double>("expected");

    // Pairs from Sharma, Wu and Dalal's test data for the formula, among
    // them the ones that catch a wrong mean hue across 0 degrees.
    QTest::newRow("1") << 50.0 << 2.6772 << -79.7751 << 50.0 << 0.0 << -82.7485 << 2.0425;
    // Row names are the pair numbers of the published data, hence the gaps between them.
    QTest::newRow("2") << 50.0 << 3.1571 << -77.2803 << 50.0 << 0.0 << -82.7485 << 2.8615;
    QTest::newRow("3") << 50.0 << 2.8361 << -74.0200 << 50.0 << 0.0 << -82.7485 << 3.4412;
    QTest::newRow("4") << 50.0 << -1.3802 << -84.2814 << 50.0 << 0.0 << -82.7485 << 1.0000;
    // The first colour is neutral and has no hue of its own, so the mean hue must come from the
    // other one. The next row swaps the two.
    QTest::newRow("7") << 50.0 << 0.0 << 0.0 << 50.0 << -1.0 << 2.0 << 2.3669;
    QTest::newRow("8") << 50.0 << -1.0 << 2.0 << 50.0 << 0.0 << 0.0 << 2.3669;
    QTest::newRow("9") << 50.0 << 2.49 << -0.001 << 50.0 << -2.49 << 0.0009 << 7.1792;
    QTest::newRow("10") << 50.0 << 2.49 << -0.001 << 50.0 << -2.49 << 0.0010 << 7.1792;
    // The two hues are exactly 180 degrees apart here. In the next row the gap passes 180, the
    // mean hue flips to the opposite side and the result jumps from 7.1792 to 7.2195.
    QTest::newRow("11") << 50.0 << 2.49 << -0.001 << 50.0 << -2.49 << 0.0011 << 7.2195;
    QTest::newRow("12") << 50.0 << 2.49 << -0.001 << 50.0 << -2.49 << 0.0012 << 7.2195;
    QTest::newRow("13") << 50.0 << -0.001 << 2.49 << 50.0 << 0.0009 << -2.49 << 4.8045;
    QTest::newRow("17") << 50.0 << 2.5 << 0.0 << 73.0 << 25.0 << -18.0 << 27.1492;
    QTest::newRow("18") << 50.0 << 2.5 << 0.0 << 61.0 << -5.0 << 29.0 << 22.8977;
    QTest::newRow("19") << 50.0 << 2.5 << 0.0 << 56.0 << -27.0 << -3.0 << 31.9030;
    QTest::newRow("20") << 50.0 << 2.5 << 0.0 << 58.0 << 24.0 << 15.0 << 19.4535;
    QTest::newRow("25") << 60.2574 << -34.0099 << 36.2677 << 60.4626 << -34.1751 << 39.4387 << 1.2644;
    // Equal colours must give 0; a NaN would fail too, since any comparison with it is false.
    QTest::newRow("same") << 40.0 << 10.0 << -20.0 << 40.0 << 10.0 << -20.0 << 0.0;
}

void TstColorNames::difference()
{
    QFETCH(double, l1);
    QFETCH(double, a1);
    QFETCH(double, b1);
    QFETCH(double, l2);
    QFETCH(double, a2);
    QFETCH(double, b2);
    QFETCH(double, expected);
    const double forth = ColorNames::difference({l1, a1, b1}, {l2, a2, b2});
    // The difference must not depend on the order of the colours, though the hue difference inside
    // changes its sign.
    const double back = ColorNames::difference({l2, a2, b2}, {l1, a1, b1});
    // The published results have four decimals, which sets the tolerance; the message prints five
    // to show a near miss.
    QVERIFY2(qAbs(forth - expected) < 0.0001, qPrintable(QString::number(forth, 'f', 5)));
    QVERIFY2(qAbs(back - expected) < 0.0001, qPrintable(QString::number(back, 'f', 5)));
}

QTEST_GUILESS_MAIN(TstColorNames)
#include "tst_colornames.moc"
