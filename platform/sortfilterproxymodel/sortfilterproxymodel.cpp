/*
 * Filters and sorts a source model by a role value and by lists of filter and sorter objects.
 * Setters and the objects' invalidated() signals mark filtering or sorting as pending;
 * scheduleRefresh() then runs refresh() at once, or from the event loop when delayed, while before
 * componentComplete() the marks just collect. The base class calls back into filterAcceptsRow()
 * and lessThan(), which ask the objects in list order. Those can read rows through sourceRowData()
 * and roleForName().
 */
#include "sortfilterproxymodel.h"

#include <QtCore/QMetaObject>

namespace {

// Bool is left out, so true does not equal 1 in valuesEqual().
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool valuesEqual(const QVariant &a, const QVariant &b)
{
    if (isNumber(a) && isNumber(b))
        return a.toDouble() == b.toDouble();  // a JS number against an int role
    if (a.metaType() != b.metaType() && a.canConvert<QString>() && b.canConvert<QString>()
        && (isNumber(a) || isNumber(b)))
        return false;  // "1" is not 1
    return a == b;
}

} // namespace

SortFilterProxyModel::SortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    // These are the proxy's own signals, so changes made by the base class also reach
    // countChanged().
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &SortFilterProxyModel::updateCount);
    connect(this, &QAbstractItemModel::modelReset, this, &SortFilterProxyModel::updateCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &SortFilterProxyModel::updateCount);
}

SortFilterProxyModel::~SortFilterProxyModel() = default;

void SortFilterProxyModel::classBegin()
{
    m_completed = false;
}

void SortFilterProxyModel::componentComplete()
{
    m_completed = true;
    // addFilter() does not attach before completion, so it is made up for here.
    for (Filter *filter : std::as_const(m_filters))
        filter->attach(this);
    // Forced even if no setter marked them, so the first refresh() covers both filtering and
    // sorting.
    m_filterPending = m_sortPending = true;
    refresh();
}

void SortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    if (model == sourceModel())
        return;
    // Otherwise the old source would go on triggering the slots connected below.
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    // Comes before the rest: roleNames() then answers for the new source, and the slots connected
    // below run after the base class has updated its row mapping.
    QSortFilterProxyModel::setSourceModel(model);
    m_roles.clear();
    if (model) {
        // Role names may only be known once the first rows arrive (ListModel).
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_roles.clear(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
            if (m_roles.isEmpty())
                updateRoles();
        });
        // The proxy re-tests only the rows that changed; a filter by position
        // must see every row again once others have moved.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &SortFilterProxyModel::refilterIfPositional);
        connect(model, &QAbstractItemModel::rowsMoved, this,
                &SortFilterProxyModel::refilterIfPositional);
    }
    updateRoles();
    // ExpressionFilter builds its watcher from the role names, which may differ in the new source.
    for (Filter *filter : std::as_const(m_filters))
        filter->attach(this);
    // An index filter or a sorter reads the new source from the start.
    m_filterPending = m_sortPending = true;
    if (m_completed)
        refresh();
    updateCount();
}

void SortFilterProxyModel::refilterIfPositional()
{
    const bool positional = std::any_of(m_filters.cbegin(), m_filters.cend(), [](const Filter *f) {
        return f->enabled() && f->dependsOnPosition();
    });
    if (positional)
        scheduleFilter();
}

void SortFilterProxyModel::updateRoles()
{
    m_roles.clear();
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        m_roles.insert(QString::fromUtf8(it.value()), it.key());
}

// Falls back to the live role names when the cache misses, as it does after a reset has emptied it
// and before rows arrive. Returns -1 for an unknown name.
int SortFilterProxyModel::roleForName(const QString &name) const
{
    auto it = m_roles.constFind(name);
    if (it != m_roles.cend())
        return *it;
    const QHash<int, QByteArray> names = roleNames();
    for (auto n = names.cbegin(); n != names.cend(); ++n) {
        if (n.value() == name.toUtf8())
            return n.key();
    }
    return -1;
}

void SortFilterProxyModel::setDelayed(bool delayed)
{
    if (m_delayed == delayed)
        return;
    m_delayed = delayed;
    Q_EMIT delayedChanged();
    // Runs what was put off; a call still queued then finds both marks clear and only checks the
    // count.
    if (!delayed && (m_filterPending || m_sortPending) && m_completed)
        refresh();
}

