#include "winframe.h"

namespace WinFrame {

QMarginsF standardFrameMargins(const QScreen *)
{
    return {};
}

} // namespace WinFrame
