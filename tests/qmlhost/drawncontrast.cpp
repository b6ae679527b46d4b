/*
 * Measures contrast from a grab of the item's window. The pixels in the item's box are counted by
 * colour, the most frequent colour is taken as the ground, and the ratios of the others against it
 * are sorted to read off shares. The fixed ratio of two given colours goes through the same
 * formula, so both results can be compared.
 */
#include "drawncontrast.h"

#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB encoding of a channel in 0 to 1; luminance has to be summed from linear light.
double channel(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(QRgb c)
{
    return 0.2126 * channel(qRed(c) / 255.0) + 0.7152 * channel(qGreen(c) / 255.0)
        + 0.0722 * channel(qBlue(c) / 255.0);
}

double ratioOf(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

double DrawnContrast::ratio(const QColor &a, const QColor &b)
{
    return ratioOf(a.rgb(), b.rgb());
}

QVariantMap DrawnContrast::measure(QQuickItem *item) const
{
    if (!item || !item->window())
        return {};
    const QImage whole = item->window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    if (whole.isNull())
        return {};
    // The grab is in device pixels, the item's geometry in logical ones: an 800 wide window
    // grabbed 1600 wide gives 2.
    const qreal scale = whole.width() / qMax<qreal>(1, item->window()->width());
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Rounded outwards so partly covered pixels count. QRect's second corner is inclusive, hence
    // the -1: at scale 2, a box from 10.2 to 20.4 covers columns 20 to 40.
    const QRect area = QRect(QPoint(int(std::floor(box.left() * scale)), int(std::floor(box.top() * scale))),
                             QPoint(int(std::ceil(box.right() * scale)) - 1, int(std::ceil(box.bottom() * scale)) - 1))
                           .intersected(whole.rect());
    if (area.isEmpty())
        return {};

    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[line[x] | 0xff000000u];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first stays, and the hash's order is not fixed.
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }

    QList<double> ink;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = ratioOf(it.key(), ground);
        // One entry for each pixel, not each colour, so the shares below are shares of ink area.
        if (r >= 1.25)
            ink.insert(ink.size(), it.value(), r);
    }
    std::sort(ink.begin(), ink.end());
    // Takes the nearest rank in the ascending list: for 4 entries, 0.5 gives index 2. Without ink
    // the answer is 1, the ratio of a colour to itself.
    const auto at = [&ink](double share) {
        return ink.isEmpty() ? 1.0 : ink.at(qBound<qsizetype>(0, qsizetype(share * (ink.size() - 1) + 0.5), ink.size() - 1));
    };
    return {{QStringLiteral("ink"), int(ink.size())},
            {QStringLiteral("ground"), QColor(ground)},
            {QStringLiteral("median"), at(0.5)},
            {QStringLiteral("quarter"), at(0.25)},
            {QStringLiteral("core"), at(0.95)},
            {QStringLiteral("darkest"), ink.isEmpty() ? 1.0 : ink.last()},
            {QStringLiteral("pixels"), int(area.width() * area.height())}};
}

void DrawnContrast::registerType()
{
    qmlRegisterSingletonType<DrawnContrast>("PaperloomTest", 1, 0, "DrawnContrast",
                                            [](QQmlEngine *, QJSEngine *) -> QObject * { return new DrawnContrast; });
}
