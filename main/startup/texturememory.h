#pragma once

#include <QtCore/QSize>

// What the scene graph holds of pictures in texture memory, whatever the
// window's size.
//
// Qt Quick packs small pictures (icons, the glyphs of a few labels, small
// covers) into one texture atlas per window, made whole as soon as the first
// picture goes in, at the window's size rounded up to powers of two: 2048 x
// 1024 (8 MiB) for a window of 1280 x 800, 2048 x 2048 (16 MiB) for one that
// fills a 1920 x 1080 screen, four times that on a screen of four times the
// pixels. Where OpenGL is drawn by the processor (no graphics card, a virtual
// machine, a remote session) that texture is the program's own memory, next
// to the pages it reads. A reader's window holds far fewer small pictures
// than that: the atlas is held to a fixed size, and what does not fit in it
// gets a texture of its own, drawn just the same.
namespace Startup {

// The atlas's size in pixels.
inline constexpr QSize TextureAtlasSize{1024, 512};

// Sets the atlas's size for the windows made after it (the scene graph reads
// it when a window's renderer starts), unless the user set it: a width or
// height in QSG_ATLAS_WIDTH / QSG_ATLAS_HEIGHT is kept.
void boundTextureAtlas();

} // namespace Startup
