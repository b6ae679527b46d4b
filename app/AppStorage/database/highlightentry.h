#pragma once

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMetaType>

// One highlight row as it travels from the database to the highlight models
// and the readers.
struct HighlightEntry
{
    int localId = 0;
    int remoteId = 0;   // the service's id above 0, -1 when not yet acknowledged, 0 when unknown
    int syncStatus = 0; // a Utils::SyncStatus
    qint64 timestamp = 0; // last change, ms since the epoch
    qint64 addedAt = 0;   // creation, ms since the epoch, whole seconds
    int localBookId = 0;
    QJsonObject metadata;

    // Both denote the same highlight: equal creation times and equal start
    // points (compared relatively, as fuzzy floating-point equality).
    bool sameHighlight(const HighlightEntry &other) const;
};

// "( localId: 1, remoteId: 2, ... metadata: QJsonObject(...))", as the logs
// and the tests read it.
inline QDebug operator<<(QDebug debug, const HighlightEntry &entry)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "( localId: " << entry.localId << ", remoteId: " << entry.remoteId
                    << ", syncStatus: " << entry.syncStatus << ", timestamp: " << entry.timestamp
                    << ", addedAt: " << entry.addedAt << ", localBookId: " << entry.localBookId
                    << ", metadata: " << entry.metadata << ")";
    return debug;
}

Q_DECLARE_METATYPE(HighlightEntry)
