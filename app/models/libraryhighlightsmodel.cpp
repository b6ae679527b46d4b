/*
 * Presents highlights from the whole library, kept as JSON records by PagesModel, to QML views.
 * data() answers the roles about the highlight from the record itself and hands those about its
 * book to LibraryBookRoles, which reads the nested "book" object. Updates and removals name a
 * highlight by two ids and are carried out by the base class.
 */
#include "libraryhighlightsmodel.h"

#include "librarybookroles.h"
#include "recordvalues.h"

#include <QtCore/QStringList>

LibraryHighlightsModel::LibraryHighlightsModel(QObject *parent)
    : PagesModel(QLatin1String("local_id"), 0, parent)
{
}

// Book roles are turned into LibraryBookRoles fields by subtraction: BookTitleRole lies two past
// BookLocalIdRole, so it becomes field 2, Title. A role added, removed or moved in only one of the
// two enums would make the roles after it read the wrong field.
QVariant LibraryHighlightsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const QJsonObject &record = recordAt(index.row());
    const auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };
    // The book's roles follow one another in the order of LibraryBookRoles.
    if (role >= BookLocalIdRole && role <= BookOnComputerRole)
        return LibraryBookRoles::value(record, LibraryBookRoles::Field(role - BookLocalIdRole));
    switch (role) {
    case LocalIdRole:
        return RecordValues::wholeNumber(value("local_id"), -1);
    case RemoteIdRole:
        return RecordValues::wholeNumber(value("id"), -1);
    case LocalBookIdRole:
        return RecordValues::wholeNumber(value("local_book_id"), -1);
    case QuoteTextRole:
        return RecordValues::text(value("quote_text"));
    case QuoteImageUrlRole:
        return RecordValues::text(value("quote_image_url"));
    case QuoteImageWidthRole:
        return RecordValues::number(value("quote_image_width"));
    case QuoteImageHeightRole:
        return RecordValues::number(value("quote_image_height"));
    case IsAreaHighlightRole:
        // No flag is stored for this: a highlight is an area highlight when it has the address of
        // a quote image.
        return !RecordValues::text(value("quote_image_url")).isEmpty();
    case NoteRole:
        return RecordValues::text(value("note"));
    case ColorRole: {
        const QJsonValue color = value("color");
        // The default stands in for a colour that is missing, null or not a string. An empty
        // string is still a string and goes out as it is.
        return color.isString() ? color.toString() : QStringLiteral("#fed000");
    }
    case TagsRole: {
        QStringList tags;
        // A missing or null "tags" field becomes an empty array, so delegates receive an empty
        // list and can count it without a check.
        const QJsonArray array = value("tags").toArray();
        for (const QJsonValue &tag : array)
            tags.append(RecordValues::text(tag));
        return tags;
    }
    case AddedAtRole:
        return RecordValues::timeOf(value("added_at"));
    case ShareUrlRole:
        return RecordValues::text(value("share_url"));
    case OpenUrlRole:
        return RecordValues::text(value("open_url"));
    case HighlightRole:
        return record;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryHighlightsModel::roleNames() const
{
    return {
        {LocalIdRole, "localId"},
        {RemoteIdRole, "remoteId"},
        {LocalBookIdRole, "localBookId"},
        {QuoteTextRole, "quoteText"},
        {QuoteImageUrlRole, "quoteImageUrl"},
        {QuoteImageWidthRole, "quoteImageWidth"},
        {QuoteImageHeightRole, "quoteImageHeight"},
        {IsAreaHighlightRole, "isAreaHighlight"},
        {NoteRole, "note"},
        {ColorRole, "color"},
        {TagsRole, "tags"},
        {AddedAtRole, "addedAt"},
        {ShareUrlRole, "shareUrl"},
        {OpenUrlRole, "openUrl"},
        {HighlightRole, "highlight"},
        {BookLocalIdRole, "bookLocalId"},
        {BookRemoteIdRole, "bookRemoteId"},
        {BookTitleRole, "bookTitle"},
        {BookAuthorRole, "bookAuthor"},
        {BookCoverUrlRole, "bookCoverUrl"},
        {BookBlurhashRole, "bookBlurhash"},
        {BookIsArticleRole, "bookIsArticle"},
        {BookOnComputerRole, "bookOnComputer"},
    };
}

void LibraryHighlightsModel::updateHighlight(int localId, int remoteId, const QJsonObject &fields)
{
    // Both ids are passed on, since a highlight may be known by either of them.
    updateRow(localId, remoteId, fields);
}

void LibraryHighlightsModel::removeHighlight(int localId, int remoteId)
{
    removeRow(localId, remoteId);
}
