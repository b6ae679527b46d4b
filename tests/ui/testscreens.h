#pragma once

// Screens of a given size for the offscreen platform: a JSON file of its
// screens named by PAPERLOOM_TEST_SCREENS. Called before the application
// exists (from a Q_CONSTRUCTOR_FUNCTION).

#include <QtCore/QtGlobal>
#include <QtCore/QString>

inline void useTestScreens()
{
    const QString screens = qEnvironmentVariable("PAPERLOOM_TEST_SCREENS");
    if (!screens.isEmpty() && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
}
