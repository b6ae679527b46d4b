/*
 * Presents lending libraries, kept as JSON records by PagesModel, to QML views. Each role is read
 * from the row's record when a view asks for it, and updateLibrary() passes changed fields to the
 * base class, so this class holds no state of its own.
 */
#include "lendinglibrariesmodel.h"

#include "recordvalues.h"

LendingLibrariesModel::LendingLibrariesModel(QObject *parent)
    : PagesModel(QLatin1String("id"), 0, parent)
{
}

QVariant LendingLibrariesModel::data(const QModelIndex &index, int role) const
{
    // The row is checked before recordAt() is called, so an index outside the current rows gives
    // an empty QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const QJsonObject &record = recordAt(index.row());
    // The lambda refers to this row's record and must not outlive the call.
    const auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };
    switch (role) {
    case IdRole:
        return RecordValues::wholeNumber(value("id"), -1);
    case SlugRole:
        return RecordValues::text(value("slug"));
    case NameRole:
        return RecordValues::text(value("name"));
    case JoinedRole:
        // Only a JSON true counts: a field that is missing, null, 1 or "true" reads as false. The
        // same holds for can_join below.
        return value("joined").toBool(false);
    case CanJoinRole:
        return value("can_join").toBool(false);
    case BookCountRole:
        return RecordValues::wholeNumber(value("book_count"), 0);
    case LogoUrlRole:
        return RecordValues::text(value("logo_url"));
    case TypeRole:
        return RecordValues::text(value("type"));
    case DescriptionRole:
        return RecordValues::text(value("description"));
    case DisclaimerRole:
        return RecordValues::text(value("disclaimer"));
    case LibraryRole:
        return record;
    default:
        return {};
    }
}

// Delegates bind to these names, so renaming one breaks the QML that uses it. A new role needs an
// entry here as well as a case in data().
QHash<int, QByteArray> LendingLibrariesModel::roleNames() const
{
    return {
        {IdRole, "libraryId"},   {SlugRole, "slug"},       {NameRole, "name"},
        {JoinedRole, "joined"},  {CanJoinRole, "canJoin"}, {BookCountRole, "bookCount"},
        {LogoUrlRole, "logoUrl"}, {TypeRole, "type"},      {DescriptionRole, "description"},
        {DisclaimerRole, "disclaimer"}, {LibraryRole, "library"},
    };
}

void LendingLibrariesModel::updateLibrary(int id, const QJsonObject &fields)
{
    // A library has a single id, which therefore stands in both id places of updateRow().
    updateRow(id, id, fields);
}
