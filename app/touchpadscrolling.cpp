/*
 * Filters the application's events, swallows raw touchpad wheel events and puts reshaped ones back
 * into Qt's window system queue. A viewport adds each raw delta to a running translation and hands
 * the total to its TouchpadGesture, whose callback, send(), posts the result under m_device. Those
 * events pass the same filter again and are let through by their device, which prevents a loop.
 * Viewports are kept by native window id and live as long as the surface.
 */
#include "touchpadscrolling.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPointingDevice>
#include <QtGui/QStyleHints>
#include <QtGui/QWheelEvent>
#include <QtGui/qpa/qwindowsysteminterface.h>

Q_LOGGING_CATEGORY(lcTouchpad, "paperloom.touchpad")

namespace {

// Zoom has no status of its own; the gesture derives it from the scale.
TouchpadGesture::State gestureState(TouchpadScrolling::Viewport::Status status)
{
    switch (status) {
    case TouchpadScrolling::Viewport::Status::Running: return TouchpadGesture::Pan;
    case TouchpadScrolling::Viewport::Status::Inertia: return TouchpadGesture::Inertia;
    case TouchpadScrolling::Viewport::Status::Ready: return TouchpadGesture::Idle;
    }
    return TouchpadGesture::Idle;
}

// Wheel timestamps rise strictly from one event to the next, over all windows.
ulong nextWheelTimestamp()
{
    static QElapsedTimer clock;
    static quint32 last = 0;
    if (!clock.isValid())
        clock.start();
    // Two events in the same millisecond still differ: with last at 500 and the clock at 500, the
    // result is 501.
    last = qMax<quint32>(last + 1, quint32(clock.elapsed()));
    return last;
}

} // namespace

void TouchpadScrolling::install(QGuiApplication *app)
{
    const QByteArray mode = qgetenv("PAPERLOOM_DIRECT_MANIPULATION");
    if (mode == "0") {
        qCInfo(lcTouchpad) << "Off: the touchpad scrolls with Windows' wheel messages";
        return;
    }
    // An unset variable or another value leaves this on for touchpads alone. The application owns
    // the object as its parent.
    new TouchpadScrolling(app, mode == "touch");
}

TouchpadScrolling::TouchpadScrolling(QGuiApplication *app, bool touchMode)
    : QObject(app)
    , m_touchMode(touchMode)
{
    // Called for its effect, not its result: Qt creates a core pointer if it knows no pointing
    // device yet. That has to happen before our touchpad is registered and could be taken for the
    // primary one.
    QPointingDevice::primaryPointingDevice();
    m_device = new QPointingDevice(QStringLiteral("Precision touchpad"), 0x7A11C0DE,
                                   QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                                   QInputDevice::Capability::Position | QInputDevice::Capability::PixelScroll
                                       | QInputDevice::Capability::Scroll,
                                   5, 0, QString(), QPointingDeviceUniqueId(), this);
    QWindowSystemInterface::registerInputDevice(m_device);
    app->installEventFilter(this);
    // The viewports go when the application is about to quit, ahead of the destruction of this
    // child object.
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_viewports.clear(); });
}

TouchpadScrolling::~TouchpadScrolling() = default;

TouchpadScrolling::Viewport *TouchpadScrolling::viewportFor(QWindow *window) const
{
    // winId() would create a native window where there is none, so the handle is checked first.
    if (!window || !window->handle())
        return nullptr;
    const auto it = m_viewports.find(window->winId());
    return it == m_viewports.end() ? nullptr : it->second.get();
}

bool TouchpadScrolling::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWindowType())
        return false;
    auto *window = static_cast<QWindow *>(watched);

    if (event->type() == QEvent::PlatformSurface) {
        // Child windows, popups and tool windows get no viewport, and their wheel events are
        // delivered unchanged.
        if (window->parent() || (window->type() != Qt::Window && window->type() != Qt::Dialog))
            return false;
        // The native window still exists in both surface events, so the id on destruction matches
        // the one stored on creation.
        const WId key = window->winId();
        switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceCreated:
            if (auto viewport = Viewport::create(window, m_device))
                m_viewports[key] = std::move(viewport);
            break;
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            m_viewports.erase(key);
            break;
        }
        return false;
    }

    if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QPointingDevice *from = wheel->pointingDevice();
        // Our own events end here; taking them again would loop without end.
        if (!from || from == m_device)
            return false;
        const bool touchpad = from->type() == QInputDevice::DeviceType::TouchPad;
        const bool touchScreen = m_touchMode && from->type() == QInputDevice::DeviceType::TouchScreen;
        if (!touchpad && !touchScreen)
            return false;
        Viewport *viewport = viewportFor(window);
        // True keeps the raw event from the window. With no viewport it goes on as it came.
        return viewport && viewport->takeWheel(*wheel);
    }
    return false;
}

std::unique_ptr<TouchpadScrolling::Viewport> TouchpadScrolling::Viewport::create(QWindow *window,
                                                                                   const QPointingDevice *device)
{
    if (!window || !device)
        return nullptr;
    return std::unique_ptr<Viewport>(new Viewport(window, device));
}

