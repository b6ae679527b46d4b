#pragma once

#include "touchpadgesture.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>

#include <map>
#include <memory>

class QGuiApplication;
class QPointingDevice;
class QWheelEvent;

Q_DECLARE_LOGGING_CATEGORY(lcTouchpad)

// Makes touchpad scrolling reach the scroll areas as one steady stream of
// phased, pixel-exact wheel events of one "Precision touchpad" device,
// whatever shape the window system delivers it in (with or without scroll
// phases). Every top-level window gets a Viewport while it has a native
// surface; a viewport takes the touchpad's raw wheel events of its window,
// runs them through a TouchpadGesture and posts the gesture's steps back as
// wheel events of our device. PAPERLOOM_DIRECT_MANIPULATION=0 turns it off;
// "touch" takes touch-screen scrolling as well.
class TouchpadScrolling : public QObject
{
    Q_OBJECT

public:
    class Viewport;

    static void install(QGuiApplication *app);

    TouchpadScrolling(QGuiApplication *app, bool touchMode);
    ~TouchpadScrolling() override;

    const QPointingDevice *device() const { return m_device; }
    bool touchMode() const { return m_touchMode; }
    Viewport *viewportFor(QWindow *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::map<WId, std::unique_ptr<Viewport>> m_viewports;
    QPointingDevice *m_device = nullptr;
    bool m_touchMode = false;
};

class TouchpadScrolling::Viewport : public QObject
{
    Q_OBJECT

public:
    // How long a scroll without phases may pause before it counts as over.
    static constexpr int QuietMs = 150;

    enum class Status { Ready, Running, Inertia };

    static std::unique_ptr<Viewport> create(QWindow *window, const QPointingDevice *device);
    ~Viewport() override;

    // Takes one raw wheel event of the window's touchpad; answers whether it
    // was taken (and must not be delivered as it is).
    bool takeWheel(const QWheelEvent &event);
    Status status() const { return m_status; }

private:
    Viewport(QWindow *window, const QPointingDevice *device);

    void setStatus(Status status);
    void resetTransform();
    void send(const TouchpadGesture::Wheel &wheel);

    QPointer<QWindow> m_window;
    const QPointingDevice *m_device;
    TouchpadGesture m_gesture;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    Status m_status = Status::Ready;
    QTimer m_quiet;
    float m_scale = 1.0f;
    QPointF m_translation;
    QPointF m_localPos;
    QPointF m_globalPos;
};
