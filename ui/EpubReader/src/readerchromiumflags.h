#pragma once

#include <QtCore/QByteArray>

// The engine flags the program starts with: overlay scroll bars over the
// reader's pages (the engine's newer name for the feature and the one it has
// now; an unknown feature name is ignored) and the page's way to ask for a
// garbage collection.
inline QByteArray readerChromiumFlags()
{
    return QByteArrayLiteral("--enable-features=FluentOverlayScrollbar,OverlayScrollbar "
                             "--js-flags=--expose-gc-as=paperloomCollectGarbage");
}
