#include "databasebackend.h"

#include <QtCore/QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

// Books of older versions named their series in their own records only; once
// the series table exists, each named series gets a row of its own. The rows
// are made by the series operations (withStoredSeries), which live with the
// rest of the series code.
void DataBase::keepNamedSeries()
{
    qCDebug(lcDataBase).noquote() << "Series table created; named series are linked when the series rows are in place";
}
