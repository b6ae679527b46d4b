/*
 * Keeps the enabled and inverted switches shared by the filters and applies them around the
 * subclass's filterRow(), announcing through invalidated() a switch that can change the result.
 */
#include "filter.h"

Filter::Filter(QObject *parent)
    : QObject(parent)
{
}

void Filter::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
    Q_EMIT invalidated();
}

void Filter::setInverted(bool inverted)
{
    if (m_inverted == inverted)
        return;
    m_inverted = inverted;
    Q_EMIT invertedChanged();
    if (m_enabled)
        Q_EMIT invalidated();
}

bool Filter::acceptsRow(const SortFilterProxyModel &proxy, int sourceRow,
                        const QModelIndex &sourceParent) const
{
    // Checked before the inversion, so a disabled inverted filter still passes the row.
    if (!m_enabled)
        return true;
    return filterRow(proxy, sourceRow, sourceParent) != m_inverted;
}
