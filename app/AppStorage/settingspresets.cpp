// Reader presets: named sets of a reader's settings, kept per user in the
// global settings and in step with the service: made, renamed, changed and
// deleted here at once and marked pending until the service confirms, sent
// again when the service's list comes, moved from a guest to the account.
// Takes: the global settings hash (settings.cpp), the reader settings keys
// and the service's answers (readerPreset*()). Gives: readerPresets(),
// saveReaderPreset(), deleteReaderPreset(), the preset fields and entries,
// and the readerPreset*Requested signals for the service.

#include "settings.h"
#include "settings_p.h"

#include <QtCore/QCollator>
#include <QtCore/QUuid>

#include <algorithm>
#include <cmath>

using namespace ReaderSettingKeys;

namespace {

// global keys
const QString KeyReaderPresets = QStringLiteral("reader_presets");

// preset fields
const QString PresetId = QStringLiteral("id");
const QString CreationToken = QStringLiteral("creation_token");
const QString Name = QStringLiteral("name");
const QString UpdatedAt = QStringLiteral("updated_at");
const QString Pending = QStringLiteral("pending");
const QString PendingCreate = QStringLiteral("create");
const QString PendingUpdate = QStringLiteral("update");
const QString PendingDelete = QStringLiteral("delete");
const QString TextColor = QStringLiteral("text_color");
const QString BackgroundColor = QStringLiteral("background_color");
const QString LinkColor = QStringLiteral("link_color");

// Preset fields and reader-settings keys share their names, in this order.
const QStringList PresetMapping = {ColorScheme, ScrollingView, TwoColumns, TextAlignment, FontFamily,
                                   HorizontalMargin, LineHeight, Scale, AutoTurnPages, PageAnimation,
                                   Hyphenation, ParagraphSpacing, DisableStyles};

// settings colour scheme <-> preset colour scheme
const QList<QPair<QString, QString>> SchemeNames = {
    {QStringLiteral("night"), QStringLiteral("dark")},
    {QStringLiteral("sepia"), QStringLiteral("sepia")},
    {QStringLiteral("darkGrey"), QStringLiteral("dark_gray")},
    {QStringLiteral("lightGrey"), QStringLiteral("light_gray")},
    {QStringLiteral("system"), QStringLiteral("system")},
};

// "night" becomes "dark". A scheme with no counterpart in the table, such as "white", becomes
// null, and so does a value that is not a string.
QJsonValue schemeToPreset(const QJsonValue &v)
{
    for (const auto &[setting, preset] : SchemeNames)
        if (v.isString() && v.toString() == setting)
            return preset;
    return QJsonValue::Null;
}

// The way back: "dark" becomes "night". The null given for an unknown name makes
// readerPresetEntries() fall back to the reader's default scheme.
QJsonValue schemeFromPreset(const QJsonValue &v)
{
    for (const auto &[setting, preset] : SchemeNames)
        if (v.isString() && v.toString() == preset)
            return setting;
    return QJsonValue::Null;
}

QJsonValue toPresetValue(const QString &key, const QJsonValue &v)
{
    if (key == ColorScheme)
        return schemeToPreset(v);
    // The settings say "no alignment chosen" with null, the preset says it with the word
    // "default"; fromPresetValue() turns it back.
    if (key == TextAlignment && v.isNull())
        return QStringLiteral("default");
    return v;
}

QJsonValue fromPresetValue(const QString &key, const QJsonValue &v)
{
    // A missing field stays undefined, so that it is not mistaken for one set to null.
    if (v.isUndefined())
        return v;
    if (key == ColorScheme)
        return schemeFromPreset(v);
    if (key == TextAlignment && v.isString() && v.toString() == QLatin1String("default"))
        return QJsonValue::Null;
    return v;
}

// Takes the preset by value and strips what is not part of its content: the id, the time of the
// update and the local mark. The creation token stays in, so it is sent along and also counts in
// sameReaderPresetValues().
QJsonObject readerPresetPayload(QJsonObject preset)
{
    preset.remove(PresetId);
    preset.remove(UpdatedAt);
    preset.remove(Pending);
    return preset;
}

bool readerSettingValuesEqual(const QJsonValue &a, const QJsonValue &b)
{
    // Numbers may differ by less than a millionth, so 1.2 and 1.2000001 count as equal; all other
    // types must match exactly.
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) < 1e-6;
    return a == b;
}

// JSON numbers are doubles, so the id must be checked for being a positive whole number: 12
// passes, while 0, -3, 1.5 and the string "12" do not.
bool hasServiceId(const QJsonObject &preset)
{
    const QJsonValue id = preset.value(PresetId);
    if (!id.isDouble())
        return false;
    const double v = id.toDouble();
    return v > 0 && std::floor(v) == v;
}

