#pragma once

// The frame that the system draws around a standard top-level window.

#include "winplatform_global.h"

#include <QtCore/qmargins.h>

class QScreen;

namespace WinFrame {

// The left, top, right and bottom frame of a standard overlapped window on
// screen, in device-independent pixels. Here the window manager draws the
// frame outside the client area and does not tell its size beforehand, so the
// answer is zero margins: the client area is placed and centred as it is.
WINPLATFORM_EXPORT QMarginsF standardFrameMargins(const QScreen *screen);

} // namespace WinFrame
