/*
 * Forwards wheel events through an event filter that follows the source item, while the target is
 * looked up afresh at each event.
 */
#include "eventinterceptor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

EventInterceptor::EventInterceptor(QObject *parent)
    : QObject(parent)
{
}

EventInterceptor::~EventInterceptor()
{
    if (m_sourceItem)
        m_sourceItem->removeEventFilter(this);
}

void EventInterceptor::setSourceItem(QQuickItem *item)
{
    if (m_sourceItem.data() == item)
        return;
    if (m_sourceItem)
        m_sourceItem->removeEventFilter(this);
    m_sourceItem = item;
    if (item)
        item->installEventFilter(this);
    emit sourceItemChanged();
}

void EventInterceptor::setTargetItem(QQuickItem *item)
{
    if (m_targetItem.data() == item)
        return;
    m_targetItem = item;
    emit targetItemChanged();
}

bool EventInterceptor::eventFilter(QObject *watched, QEvent *event)
{
    // With no target set, the wheel event falls through and the source handles it itself.
    if (m_sourceItem && watched == m_sourceItem.data() && event->type() == QEvent::Wheel && m_targetItem) {
        QCoreApplication::sendEvent(m_targetItem.data(), event);
        // Returning true keeps the event from the source even when the target ignored it.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