QString newCreationToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// A preset is named by its service id once it has one, and by its creation token until then. The
// key therefore changes when an id arrives or is dropped, and whoever causes that must also move
// the references in the reader settings.
QString Settings::readerPresetKey(const QJsonObject &preset) const
{
    // The cast to an integer keeps the digits whole: as a double, 1234567 would be written
    // "1.23457e+06".
    if (hasServiceId(preset))
        return QString::number(qint64(preset.value(PresetId).toDouble()));
    return preset.value(CreationToken).toString();
}

QJsonArray Settings::readerPresetsOfUser(int userId) const
{
    return QJsonArray::fromVariantList(
        globalValue(KeyReaderPresets).toMap().value(QString::number(userId)).toList());
}

// Presets waiting for their deletion are hidden here but remain stored, because the mark is what
// gets the delete request sent again.
QJsonArray Settings::readerPresets() const
{
    QJsonArray visible;
    for (const QJsonValue &p : readerPresetsOfUser(m_userId))
        if (p.toObject().value(Pending).toString() != PendingDelete)
            visible.append(p);
    return visible;
}

// Sorts the list by name, then writes it only if it differs from what is stored. Callers may thus
// hand over a list in any order and store it as often as they like without needless signals.
void Settings::storeReaderPresets(int userId, QJsonArray presets)
{
    QList<QJsonValue> sorted(presets.begin(), presets.end());
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps presets with equal names in their given order, so that storing the
    // same list again finds no difference.
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const QJsonValue &a, const QJsonValue &b) {
        return collator.compare(a.toObject().value(Name).toString(), b.toObject().value(Name).toString()) < 0;
    });
    presets = QJsonArray();
    for (const QJsonValue &v : sorted)
        presets.append(v);
    if (presets == readerPresetsOfUser(userId))
        return;
    QVariantMap all = globalValue(KeyReaderPresets).toMap();
    all.insert(QString::number(userId), presets.toVariantList());
    setGlobalValue(KeyReaderPresets, all);
    // Answers may arrive for a user who is no longer the current one; their list is stored, but
    // nothing visible has changed.
    if (userId == m_userId)
        emit readerPresetsChanged();
}

int Settings::indexOfReaderPreset(const QJsonArray &presets, const QString &key) const
{
    // A preset with neither id nor token has an empty key too, and an empty search key must not
    // find it.
    if (key.isEmpty())
        return -1;
    for (int i = 0; i < presets.size(); ++i)
        if (readerPresetKey(presets.at(i).toObject()) == key)
            return i;
    return -1;
}

// Sends one request for each marked preset that has none under way. It is called after local
// changes and after answers, and may be called at any time, since m_readerPresetsInFlight prevents
// doubles.
void Settings::sendPendingReaderPresets()
{
    // Without an account nothing is sent; the marks stay and wait until the presets belong to one.
    if (m_userId <= 0)
        return;
    // The user id and the list are taken once, so a slot that reacts during an emit and changes
    // either does not disturb this loop.
    const int userId = m_userId;
    for (const QJsonValue &value : readerPresetsOfUser(userId)) {
        const QJsonObject preset = value.toObject();
        const QString pending = preset.value(Pending).toString();
        const QString key = readerPresetKey(preset);
        // A preset changed again while its request is under way keeps its mark and goes out with a
        // later call, after the answer has freed its key.
        if (pending.isEmpty() || m_readerPresetsInFlight.contains(key))
            continue;
        // Must come before the emit: a slot that answers at once removes the key again, and
        // inserting it afterwards would block the preset from being sent.
        m_readerPresetsInFlight.insert(key);
        const int id = preset.contains(PresetId) ? preset.value(PresetId).toInt() : -1;
        // A create carries the key, as there is no id yet by which the answer could name the
        // preset. A mark other than create or update is taken as a delete.
        if (pending == PendingCreate)
            emit readerPresetCreateRequested(userId, key, readerPresetPayload(preset));
        else if (pending == PendingUpdate)
            emit readerPresetUpdateRequested(userId, id, readerPresetPayload(preset));
        else
            emit readerPresetDeleteRequested(userId, id);
    }
}

// Goes through the stored settings of the four readers and changes only those that name this
// preset. The value is the new key, or null when the preset is gone.
void Settings::replaceReaderPresetReference(const QString &key, const QJsonValue &value)
{
    // A preset without a key is named by no settings.
    if (key.isEmpty())
        return;
    for (Utils::ReaderType type : {Utils::Pdf, Utils::EpubReflowable, Utils::EpubFixedLayout, Utils::Comic}) {
        if (storedReaderSettings(type).value(Preset).toString() == key)
            mergeIntoReaderSettings(type, {{Preset, value}});
    }
}

