/*
 * Each request posts a numbered call, which fires only while its number is still current.
 */
#include "latercall.h"


void LaterCall::ask()
{
    if (m_pending)
        return;
    m_pending = true;
    const quint64 posting = ++m_posting;
    // Posted to this object: its posted events go with it.
    QMetaObject::invokeMethod(
        this,
        [this, posting] {
            if (m_posting == posting)
                fire();
        },
        Qt::QueuedConnection);
    emit pendingChanged();
}

void LaterCall::cancel()
{
    if (!m_pending)
        return;
    m_pending = false;
    // Outdates the queued call; otherwise, after cancel and a new ask, it would fire too early.
    ++m_posting;
    emit pendingChanged();
}

void LaterCall::fire()
{
    if (!m_pending)
        return;
    m_pending = false;
    emit pendingChanged();
    emit due();
}
