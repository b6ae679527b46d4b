#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtQuick/QQuickAsyncImageProvider>

#include <functional>
#include <memory>

class DownloadManager;
struct CachedImageStore;
class QNetworkAccessManager;

// Serves "image://cached/<url>": covers and avatars from memory, else from
// the cover cache of the local database, else downloaded (and then kept in
// the database). Every picture, raster or SVG, is decoded at the size its
// request asks for, never whole first: a service's cover may be thousands of
// pixels a side, and a shelf shows it a hundred or two wide. What is kept in
// memory (the encoded bytes, and the pictures decoded at the sizes asked) is
// bounded by bytes, not by a count of pictures.
class CachedAsyncImageProvider : public QQuickAsyncImageProvider
{
    Q_OBJECT

public:
    // What each memory cache holds at most, in bytes.
    static constexpr qint64 MaxDecodedBytes = qint64(64) << 20;
    static constexpr qint64 MaxEncodedBytes = qint64(32) << 20;
    // A request that names no size gets the picture at its own size, but
    // never beyond this many pixels a side.
    static constexpr int MaxUnsizedSide = 4096;

    explicit CachedAsyncImageProvider(QNetworkAccessManager *manager);
    ~CachedAsyncImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    DownloadManager *downloadManager() const { return m_downloads; }

    // What the memory caches hold now, in bytes.
    qint64 decodedBytes() const;
    qint64 encodedBytes() const;

    // Bytes of a picture decoded at the size a request asks for: fitted
    // within it with its aspect ratio kept (a side of 0 bounds only the
    // other side; an SVG without a size of its own fills it), or at its own
    // size, within MaxUnsizedSide, when none is asked. The header is read
    // first and the picture decoded scaled, so that its full frame is never
    // made where its format can do without. Null, with the reason, for bytes
    // that are no picture.
    static QImage decodeAt(const QByteArray &bytes, const QSize &requestedSize, QString *error = nullptr);

signals:
    // The bytes of the id are here: every response waiting for it decodes
    // them at its own size, or finds them decoded at that size already.
    void bytesReady(QString id, QByteArray bytes);
    void failed(QString id, QString error);

private:
    void databaseAnswer(const QString &id, const QByteArray &buffer);
    void downloadAnswer(const QString &url, const QByteArray &data);
    // Decodes off the GUI thread at the size the first request for the id
    // asked, then keeps the bytes and that picture and announces them; bytes
    // that are no picture go to onUndecodable instead.
    void accept(const QString &id, const QByteArray &bytes, bool store,
                std::function<void(const QString &)> onUndecodable);

    QNetworkAccessManager *m_manager = nullptr;
    DownloadManager *m_downloads = nullptr;
    // The caches and the decoding pool, shared with the responses, which may
    // outlive the provider at the engine's end.
    std::shared_ptr<CachedImageStore> m_store;
};

class CachedAsyncImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    explicit CachedAsyncImageResponse(const QSize &requestedSize);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;

    void answer(const QImage &image);
    void fail(const QString &error);
    bool isFinished() const { return m_finished; }
    QSize requestedSize() const { return m_requestedSize; }
    // The picture the response holds, as it was decoded.
    QImage image() const { return m_image; }

private:
    QImage m_image;
    QSize m_requestedSize;
    QString m_error;
    bool m_finished = false;
};
