#pragma once

#include "filter.h"

#include <QtCore/QVariant>

// Passes the source rows from minimumIndex to maximumIndex, both included.
// An unset bound (undefined) leaves that side open; a negative one counts
// from the end (-1 is the last row).
class SFPM_EXPORT IndexFilter : public Filter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant minimumIndex READ minimumIndex WRITE setMinimumIndex NOTIFY minimumIndexChanged)
    Q_PROPERTY(QVariant maximumIndex READ maximumIndex WRITE setMaximumIndex NOTIFY maximumIndexChanged)

public:
    using Filter::Filter;

    QVariant minimumIndex() const { return m_minimumIndex; }
    void setMinimumIndex(const QVariant &index);
    QVariant maximumIndex() const { return m_maximumIndex; }
    void setMaximumIndex(const QVariant &index);

Q_SIGNALS:
    void minimumIndexChanged();
    void maximumIndexChanged();

public:
    bool dependsOnPosition() const override { return true; }

protected:
    bool filterRow(const SortFilterProxyModel &proxy, int sourceRow,
                   const QModelIndex &sourceParent) const override;

private:
    QVariant m_minimumIndex;
    QVariant m_maximumIndex;
};
