/*
 * Declares a tree model of two levels in which the voices have no entries of their own: each
 * provider entry keeps its metadata document, and the voice rows are drawn from it. The setters
 * are the way in for the controller, which reports new metadata and download progress; QML reads
 * the result through the named roles.
 */
#pragma once

#include <QtCore/qabstractitemmodel.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qlist.h>
#include <QtQml/qqmlregistration.h>

// The local voice providers ("supertonic", "piper"), one row each, with the
// voices that the provider's metadata offers as child rows and the
// provider's download state.
class LocalTtsModel : public QAbstractItemModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by LocalTtsModelsController")

public:
    enum Roles {
        // Values up to Qt::UserRole belong to Qt, so the first own role starts one above it.
        NameRole = Qt::UserRole + 1,
        IsProviderRole,
        ProviderNameRole,
        IdentifierRole,
        IsDownloadedRole,
        IsBeingDownloadedRole,
        DownloadProgressRole,
        LanguagesRole,
        LanguageRole,
        UserFriendlyLanguageAndTerritoryRole,
        PreviewsRole,
        SizeRole,
        UserFriendlySizeRole,
        HasVoicesRole,
        // Marks the end of the list; it has no name in roleNames() and no data.
        NRoles
    };
    Q_ENUM(Roles)

    explicit LocalTtsModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSupertonicVoices(const QJsonObject &metadata);
    void setPiperVoices(const QJsonObject &metadata);
    void setDownloadProgressForProvider(const QString &provider, qint64 downloadedBytes);
    void setProviderStoppedDownloading(const QString &provider);
    bool isProviderDownloaded(const QString &provider) const;

private:
    struct ProviderEntry
    {
        QString name;
        QString userFriendlyName;
        bool isDownloaded = false;
        bool isBeingDownloaded = false;
        qint64 size = 0;
        // Meaningful only next to size: the progress is the quotient of the two.
        qint64 downloadedSize = 0;
        // Holds the "voices" array, whose length is the number of child rows.
        QJsonObject metadata;
    };

    // The largest value of the type, which no provider row can reach, so it cannot be mistaken for
    // the row that a voice index carries.
    static constexpr quintptr providerId = quintptr(-1);

    int providerRow(const QString &name) const;
    int voiceCount(int providerRow) const;
    QVariant providerData(int row, int role) const;
    QVariant voiceData(int providerRow, int row, int role) const;

    QList<ProviderEntry> m_providers;
};