void Settings::replaceReaderPresetReferenceOfUser(int userId, const QString &key, const QJsonValue &value)
{
    // The reader settings held in memory are those of the current user, so a change to another
    // user's presets must leave them alone.
    if (userId == m_userId)
        replaceReaderPresetReference(key, value);
}

// Compares the fields of the first preset's payload only; what the other has beyond them is
// ignored. A field the other lacks makes them differ, even where the first holds null.
bool Settings::sameReaderPresetValues(const QJsonObject &preset, const QJsonObject &other) const
{
    const QJsonObject payload = readerPresetPayload(preset);
    for (auto it = payload.begin(); it != payload.end(); ++it)
        if (!readerSettingValuesEqual(it.value(), other.value(it.key())))
            return false;
    return true;
}

void Settings::refreshReaderPresets()
{
    if (m_userId > 0)
        emit readerPresetsRefreshRequested(m_userId);
}

// Changes the preset named by selectedKey, or makes a new one if that key finds none. Returns the
// preset's key, or an empty string when a new preset has no name. An existing preset given a blank
// name keeps its old one.
QString Settings::saveReaderPreset(const QString &name, const QString &selectedKey, const QJsonObject &settings)
{
    QJsonArray presets = readerPresetsOfUser(m_userId);
    const int index = indexOfReaderPreset(presets, selectedKey);
    const QString trimmed = name.trimmed();
    if (index == -1 && trimmed.isEmpty()) {
        qCWarning(lcSettings) << "A new preset needs a name";
        return QString();
    }
    // Starting from the stored preset keeps the fields these settings do not have: saving from a
    // reader without fonts leaves the preset's font as it was.
    QJsonObject preset = index == -1 ? QJsonObject() : presets.at(index).toObject();
    const QJsonObject fields = readerPresetFields(settings);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        preset.insert(it.key(), it.value());
    if (!trimmed.isEmpty())
        preset.insert(Name, trimmed);
    if (index == -1) {
        preset.insert(CreationToken, newCreationToken());
        preset.insert(Pending, PendingCreate);
        presets.append(preset);
    } else {
        // A preset still waiting to be created stays so, since an update request needs an id it
        // does not have; the create then carries the new values.
        if (preset.value(Pending).toString() != PendingCreate)
            preset.insert(Pending, PendingUpdate);
        presets.replace(index, preset);
    }
    // Stored first, because sendPendingReaderPresets() reads the list from the store.
    storeReaderPresets(m_userId, presets);
    sendPendingReaderPresets();
    return readerPresetKey(preset);
}

void Settings::deleteReaderPreset(const QString &key)
{
    QJsonArray presets = readerPresetsOfUser(m_userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    QJsonObject preset = presets.at(index).toObject();
    // What the service knows is only marked, and leaves the list in readerPresetDeleted(). What it
    // does not know goes at once; if its create is under way, readerPresetCreated() finds it
    // missing and asks for the deletion.
    if (hasServiceId(preset)) {
        preset.insert(Pending, PendingDelete);
        presets.replace(index, preset);
    } else {
        presets.removeAt(index);
    }
    storeReaderPresets(m_userId, presets);
    replaceReaderPresetReference(key, QJsonValue::Null);
    sendPendingReaderPresets();
}

// Joins the service's new preset with the local one found by its creation token. The local one may
// meanwhile have been deleted, left as it was or edited, and each case ends differently.
void Settings::readerPresetCreated(int userId, const QString &key, const QJsonObject &preset)
{
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    // The id is already stored here, for instance because setReaderPresets() joined the two before
    // this answer came.
    if (indexOfReaderPreset(presets, readerPresetKey(preset)) != -1)
        return;
    const int local = indexOfReaderPreset(presets, key);
    QJsonObject stored;
    if (local == -1) {
        // Deleted here while the request was under way: delete it there too.
        stored = preset;
        stored.insert(Pending, PendingDelete);
        presets.append(stored);
    } else if (sameReaderPresetValues(presets.at(local).toObject(), preset)) {
        // Nothing changed since the request, so the service's object replaces the local one and
        // its pending mark.
        stored = preset;
        presets.replace(local, stored);
    } else {
        // Edited while the request was under way: the local values win. Created as "Evening" and
        // since renamed "Late", it keeps "Late", takes the service's id and goes out again as an
        // update.
        stored = presets.at(local).toObject();
        stored.insert(PresetId, preset.value(PresetId));
        stored.insert(Pending, PendingUpdate);
        presets.replace(local, stored);
    }
    storeReaderPresets(userId, presets);
    // The key has just changed from the token to the id, so readers that use this preset must name
    // it by the new one.
    replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(stored));
    if (userId == m_userId)
        sendPendingReaderPresets();
}

