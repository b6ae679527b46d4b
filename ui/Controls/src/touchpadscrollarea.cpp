/*
 * Reports wheel events that carry a scroll phase through the scrolled signal, then accepts each
 * one only if a handler set m_taken during the emission.
 */
#include "touchpadscrollarea.h"

#include <QtGui/QWheelEvent>

TouchpadScrollArea::TouchpadScrollArea(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void TouchpadScrollArea::wheelEvent(QWheelEvent *event)
{
    if (!isEnabled() || event->phase() == Qt::NoScrollPhase) {
        event->ignore();
        return;
    }
    m_taken = false;
    const QPoint delta = event->pixelDelta();
    Q_EMIT scrolled(double(delta.x()), double(delta.y()), int(event->phase()));
    event->setAccepted(m_taken);
}
