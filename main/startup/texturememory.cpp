/*
 * Caps the scene graph's texture atlas through two environment variables, each filled in
 * separately: a user's width of 2048 still gets the default height, 512.
 */
#include "texturememory.h"

#include <QtCore/QByteArray>

namespace Startup {

void boundTextureAtlas()
{
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", QByteArray::number(TextureAtlasSize.width()));
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(TextureAtlasSize.height()));
}

} // namespace Startup