void Settings::readerPresetNotCreated(int, const QString &key)
{
    // The pending mark stays, so the next send tries again. Sending from here would repeat a
    // failing request without pause.
    m_readerPresetsInFlight.remove(key);
}

void Settings::readerPresetUpdated(int userId, const QJsonObject &preset)
{
    const QString key = readerPresetKey(preset);
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    const QJsonObject local = presets.at(index).toObject();
    // The mark goes only if the local values are still those the service confirmed. After another
    // edit, or a deletion, the local preset stays as it is and is sent again below.
    if (local.value(Pending).toString() == PendingUpdate && sameReaderPresetValues(local, preset)) {
        presets.replace(index, preset);
        storeReaderPresets(userId, presets);
    }
    if (userId == m_userId)
        sendPendingReaderPresets();
}

// After a plain failure the preset stays marked for a later try. If it is gone from the service,
// the local edit is kept by turning the preset into a new one to create.
void Settings::readerPresetNotUpdated(int userId, int id, bool gone)
{
    const QString key = QString::number(id);
    m_readerPresetsInFlight.remove(key);
    if (!gone)
        return;
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    if (index == -1)
        return;
    QJsonObject preset = presets.at(index).toObject();
    preset.remove(PresetId);
    preset.insert(Pending, PendingCreate);
    // Without an id the token is the only key left, and a preset that lacks one could no longer be
    // found.
    if (preset.value(CreationToken).toString().isEmpty())
        preset.insert(CreationToken, newCreationToken());
    presets.replace(index, preset);
    storeReaderPresets(userId, presets);
    // Here the key changes the other way, from the id to the token.
    replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(preset));
    if (userId == m_userId)
        sendPendingReaderPresets();
}

void Settings::readerPresetDeleted(int userId, int id)
{
    const QString key = QString::number(id);
    m_readerPresetsInFlight.remove(key);
    QJsonArray presets = readerPresetsOfUser(userId);
    const int index = indexOfReaderPreset(presets, key);
    // Only a preset still marked for deletion is removed; one whose mark has changed since stays.
    if (index == -1 || presets.at(index).toObject().value(Pending).toString() != PendingDelete)
        return;
    presets.removeAt(index);
    storeReaderPresets(userId, presets);
}

void Settings::readerPresetNotDeleted(int, int id)
{
    // The preset stays hidden and marked, and is sent again with the next call.
    m_readerPresetsInFlight.remove(QString::number(id));
}

// Merges the service's list with the local one in two passes: first the service's presets, where
// waiting local changes win, then the local ones the service did not list. Unmarked presets thus
// follow the service, and local work is not lost.
void Settings::setReaderPresets(int userId, const QJsonArray &presets)
{
    // Both passes look at the list as it was before the merge; the result is stored once, at the
    // end.
    const QJsonArray local = readerPresetsOfUser(userId);
    QJsonArray result;
    QStringList seen;
    for (const QJsonValue &value : presets) {
        const QJsonObject service = value.toObject();
        QJsonObject entry = service;
        const int localIndex = indexOfReaderPreset(local, readerPresetKey(service));
        if (localIndex != -1 && local.at(localIndex).toObject().value(Pending).isString())
            entry = local.at(localIndex).toObject(); // a local change waits
        const QString token = entry.value(CreationToken).toString();
        const int created = indexOfReaderPreset(local, token);
        // Found by token, since the local preset has no id yet. Its values are kept, the id is
        // added and it becomes an update; left as a create, it would be made a second time.
        if (!token.isEmpty() && created != -1
            && local.at(created).toObject().value(Pending).toString() == PendingCreate) {
            // Made here and created there, but the answer was lost.
            const QJsonValue id = entry.value(PresetId);
            entry = local.at(created).toObject();
            entry.insert(PresetId, id);
            entry.insert(Pending, PendingUpdate);
            replaceReaderPresetReferenceOfUser(userId, token, readerPresetKey(entry));
            // The second pass knows the local preset by its token, so without this it would be
            // appended again.
            seen.append(token);
        }
        seen.append(readerPresetKey(entry));
        result.append(entry);
    }
    for (const QJsonValue &value : local) {
        QJsonObject preset = value.toObject();
        const QString key = readerPresetKey(preset);
        if (seen.contains(key))
            continue;
        const QString pending = preset.value(Pending).toString();
        // The service cannot list what it has not been told of yet.
        if (pending == PendingCreate) {
            result.append(preset);
        } else if (pending == PendingUpdate) {
            // Deleted on the service but edited here: the edit wins, and the preset is made anew
            // under its token.
            preset.remove(PresetId);
            preset.insert(Pending, PendingCreate);
            if (preset.value(CreationToken).toString().isEmpty())
                preset.insert(CreationToken, newCreationToken());
            replaceReaderPresetReferenceOfUser(userId, key, readerPresetKey(preset));
            result.append(preset);
        } else {
            // Unmarked, or deleted on both sides: it is left out of the result, and readers that
            // used it no longer name a preset.
            replaceReaderPresetReferenceOfUser(userId, key, QJsonValue::Null);
        }
    }
    storeReaderPresets(userId, result);
    if (userId == m_userId)
        sendPendingReaderPresets();
}

