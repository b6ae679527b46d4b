#pragma once

#include <QtCore/QObject>
#include <QtCore/QRunnable>
#include <QtCore/QSize>
#include <QtCore/QThreadPool>
#include <QtGui/QImage>
#include <QtQuick/QQuickAsyncImageProvider>

// Serves "image://blurhash/<percent-encoded hash>/<width>/<height>": the
// blurred placeholder a BlurHash string describes, drawn on the provider's
// own pool so neither the GUI thread nor the engine's loader waits for it.
class BlurHashImageProvider : public QQuickAsyncImageProvider
{
public:
    BlurHashImageProvider();
    ~BlurHashImageProvider() override;

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QThreadPool m_pool;
};

class BlurHashImageResponse : public QQuickImageResponse
{
    Q_OBJECT

public:
    BlurHashImageResponse(QThreadPool *pool, const QString &id, const QSize &requestedSize);

    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;

public slots:
    void handleDone(QImage result);
    void failWithError(QString error);

private:
    QString m_error;
    QImage m_image;
};

class BlurHashImageRunnable : public QObject, public QRunnable
{
    Q_OBJECT

public:
    BlurHashImageRunnable(const QString &id, const QSize &requestedSize);

    void run() override;

    // The decode itself, callable on any thread: the image, or a null image
    // and the reason in error.
    static QImage decode(const QString &id, const QSize &requestedSize, QString *error);

signals:
    void done(QImage result);
    void error(QString error);

private:
    QString m_id;
    QSize m_requestedSize;
};
