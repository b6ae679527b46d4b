/*
 * Reads the desktop's animation switch once at construction and again when the settings service
 * reports a change of that key, and passes real changes on to QML.
 */
#include "systemanimations.h"

#include <desktopsettings.h>

SystemAnimations::SystemAnimations(QObject *parent)
    : QObject(parent)
{
    refresh();
    connect(DesktopSettings::instance(), &DesktopSettings::settingChanged, this,
            [this](const QString &nameSpace, const QString &key) {
                if (nameSpace == QLatin1String("org.gnome.desktop.interface")
                    && key == QLatin1String("enable-animations"))
                    refresh();
            });
}

void SystemAnimations::refresh()
{
    // An unreadable setting keeps the last value (on at first).
    if (const auto enabled = DesktopSettings::instance()->animationsEnabled())
        setEnabled(*enabled);
}

void SystemAnimations::setEnabled(bool enabled)
{
    // Bindings are notified on a true change, not on each report of the same value.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}