void SortFilterProxyModel::setFilterRoleName(const QString &name)
{
    if (m_filterRoleName == name)
        return;
    m_filterRoleName = name;
    Q_EMIT filterRoleNameChanged();
    scheduleFilter();
}

void SortFilterProxyModel::setFilterValue(const QVariant &value)
{
    // The type is compared too, since variants of different types can be equal, as 1 and 1.0 are.
    if (m_filterValue == value && m_filterValue.metaType() == value.metaType())
        return;
    m_filterValue = value;
    Q_EMIT filterValueChanged();
    scheduleFilter();
}

void SortFilterProxyModel::addFilter(Filter *filter)
{
    if (!filter || m_filters.contains(filter))
        return;
    m_filters.append(filter);
    connect(filter, &Filter::invalidated, this, &SortFilterProxyModel::scheduleFilter);
    // By the time destroyed() fires only the QObject part is left, so the pointer serves to find
    // the list entry and is not dereferenced.
    connect(filter, &QObject::destroyed, this, [this, filter] {
        m_filters.removeAll(filter);
        scheduleFilter();
    });
    if (m_completed)
        filter->attach(this);
    scheduleFilter();
}

void SortFilterProxyModel::addSorter(Sorter *sorter)
{
    if (!sorter || m_sorters.contains(sorter))
        return;
    m_sorters.append(sorter);
    connect(sorter, &Sorter::invalidated, this, &SortFilterProxyModel::scheduleSort);
    connect(sorter, &QObject::destroyed, this, [this, sorter] {
        m_sorters.removeAll(sorter);
        scheduleSort();
    });
    scheduleSort();
}

void SortFilterProxyModel::scheduleFilter()
{
    m_filterPending = true;
    scheduleRefresh();
}

void SortFilterProxyModel::scheduleSort()
{
    m_sortPending = true;
    scheduleRefresh();
}

void SortFilterProxyModel::scheduleRefresh()
{
    if (!m_completed)
        return;  // componentComplete() applies everything once
    if (!m_delayed) {
        refresh();
        return;
    }
    if (m_refreshQueued)
        return;
    // Further changes before the event loop gets here share this one call.
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before refresh(), so that a change made during it can queue another run.
        m_refreshQueued = false;
        refresh();
    }, Qt::QueuedConnection);
}

void SortFilterProxyModel::refresh()
{
    if (m_filterPending) {
        m_filterPending = false;
        invalidateFilter();
    }
    if (m_sortPending) {
        m_sortPending = false;
        const bool anySorter = std::any_of(m_sorters.cbegin(), m_sorters.cend(),
                                           [](const Sorter *s) { return s->enabled(); });
        if (anySorter) {
            // In a dynamic proxy sort() does nothing when column and order are unchanged, so a
            // changed sorter needs invalidate() to take effect.
            if (sortColumn() == 0)
                invalidate();
            else
                sort(0, Qt::AscendingOrder);
        } else if (sortColumn() != -1) {
            sort(-1);  // back to the source's order
        }
    }
    updateCount();
}

// Reached by several routes for one change; comparing with the last reported count keeps
// countChanged() to real changes.
void SortFilterProxyModel::updateCount()
{
    const int now = rowCount();
    if (now == m_lastCount)
        return;
    m_lastCount = now;
    Q_EMIT countChanged();
}

bool SortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An invalid filter value switches the role test off; with a valid one, a role name the model
    // does not know hides every row.
    if (!m_filterRoleName.isEmpty() && m_filterValue.isValid()) {
        const int role = roleForName(m_filterRoleName);
        if (role < 0)
            return false;
        const QVariant value = sourceModel()->index(sourceRow, 0, sourceParent).data(role);
        if (!valuesEqual(value, m_filterValue))
            return false;
    }
    for (const Filter *filter : m_filters) {
        if (!filter->acceptsRow(*this, sourceRow, sourceParent))
            return false;
    }
    return true;
}

bool SortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    for (const Sorter *sorter : m_sorters) {
        if (!sorter->enabled())
            continue;
        const int c = sorter->compareRows(*this, left, right);
        if (c != 0)
            return c < 0;
    }
    // refresh() sorts ascending and leaves descending order to the sorters, so ties follow the
    // source under descending sorters too: of equal rows 2 and 5, row 2 comes first.
    return left.row() < right.row();  // equal keys keep the source's order
}

