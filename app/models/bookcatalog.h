#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class BookSearchModel;
class QQmlEngine;
class QJSEngine;

// The one registry of the live book lists: a book changed in the local
// database or deleted on the service is handed here once and reaches every
// list. It also keeps the last record of every book that a list took in, so
// QML can read a book by id whether or not a list shows it now.
class BookCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static BookCatalog *instance();
    static BookCatalog *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QJsonObject metadataForRemoteId(int remoteId) const;
    Q_INVOKABLE QJsonObject metadataForLocalId(int localId) const;
    Q_INVOKABLE int localIdForRemoteId(int remoteId) const;
    Q_INVOKABLE void updateBook(const QJsonObject &book);
    Q_INVOKABLE void markBookAsDeleted(int remoteBookId);
    Q_INVOKABLE void clear();

    void registerModel(BookSearchModel *model);
    void unregisterModel(BookSearchModel *model);
    void rememberBook(const QJsonObject &book);

private:
    BookCatalog() = default;

    QList<BookSearchModel *> m_models;
    QHash<int, QJsonObject> m_booksByRemoteId;
    // When each record was last remembered, so that of two records with one
    // local id the newer one answers, whatever the hash's order.
    QHash<int, quint64> m_rememberedAt;
    quint64 m_rememberCount = 0;
};
