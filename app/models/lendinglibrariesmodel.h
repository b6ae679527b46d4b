#pragma once

#include "pagesmodel.h"

// The service's lending libraries, a page at a time: the user's memberships
// or every listed library.
class LendingLibrariesModel : public PagesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SlugRole,
        NameRole,
        JoinedRole,
        CanJoinRole,
        BookCountRole,
        LogoUrlRole,
        TypeRole,
        DescriptionRole,
        DisclaimerRole,
        LibraryRole,
    };
    Q_ENUM(Role)

    explicit LendingLibrariesModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void updateLibrary(int id, const QJsonObject &fields);
};
