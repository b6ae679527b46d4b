/*
 * Finds the plain name that lies closest to a colour as the eye sees it. nearestName() converts
 * the colour with toLab(), measures it with difference() against each row of table(), and
 * translates the name of the closest row. table() holds the named colours converted once, on first
 * use, and is only read after that.
 */
#include "colornames.h"

#include <QtCore/qcoreapplication.h>

#include <array>
#include <cmath>
#include <numbers>

namespace ColorNames {

namespace {

// The names, each at one or more sRGB colours that a person calls by it.
// Besides the common colours, the program's own palettes stand here under
// the names they are known by (the default highlight colours, the tag
// colours), so that these are always named as the rest of the program
// names them, however near another name's colour lies.
struct Entry
{
    const char *name;
    QRgb rgb;
};

// A name repeated with several colours widens the area it covers. QT_TRANSLATE_NOOP only marks the
// text for the translation tools and leaves it in English; its context must equal the one
// nearestName() passes to translate(), or no translation is found.
constexpr std::array entries{
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Black"), 0x000000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Dark grey"), 0x505050},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Grey"), 0x808080},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Light grey"), 0xc8c8c8},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "White"), 0xffffff},

    Entry{QT_TRANSLATE_NOOP("ColorNames", "Red"), 0xff0000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Red"), 0xe53935},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Red"), 0xff4954},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Red"), 0xfe5a59},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Dark red"), 0x8b0000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Pink"), 0xffc0cb},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Pink"), 0xff69b4},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Pink"), 0xff1493},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Pink"), 0xf04eb9},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Magenta"), 0xff00ff},

    Entry{QT_TRANSLATE_NOOP("ColorNames", "Orange"), 0xffa500},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Orange"), 0xff8c00},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Orange"), 0xf2994a},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Brown"), 0x8b4513},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Brown"), 0xa0522d},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Beige"), 0xf5f5dc},

    Entry{QT_TRANSLATE_NOOP("ColorNames", "Yellow"), 0xffff00},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Yellow"), 0xfed000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Yellow"), 0xf2c94c},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Light yellow"), 0xfff59d},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Olive"), 0x808000},

    Entry{QT_TRANSLATE_NOOP("ColorNames", "Green"), 0x00ff00},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Green"), 0x00c000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Green"), 0x008000},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Green"), 0x79cf76},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Light green"), 0x90ee90},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Dark green"), 0x006400},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Teal"), 0x008080},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Turquoise"), 0x40e0d0},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Turquoise"), 0x56ccf2},

    Entry{QT_TRANSLATE_NOOP("ColorNames", "Light blue"), 0xadd8e6},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Blue"), 0x0000ff},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Blue"), 0x1e90ff},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Dark blue"), 0x00008b},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Purple"), 0x800080},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Purple"), 0x8e44ad},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Purple"), 0xac97ff},
    Entry{QT_TRANSLATE_NOOP("ColorNames", "Light purple"), 0xd8bfd8},
};

// Undoes the sRGB transfer curve for a channel of 0 to 1, because the weights in toLab() hold only
// for linear light. A channel of 0.5 becomes about 0.214.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A cube root, with a straight line near zero, where the root would be too steep. The line gives
// 4/29 at 0, which toLab() turns into 116 * 4/29 - 16 = 0, the lightness of black.
double labF(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// The hue angle in degrees, 0 to 360; 0 for a colour without chroma.
double hueAngle(double b, double a)
{
    if (a == 0 && b == 0)
        return 0;
    // atan2() gives -180 to 180; negative angles move up by a full turn, so -90 becomes 270.
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
}

struct NamedLab
{
    const char *name;
    Lab lab;
};

// The local static is initialised once, even when several threads arrive together.
const std::array<NamedLab, entries.size()> &table()
{
    static const std::array<NamedLab, entries.size()> labs = [] {
        std::array<NamedLab, entries.size()> made{};
        for (std::size_t i = 0; i < entries.size(); ++i)
            made[i] = {entries[i].name, toLab(QColor::fromRgb(entries[i].rgb))};
        return made;
    }();
    return labs;
}

} // namespace

Lab toLab(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const double r = linear(rgb.redF());
    const double g = linear(rgb.greenF());
    const double b = linear(rgb.blueF());
    // sRGB's primaries to XYZ, relative to the D65 white.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Sharma, Wu and Dalal's statement of the formula (2005), step by step.
double difference(const Lab &x, const Lab &y)
{
    constexpr double pow25to7 = 6103515625.0; // 25^7
    const double c1 = std::hypot(x.a, x.b);
    const double c2 = std::hypot(y.a, y.b);
    const double cMean7 = std::pow((c1 + c2) / 2, 7);
    // Near 0.5 for greyish colours and near 0 for vivid ones, so the a axis is stretched close to
    // grey and left almost as it is elsewhere.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + pow25to7)));
    const double a1 = (1 + g) * x.a;
    const double a2 = (1 + g) * y.a;
    const double c1p = std::hypot(a1, x.b);
    const double c2p = std::hypot(a2, y.b);
    const double h1p = hueAngle(x.b, a1);
    const double h2p = hueAngle(y.b, a2);

    const double dL = y.l - x.l;
    const double dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        // Takes the shorter way round the hue circle: from 350 to 10 the raw -340 becomes 20.
        dh = h2p - h1p;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));

    const double lMean = (x.l + y.l) / 2;
    const double cMeanP = (c1p + c2p) / 2;
    // With a grey on either side one hue is a meaningless 0, so the plain sum, which is the other
    // colour's hue, stands. Otherwise the mean is taken along the shorter arc: 340 and 10 give
    // (350 + 360) / 2 = 355, not 175.
    double hMean = h1p + h2p;
    if (c1p * c2p != 0) {
        if (std::abs(h1p - h2p) <= 180)
            hMean = (h1p + h2p) / 2;
        else if (h1p + h2p < 360)
            hMean = (h1p + h2p + 360) / 2;
        else
            hMean = (h1p + h2p - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(hMean - 30)) + 0.24 * std::cos(radians(2 * hMean))
        + 0.32 * std::cos(radians(3 * hMean + 6)) - 0.20 * std::cos(radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = std::pow(cMeanP, 7);
    const double rC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + pow25to7));
    const double lOff2 = (lMean - 50) * (lMean - 50);
    // 1 at mid lightness and larger towards both ends (about 1.75 at 100), so the same step in
    // lightness counts for less near black or white.
    const double sL = 1 + 0.015 * lOff2 / std::sqrt(20 + lOff2);
    const double sC = 1 + 0.045 * cMeanP;
    const double sH = 1 + 0.015 * cMeanP * t;
    // Ties chroma and hue differences together in the blues: dTheta peaks at hue 275 and fades
    // away from it, and rC is small for greyish colours.
    const double rT = -std::sin(radians(2 * dTheta)) * rC;
    const double l = dL / sL, c = dC / sC, h = dH / sH;
    return std::sqrt(l * l + c * c + h * h + rT * c * h);
}

QString nearestName(const QColor &color)
{
    if (!color.isValid())
        return {};
    const Lab lab = toLab(color);
    const char *nearest = nullptr;
    double best = 0;
    for (const NamedLab &entry : table()) {
        const double d = difference(lab, entry.lab);
        // The strict comparison keeps the earlier row on a tie, so the order of the entries
        // matters there. The null test takes the first row whatever its distance.
        if (!nearest || d < best) {
            nearest = entry.name;
            best = d;
        }
    }
    // Translated on each call rather than in the table, so a change of the program's language
    // takes effect at the next call.
    return QCoreApplication::translate("ColorNames", nearest);
}

} // namespace ColorNames