int SortFilterProxyModel::compareValues(const QVariant &left, const QVariant &right)
{
    // Invalid values sort before valid ones: an invalid left and a valid right give 0 - 1 = -1,
    // and two invalid ones give 0.
    if (!left.isValid() || !right.isValid())
        return int(left.isValid()) - int(right.isValid());
    if (isNumber(left) && isNumber(right)) {
        const double l = left.toDouble(), r = right.toDouble();
        return l < r ? -1 : (r < l ? 1 : 0);
    }
    if (left.metaType().id() == QMetaType::QString && right.metaType().id() == QMetaType::QString)
        return QString::localeAwareCompare(left.toString(), right.toString());
    const QPartialOrdering order = QVariant::compare(left, right);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Reached when the types have no common order, such as the text "10" against the number 9; as
    // text, "10" comes first because '1' is below '9'.
    return QString::compare(left.toString(), right.toString());
}

// Reads each role of the row, so its cost grows with the number of roles; ExpressionSorter calls
// it for both rows at every comparison. The map is empty without a source.
QVariantMap SortFilterProxyModel::sourceRowData(int sourceRow, const QModelIndex &sourceParent) const
{
    QVariantMap out;
    if (!sourceModel())
        return out;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QHash<int, QByteArray> names = sourceModel()->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromUtf8(it.value()), index.data(it.key()));
    return out;
}

QVariantMap SortFilterProxyModel::get(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= rowCount())
        return out;
    const QModelIndex i = index(row, 0);
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromUtf8(it.value()), i.data(it.key()));
    return out;
}

QVariant SortFilterProxyModel::get(int row, const QString &roleName) const
{
    const int role = roleForName(roleName);
    // A bad row and an unknown role both give an invalid variant, which QML sees as undefined.
    if (row < 0 || row >= rowCount() || role < 0)
        return {};
    return index(row, 0).data(role);
}

// With source rows 1 and 3 shown in source order, proxy row 1 gives 3 and proxy row 2 gives -1.
int SortFilterProxyModel::mapToSource(int proxyRow) const
{
    const QModelIndex source = QSortFilterProxyModel::mapToSource(index(proxyRow, 0));
    return source.isValid() ? source.row() : -1;
}

// A source row that is filtered out or does not exist gives -1.
int SortFilterProxyModel::mapFromSource(int sourceRow) const
{
    if (!sourceModel())
        return -1;
    const QModelIndex proxy =
        QSortFilterProxyModel::mapFromSource(sourceModel()->index(sourceRow, 0));
    return proxy.isValid() ? proxy.row() : -1;
}

// Filters and sorters are kept alike: a list the proxy watches for changes.
template <typename T, auto Member, auto Add, auto Schedule>
struct ListAccess
{
    // The list property carries the proxy in its object field, so the static callbacks can find
    // their list without other state.
    static SortFilterProxyModel *self(QQmlListProperty<T> *list)
    {
        return static_cast<SortFilterProxyModel *>(list->object);
    }
    // Goes through addFilter() or addSorter(), which make the signal connections and ignore null
    // and duplicates.
    static void append(QQmlListProperty<T> *list, T *item) { (self(list)->*Add)(item); }
    static qsizetype count(QQmlListProperty<T> *list) { return (self(list)->*Member).size(); }
    static T *at(QQmlListProperty<T> *list, qsizetype i) { return (self(list)->*Member).value(i); }
    static void clear(QQmlListProperty<T> *list)
    {
        SortFilterProxyModel *proxy = self(list);
        // Without this a dropped item would still trigger refreshes, and adding it again would
        // connect it twice.
        for (T *item : std::as_const(proxy->*Member))
            item->disconnect(proxy);
        (proxy->*Member).clear();
        (proxy->*Schedule)();
    }
    static QQmlListProperty<T> property(SortFilterProxyModel *proxy)
    {
        return {proxy, nullptr, &append, &count, &at, &clear};
    }
};

QQmlListProperty<Filter> SortFilterProxyModel::filtersProperty()
{
    return ListAccess<Filter, &SortFilterProxyModel::m_filters, &SortFilterProxyModel::addFilter,
                      &SortFilterProxyModel::scheduleFilter>::property(this);
}

QQmlListProperty<Sorter> SortFilterProxyModel::sortersProperty()
{
    return ListAccess<Sorter, &SortFilterProxyModel::m_sorters, &SortFilterProxyModel::addSorter,
                      &SortFilterProxyModel::scheduleSort>::property(this);
}
