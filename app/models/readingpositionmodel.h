#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

struct ReadingPositionEntry
{
    QJsonObject metadata;
    qint64 timestamp = 0; // ms since the epoch, whole seconds
    int localBookId = -1;
    int syncStatus = 0; // a Utils::SyncStatus
};

// One reading position per book while the program runs, deciding between
// the local database's and the service's: the newer one wins, a tie keeps
// the one held, except that a position the database has just written (its
// map marks it "written") wins a tie, as the database keeps the later of
// two saves within one second. It reads and writes neither; positions come
// in through the update methods, and what holds goes out through
// readingPositionReady (and uploadUnsyncedPosition for a database position
// that the service lacks).
class ReadingPositionModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        LocalBookIdRole = Qt::UserRole + 1,
        TimeStampRole,
        SyncStatusRole,
        ChapterIndexRole,
        PagePositionInBookRole,
        PercentageRole,
        CfiRole,
    };
    Q_ENUM(Role)

    explicit ReadingPositionModel(QObject *parent = nullptr);

    Q_INVOKABLE int rowCount(const QModelIndex &parent) const override;
    Q_INVOKABLE int rowCount() const { return rowCount(QModelIndex()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void clearReadingPositions();
    Q_INVOKABLE void updateReadingPositionFromNetwork(int localBookId, const QJsonObject &data);
    Q_INVOKABLE void updateReadingPositionFromDb(int localBookId, const QVariantMap &readingPosition);
    Q_INVOKABLE void updateReadingPositionFromDbWithPlaceholderValues(int localBookId);
    Q_INVOKABLE void removeReadingPositions(const QList<int> &localIds);
    Q_INVOKABLE QJsonObject readingPositionForBook(int localBookId) const;

signals:
    void uploadUnsyncedPosition(int localBookId, const QJsonObject &metadata);
    void readingPositionReady(int localBookId, const QJsonObject &metadata);

private:
    int rowOfBook(int localBookId) const;
    void announceRows(int first, int last);
    void replaceEntry(int row, const ReadingPositionEntry &entry);
    void appendEntry(const ReadingPositionEntry &entry);

    QList<ReadingPositionEntry> m_entries;
};
