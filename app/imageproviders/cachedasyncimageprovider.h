#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QCache>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtQuick/QQuickAsyncImageProvider>

#include <functional>

class DownloadManager;
class QNetworkAccessManager;

// Serves "image://cached/<url>": covers and avatars from memory, else from
// the cover cache of the local database, else downloaded (and then kept in
// the database). SVG images are kept as bytes and drawn at each request's
// size; other images are decoded once.
class CachedAsyncImageProvider : public QQuickAsyncImageProvider
{
    Q_OBJECT

public:
    explicit CachedAsyncImageProvider(QNetworkAccessManager *manager);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    DownloadManager *downloadManager() const { return m_downloads; }

signals:
    void imageReady(QString id, QImage image);
    void svgReady(QString id, QByteArray data);
    void failed(QString id, QString error);

private:
    void databaseAnswer(const QString &id, const QByteArray &buffer);
    void downloadAnswer(const QString &url, const QByteArray &data);
    // Decodes off the GUI thread, then caches and announces the result;
    // bytes that are no image go to onUndecodable instead.
    void accept(const QString &id, const QByteArray &bytes, bool store,
                std::function<void(const QString &)> onUndecodable);

    QNetworkAccessManager *m_manager = nullptr;
    DownloadManager *m_downloads = nullptr;
    QCache<QString, QImage> m_images;
    QCache<QString, QByteArray> m_svgs;
    QMutex m_cacheLock;
};

class CachedAsyncImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    explicit CachedAsyncImageResponse(const QSize &requestedSize);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;

    void answer(const QImage &image);
    void answerSvg(const QByteArray &data);
    void fail(const QString &error);
    bool isFinished() const { return m_finished; }

    // SVG bytes drawn to fit a requested size (a side of 0 bounds only the
    // other side); the document's own size when none is asked.
    static QImage renderSvg(const QByteArray &data, const QSize &requestedSize);
    // An image scaled down or up to fit the requested size, as the texture
    // hands it over.
    static QImage fitted(const QImage &image, const QSize &requestedSize);

private:
    QImage m_image;
    QSize m_requestedSize;
    QString m_error;
    bool m_finished = false;
};
