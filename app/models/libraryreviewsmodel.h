#pragma once

#include "pagesmodel.h"

// The user's reviews across the whole library, a page at a time, each with
// its book. A review is known by its book's local id (one review per book),
// else by the service's id; more reviews come only when asked for.
class LibraryReviewsModel : public PagesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        LocalBookIdRole = Qt::UserRole + 1,
        RemoteIdRole,
        TextRole,
        RatingRole,
        AddedAtRole,
        ReviewRole,
        BookLocalIdRole,
        BookRemoteIdRole,
        BookTitleRole,
        BookAuthorRole,
        BookCoverUrlRole,
        BookBlurhashRole,
        BookIsArticleRole,
        BookOnComputerRole,
    };
    Q_ENUM(Role)

    explicit LibraryReviewsModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateReview(int localBookId, int remoteId, const QJsonObject &fields);
    Q_INVOKABLE void removeReview(int localBookId, int remoteId);
};
