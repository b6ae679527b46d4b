/*
 * Serves plain coloured images to QML and logs each request, so that tests can check what was
 * asked for. The providers installed on an engine share one log behind a mutex, because images may
 * be requested from a loader thread while the test reads. ImageRequests reads and clears that log
 * through the provider named recording.
 */
#include "recordingimageprovider.h"

#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>

RecordingImageProvider::RecordingImageProvider(const QString &name, std::shared_ptr<Log> log)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_name(name)
    , m_log(std::move(log))
{
}

QImage RecordingImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    {
        // The lock ends with this block, before the wait below, so a slow image does not hold up
        // other requests or the test's reading.
        QMutexLocker lock(&m_log->mutex);
        m_log->requests.append({m_name, id, requestedSize});
    }
    // Only a whole path segment counts: "red/slow/1" waits, "red/slowly" does not.
    if (id.split(u'/').contains(QStringLiteral("slow")))
        QThread::msleep(500);
    // Each side falls back by itself: a request for 100 by 0 gives 100 by 32.
    const int width = requestedSize.width() > 0 ? requestedSize.width() : 32;
    const int height = requestedSize.height() > 0 ? requestedSize.height() : 32;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // The first segment names the colour, so "red/slow" is red; gray stands in when it is no
    // colour.
    const QColor fill = QColor::fromString(id.section(u'/', 0, 0));
    image.fill(fill.isValid() ? fill : QColor(Qt::gray));
    if (size)
        *size = image.size();
    return image;
}

QList<RecordingImageProvider::Request> RecordingImageProvider::requests() const
{
    // The copy is made under the lock, so callers can go through it while new requests come in.
    QMutexLocker lock(&m_log->mutex);
    return m_log->requests;
}

void RecordingImageProvider::clear()
{
    QMutexLocker lock(&m_log->mutex);
    m_log->requests.clear();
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
        list.append(QVariantMap{{QStringLiteral("provider"), r.provider},
                                {QStringLiteral("id"), r.id},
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
            // The cast holds only because install puts a RecordingImageProvider under this name.
            // It has to run before QML first uses the singleton; with no provider found, the count
            // is 0 and the list empty.
            return new ImageRequests(
                static_cast<RecordingImageProvider *>(engine->imageProvider(QStringLiteral("recording"))));
        });
}

void ImageRequests::install(QQmlEngine *engine)
{
    // The engine takes ownership of the providers. The two below are given this one's log, so
    // their requests appear in ImageRequests too, told apart by provider name, and clearing
    // empties the log for all three.
    auto *recording = new RecordingImageProvider;
    engine->addImageProvider(QStringLiteral("recording"), recording);
    // The program's cover providers, so that covers can be tested for what
    // they ask; the real ones are the program's, not a module's.
    for (const QString name : {QStringLiteral("blurhash"), QStringLiteral("cached")})
        engine->addImageProvider(name, new RecordingImageProvider(name, recording->log()));
}
