/*
 * Holds the page table's rows and tells views about the smallest tail change it can. setData()
 * turns loosely typed lists into integers and hands them to setRows(), through which clearData()
 * goes too. setRows() compares by position, then removes, changes or appends rows.
 */
#include "pdfpagesmodel.h"

PdfPagesModel::PdfPagesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PdfPagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PdfPagesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != PageIndices)
        return {};
    QVariantList out;
    for (int page : m_rows.at(index.row()))
        out.append(page);
    return out;
}

QHash<int, QByteArray> PdfPagesModel::roleNames() const
{
    return {{PageIndices, "pageIndices"}};
}

void PdfPagesModel::setData(const QVariantList &rows)
{
    QList<QList<int>> parsed;
    parsed.reserve(rows.size());
    for (const QVariant &row : rows) {
        QList<int> pages;
        const QVariantList entries = row.toList();
        // An empty list has no entries either, but does not convert to int, so it becomes a row
        // without pages.
        if (entries.isEmpty() && row.canConvert<int>())
            pages.append(row.toInt());  // a bare number is a one-page row
        // A null or invalid entry becomes -1, an empty side.
        for (const QVariant &entry : entries)
            pages.append(entry.isValid() && !entry.isNull() ? entry.toInt() : -1);
        parsed.append(pages);
    }
    setRows(parsed);
}

void PdfPagesModel::setRows(const QList<QList<int>> &rows)
{
    const int common = int(std::min(m_rows.size(), rows.size()));
    const int oldCount = int(m_rows.size());
    int firstChanged = -1;
    int lastChanged = -1;
    for (int i = 0; i < common; ++i) {
        if (m_rows.at(i) != rows.at(i)) {
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
    }
    // Surplus rows go first: from [0], [1], [2] to [0], [5], common is 2, row 2 is removed, then
    // row 1 is announced as changed.
    if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, common, oldCount - 1);
        m_rows.resize(common);
        endRemoveRows();
    }
    for (int i = firstChanged; i >= 0 && i <= lastChanged; ++i)
        m_rows[i] = rows.at(i);
    // One range spans the first to the last difference, so equal rows between them are included.
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {PageIndices});
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, common, int(rows.size()) - 1);
        m_rows.append(rows.mid(common));
        endInsertRows();
    }
    // Sent last, when the rows already match the new count.
    if (oldCount != m_rows.size())
        Q_EMIT countChanged();
}

void PdfPagesModel::clearData()
{
    setRows({});
}
