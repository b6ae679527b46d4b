/*
 * Filters accessibility updates so that an event whose object, or a holder of it, is being
 * destroyed goes no further. The others pass to the handler that was installed before or, without
 * one, straight to the platform's bridge. The filter goes in once per process, and s_next keeps
 * the handler it displaced.
 */
#include "accessibilityevents.h"

#include <QtCore/QObject>

#include <utility>
#include <QtGui/QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQml/private/qqmldata_p.h>

namespace Startup {

namespace {

QAccessible::UpdateHandler s_next = nullptr;
bool s_installed = false;

void tellTheLiving(QAccessibleEvent *event)
{
    if (isOnItsWayOut(event->object()))
        return;
    if (s_next) {
        s_next(event);
        return;
    }
    // What QAccessible::updateAccessibility does without a handler.
    if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = platform->accessibility())
            accessibility->notifyAccessibilityUpdate(event);
    }
}

} // namespace

bool isOnItsWayOut(const QObject *object)
{
    // A parent deleting its children still is their parent while each of
    // them is destroyed.
    for (const QObject *held = object; held; held = held->parent()) {
        if (QQmlData::wasDeleted(held))
            return true;
    }
    // A null object has no chain to walk and counts as living.
    return false;
}

void keepObjectsOnTheirWayOutFromAccessibility()
{
    // A second installation would get tellTheLiving back as the previous handler, and s_next would
    // then call itself without end.
    if (std::exchange(s_installed, true))
        return;
    s_next = QAccessible::installUpdateHandler(tellTheLiving);
}

} // namespace Startup
