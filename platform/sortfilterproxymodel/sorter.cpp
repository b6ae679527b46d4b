/*
 * Holds a sorter's enabled switch and direction, and turns the subclass's ascending comparison
 * into the requested one by negating its sign; rows that compare as 0 stay equal in both
 * directions.
 */
#include "sorter.h"

Sorter::Sorter(QObject *parent)
    : QObject(parent)
{
}

void Sorter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    Q_EMIT invalidated();
}

void Sorter::setSortOrder(Qt::SortOrder order)
{
    if (m_sortOrder == order)
        return;
    m_sortOrder = order;
    Q_EMIT sortOrderChanged();
    if (m_enabled)
        Q_EMIT invalidated();
}

int Sorter::compareRows(const SortFilterProxyModel &proxy, const QModelIndex &left,
                        const QModelIndex &right) const
{
    const int c = compare(proxy, left, right);
    return m_sortOrder == Qt::AscendingOrder ? c : -c;
}
