#pragma once

#include "core_global.h"

#include <QtCore/qstring.h>
#include <QtGui/qcolor.h>

// Colours named as a person names them: a screen reader says "Yellow", not
// "#fed000". A colour takes the name of the nearest of a fixed table of
// plain names, nearest as the eye judges it (the CIEDE2000 difference in
// CIE L*a*b*), so that a colour the user picked anywhere on the wheel still
// gets the name a person would give it.
namespace ColorNames {

// A colour in CIE L*a*b* under the D65 white point, as sRGB colours are
// seen on a screen.
struct Lab
{
    double l = 0;
    double a = 0;
    double b = 0;
};

// The colour's sRGB value in L*a*b* (its alpha is not looked at).
CORE_EXPORT Lab toLab(const QColor &color);

// The CIEDE2000 difference between two colours: about 1 for a difference
// the eye just sees, 2 to 10 for colours told apart at a glance.
CORE_EXPORT double difference(const Lab &x, const Lab &y);

// The plain name nearest the colour, translated ("Yellow", "Light blue");
// empty for an invalid colour.
CORE_EXPORT QString nearestName(const QColor &color);

} // namespace ColorNames
