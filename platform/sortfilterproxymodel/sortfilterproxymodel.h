#pragma once

#include "sfpm_global.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QVariant>
#include <QtQml/QQmlListProperty>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "filter.h"
#include "sorter.h"

// A list model showing the rows of its source that pass the filter role
// (filterRoleName == filterValue, when both are set) and every enabled
// filter, ordered by the enabled sorters (source order when there are none).
// With `delayed`, changes of the filters, sorters and filter value are
// applied once per turn of the event loop instead of each time.
class SFPM_EXPORT SortFilterProxyModel : public QSortFilterProxyModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool delayed READ delayed WRITE setDelayed NOTIFY delayedChanged)
    Q_PROPERTY(QString filterRoleName READ filterRoleName WRITE setFilterRoleName NOTIFY filterRoleNameChanged)
    Q_PROPERTY(QVariant filterValue READ filterValue WRITE setFilterValue NOTIFY filterValueChanged)
    Q_PROPERTY(QQmlListProperty<Filter> filters READ filtersProperty)
    Q_PROPERTY(QQmlListProperty<Sorter> sorters READ sortersProperty)

public:
    explicit SortFilterProxyModel(QObject *parent = nullptr);
    ~SortFilterProxyModel() override;

    int count() const { return rowCount(); }
    bool delayed() const { return m_delayed; }
    void setDelayed(bool delayed);
    QString filterRoleName() const { return m_filterRoleName; }
    void setFilterRoleName(const QString &name);
    QVariant filterValue() const { return m_filterValue; }
    void setFilterValue(const QVariant &value);

    QQmlListProperty<Filter> filtersProperty();
    QQmlListProperty<Sorter> sortersProperty();
    QList<Filter *> filters() const { return m_filters; }
    QList<Sorter *> sorters() const { return m_sorters; }
    void addFilter(Filter *filter);
    void addSorter(Sorter *sorter);

    void setSourceModel(QAbstractItemModel *model) override;

    // The row's roles by name (an empty map outside the model).
    Q_INVOKABLE QVariantMap get(int row) const;
    // One role of a row, undefined outside the model or for an unknown role.
    Q_INVOKABLE QVariant get(int row, const QString &roleName) const;
    Q_INVOKABLE int mapToSource(int proxyRow) const;
    Q_INVOKABLE int mapFromSource(int sourceRow) const;

    int roleForName(const QString &name) const;
    QVariantMap sourceRowData(int sourceRow, const QModelIndex &sourceParent) const;
    // Orders two role values: numbers as numbers, text as text, then by type.
    static int compareValues(const QVariant &left, const QVariant &right);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void countChanged();
    void delayedChanged();
    void filterRoleNameChanged();
    void filterValueChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void scheduleFilter();
    void scheduleSort();
    void scheduleRefresh();
    void refilterIfPositional();
    void refresh();
    void updateRoles();
    void updateCount();

    template <typename T, auto Member, auto Add, auto Schedule>
    friend struct ListAccess;

    QList<Filter *> m_filters;
    QList<Sorter *> m_sorters;
    QString m_filterRoleName;
    QVariant m_filterValue;
    QHash<QString, int> m_roles;
    bool m_delayed = false;
    bool m_completed = true;  // false only while QML builds the object
    bool m_filterPending = false;
    bool m_sortPending = false;
    bool m_refreshQueued = false;
    int m_lastCount = 0;
};
