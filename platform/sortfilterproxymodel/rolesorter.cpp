/*
 * Compares two source rows by the data of one named role, looked up through the proxy on each
 * comparison; an unknown name makes the rows equal, leaving the order to later sorters or the
 * source.
 */
#include "rolesorter.h"

#include "sortfilterproxymodel.h"

void RoleSorter::setRoleName(const QString &name)
{
    if (m_roleName == name)
        return;
    m_roleName = name;
    Q_EMIT roleNameChanged();
    if (enabled())
        Q_EMIT invalidated();
}

int RoleSorter::compare(const SortFilterProxyModel &proxy, const QModelIndex &left,
                        const QModelIndex &right) const
{
    const int role = proxy.roleForName(m_roleName);
    if (role < 0)
        return 0;
    return SortFilterProxyModel::compareValues(left.data(role), right.data(role));
}
