#include "assistivetechnology.h"

AssistiveTechnology::AssistiveTechnology(QObject *parent)
    : QObject(parent)
    , m_active(QAccessible::isActive())
{
    QAccessible::installActivationObserver(this);
}

AssistiveTechnology::~AssistiveTechnology()
{
    QAccessible::removeActivationObserver(this);
}

void AssistiveTechnology::accessibilityActiveChanged(bool active)
{
    // Told by whoever switches accessibility, which need not be the
    // platform's bridge (QAccessible::isActive() asks only that).
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}
