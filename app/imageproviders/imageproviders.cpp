#include "imageproviders.h"

#include "blurhashimageprovider.h"
#include "cachedasyncimageprovider.h"
#include "comicpageimageprovider.h"
#include "servicehosts.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

namespace ImageProviders {

void registerOn(QQmlEngine *engine, QNetworkAccessManager *manager)
{
    engine->addImageProvider(QStringLiteral("cached"), new CachedAsyncImageProvider(manager));
    engine->addImageProvider(QStringLiteral("blurhash"), new BlurHashImageProvider());
    engine->addImageProvider(QStringLiteral("comic"), new ComicPageImageProvider());
    // What the engine fetches itself (an Image given a web address, as a
    // library's logo is) comes from the service's hosts alone, as the
    // covers do. The engine does not own its factory: it goes with it.
    auto *network = new ServicePicturesNetwork();
    engine->setNetworkAccessManagerFactory(network);
    QObject::connect(engine, &QObject::destroyed, [network] { delete network; });
    qDebug() << "Image providers registered: cached, blurhash, comic";
}

} // namespace ImageProviders
