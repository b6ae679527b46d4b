#pragma once

#include <QtCore/QPoint>
#include <QtCore/Qt>

#include <functional>

// Turns the running content transform of a touchpad gesture (a scale and a
// translation that grow from the identity while the fingers move and go on
// during inertia) into the phased wheel steps that Qt's scroll areas follow:
// pixel scrolling with matching angle deltas, and control-wheel steps for a
// pinch. Plain logic, no platform calls.
class TouchpadGesture
{
public:
    struct Wheel
    {
        QPoint pixelDelta;
        QPoint angleDelta;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };

    enum State { Idle = 0, Pan = 1, Inertia = 2, Zoom = 3 };

    using Callback = std::function<void(const Wheel &)>;

    explicit TouchpadGesture(Callback callback);

    void setDevicePixelRatio(double ratio);
    void setWheelScrollLines(int lines);

    // Takes in the transform (translation in physical pixels), cumulative
    // since the owner last reset it.
    void update(float scale, float x, float y);

    // Answers true when the owner must reset the transform to the identity.
    bool statusChanged(State current, State previous);

    State state() const { return m_state; }

private:
    void setState(State s);
    QPoint angleFor(QPoint offset) const;
    void send(QPoint pixelDelta, QPoint angleDelta, Qt::ScrollPhase phase,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    Callback m_callback;
    double m_devicePixelRatio = 1.0;
    int m_wheelScrollLines = 3;
    State m_state = Idle;
    bool m_begun = false;
    float m_lastScale = 1.0f;
    QPoint m_lastOffset;
    QPoint m_sentAngle;
    int m_lastZoomStep = 0;
    bool m_changed = false;
};
