/*
 * Works in frame coordinates, then hands back the client area inside that frame.
 */
#include "windowplacement.h"

#include <winframe.h>

#include <QtGui/qcursor.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>

QRect WindowPlacement::newWindowGeometry(QSizeF size)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), size.toSize());

    const QRectF available = screen->availableGeometry();
    const QMarginsF margins = WinFrame::standardFrameMargins(screen);

    // Bounding without the margins keeps title bar and borders on screen: 1000 available, less 30
    // and 8, caps the client height at 962.
    const QSizeF client = size.boundedTo(available.marginsRemoved(margins).size());
    const QSizeF outer = client.grownBy(margins);
    QRectF frame(QPointF(0, 0), outer);
    frame.moveCenter(available.center());
    return frame.marginsRemoved(margins).toRect();
}
