#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <unistd.h>

// The engine flags the program starts with: overlay scroll bars over the
// reader's pages (the engine's newer name for the feature and the one it has
// now; an unknown feature name is ignored) and the page's way to ask for a
// garbage collection.
inline QByteArray readerChromiumFlags()
{
    return QByteArrayLiteral("--enable-features=FluentOverlayScrollbar,OverlayScrollbar "
                             "--js-flags=--expose-gc-as=paperloomCollectGarbage");
}

// The web engine's sandbox refuses to start for the superuser, and the first
// book page would end the program. Book pages never run their own scripts, so
// the reader goes on without it. Call before the engine starts; true when it
// was turned off here (the caller says so), false for anyone else or when the
// environment already decides.
inline bool turnOffWebEngineSandboxForSuperuser()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}
