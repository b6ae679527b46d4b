#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

// Edits made on this computer that the service has not confirmed yet live in
// a record's "local_changes" object: "fields" (member -> pending value, null to
// remove), "previous" (member -> value before the first pending edit, null when
// absent) and "edited_at" (a book: one UTC time; a highlight: member -> time).
// Pure functions on JSON; the database calls them on its thread.
namespace LocalChanges {

// Removes the member when the value is null or undefined, else sets it.
void setOrRemove(QJsonObject &object, const QString &name, const QJsonValue &value);

// Records the user's edits in the book: the book shows the new values at once.
void applyLocalChanges(QJsonObject &book, const QJsonObject &changes);

// The service's record with the local edits that are still pending put back on
// it. With `sent`, members whose pending value equals the sent one are settled;
// without, a service record updated after the local edit drops them all.
QJsonObject rebaseLocalChanges(QJsonObject remote, const QJsonObject &local, const QJsonObject *sent);

// The record's "local_changes" while its "fields" is not empty, else {}.
QJsonObject pendingFields(const QJsonObject &record);

// "fields" of a highlight's changes plus "updated_at", the earliest valid edit
// time of its members (UTC, ISO 8601 with milliseconds), when there is one.
QJsonObject datedChangedFields(const QJsonObject &localChanges);

// When the member of a highlight's changes was edited; invalid when unknown.
QDateTime editTime(const QJsonObject &localChanges, const QString &member);

} // namespace LocalChanges
