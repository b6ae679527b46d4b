#pragma once

class QNetworkAccessManager;
class QQmlEngine;

namespace ImageProviders {

// Adds the program's image providers to the engine, which owns them from
// then on: "cached" (covers and avatars, fetched through manager),
// "blurhash" (placeholders) and "comic" (pages of open comic books); and
// the engine's own network access, which reaches the service's hosts alone.
// Done before the first QML that shows such an image is loaded.
void registerOn(QQmlEngine *engine, QNetworkAccessManager *manager);

} // namespace ImageProviders
