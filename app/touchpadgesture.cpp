/*
 * Compares each cumulative transform with the last one seen and reports the difference as wheel
 * steps through the callback. update() moves the state from Idle to Pan or Zoom, while
 * statusChanged() brings in inertia and the end of the gesture. Both go through setState(), which
 * closes an open scroll with ScrollEnd. The owner must zero its transform when statusChanged()
 * answers true, since the remembered offsets are zeroed at the same moment.
 */
#include "touchpadgesture.h"

#include <QtCore/QtMath>

#include <cmath>

namespace {

// The logarithm makes steps add up: scale 1.1 is step 95, and going back to 1.0 sends -95, for a
// sum of zero.
int zoomStepFor(float scale)
{
    return qRound(double(std::log(scale)) * 1000.0);
}

// Zero gives -1, so callers pass a component that is not zero.
int sign(int v) { return v > 0 ? 1 : -1; }

} // namespace

TouchpadGesture::TouchpadGesture(Callback callback)
    : m_callback(std::move(callback))
{
    Q_ASSERT(m_callback);
}

void TouchpadGesture::setDevicePixelRatio(double ratio) { m_devicePixelRatio = ratio > 0 ? ratio : 1.0; }

void TouchpadGesture::setWheelScrollLines(int lines) { m_wheelScrollLines = lines > 0 ? lines : 3; }

QPoint TouchpadGesture::angleFor(QPoint offset) const
{
    // A wheel notch is 120 units and stands for the set number of lines at 20 pixels each. With 3
    // lines the factor is 2, so 10 pixels give 20 units.
    const double factor = 120.0 / (m_wheelScrollLines * 20);
    return QPoint(qRound(offset.x() * factor), qRound(offset.y() * factor));
}

void TouchpadGesture::send(QPoint pixelDelta, QPoint angleDelta, Qt::ScrollPhase phase,
                           Qt::KeyboardModifiers modifiers)
{
    m_callback(Wheel{pixelDelta, angleDelta, phase, modifiers});
}

void TouchpadGesture::update(float scale, float x, float y)
{
    // Zero has no logarithm, so such an update is dropped whole.
    if (scale == 0.0f)
        return;

    const QPoint newOffset(qRound(x / m_devicePixelRatio), qRound(y / m_devicePixelRatio));
    // Movement too small to change the rounded offset is not lost, as the next transform is again
    // a total.
    if (qFuzzyCompare(scale, m_lastScale) && newOffset == m_lastOffset)
        return;

    m_changed = true;
    // A zoom stays a zoom until the viewport is reset, even back at scale 1.
    if (!qFuzzyCompare(scale, 1.0f))
        setState(Zoom);
    else if (m_state == Idle)
        setState(Pan);

    switch (m_state) {
    case Pan:
    case Inertia: {
        if (newOffset == m_lastOffset)
            break;
        const QPoint delta = newOffset - m_lastOffset;
        if (!m_begun) {
            // The scroll opens with a single unit along the dominant axis; a tie goes to the
            // vertical. delta is not null here, so the chosen component is never zero.
            const QPoint direction = std::abs(delta.y()) < std::abs(delta.x()) ? QPoint(sign(delta.x()), 0)
                                                                                 : QPoint(0, sign(delta.y()));
            m_begun = true;
            send(direction, direction, Qt::ScrollBegin);
        }
        // Every step carries at least one angle unit in its direction;
        // later steps, computed from the total offset, make up for it.
        const QPoint raw = angleFor(newOffset) - m_sentAngle;
        auto clampTo = [](int rawComponent, int deltaComponent) {
            if (deltaComponent > 0)
                return std::max(rawComponent, 1);
            if (deltaComponent < 0)
                return std::min(rawComponent, -1);
            return 0;
        };
        const QPoint step(clampTo(raw.x(), delta.x()), clampTo(raw.y(), delta.y()));
        m_sentAngle += step;
        send(delta, step, m_state == Inertia ? Qt::ScrollMomentum : Qt::ScrollUpdate);
        break;
    }
    case Zoom: {
        const int zoomStep = zoomStepFor(scale);
        if (zoomStep != m_lastZoomStep) {
            send(QPoint(), QPoint(0, zoomStep - m_lastZoomStep), Qt::NoScrollPhase, Qt::ControlModifier);
            m_lastZoomStep = zoomStep;
        }
        break;
    }
    case Idle:
        break;
    }

    // Stored last, because the steps above and setState() need the previous values.
    m_lastOffset = newOffset;
    m_lastScale = scale;
}

void TouchpadGesture::setState(State s)
{
    if (s == m_state)
        return;
    const State old = m_state;
    m_state = s;
    if (old == Pan && s == Inertia)
        return; // the scroll goes on as momentum
    // ScrollEnd is sent only if a ScrollBegin went out, which keeps the two paired.
    if ((old == Pan || old == Inertia) && m_begun) {
        m_begun = false;
        send(QPoint(), QPoint(), Qt::ScrollEnd);
    }
    if (s == Zoom)
        m_lastZoomStep = zoomStepFor(m_lastScale);
}

bool TouchpadGesture::statusChanged(State current, State previous)
{
    if (current == previous)
        return false;
    switch (current) {
    case Pan:
        // The offsets are kept and false is returned, so the transform runs on; the next update
        // opens a new scroll from there.
        if (previous == Inertia)
            setState(Idle); // a new touch during inertia ends the scroll
        return false;
    case Inertia:
        // A zoom is not turned into momentum.
        if (previous == Pan && m_state == Pan)
            setState(Inertia);
        return false;
    case Idle: {
        const bool changed = m_changed;
        // Runs before the fields are cleared and sends the pending ScrollEnd.
        setState(Idle);
        m_lastScale = 1.0f;
        m_lastOffset = QPoint();
        m_sentAngle = QPoint();
        m_lastZoomStep = 0;
        m_changed = false;
        return changed;
    }
    case Zoom:
        return false;
    }
    return false;
}
