#include "cachedasyncimageprovider.h"

#include "datastore.h"
#include "downloadmanager.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QBuffer>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtQuick/QQuickTextureFactory>

Q_LOGGING_CATEGORY(lcCachedImages, "paperloom.images.cached")

namespace {

constexpr int CacheEntries = 100;

struct Decoded
{
    bool svg = false;
    QImage image; // raster images only
    bool usable = false;
};

// Runs on a pool thread: format by content, then a full decode of raster
// bytes, or a trial rendering of SVG bytes to learn that they draw.
Decoded decode(const QByteArray &bytes)
{
    qCDebug(lcCachedImages) << "decoding image bytes" << bytes.size();
    Decoded result;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    result.svg = reader.format() == "svg";
    if (result.svg) {
        result.usable = !CachedAsyncImageResponse::renderSvg(bytes, QSize(16, 16)).isNull();
        return result;
    }
    result.image = reader.read();
    result.usable = !result.image.isNull();
    return result;
}

// A side of 0 leaves that side free.
QSize boundFor(const QSize &requested)
{
    constexpr int Free = 1 << 24;
    if (requested.width() > 0 && requested.height() > 0)
        return requested;
    if (requested.width() > 0 && requested.height() == 0)
        return QSize(requested.width(), Free);
    if (requested.height() > 0 && requested.width() == 0)
        return QSize(Free, requested.height());
    return QSize();
}

} // namespace

CachedAsyncImageProvider::CachedAsyncImageProvider(QNetworkAccessManager *manager)
    : m_manager(manager)
    , m_downloads(new DownloadManager(manager, this))
{
    m_images.setMaxCost(CacheEntries);
    m_svgs.setMaxCost(CacheEntries);
    connect(m_downloads, &DownloadManager::ready, this, &CachedAsyncImageProvider::downloadAnswer);
    connect(m_downloads, &DownloadManager::failed, this, &CachedAsyncImageProvider::failed);
    connect(DataStore::instance(), &DataStore::coverReady, this, &CachedAsyncImageProvider::databaseAnswer);
}

QQuickImageResponse *CachedAsyncImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new CachedAsyncImageResponse(requestedSize);
    connect(this, &CachedAsyncImageProvider::imageReady, response, [response, id](const QString &answered, const QImage &image) {
        if (answered == id)
            response->answer(image);
    });
    connect(this, &CachedAsyncImageProvider::svgReady, response, [response, id](const QString &answered, const QByteArray &data) {
        if (answered == id)
            response->answerSvg(data);
    });
    connect(this, &CachedAsyncImageProvider::failed, response, [response, id](const QString &answered, const QString &error) {
        if (answered == id)
            response->fail(error);
    });

    if (id.isEmpty()) {
        emit imageReady(id, QImage());
        return response;
    }
    QString refusal;
    if (!DownloadManager::isAllowed(id, &refusal)) {
        emit failed(id, refusal);
        return response;
    }

    QImage image;
    QByteArray svg;
    bool found = false;
    bool isSvg = false;
    {
        QMutexLocker locker(&m_cacheLock);
        if (const QImage *cached = m_images.object(id)) {
            image = *cached;
            found = true;
        } else if (const QByteArray *cachedSvg = m_svgs.object(id)) {
            svg = *cachedSvg;
            found = isSvg = true;
        }
    }
    if (found) {
        if (isSvg)
            emit svgReady(id, svg);
        else
            emit imageReady(id, image);
        return response;
    }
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
    QtConcurrent::run(decode, bytes).then(this, [this, id, bytes, store, onUndecodable](const Decoded &decoded) {
        if (!decoded.usable) {
            onUndecodable(id);
            return;
        }
        if (store)
            DataStore::instance()->storeCover(id, bytes);
        if (decoded.svg) {
            {
                QMutexLocker locker(&m_cacheLock);
                m_svgs.insert(id, new QByteArray(bytes), 1);
            }
            emit svgReady(id, bytes);
        } else {
            {
                QMutexLocker locker(&m_cacheLock);
                m_images.insert(id, new QImage(decoded.image), 1);
            }
            emit imageReady(id, decoded.image);
        }
    });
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

void CachedAsyncImageResponse::answerSvg(const QByteArray &data)
{
    if (m_finished)
        return;
    m_finished = true;
    m_image = renderSvg(data, m_requestedSize);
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

QImage CachedAsyncImageResponse::renderSvg(const QByteArray &data, const QSize &requestedSize)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize own = reader.size();
    const QSize bound = boundFor(requestedSize);
    if (reader.format() == "svg" && bound.isValid()) {
        QSize target;
        if (own.isEmpty())
            target = QSize(requestedSize.width() > 0 ? requestedSize.width() : requestedSize.height(),
                           requestedSize.height() > 0 ? requestedSize.height() : requestedSize.width());
        else
            target = own.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        reader.setScaledSize(target);
    }
    return reader.read();
}

QImage CachedAsyncImageResponse::fitted(const QImage &image, const QSize &requestedSize)
{
    const QSize bound = boundFor(requestedSize);
    if (image.isNull() || !bound.isValid())
        return image;
    const QSize target = image.size().scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QQuickTextureFactory *CachedAsyncImageResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(fitted(m_image, m_requestedSize));
}
