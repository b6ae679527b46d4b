#include "cachedasyncimageprovider.h"

#include "datastore.h"
#include "downloadmanager.h"
#include "freedmemory.h"

#include <utils/futureresult.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtCore/QCache>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QThreadPool>
#include <QtGui/QImageReader>
#include <QtQuick/QQuickTextureFactory>

#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcCachedImages, "paperloom.images.cached")

namespace {

// A decoder that cannot shrink while it reads makes the full frame first:
// beyond this a picture of such a format is refused rather than made whole.
constexpr qint64 MaxFullFrameBytes = qint64(128) << 20;

// A side of 0 leaves that side free.
QSize boundFor(const QSize &requested)
{
    constexpr int Free = 1 << 24;
    if (requested.width() > 0 && requested.height() > 0)
        return requested;
    if (requested.width() > 0 && requested.height() <= 0)
        return QSize(requested.width(), Free);
    if (requested.height() > 0 && requested.width() <= 0)
        return QSize(Free, requested.height());
    return QSize();
}

// Requests that come to the same picture share its cache entry.
QString decodedKey(const QString &id, const QSize &requested)
{
    const QSize bound = boundFor(requested);
    return bound.isValid() ? QStringLiteral("%1x%2 %3").arg(bound.width()).arg(bound.height()).arg(id)
                           : QStringLiteral("own %1").arg(id);
}

using Decoded = std::pair<QImage, QString>;

} // namespace

// What the provider and its responses share: the caches under one lock and
// the pool that decodes.
struct CachedImageStore
{
    QMutex lock;
    QCache<QString, QImage> images;
    QCache<QString, QByteArray> encoded;
    // The size the first request still waiting for an id asked.
    QHash<QString, QSize> waitingSizes;
    // Decoding takes a picture's size in memory for a moment: two at a time
    // at most, whatever a shelf asks for at once.
    QThreadPool pool;
    std::atomic<int> decoding{0};

    CachedImageStore()
    {
        images.setMaxCost(CachedAsyncImageProvider::MaxDecodedBytes);
        encoded.setMaxCost(CachedAsyncImageProvider::MaxEncodedBytes);
        pool.setMaxThreadCount(2);
    }
    ~CachedImageStore() { pool.waitForDone(); }

    QImage image(const QString &id, const QSize &requested)
    {
        QMutexLocker locker(&lock);
        const QImage *found = images.object(decodedKey(id, requested));
        return found ? *found : QImage();
    }

    void keep(const QString &id, const QSize &requested, const QImage &image)
    {
        if (image.isNull())
            return;
        QMutexLocker locker(&lock);
        // One larger than the whole cache is handed over and not kept.
        images.insert(decodedKey(id, requested), new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
    }

    // Decodes on the pool; the pool's threads give their freed heap back
    // once the last decoding of a run has ended (each thread keeps a heap
    // of its own, which would otherwise hold the peak of a shelf's covers).
    QFuture<Decoded> decode(const QByteArray &bytes, const QSize &requested)
    {
        decoding.fetch_add(1, std::memory_order_relaxed);
        return QtConcurrent::run(&pool, [this, bytes, requested] {
            qCDebug(lcCachedImages) << "decoding image bytes" << bytes.size() << "at" << requested;
            QString error;
            QImage image = CachedAsyncImageProvider::decodeAt(bytes, requested, &error);
            if (decoding.fetch_sub(1, std::memory_order_acq_rel) == 1)
                FreedMemory::handBack();
            return Decoded(std::move(image), std::move(error));
        });
    }
};

CachedAsyncImageProvider::CachedAsyncImageProvider(QNetworkAccessManager *manager)
    : m_manager(manager)
    , m_downloads(new DownloadManager(manager, this))
    , m_store(std::make_shared<CachedImageStore>())
{
    connect(m_downloads, &DownloadManager::ready, this, &CachedAsyncImageProvider::downloadAnswer);
    connect(m_downloads, &DownloadManager::failed, this, &CachedAsyncImageProvider::failed);
    connect(this, &CachedAsyncImageProvider::failed, this, [store = m_store](const QString &id) {
        QMutexLocker locker(&store->lock);
        store->waitingSizes.remove(id);
    });
    connect(DataStore::instance(), &DataStore::coverReady, this, &CachedAsyncImageProvider::databaseAnswer);
}

CachedAsyncImageProvider::~CachedAsyncImageProvider() = default;

qint64 CachedAsyncImageProvider::decodedBytes() const
{
    QMutexLocker locker(&m_store->lock);
    return m_store->images.totalCost();
}

qint64 CachedAsyncImageProvider::encodedBytes() const
{
    QMutexLocker locker(&m_store->lock);
    return m_store->encoded.totalCost();
}

QQuickImageResponse *CachedAsyncImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CachedAsyncImageResponse(requestedSize);
    if (id.isEmpty()) {
        response->answer(QImage());
        return response;
    }
    QString refusal;
    if (!m_downloads->isAllowed(id, &refusal)) {
        response->fail(refusal);
        return response;
    }

