#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include "readerlayers.h"

#include <unistd.h>

// The engine flags the program starts with: overlay scroll bars over the
// reader's pages (the engine's newer name for the feature and the one it has
// now; an unknown feature name is ignored), the page's way to ask for a
// garbage collection, the memory a page's tiles may take, text drawn
// without subpixel antialiasing, and no WebRTC traffic.
//
// The engine's compositor rasters a page's layers into tiles, held by its
// renderer and drawn in this program (where OpenGL is drawn by the
// processor, the textures they become are this program's memory), and
// keeps as many as its budget for a visible page lets it: 512 MB by
// default. No count of the watch over the page can end it in the middle of
// a frame, and a page of a thousand translucent boxes of moving words,
// shown, took this program 232 MiB in its first frame at 1920 by 1200
// (from 419 to 651 MB while a screen reader read; 731 MB at 2560 by 1440).
// With the budget at 128 MB that frame takes 107 MiB (526 MB; 627 MB at
// 2560 by 1440); a lower budget takes no less, what is left being the
// surfaces the compositor draws the boxes into. 128 MB holds the tiles of
// three views of 3840 by 2160 pixels; tiles past it are rastered as their
// part of the page comes into view.
//
// Where text could be drawn with subpixel antialiasing, the engine's
// compositor keeps it on a layer of its own rather than merge it into a
// translucent one it could not be drawn on that way: a form control's
// words (a button's, a list's) after another control, in a page-sized box
// under opacity, became a layer of their own and made the box a surface of
// the page's size, drawn in this program (300 such boxes took it to 1.2 GB,
// 4 layers and 295 MB without it). With it off, the page's layers are what
// its styles make, and the words are drawn in grey antialiasing, as on
// any screen of high density. WebRTC sends nothing over UDP
// (no STUN, no TURN over UDP) and what it would send over TCP (TURN over
// TCP, which that policy alone lets through) only through a proxy; the
// proxy is a port of the loopback where nothing answers, the loopback itself
// not excepted, so nothing of it reaches any server. The reader's pages load
// nothing from the network (the book and the program's resources are served
// inside the program), so the proxy stands in the way of nothing else.
inline QByteArray readerChromiumFlags()
{
    QByteArray flags = QByteArrayLiteral("--enable-features=FluentOverlayScrollbar,OverlayScrollbar "
                                         "--js-flags=--expose-gc-as=paperloomCollectGarbage "
                                         "--force-gpu-mem-available-mb=128");
    if (ReaderLayers::holds(ReaderLayers::GreyText))
        flags += QByteArrayLiteral(" --disable-lcd-text");
    // Tests take the switches out to show that their probe hears traffic.
    if (ReaderLayers::holds(ReaderLayers::EngineSwitches))
        flags += QByteArrayLiteral(" --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                                   " --proxy-server=socks5://127.0.0.1:1 --proxy-bypass-list=<-loopback>");
    return flags;
}

// On Linux the engine shows nothing of a page to screen readers (the reader
// view is an empty web document) unless this is set before it starts; with
// it, a page's text, headings, links and pictures' descriptions reach the
// accessibility tree while an assistive technology reads the program (Qt's
// accessibility is active), and the engine builds no tree otherwise. A value
// the environment already holds stays.
inline void letAssistiveTechnologyReadPages()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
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