// Turns reader settings into preset fields. Only keys present in the settings give a field, so
// saving from a PDF, whose settings have no font family by default, does not write one.
QJsonObject Settings::readerPresetFields(const QJsonObject &settings) const
{
    QJsonObject fields;
    for (const QString &key : PresetMapping) {
        if (settings.contains(key))
            fields.insert(key, toPresetValue(key, settings.value(key)));
    }
    // The nested colours become three flat fields. A colour that is not set is written as null,
    // which clears an older value in the preset.
    if (settings.contains(CustomColors)) {
        const QJsonObject colors = settings.value(CustomColors).toObject();
        const auto colour = [&colors](const char *name) {
            const QJsonValue v = colors.value(QLatin1String(name));
            return v.isString() ? v : QJsonValue(QJsonValue::Null);
        };
        fields.insert(TextColor, colour("text"));
        fields.insert(BackgroundColor, colour("paper"));
        fields.insert(LinkColor, colour("link"));
    }
    return fields;
}

// Turns a preset into entries to merge into a reader's settings. The defaults decide which keys
// come out, so a reader never receives a setting it does not know; an empty preset gives the
// defaults themselves.
QJsonObject Settings::readerPresetEntries(const QJsonObject &defaults, const QJsonObject &preset) const
{
    QJsonObject entries;
    for (const QString &key : PresetMapping) {
        if (!defaults.contains(key))
            continue;
        // With a default line height of 1.2, a preset that lacks the field, or holds null, gives
        // 1.2.
        QJsonValue v = fromPresetValue(key, preset.value(key));
        // A null paragraph spacing is the book's own spacing, not the default.
        if (v.isUndefined() || (v.isNull() && key != ParagraphSpacing))
            v = defaults.value(key);
        entries.insert(key, v);
    }
    if (defaults.contains(CustomColors)) {
        QJsonObject colors;
        const QList<QPair<QString, QString>> pairs = {{QStringLiteral("text"), TextColor},
                                                      {QStringLiteral("paper"), BackgroundColor},
                                                      {QStringLiteral("link"), LinkColor}};
        for (const auto &[colour, field] : pairs)
            if (preset.value(field).isString())
                colors.insert(colour, preset.value(field));
        // Inserted even when empty, so that merging it clears custom colours set earlier.
        entries.insert(CustomColors, colors);
    }
    entries.insert(Preset, preset.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(readerPresetKey(preset)));
    return entries;
}

// Both sides are merged over the same defaults and turned into preset fields before they are
// compared. Differences a preset cannot hold, such as the scheme "white" turning into null, or a
// scale's third decimal, thus do not count as changes.
bool Settings::readerPresetModified(const QJsonObject &preset, const QJsonObject &settings,
                                    const QJsonObject &defaults) const
{
    const QJsonObject expected = readerPresetFields(mergeReaderSettings(defaults, readerPresetEntries(defaults, preset)));
    const QJsonObject actual = readerPresetFields(mergeReaderSettings(defaults, settings));
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!readerSettingValuesEqual(it.value(), actual.value(it.key())))
            return true;
    return false;
}

void Settings::moveReaderPresets(int fromUserId, int toUserId)
{
    QVariantMap all = globalValue(KeyReaderPresets).toMap();
    const QString from = QString::number(fromUserId);
    if (!all.contains(from))
        return;
    // take() also removes the old list, so a second call finds nothing to move. The presets keep
    // their marks, and pending creates go out with the next send for the new user.
    const QVariantList moved = all.take(from).toList();
    const QString to = QString::number(toUserId);
    all.insert(to, all.value(to).toList() + moved);
    setGlobalValue(KeyReaderPresets, all);
    if (m_userId == fromUserId || m_userId == toUserId)
        emit readerPresetsChanged();
}
