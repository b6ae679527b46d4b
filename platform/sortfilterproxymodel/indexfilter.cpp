/*
 * Tests a source row's number against two optional bounds, resolving negative ones against the
 * current row count on every test, so a stored bound keeps its meaning as the source grows or
 * shrinks.
 */
#include "indexfilter.h"

#include "sortfilterproxymodel.h"

namespace {

bool isSet(const QVariant &v)
{
    return v.isValid() && !v.isNull() && v.canConvert<int>();
}

} // namespace

void IndexFilter::setMinimumIndex(const QVariant &index)
{
    if (m_minimumIndex == index)
        return;
    m_minimumIndex = index;
    Q_EMIT minimumIndexChanged();
    if (enabled())
        Q_EMIT invalidated();
}

void IndexFilter::setMaximumIndex(const QVariant &index)
{
    if (m_maximumIndex == index)
        return;
    m_maximumIndex = index;
    Q_EMIT maximumIndexChanged();
    if (enabled())
        Q_EMIT invalidated();
}

bool IndexFilter::filterRow(const SortFilterProxyModel &proxy, int sourceRow,
                            const QModelIndex &sourceParent) const
{
    const int count = proxy.sourceModel() ? proxy.sourceModel()->rowCount(sourceParent) : 0;
    if (isSet(m_minimumIndex)) {
        // With 10 rows, -3 becomes 7 and rows 7 to 9 pass; with 2 rows it becomes -1, which
        // excludes nothing.
        int min = m_minimumIndex.toInt();
        if (min < 0)
            min += count;
        if (sourceRow < min)
            return false;
    }
    if (isSet(m_maximumIndex)) {
        // With 2 rows, a maximum of -3 becomes -1 and no row passes.
        int max = m_maximumIndex.toInt();
        if (max < 0)
            max += count;
        if (sourceRow > max)
            return false;
    }
    return true;
}