TouchpadScrolling::Viewport::Viewport(QWindow *window, const QPointingDevice *device)
    : m_window(window)
    , m_device(device)
    , m_gesture([this](const TouchpadGesture::Wheel &wheel) { send(wheel); })
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    // The pause is over: going to Ready makes the gesture send its ScrollEnd.
    connect(&m_quiet, &QTimer::timeout, this, [this] { setStatus(Status::Ready); });
}

TouchpadScrolling::Viewport::~Viewport() { m_quiet.stop(); }

bool TouchpadScrolling::Viewport::takeWheel(const QWheelEvent &event)
{
    if (!m_window)
        return false;
    // The steps we send again carry the keys held with the fingers: Control
    // with a two-finger scroll zooms the PDF and comic readers.
    m_modifiers = event.modifiers();

    // The status is set before the delta is used, so that the gesture labels the step as update or
    // momentum correctly.
    switch (event.phase()) {
    case Qt::ScrollBegin:
        setStatus(Status::Running);
        break;
    case Qt::ScrollUpdate:
    case Qt::NoScrollPhase:
        // A fresh touch during momentum ends that scroll and begins another.
        setStatus(Status::Running);
        break;
    case Qt::ScrollMomentum:
        setStatus(Status::Inertia);
        break;
    // Handled below, after the delta, so that a last movement is sent before the scroll is closed.
    case Qt::ScrollEnd:
        break;
    }

    QPointF delta = event.pixelDelta();
    // Some events carry angles alone. The conversion reverses the gesture's own: 120 units at 3
    // lines give 60 pixels, which it turns back into 120.
    if (delta.isNull() && !event.angleDelta().isNull()) {
        const int lines = qMax(1, QGuiApplication::styleHints()->wheelScrollLines());
        delta = QPointF(event.angleDelta()) * (lines * 20.0 / 120.0);
    }
    if (!delta.isNull()) {
        const qreal ratio = m_window->devicePixelRatio();
        // The gesture expects physical pixels and divides by the ratio again. Summing in floating
        // point keeps fractions: two steps of half a pixel make one pixel.
        m_translation += delta * ratio;
        m_gesture.setDevicePixelRatio(ratio);
        m_gesture.setWheelScrollLines(QGuiApplication::styleHints()->wheelScrollLines());
        m_gesture.update(m_scale, float(m_translation.x()), float(m_translation.y()));
    }

    if (event.phase() == Qt::ScrollEnd) {
        m_quiet.stop();
        setStatus(Status::Ready);
    } else if (event.phase() == Qt::NoScrollPhase || event.phase() == Qt::ScrollMomentum) {
        // Without an end phase, a pause ends the scroll.
        m_quiet.start();
    } else {
        // Phased scrolls announce their end, so fingers resting on the pad do not end them by
        // timeout.
        m_quiet.stop();
    }
    return true;
}

void TouchpadScrolling::Viewport::setStatus(Status status)
{
    if (status == m_status)
        return;
    const Status previous = m_status;
    // Set before the gesture is told, since that may call send() at once.
    m_status = status;
    qCDebug(lcTouchpad) << "status" << int(previous) << "->" << int(status);
    // Both sides must start again from zero together. If a translation of 300 were left here while
    // the gesture's last offset is zero, the next scroll would jump by it.
    if (m_gesture.statusChanged(gestureState(status), gestureState(previous)))
        resetTransform();
}

void TouchpadScrolling::Viewport::resetTransform()
{
    m_scale = 1.0f;
    m_translation = QPointF();
}

void TouchpadScrolling::Viewport::send(const TouchpadGesture::Wheel &wheel)
{
    if (!m_window)
        return;
    const qreal ratio = m_window->devicePixelRatio();
    // The position is taken when a scroll begins and reused until it ends, so a scroll stays with
    // the item it started on even if the pointer moves. Steps without a phase have no beginning
    // and take it each time.
    if (wheel.phase == Qt::NoScrollPhase || wheel.phase == Qt::ScrollBegin) {
        m_globalPos = QCursor::pos(m_window->screen()) * ratio;
        m_localPos = m_window->mapFromGlobal(QCursor::pos(m_window->screen())) * ratio;
    }
    // Joins the gesture's own Control for zoom steps with the keys held during the last raw event.
    const Qt::KeyboardModifiers modifiers = wheel.modifiers | m_modifiers;
    qCDebug(lcTouchpad) << wheel.phase << wheel.pixelDelta << wheel.angleDelta << modifiers << "at" << m_localPos;
    // The timestamp rises with each call, and the device given here is what eventFilter()
    // recognises when the event comes back.
    QWindowSystemInterface::handleWheelEvent(
        m_window, nextWheelTimestamp(), m_device, m_localPos, m_globalPos, wheel.pixelDelta, wheel.angleDelta,
        modifiers, wheel.phase,
        wheel.phase == Qt::NoScrollPhase ? Qt::MouseEventNotSynthesized : Qt::MouseEventSynthesizedBySystem, false);
}
