/*
 * Presents the voice providers and their voices as a two-level tree for QML. The provider rows are
 * fixed by the constructor; the voice rows are not stored on their own but read from the
 * provider's metadata whenever they are asked for. Replacing that metadata therefore adds or
 * removes rows, and must happen between the matching begin and end calls. Download progress
 * changes only fields of the provider's entry and is announced with dataChanged.
 */
#include "localttsmodel.h"

#include "localttsmodelscontroller.h"
#include "ttsconstants.h"
#include "utils/utils.h"

#include <QtCore/qdebug.h>
#include <QtCore/qjsonarray.h>
#include <QtCore/qjsondocument.h>

namespace {
const QLatin1String supertonicName("supertonic");
const QLatin1String voicesKey("voices");
} // namespace

LocalTtsModel::LocalTtsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    ProviderEntry supertonic;
    supertonic.name = supertonicName;
    supertonic.userFriendlyName = supertonicDisplayName;
    ProviderEntry piper;
    piper.name = QStringLiteral("piper");
    piper.userFriendlyName = piperDisplayName;
    // The order sets the row numbers: supertonic is row 0, piper row 1. The list keeps its length
    // from here on, so a provider row stored inside a voice index stays valid.
    m_providers = {supertonic, piper};
}

QModelIndex LocalTtsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // The internal id tells the levels apart: a provider index carries providerId, a voice index
    // carries its provider's row. The fourth voice of supertonic is row 3 with internal id 0.
    if (!parent.isValid())
        return createIndex(row, column, providerId);
    if (parent.internalId() == providerId)
        return createIndex(row, column, quintptr(parent.row()));
    return {};
}

QModelIndex LocalTtsModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == providerId)
        return {};
    // Undoes what index() stored: a voice with internal id 0 gets the provider index of row 0 as
    // its parent. Column 0 is used because only indexes in column 0 have children here.
    return createIndex(int(index.internalId()), 0, providerId);
}

int LocalTtsModel::voiceCount(int row) const
{
    // Voices of other providers are not counted, so their rows have no children whatever their
    // metadata holds.
    if (row < 0 || row >= m_providers.size() || m_providers.at(row).name != supertonicName)
        return 0;
    return int(m_providers.at(row).metadata.value(voicesKey).toArray().size());
}

int LocalTtsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_providers.size());
    // A voice index fails the id test, which makes voices leaves and lets hasIndex() refuse a
    // third level.
    if (parent.column() != 0 || parent.internalId() != providerId)
        return 0;
    return voiceCount(parent.row());
}

int LocalTtsModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

QVariant LocalTtsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // This test must come first: read as a provider row, providerId would be out of range and end
    // in the warning below.
    if (index.internalId() == providerId) {
        if (index.row() < 0 || index.row() >= m_providers.size()) {
            qWarning() << "Invalid provider row in index:" << index.row();
            return {};
        }
        return providerData(index.row(), role);
    }
    const qint64 provider = qint64(index.internalId());
    if (provider < 0 || provider >= m_providers.size()) {
        qWarning() << "Invalid provider row in voice index:" << provider;
        return {};
    }
    return voiceData(int(provider), index.row(), role);
}

QVariant LocalTtsModel::providerData(int row, int role) const
{
    const ProviderEntry &p = m_providers.at(row);
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return p.userFriendlyName;
    case IsProviderRole:
        return true;
    case ProviderNameRole:
    case IdentifierRole:
        return p.name;
    case IsDownloadedRole:
        return p.isDownloaded;
    case IsBeingDownloadedRole:
        return p.isBeingDownloaded;
    case DownloadProgressRole:
        // Both sides are converted to double before dividing, or 50 of 200 bytes would give 0
        // instead of 0.25. An unknown size of 0 reads as no progress rather than a division by
        // zero.
        return p.size > 0 ? double(p.downloadedSize) / double(p.size) : 0.0;
    case LanguagesRole:
        return p.metadata.value(QLatin1String("languages")).toVariant();
    case SizeRole:
        return p.size;
    case UserFriendlySizeRole:
        return Utils::instance()->userFriendlyFileSize(p.size);
    case HasVoicesRole:
        return voiceCount(row) > 0;
    default:
        return {};
    }
}

QVariant LocalTtsModel::voiceData(int providerRow, int row, int role) const
{
    const ProviderEntry &p = m_providers.at(providerRow);
    if (p.name != supertonicName) {
        qDebug() << "Only supertonic voices are supported so far";
        return {};
    }
    const QJsonArray voices = p.metadata.value(voicesKey).toArray();
    if (row < 0 || row >= voices.size()) {
        qWarning() << "Invalid voice row for supertonic provider:" << row;
        return {};
    }
    const QJsonObject voice = voices.at(row).toObject();
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return voice.value(QLatin1String("name")).toString();
    case IsProviderRole:
        return false;
    case ProviderNameRole:
        return p.name;
    case IdentifierRole:
        return voice.value(QLatin1String("identifier")).toString();
    case IsDownloadedRole:
        // A download covers the whole provider, so its voices all share this one answer.
        return p.isDownloaded;
    case LanguagesRole:
        return p.metadata.value(QLatin1String("languages")).toVariant();
    case LanguageRole:
    case UserFriendlyLanguageAndTerritoryRole:
        return tr("Multilingual");
    case PreviewsRole:
        return voice.value(QLatin1String("previews")).toVariant();
    case SizeRole:
        // A voice without a size in the metadata answers 0.
        return voice.value(QLatin1String("size")).toInteger();
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalTtsModel::roleNames() const
{
    // Starting from the base class's names keeps Qt's own roles, such as "display", available to
    // delegates beside these.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert({
        {NameRole, "name"},
        {IsProviderRole, "isProvider"},
        {ProviderNameRole, "providerName"},
        {IdentifierRole, "identifier"},
        {IsDownloadedRole, "isDownloaded"},
        {IsBeingDownloadedRole, "isBeingDownloaded"},
        {DownloadProgressRole, "downloadProgress"},
        {LanguagesRole, "languages"},
        {LanguageRole, "language"},
        {UserFriendlyLanguageAndTerritoryRole, "userFriendlyLanguageAndTerritory"},
        {PreviewsRole, "previews"},
        {SizeRole, "size"},
        {UserFriendlySizeRole, "userFriendlySize"},
        {HasVoicesRole, "hasVoices"},
    });
    return names;
}

