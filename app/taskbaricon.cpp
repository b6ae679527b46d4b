/*
 * Picks one of two icons from the desktop's colour scheme and sets it on the application and its
 * open windows, at construction and on each change of scheme.
 */
#include "taskbaricon.h"

#include <desktopsettings.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

TaskbarIcon::TaskbarIcon(QObject *parent)
    : QObject(parent)
    , m_lightIcon(QStringLiteral(":/qt/qml/PaperloomDesktop/icons/app_icon_light.svg"))
    , m_darkIcon(QStringLiteral(":/qt/qml/PaperloomDesktop/icons/app_icon_dark.svg"))
{
    refresh();
    // Needed because m_dark starts true: on a dark desktop setDark() sees no change and returns
    // before applying anything.
    apply();
    connect(DesktopSettings::instance(), &DesktopSettings::settingChanged, this,
            [this](const QString &nameSpace, const QString &key) {
                if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
                    refresh();
            });
}

void TaskbarIcon::refresh()
{
    // Nothing known counts as dark, as a missing system value does.
    const auto scheme = DesktopSettings::instance()->colorScheme();
    setDark(!scheme || *scheme == DesktopSettings::ColorScheme::Dark);
}

void TaskbarIcon::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    apply();
}

void TaskbarIcon::apply()
{
    const QIcon &icon = m_dark ? m_darkIcon : m_lightIcon;
    QGuiApplication::setWindowIcon(icon);
    const auto windows = QGuiApplication::topLevelWindows();
    // Windows that are already open get the icon directly, besides the application-wide default.
    for (QWindow *window : windows)
        window->setIcon(icon);
}
