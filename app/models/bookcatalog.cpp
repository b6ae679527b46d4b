#include "bookcatalog.h"

#include "booksearchmodel.h"
#include "recordvalues.h"

#include <QtCore/QLoggingCategory>
#include <QtQml/QJSEngine>

Q_LOGGING_CATEGORY(lcBookCatalog, "paperloom.bookcatalog")

namespace {

int idOf(const QJsonObject &book, const char *key)
{
    return RecordValues::wholeNumber(book.value(QLatin1String(key)), -1);
}

} // namespace

BookCatalog *BookCatalog::instance()
{
    static BookCatalog catalog;
    return &catalog;
}

BookCatalog *BookCatalog::create(QQmlEngine *, QJSEngine *)
{
    BookCatalog *catalog = instance();
    QJSEngine::setObjectOwnership(catalog, QJSEngine::CppOwnership);
    return catalog;
}

QJsonObject BookCatalog::metadataForRemoteId(int remoteId) const
{
    return m_booksByRemoteId.value(remoteId);
}

QJsonObject BookCatalog::metadataForLocalId(int localId) const
{
    if (localId == -1)
        return {};
    // The record remembered last wins: it decides, for instance, which of the
    // service's books a reading position is uploaded to.
    int best = 0;
    quint64 bestAt = 0;
    bool found = false;
    for (auto it = m_booksByRemoteId.cbegin(); it != m_booksByRemoteId.cend(); ++it) {
        if (idOf(it.value(), "local_id") != localId)
            continue;
        const quint64 at = m_rememberedAt.value(it.key());
        if (!found || at > bestAt) {
            found = true;
            best = it.key();
            bestAt = at;
        }
    }
    return found ? m_booksByRemoteId.value(best) : QJsonObject();
}

int BookCatalog::localIdForRemoteId(int remoteId) const
{
    const auto it = m_booksByRemoteId.constFind(remoteId);
    return it == m_booksByRemoteId.cend() ? -1 : idOf(it.value(), "local_id");
}

void BookCatalog::updateBook(const QJsonObject &book)
{
    rememberBook(book);
    bool shown = false;
    // A copy: a model's update never registers or drops models, but the
    // list must not change under the loop if one ever did.
    const QList<BookSearchModel *> models = m_models;
    for (BookSearchModel *model : models)
        shown = model->updateBook(book) || shown;
    if (!shown)
        qCDebug(lcBookCatalog) << "No model shows the book to update:" << book.value(QLatin1String("remote_id"))
                               << book.value(QLatin1String("local_id"));
}

void BookCatalog::markBookAsDeleted(int remoteBookId)
{
    // No book of the service has an id of 0 or below; passing one on would
    // remove a row of a book waiting for upload.
    if (remoteBookId <= 0)
        return;
    m_booksByRemoteId.remove(remoteBookId);
    m_rememberedAt.remove(remoteBookId);
    const QList<BookSearchModel *> models = m_models;
    for (BookSearchModel *model : models)
        model->markBookAsDeleted(remoteBookId);
}

void BookCatalog::clear()
{
    m_booksByRemoteId.clear();
    m_rememberedAt.clear();
}

void BookCatalog::registerModel(BookSearchModel *model)
{
    m_models.append(model);
}

void BookCatalog::unregisterModel(BookSearchModel *model)
{
    m_models.removeOne(model);
}

void BookCatalog::rememberBook(const QJsonObject &book)
{
    const int remoteId = idOf(book, "remote_id");
    if (remoteId == -1)
        return;
    m_booksByRemoteId.insert(remoteId, book);
    m_rememberedAt.insert(remoteId, ++m_rememberCount);
}
