#pragma once

#include "pagesmodel.h"

// The books of a lending library or of one of its lists, a page at a time;
// also the formatter of one lent book's record for the book's page.
class LendingBooksModel : public PagesModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loadsMoreAsAsked READ loadsMoreAsAsked WRITE setLoadsMoreAsAsked NOTIFY loadsMoreAsAskedChanged
                   FINAL)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        AuthorRole,
        CoverUrlRole,
        BlurhashRole,
        BookshelfBookIdRole,
        BookRole,
    };
    Q_ENUM(Role)

    explicit LendingBooksModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loadsMoreAsAsked() const { return m_loadsMoreAsAsked; }
    void setLoadsMoreAsAsked(bool value);

    Q_INVOKABLE void updateBook(int id, const QJsonObject &fields);
    Q_INVOKABLE QVariantMap details(const QJsonObject &book) const;

signals:
    void loadsMoreAsAskedChanged();

private:
    bool m_loadsMoreAsAsked = false;
};
