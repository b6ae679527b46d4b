/*
 * Makes the voices usable from QML: setVoices() takes the array, views read it by role, and count
 * follows each reset.
 */
#pragma once

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qjsonarray.h>
#include <QtQml/qqmlregistration.h>

// The service's voices as it describes them in JSON, one row per voice.
class RemoteTtsVoicesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    // Numbered from Qt::UserRole + 1 so that they cannot clash with Qt's own roles; Langs is
    // therefore Qt::UserRole + 4.
    enum RemoteTtsVoicesRoles { Identifier = Qt::UserRole + 1, Lang, Name, Langs };
    Q_ENUM(RemoteTtsVoicesRoles)

    explicit RemoteTtsVoicesModel(QObject *parent = nullptr);

    int count() const { return int(m_voices.size()); }
    Q_INVOKABLE int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setVoices(const QJsonArray &voices);
    // Gives the array back as set, with fields that have no role.
    Q_INVOKABLE QJsonArray voices() const { return m_voices; }

signals:
    void countChanged();

private:
    QJsonArray m_voices;
};
