#include "comicpageimageprovider.h"

#include "freedmemory.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <atomic>

namespace {

QMutex registryLock;
QHash<int, ComicPageImageProvider::Book> registry;
int nextKey = 1;

// Pages being decoded, on every provider's pool.
std::atomic<int> decoding{0};

// Qt hands an image with only sourceSize.width set as (w, 0): that bounds the
// width alone, not the height to nothing.
QSize decodeBound(const QSize &requested)
{
    const int w = requested.width();
    const int h = requested.height();
    constexpr int Unbounded = 1 << 24;
    if (w > 0 && h > 0)
        return requested;
    if (w > 0 && h <= 0)
        return QSize(w, Unbounded);
    if (h > 0 && w <= 0)
        return QSize(Unbounded, h);
    return QSize();
}

} // namespace

ComicPageImageProvider::ComicPageImageProvider()
{
    m_pool.setMaxThreadCount(poolSizeFor(QThread::idealThreadCount()));
}

ComicPageImageProvider::~ComicPageImageProvider()
{
    m_pool.waitForDone();
}

int ComicPageImageProvider::poolSizeFor(int idealThreadCount)
{
    return std::max(2, idealThreadCount / 2);
}

int ComicPageImageProvider::addBook(const QString &path, const QStringList &pages)
{
    // Opening the reader touches the file: done before taking the lock.
    auto reader = std::make_shared<ComicArchive::Reader>(path, pages);
    QMutexLocker locker(&registryLock);
    const int key = nextKey++;
    registry.insert(key, Book{std::move(reader), pages});
    return key;
}

void ComicPageImageProvider::removeBook(int key)
{
    QMutexLocker locker(&registryLock);
    registry.remove(key);
}

QQuickImageResponse *ComicPageImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    const QStringList parts = id.split(u'/');
    bool keyOk = false;
    bool pageOk = false;
    const int key = parts.value(0).toInt(&keyOk, 10);
    const int page = parts.value(1).toInt(&pageOk, 10);

    QMutexLocker locker(&registryLock);
    const auto it = registry.constFind(key);
    if (parts.size() == 2 && keyOk && pageOk && it != registry.constEnd() && page >= 0
        && page < it->pages.size())
        return new ComicPageImageResponse(&m_pool, it->reader, it->pages.at(page), requestedSize);
    return new ComicPageImageResponse(QStringLiteral("No comic page %1").arg(id));
}

ComicPageImageResponse::ComicPageImageResponse(const QString &error)
    : m_error(error)
{
    // The engine connects to the response only once it has it.
    QTimer::singleShot(0, this, &QQuickImageResponse::finished);
}

ComicPageImageResponse::ComicPageImageResponse(QThreadPool *pool, const std::shared_ptr<ComicArchive::Reader> &reader,
                                               const QString &page, const QSize &size)
{
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        const auto result = m_watcher.result();
        m_image = result.first;
        m_error = result.second;
        emit finished();
    });
    decoding.fetch_add(1, std::memory_order_relaxed);
    m_watcher.setFuture(QtConcurrent::run(pool, [reader, page, bound = decodeBound(size)] {
        QString error;
        QImage image = reader->readPage(page, bound, &error);
        // The last page of a turn decoded, the pool's threads give back
        // what their decoding freed (the archive's bytes, the picture at
        // its full size): each keeps a heap of its own, and a book read
        // page by page otherwise holds their peak for as long as it is open.
        if (decoding.fetch_sub(1, std::memory_order_acq_rel) == 1)
            FreedMemory::handBack();
        return std::make_pair(std::move(image), std::move(error));
    }));
}

QQuickTextureFactory *ComicPageImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

QString ComicPageImageResponse::errorString() const
{
    if (!m_image.isNull())
        return QString();
    // A decoder that fails without a reason still fails.
    return m_error.isEmpty() ? QStringLiteral("Page could not be decoded") : m_error;
}
