/*
 * Declares the list model that QML fills, edits and reads for one book. Its contents change only
 * through the invokable methods, and edits stay in memory: other code learns of them from
 * highlightAdded and highlightEntryReady, which carry the id and metadata. The tags property has
 * no signal of its own and is refreshed by highlightsReady.
 */
#pragma once

#include "AppStorage/database/highlightentry.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

// The highlights of one open book, in the order the reader page hands them
// in, found by local id in constant time. It neither sorts nor filters:
// views do that through proxy models by role.
class BookHighlightsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int localBookId READ localBookId WRITE setLocalBookId NOTIFY localBookIdChanged FINAL)
    Q_PROPERTY(bool isHighlightsLoaded READ isHighlightsLoaded WRITE setIsHighlightsLoaded NOTIFY
                   isHighlightsLoadedChanged FINAL)
    Q_PROPERTY(QStringList tags READ tags NOTIFY highlightsReady FINAL)

public:
    // A new role needs three things: a value here before NRole, a name in roleNames and a case in
    // data.
    enum Role {
        // Starts above Qt::UserRole, because data answers anything below that with an empty value.
        LocalId = Qt::UserRole + 1,
        RemoteId,
        SyncStatus,
        Timestamp,
        AddedAt,
        LocalBookId,
        Metadata,
        UpdatedAt,
        Color,
        PositionPercentage,
        StartX,
        StartY,
        EndX,
        EndY,
        RemoteBookId,
        QuoteText,
        CommentsCount,
        ChapterIndex,
        Tags,
        ShareUrl,
        OpenUrl,
        ChapterPath,
        IsAreaHighlight,
        AreaImageUrl,
        AreaImageWidth,
        AreaImageHeight,
        Note,
        StartOffset,
        EndOffset,
        Cfi,
        // Marks the end of the list; it has no name in roleNames and no value in data.
        NRole,
    };
    Q_ENUM(Role)

    explicit BookHighlightsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int localBookId() const { return m_localBookId; }
    void setLocalBookId(int id);
    bool isHighlightsLoaded() const { return m_isHighlightsLoaded; }
    void setIsHighlightsLoaded(bool loaded);
    QStringList tags() const;

    Q_INVOKABLE void setHighlights(const QList<HighlightEntry> &highlights);
    Q_INVOKABLE void addHighlight(const HighlightEntry &highlight);
    Q_INVOKABLE void updateHighlightEntry(const HighlightEntry &highlight);
    Q_INVOKABLE void removeHighlightByLocalId(int localHighlightId);
    Q_INVOKABLE QString highlightsForChapterStringified(int chapterIndex) const;
    Q_INVOKABLE QJsonObject highlightEntryForLocalId(int localId) const;

signals:
    void localBookIdChanged();
    void highlightsReady();
    void highlightAdded(int localHighlightId, const QJsonObject &metadata);
    void highlightEntryReady(int localHighlightId, const QJsonObject &metadata);
    void isHighlightsLoadedChanged();

private:
    void rebuildIndex();

    QList<HighlightEntry> m_rows;
    // Maps a local id to its position in m_rows. Any change that moves rows must rebuild it, or
    // lookups would return another highlight.
    QHash<int, int> m_rowByLocalId;
    // Stays -1 until a book is set.
    int m_localBookId = -1;
    bool m_isHighlightsLoaded = false;
};
