#pragma once

// What the highlight operations of DataBase share among their files (the
// rows, the records, the merge with the service's, the sync, the colours):
// the members of a highlight's pending local edits and the reading of the
// service's times.
// Takes: nothing. Gives: the helpers of HighlightRows.

#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace HighlightRows {

inline const QString LocalChangesKey = QStringLiteral("local_changes");
inline const QString FieldsKey = QStringLiteral("fields");
inline const QString PreviousKey = QStringLiteral("previous");
inline const QString EditedAtKey = QStringLiteral("edited_at");

inline QDateTime timeOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// An unreadable time counts as the start of the epoch: it never wins over a
// readable one.
inline qint64 msOf(const QJsonValue &value)
{
    const QDateTime time = timeOf(value);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

inline qint64 wholeSecondsMsOf(const QJsonValue &value)
{
    const QDateTime time = timeOf(value);
    return time.isValid() ? time.toSecsSinceEpoch() * 1000 : 0;
}

} // namespace HighlightRows
