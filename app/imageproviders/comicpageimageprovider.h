#pragma once

#include "utils/comicarchive.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtQuick/QQuickAsyncImageProvider>

#include <memory>
#include <utility>

// Serves "image://comic/<book key>/<page index>": one page of a registered
// comic book, decoded on the provider's own pool at the size it is shown at.
// The registry of books is process-wide; ComicBook adds and removes its book.
class ComicPageImageProvider : public QQuickAsyncImageProvider
{
public:
    struct Book
    {
        std::shared_ptr<ComicArchive::Reader> reader;
        QStringList pages;
    };

    ComicPageImageProvider();
    ~ComicPageImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    static int addBook(const QString &path, const QStringList &pages);
    static void removeBook(int key);

    // Half the ideal thread count, never fewer than 2.
    static int poolSizeFor(int idealThreadCount);
    int maxThreadCount() const { return m_pool.maxThreadCount(); }

private:
    QThreadPool m_pool;
};

class ComicPageImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    explicit ComicPageImageResponse(const QString &error);
    ComicPageImageResponse(QThreadPool *pool, const std::shared_ptr<ComicArchive::Reader> &reader,
                           const QString &page, const QSize &size);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;

private:
    QFutureWatcher<std::pair<QImage, QString>> m_watcher;
    QImage m_image;
    QString m_error;
};
