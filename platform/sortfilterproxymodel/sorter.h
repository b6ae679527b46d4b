#pragma once

#include "sfpm_global.h"

#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class SortFilterProxyModel;

// One sort key. Enabled sorters order the rows in the order they are listed:
// a later one orders only rows that every earlier one finds equal.
class SFPM_EXPORT Sorter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Sorter is the base of the concrete sorters")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)

public:
    explicit Sorter(QObject *parent = nullptr);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(Qt::SortOrder order);

    // <0, 0 or >0 as the left row sorts before, with or after the right one.
    int compareRows(const SortFilterProxyModel &proxy, const QModelIndex &left,
                    const QModelIndex &right) const;

Q_SIGNALS:
    void enabledChanged();
    void sortOrderChanged();
    void invalidated();

protected:
    virtual int compare(const SortFilterProxyModel &proxy, const QModelIndex &left,
                        const QModelIndex &right) const = 0;

private:
    bool m_enabled = true;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
