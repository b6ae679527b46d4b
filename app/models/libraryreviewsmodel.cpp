#include "libraryreviewsmodel.h"

#include "librarybookroles.h"
#include "recordvalues.h"

LibraryReviewsModel::LibraryReviewsModel(QObject *parent)
    : PagesModel(QLatin1String("local_book_id"), 1, parent)
{
}

QVariant LibraryReviewsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const QJsonObject &record = recordAt(index.row());
    const auto value = [&record](const char *key) { return record.value(QLatin1String(key)); };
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
    case BookLocalIdRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::LocalId);
    case BookRemoteIdRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::RemoteId);
    case BookTitleRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::Title);
    case BookAuthorRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::Author);
    case BookCoverUrlRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::CoverUrl);
    case BookBlurhashRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::Blurhash);
    case BookIsArticleRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::IsArticle);
    case BookOnComputerRole:
        return LibraryBookRoles::value(record, LibraryBookRoles::OnComputer);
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
    updateRow(localBookId, remoteId, fields);
}

void LibraryReviewsModel::removeReview(int localBookId, int remoteId)
{
    removeRow(localBookId, remoteId);
}