int LocalTtsModel::providerRow(const QString &name) const
{
    for (int i = 0; i < m_providers.size(); ++i)
        if (m_providers.at(i).name == name)
            return i;
    // Callers test for a negative row before they index the list.
    return -1;
}

// Replaces the voice list in two steps: the old rows go, then the new ones come. Going from 3
// voices to 5 removes rows 0 to 2 and inserts rows 0 to 4. The provider's own row stays in place
// throughout, so a view can keep it expanded or selected.
void LocalTtsModel::setSupertonicVoices(const QJsonObject &metadata)
{
    const int row = providerRow(supertonicName);
    if (row < 0) {
        qWarning() << "LocalTtsModel: unknown provider: supertonic";
        return;
    }
    ProviderEntry &p = m_providers[row];
    const QModelIndex providerIndex = index(row, 0);

    const int oldCount = voiceCount(row);
    if (oldCount > 0) {
        beginRemoveRows(providerIndex, 0, oldCount - 1);
        // voiceCount() reads the metadata, so emptying it here is what makes the rows disappear
        // between the begin and end calls.
        p.metadata = QJsonObject();
        endRemoveRows();
    }

    const QJsonObject configuration = metadata.value(QLatin1String("configuration")).toObject();
    const QString localPath = configuration.value(QLatin1String(LocalTtsModelsController::localPathKey)).toString();
    const int newCount = int(metadata.value(voicesKey).toArray().size());

    // An empty list has no rows to announce: the last row would be -1, which beginInsertRows()
    // does not accept. The metadata can be stored without row signals since the old voices are
    // already gone.
    if (newCount == 0) {
        p.metadata = metadata;
        p.isDownloaded = !configuration.isEmpty() && !localPath.isEmpty();
        qWarning() << "LocalTtsModel: no voices found in supertonic metadata";
        emit dataChanged(providerIndex, providerIndex, {HasVoicesRole});
        return;
    }

    beginInsertRows(providerIndex, 0, newCount - 1);
    p.metadata = metadata;
    // Counts as downloaded when the document's configuration names a local path.
    p.isDownloaded = !configuration.isEmpty() && !localPath.isEmpty();
    endInsertRows();
    p.size = metadata.value(QLatin1String(LocalTtsModelsController::sizeKey)).toInteger();
    // Makes the progress read 1.0 for a downloaded provider of known size, and 0.0 for one that is
    // not downloaded.
    p.downloadedSize = p.isDownloaded ? p.size : 0;
    emit dataChanged(providerIndex, providerIndex, {SizeRole, HasVoicesRole, IsDownloadedRole});
}

void LocalTtsModel::setPiperVoices(const QJsonObject &metadata)
{
    qDebug() << "//TODO: setPiperVoices is not implemented yet: json:" << metadata;
}

void LocalTtsModel::setDownloadProgressForProvider(const QString &provider, qint64 downloadedBytes)
{
    const int row = providerRow(provider);
    if (row < 0) {
        qWarning() << "LocalTtsModel: unknown provider:" << provider;
        return;
    }
    ProviderEntry &p = m_providers[row];
    const bool wasDownloading = p.isBeingDownloaded;
    p.downloadedSize = downloadedBytes;
    // No separate call starts a download in this model; the first progress report does. The flag's
    // change is announced that once, while the progress is announced on every report.
    p.isBeingDownloaded = true;
    const QModelIndex providerIndex = index(row, 0);
    if (!wasDownloading)
        emit dataChanged(providerIndex, providerIndex, {IsBeingDownloadedRole});
    emit dataChanged(providerIndex, providerIndex, {DownloadProgressRole});
}

void LocalTtsModel::setProviderStoppedDownloading(const QString &provider)
{
    const int row = providerRow(provider);
    if (row < 0) {
        qWarning() << "LocalTtsModel: unknown provider:" << provider;
        return;
    }
    ProviderEntry &p = m_providers[row];
    // A cancelled download may be reported as stopped more than once; after the first time there
    // is nothing to announce.
    if (!p.isBeingDownloaded)
        return;
    p.isBeingDownloaded = false;
    const QModelIndex providerIndex = index(row, 0);
    emit dataChanged(providerIndex, providerIndex, {IsBeingDownloadedRole});
}

bool LocalTtsModel::isProviderDownloaded(const QString &provider) const
{
    const int row = providerRow(provider);
    // The row is tested first because at(-1) is out of range; an unknown provider counts as not
    // downloaded.
    return row >= 0 && m_providers.at(row).isDownloaded;
}
