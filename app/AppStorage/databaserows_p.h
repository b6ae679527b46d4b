#pragma once

#include "databasebooks_p.h"

#include <QtCore/QMetaType>
#include <QtCore/QVariant>

// Helpers shared by the highlight, review, series and shelf rows.
namespace SyncedRows {

// A service id of a row: NULL in the column while the service has none.
inline QVariant remoteIdOrNull(int remoteId)
{
    return remoteId > 0 ? QVariant(remoteId) : QVariant(QMetaType::fromType<int>());
}

} // namespace SyncedRows
