#pragma once

// Layers of the reader's defences that a test run takes out, from
// PAPERLOOM_TEST_LAYERS_OUT (a list of "policy", "sandbox", "world",
// "switches", "budget", "watch", "surfaces", "guard", "motion", "greytext"), read by the tests and nowhere in the
// program; child runs inherit it.

#include "readerlayers.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <algorithm>
#include <iterator>

inline int layersOutOfTheEnvironment()
{
    static const struct
    {
        const char *name;
        int layer;
    } known[] = {{"policy", ReaderLayers::BytePolicy},     {"sandbox", ReaderLayers::Sandbox},
                 {"world", ReaderLayers::IsolatedWorld},   {"switches", ReaderLayers::EngineSwitches},
                 {"budget", ReaderLayers::ServedBudget},   {"watch", ReaderLayers::ProcessWatch},
                 {"surfaces", ReaderLayers::SurfaceStyles}, {"guard", ReaderLayers::StyleGuard},
                 {"motion", ReaderLayers::EngineMotion},   {"greytext", ReaderLayers::GreyText}};
    int out = 0;
    const QStringList names =
        qEnvironmentVariable("PAPERLOOM_TEST_LAYERS_OUT").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const auto found = std::find_if(std::begin(known), std::end(known),
                                        [&name](const auto &entry) { return name == QLatin1String(entry.name); });
        if (found == std::end(known))
            qFatal("Unknown layer in PAPERLOOM_TEST_LAYERS_OUT: %s", qPrintable(name));
        out |= found->layer;
    }
    return out;
}
