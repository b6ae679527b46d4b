/*
 * Keeps the voices as one JSON array and serves them to views as a flat list, reading a row's
 * fields from the array each time data() is called. The array changes as a whole through
 * setVoices(), inside a model reset.
 */
#include "remotettsvoicesmodel.h"

#include <QtCore/qdebug.h>
#include <QtCore/qjsonobject.h>

RemoteTtsVoicesModel::RemoteTtsVoicesModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The count property has no signal source of its own: it is announced again whenever the rows
    // may have changed. setVoices() gets here through modelReset.
    connect(this, &QAbstractItemModel::rowsInserted, this, &RemoteTtsVoicesModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &RemoteTtsVoicesModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RemoteTtsVoicesModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RemoteTtsVoicesModel::countChanged);
}

int RemoteTtsVoicesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_voices.size());
}

QVariant RemoteTtsVoicesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_voices.size())
        return {};
    // An element that is not an object reads as an empty one, so its roles give empty values.
    const QJsonObject voice = m_voices.at(index.row()).toObject();
    switch (role) {
    case Qt::DisplayRole:
    case Name:
        return voice.value(QLatin1String("name")).toString();
    case Identifier:
        return voice.value(QLatin1String("identifier")).toString();
    case Lang:
        return voice.value(QLatin1String("lang")).toString();
    case Langs:
        return voice.value(QLatin1String("langs")).toVariant().toStringList();
    default:
        qWarning() << "Unknown role: " << role;
        return {};
    }
}

QHash<int, QByteArray> RemoteTtsVoicesModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {Identifier, "identifier"},
        {Lang, "lang"},
        {Name, "name"},
        {Langs, "langs"},
    };
    return names;
}

void RemoteTtsVoicesModel::setVoices(const QJsonArray &voices)
{
    // The assignment has to sit between the two calls: views drop their old indexes, and
    // endResetModel() emits the modelReset that raises countChanged.
    beginResetModel();
    m_voices = voices;
    endResetModel();
}
