/*
 * Declares a sorter that holds a role name and compares two rows by that role's value, inheriting
 * the enabled switch and the sort direction from its base.
 */
#pragma once

#include "sorter.h"

// Orders rows by the value of one role.
class SFPM_EXPORT RoleSorter : public Sorter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roleName READ roleName WRITE setRoleName NOTIFY roleNameChanged)

public:
    using Sorter::Sorter;

    QString roleName() const { return m_roleName; }
    void setRoleName(const QString &name);

Q_SIGNALS:
    void roleNameChanged();

protected:
    int compare(const SortFilterProxyModel &proxy, const QModelIndex &left,
                const QModelIndex &right) const override;

private:
    QString m_roleName;
};
