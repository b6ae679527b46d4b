/*
 * Keeps a copy of the source's answer, taken at construction and on each change notice; notices
 * and writes from QML both pass through setDark(), so darkChanged is emitted only when the value
 * differs.
 */
#include "systemappearance.h"

#include "appearancesource.h"

SystemAppearance::SystemAppearance(QObject *parent)
    : SystemAppearance(AppearanceSource::shared(), parent)
{
}

SystemAppearance::SystemAppearance(AppearanceSource *source, QObject *parent)
    : QObject(parent)
    , m_source(source)
{
    refreshDark();
    if (m_source)
        connect(m_source, &AppearanceSource::changed, this, &SystemAppearance::refreshDark);
}

void SystemAppearance::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

void SystemAppearance::refreshDark()
{
    if (m_source)
        setDark(m_source->isDark());
}
