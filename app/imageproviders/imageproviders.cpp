#include "imageproviders.h"

#include "blurhashimageprovider.h"
#include "cachedasyncimageprovider.h"
#include "comicpageimageprovider.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlEngine>

namespace ImageProviders {

void registerOn(QQmlEngine *engine, QNetworkAccessManager *manager)
{
    engine->addImageProvider(QStringLiteral("cached"), new CachedAsyncImageProvider(manager));
    engine->addImageProvider(QStringLiteral("blurhash"), new BlurHashImageProvider());
    engine->addImageProvider(QStringLiteral("comic"), new ComicPageImageProvider());
    qDebug() << "Image providers registered: cached, blurhash, comic";
}

} // namespace ImageProviders