    // Made before any look-up, so that no answer passes unseen between the
    // look-up and the subscription.
    // The responses hold the store weakly: a continuation dropped on a
    // pool thread must never be what ends the pool.
    connect(this, &CachedAsyncImageProvider::bytesReady, response,
            [weak = std::weak_ptr<CachedImageStore>(m_store), response, id,
             requestedSize](const QString &answered, const QByteArray &bytes) {
                const std::shared_ptr<CachedImageStore> store = weak.lock();
                if (answered != id || response->isFinished() || !store)
                    return;
                const QImage decoded = store->image(id, requestedSize);
                if (!decoded.isNull()) {
                    response->answer(decoded);
                    return;
                }
                whenFinished(store->decode(bytes, requestedSize), response,
                             [weak, response, id, requestedSize](const Decoded &result) {
                                 if (const std::shared_ptr<CachedImageStore> kept = weak.lock())
                                     kept->keep(id, requestedSize, result.first);
                                 if (result.first.isNull())
                                     response->fail(result.second);
                                 else
                                     response->answer(result.first);
                             });
            });
    connect(this, &CachedAsyncImageProvider::failed, response, [response, id](const QString &answered, const QString &error) {
        if (answered == id)
            response->fail(error);
    });

    QImage image;
    QByteArray bytes;
    bool ask = false;
    {
        QMutexLocker locker(&m_store->lock);
        if (const QImage *cached = m_store->images.object(decodedKey(id, requestedSize))) {
            image = *cached;
        } else if (const QByteArray *cachedBytes = m_store->encoded.object(id)) {
            bytes = *cachedBytes;
        } else {
            // The first size asked is the one the picture is tried at.
            if (!m_store->waitingSizes.contains(id))
                m_store->waitingSizes.insert(id, requestedSize);
            ask = true;
        }
    }
    if (!image.isNull())
        response->answer(image);
    else if (!bytes.isEmpty())
        emit bytesReady(id, bytes);
    else if (ask)
        DataStore::instance()->requestCover(id);
    return response;
}

void CachedAsyncImageProvider::databaseAnswer(const QString &id, const QByteArray &buffer)
{
    if (buffer.isEmpty()) {
        qCDebug(lcCachedImages) << "db did not have image for id" << id;
        m_downloads->append(id);
        return;
    }
    // Bytes kept by an older version that do not decode are fetched anew.
    accept(id, buffer, false, [this](const QString &failedId) { m_downloads->append(failedId); });
}

void CachedAsyncImageProvider::downloadAnswer(const QString &url, const QByteArray &data)
{
    qCDebug(lcCachedImages) << "downloaded image" << url << "size" << data.size();
    // Only images are kept: an error page is neither stored nor cached, so a
    // later request tries again.
    accept(url, data, true, [this](const QString &failedId) {
        emit failed(failedId, QStringLiteral("Not an image: %1").arg(failedId));
    });
}

void CachedAsyncImageProvider::accept(const QString &id, const QByteArray &bytes, bool store,
                                      std::function<void(const QString &)> onUndecodable)
{
    QSize requested;
    {
        QMutexLocker locker(&m_store->lock);
        requested = m_store->waitingSizes.value(id);
    }
    whenFinished(m_store->decode(bytes, requested), this,
                 [this, id, bytes, store, requested, onUndecodable](const Decoded &decoded) {
                     if (decoded.first.isNull()) {
                         qCDebug(lcCachedImages) << "image bytes do not decode" << id << decoded.second;
                         onUndecodable(id);
                         return;
                     }
                     if (store)
                         DataStore::instance()->storeCover(id, bytes);
                     {
                         QMutexLocker locker(&m_store->lock);
                         m_store->waitingSizes.remove(id);
                         m_store->encoded.insert(id, new QByteArray(bytes), qMax<qint64>(1, bytes.size()));
                     }
                     m_store->keep(id, requested, decoded.first);
                     emit bytesReady(id, bytes);
                 });
}

QImage CachedAsyncImageProvider::decodeAt(const QByteArray &bytes, const QSize &requestedSize, QString *error)
{
    const auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return refuse(QStringLiteral("Not an image"));
    const QSize own = reader.size();
    const QSize bound = boundFor(requestedSize);
    QSize target;
    if (reader.format() == "svg") {
        if (bound.isValid()) {
            if (own.isEmpty())
                target = QSize(requestedSize.width() > 0 ? requestedSize.width() : requestedSize.height(),
                               requestedSize.height() > 0 ? requestedSize.height() : requestedSize.width());
            else
                target = own.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        }
    } else {
        // The header tells the size before any pixel is decoded.
        if (!own.isValid() || own.isEmpty())
            return refuse(QStringLiteral("Not an image"));
        if (bound.isValid())
            target = own.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        else if (own.width() > MaxUnsizedSide || own.height() > MaxUnsizedSide)
            target = own.scaled(QSize(MaxUnsizedSide, MaxUnsizedSide), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)
            && qint64(own.width()) * own.height() * 4 > MaxFullFrameBytes)
            return refuse(QStringLiteral("Picture too large: %1\u00D7%2").arg(own.width()).arg(own.height()));
    }
    if (target.isValid() && target != own)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return refuse(reader.errorString());
    return image;
}

CachedAsyncImageResponse::CachedAsyncImageResponse(const QSize &requestedSize)
    : m_requestedSize(requestedSize)
{
}

void CachedAsyncImageResponse::answer(const QImage &image)
{
    if (m_finished)
        return;
    m_finished = true;
    m_image = image;
    emit finished();
}

void CachedAsyncImageResponse::fail(const QString &error)
{
    if (m_finished)
        return;
    m_finished = true;
    m_error = error.isEmpty() ? QStringLiteral("Image not available") : error;
    emit finished();
}

QString CachedAsyncImageResponse::errorString() const
{
    return m_error;
}

QQuickTextureFactory *CachedAsyncImageResponse::textureFactory() const
{
    // Decoded at the size asked already.
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}
