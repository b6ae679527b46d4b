#pragma once

#include "pagesmodel.h"

// The user's highlights across the whole library, a page at a time, each
// with the book it belongs to. A highlight is known by its local id, else by
// the service's id.
class LibraryHighlightsModel : public PagesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        LocalIdRole = Qt::UserRole + 1,
        RemoteIdRole,
        LocalBookIdRole,
        QuoteTextRole,
        QuoteImageUrlRole,
        QuoteImageWidthRole,
        QuoteImageHeightRole,
        IsAreaHighlightRole,
        NoteRole,
        ColorRole,
        TagsRole,
        AddedAtRole,
        ShareUrlRole,
        OpenUrlRole,
        HighlightRole,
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

    explicit LibraryHighlightsModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateHighlight(int localId, int remoteId, const QJsonObject &fields);
    Q_INVOKABLE void removeHighlight(int localId, int remoteId);
};
