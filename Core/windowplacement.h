#pragma once

#include "core_global.h"

#include <QtCore/qobject.h>
#include <QtCore/qrect.h>
#include <QtCore/qsize.h>
#include <QtQml/qqml.h>

// Where a new top-level window opens: centred on the screen under the pointer
// and shrunk to fit the screen's available area.
class CORE_EXPORT WindowPlacement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    WindowPlacement() = default;

    // The client area for a window that wishes size (device-independent).
    Q_INVOKABLE static QRect newWindowGeometry(QSizeF size);
};
