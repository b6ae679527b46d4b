/*
 * Keeps a list of visited places and an index to the current one, which jump(), update(), back(),
 * forward() and clear() alter inside change(). That helper compares the state before and after and
 * emits only the signals for what differs. The list holds at least one entry at all times, so
 * current() can read it unchecked. The moves other than update() and clear() then emit jumped().
 */
#include "pdfpagenavigator.h"

PdfPageNavigator::PdfPageNavigator(QObject *parent)
    : QObject(parent)
{
}

template <typename Change>
void PdfPageNavigator::change(Change &&change)
{
    // A copy, because the change may overwrite or remove the entry that current() refers to.
    const PdfLink before = current();
    const bool back = backAvailable();
    const bool forward = forwardAvailable();
    change();
    const PdfLink &now = current();
    if (now.page() != before.page())
        Q_EMIT currentPageChanged(now.page());
    if (now.location() != before.location())
        Q_EMIT currentLocationChanged(now.location());
    // The 1 is added because qFuzzyCompare does not work against zero, the default zoom.
    if (!qFuzzyCompare(1 + now.zoom(), 1 + before.zoom()))
        Q_EMIT currentZoomChanged(now.zoom());
    if (back != backAvailable())
        Q_EMIT backAvailableChanged(backAvailable());
    if (forward != forwardAvailable())
        Q_EMIT forwardAvailableChanged(forwardAvailable());
}

void PdfPageNavigator::jump(int page, const QPointF &location, qreal zoom)
{
    jump(PdfLink(page, location, zoom));
}

void PdfPageNavigator::jump(const PdfLink &destination)
{
    change([&] {
        // A new move drops the entries ahead of the current one, as in a browser.
        m_history.resize(m_index + 1);
        m_history.append(destination);
        // At most 101 entries remain: the current one and 100 behind it.
        if (m_history.size() > kMaxHistory + 1)
            m_history.remove(0, m_history.size() - (kMaxHistory + 1));
        m_index = m_history.size() - 1;
    });
    Q_EMIT jumped(current());
}

void PdfPageNavigator::update(int page, const QPointF &location, qreal zoom)
{
    // The entry keeps its rectangles, and those ahead stay reachable.
    change([&] { m_history[m_index] = PdfLink(page, location, zoom, current().rectangles()); });
}

void PdfPageNavigator::back()
{
    if (!backAvailable())
        return;
    change([&] { --m_index; });
    Q_EMIT jumped(current());
}

void PdfPageNavigator::forward()
{
    if (!forwardAvailable())
        return;
    change([&] { ++m_index; });
    Q_EMIT jumped(current());
}

void PdfPageNavigator::clear()
{
    change([&] {
        m_history = {PdfLink()};
        m_index = 0;
    });
}
