/*
 * Presents the user's book reviews, kept as JSON records by PagesModel, to QML views. Roles about
 * the review come from the record, and those about its book come through LibraryBookRoles from the
 * nested "book" object. Rows are changed and removed through the base class, by the book's local
 * id or the review's remote id.
 */
#include "libraryreviewsmodel.h"

#include "librarybookroles.h"
#include "recordvalues.h"

LibraryReviewsModel::LibraryReviewsModel(QObject *parent)
    : PagesModel(QLatin1String("local_book_id"), 1, parent)
{
}

QVariant LibraryReviewsModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the model stop here, before recordAt() is asked for them.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const QJsonObject &record = recordAt(index.row());
    const auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };
    // The book's roles follow one another in the order of LibraryBookRoles.
    if (role >= BookLocalIdRole && role <= BookOnComputerRole)
        return LibraryBookRoles::value(record, LibraryBookRoles::Field(role - BookLocalIdRole));
    // Book roles have returned by now. BookAuthorRole, for one, is three past BookLocalIdRole and
    // was read as field 3, Author, so both enums must keep the same order.
    switch (role) {
    case LocalBookIdRole:
        return RecordValues::wholeNumber(value("local_book_id"), -1);
    case RemoteIdRole:
        return RecordValues::wholeNumber(value("id"), -1);
    case TextRole:
        return RecordValues::text(value("text"));
    case RatingRole:
        return RecordValues::number(value("rating"));
    case AddedAtRole:
        return RecordValues::timeOf(value("added_at"));
    case ReviewRole:
        return record;
    default:
        return {};
    }
}

QHash<int, QByteArray> LibraryReviewsModel::roleNames() const
{
    return {
        {LocalBookIdRole, "localBookId"},
        {RemoteIdRole, "remoteId"},
        {TextRole, "text"},
        {RatingRole, "rating"},
        {AddedAtRole, "addedAt"},
        {ReviewRole, "review"},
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

void LibraryReviewsModel::updateReview(int localBookId, int remoteId, const QJsonObject &fields)
{
    // The first id is the book's and the second the review's own, so swapping them would point at
    // another row or at none.
    updateRow(localBookId, remoteId, fields);
}

void LibraryReviewsModel::removeReview(int localBookId, int remoteId)
{
    removeRow(localBookId, remoteId);
}
