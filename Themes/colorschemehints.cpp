/*
 * Works out the colour scheme to report from the request and the desktop, and announces it late. A
 * new request and a desktop change both end in scheduleUpdate(), which queues one update() however
 * many changes come before it runs.
 */
#include "colorschemehints.h"

#include "systemappearance.h"

#include <QtQml/QQmlEngine>

ColorSchemeHints::ColorSchemeHints(SystemAppearance *desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    m_reported = effective();
    if (m_desktop)
        connect(m_desktop, &SystemAppearance::darkChanged, this, &ColorSchemeHints::scheduleUpdate);
}

ColorSchemeHints *ColorSchemeHints::create(QQmlEngine *engine, QJSEngine *)
{
    // The desktop's scheme is the engine's SystemAppearance, so that both
    // tell the same thing (and a test that writes SystemAppearance.dark
    // plays the desktop for both).
    auto *desktop = engine->singletonInstance<SystemAppearance *>(
        qmlTypeId("Themes", 1, 0, "SystemAppearance"));
    return new ColorSchemeHints(desktop);
}

void ColorSchemeHints::setRequestedColorScheme(ColorScheme scheme)
{
    if (m_requested == scheme)
        return;
    m_requested = scheme;
    emit requestedColorSchemeChanged();
    scheduleUpdate();
}

ColorSchemeHints::ColorScheme ColorSchemeHints::effective() const
{
    if (m_requested != Unknown)
        return m_requested;
    return m_desktop && m_desktop->dark() ? Dark : Light;
}

void ColorSchemeHints::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    // Light, Dark and Light again within one turn of the event loop queue a single update, which
    // finds nothing changed and stays silent.
    m_updateQueued = true;
    QMetaObject::invokeMethod(this, &ColorSchemeHints::update, Qt::QueuedConnection);
}

void ColorSchemeHints::update()
{
    // Cleared before the signal, so that a handler which requests another scheme can queue a
    // further update.
    m_updateQueued = false;
    const ColorScheme now = effective();
    if (now == m_reported)
        return;
    m_reported = now;
    emit colorSchemeChanged();
}
