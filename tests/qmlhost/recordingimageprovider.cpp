#include "recordingimageprovider.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

RecordingImageProvider::RecordingImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage RecordingImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append({id, requestedSize});
    }
    const int width = requestedSize.width() > 0 ? requestedSize.width() : 32;
    const int height = requestedSize.height() > 0 ? requestedSize.height() : 32;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor fill = QColor::fromString(id.section(u'/', 0, 0));
    image.fill(fill.isValid() ? fill : QColor(Qt::gray));
    if (size)
        *size = image.size();
    return image;
}

QList<RecordingImageProvider::Request> RecordingImageProvider::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void RecordingImageProvider::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

ImageRequests::ImageRequests(RecordingImageProvider *provider, QObject *parent)
    : QObject(parent)
    , m_provider(provider)
{
}

int ImageRequests::count() const
{
    return m_provider ? int(m_provider->requests().size()) : 0;
}

QVariantList ImageRequests::requests() const
{
    QVariantList list;
    if (!m_provider)
        return list;
    for (const auto &r : m_provider->requests())
        list.append(QVariantMap{{QStringLiteral("id"), r.id},
                                {QStringLiteral("width"), r.requestedSize.width()},
                                {QStringLiteral("height"), r.requestedSize.height()}});
    return list;
}

void ImageRequests::clear()
{
    if (m_provider)
        m_provider->clear();
}

void ImageRequests::registerType()
{
    qmlRegisterSingletonType<ImageRequests>(
        "PaperloomTest", 1, 0, "ImageRequests", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
            return new ImageRequests(
                static_cast<RecordingImageProvider *>(engine->imageProvider(QStringLiteral("recording"))));
        });
}

void ImageRequests::install(QQmlEngine *engine)
{
    engine->addImageProvider(QStringLiteral("recording"), new RecordingImageProvider);
}
