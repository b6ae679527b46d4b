/*
 * Keeps a record's visible members and its "local_changes" bookkeeping in step. An edit is written
 * to both at once; when a newer record comes from the service, the edits still open are laid over
 * it and the rest dropped. The remaining functions only read that bookkeeping, for the sending
 * side.
 */
#include "localchanges.h"

#include <QtCore/QJsonValue>

namespace LocalChanges {

namespace {

const QString LocalChangesKey = QStringLiteral("local_changes");
const QString Fields = QStringLiteral("fields");
const QString Previous = QStringLiteral("previous");
const QString EditedAt = QStringLiteral("edited_at");

// Anything but a readable ISO time gives an invalid QDateTime, so callers test isValid before
// comparing.
QDateTime parseTime(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

void setOrRemove(QJsonObject &object, const QString &name, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        object.remove(name);
    else
        object.insert(name, value);
}

// Editing a title from "A" to "B" and then to "C" leaves "C" in "fields" and "A" in "previous",
// because the old value is noted only at the first edit. A null change stays in "fields" as null
// while the member leaves the book.
void applyLocalChanges(QJsonObject &book, const QJsonObject &changes)
{
    const QJsonObject current = book.value(LocalChangesKey).toObject();
    QJsonObject fields = current.value(Fields).toObject();
    QJsonObject previous = current.value(Previous).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QString name = it.key();
        if (!fields.contains(name))
            previous.insert(name, book.contains(name) ? book.value(name) : QJsonValue(QJsonValue::Null));
        fields.insert(name, it.value());
        setOrRemove(book, name, it.value());
    }
    book.insert(LocalChangesKey, QJsonObject{{Fields, fields}, {Previous, previous}, {EditedAt, nowText()}});
}

QJsonObject rebaseLocalChanges(QJsonObject remote, const QJsonObject &local, const QJsonObject *sent)
{
    const QJsonObject changes = local.value(LocalChangesKey).toObject();
    QJsonObject fields = changes.value(Fields).toObject();
    QJsonObject previous = changes.value(Previous).toObject();
    const QJsonValue editedAt = changes.value(EditedAt);
    remote.remove(LocalChangesKey);

    if (sent) {
        for (auto it = sent->begin(); it != sent->end(); ++it) {
            if (fields.contains(it.key()) && fields.value(it.key()) == it.value()) {
                fields.remove(it.key());
                previous.remove(it.key());
            }
        }
    } else {
        // Edits are dropped only when both times are valid and the service's is strictly later; a
        // tie or an unknown time keeps them.
        const QDateTime remoteTime = parseTime(remote.value(QStringLiteral("updated_at")));
        const QDateTime localTime = parseTime(editedAt);
        if (remoteTime.isValid() && localTime.isValid() && remoteTime > localTime)
            fields = QJsonObject();
    }

    if (!fields.isEmpty()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Must come before setOrRemove overwrites the member. If "B" is pending over "A" and
            // the service now says "D", the book shows "B" and "previous" becomes "D".
            previous.insert(it.key(), remote.contains(it.key()) ? remote.value(it.key()) : QJsonValue(QJsonValue::Null));
            setOrRemove(remote, it.key(), it.value());
        }
        remote.insert(LocalChangesKey, QJsonObject{{Fields, fields}, {Previous, previous}, {EditedAt, editedAt}});
    }
    return remote;
}

QJsonObject pendingFields(const QJsonObject &record)
{
    const QJsonObject changes = record.value(LocalChangesKey).toObject();
    return changes.value(Fields).toObject().isEmpty() ? QJsonObject() : changes;
}

QDateTime editTime(const QJsonObject &localChanges, const QString &member)
{
    // For a book "edited_at" is a plain string, toObject gives an empty object and the result is
    // invalid.
    return parseTime(localChanges.value(EditedAt).toObject().value(member));
}

QJsonObject datedChangedFields(const QJsonObject &localChanges)
{
    QJsonObject result = localChanges.value(Fields).toObject();
    QDateTime earliest;
    for (auto it = result.begin(); it != result.end(); ++it) {
        const QDateTime time = editTime(localChanges, it.key());
        if (time.isValid() && (!earliest.isValid() || time < earliest))
            earliest = time;
    }
    // Edits at 10:05 and 10:02 give 10:02. Inserted after the loop, so that it is not itself taken
    // for an edited member.
    if (earliest.isValid())
        result.insert(QStringLiteral("updated_at"), earliest.toUTC().toString(Qt::ISODateWithMs));
    return result;
}

} // namespace LocalChanges
