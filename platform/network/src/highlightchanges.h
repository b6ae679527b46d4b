#pragma once

#include "network_global.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// One answer of the service's highlight sync: the highlights that changed
// since the time asked for, each naming its book by "book_id"; a deleted one
// carries "deleted_at". Delivered by Highlights and stored as it is by the
// data store.
struct NETWORK_EXPORT HighlightChanges
{
    Q_GADGET
    QML_VALUE_TYPE(highlightChanges)
    Q_PROPERTY(QJsonArray changes MEMBER changes)
    Q_PROPERTY(int count READ count)

public:
    QJsonArray changes;

    int count() const { return int(changes.size()); }
    friend bool operator==(const HighlightChanges &a, const HighlightChanges &b)
    {
        return a.changes == b.changes;
    }
};

Q_DECLARE_METATYPE(HighlightChanges)
