#pragma once

#include "leafwork_global.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

// Rows of a page table: each row lists the page indices it shows, [i] or
// [left, right], -1 standing for no page on that side.
class LEAFWORK_EXPORT PdfPagesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { PageIndices = Qt::UserRole };
    Q_ENUM(Role)

    explicit PdfPagesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = PageIndices) const override;
    QHash<int, QByteArray> roleNames() const override;

    using QAbstractListModel::setData;
    // Replaces every row; rows that stay the same are not announced.
    Q_INVOKABLE void setData(const QVariantList &rows);
    void setRows(const QList<QList<int>> &rows);
    Q_INVOKABLE void clearData();
    QList<QList<int>> rows() const { return m_rows; }

Q_SIGNALS:
    void countChanged();

private:
    QList<QList<int>> m_rows;
};
