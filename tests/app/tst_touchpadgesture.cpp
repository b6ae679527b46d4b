/*
 * Feeds TouchpadGesture a series of transforms and status changes and compares the wheel steps it
 * hands to its callback, mostly as text. A transform holds totals since the gesture's origin, not
 * increments, and the gesture sends the difference from the one before. statusChanged() takes the
 * new status first and the old one second, and its result tells whether the gesture was reset to
 * the origin. Each test builds its own Recorder, so they do not depend on each other, and no
 * window or event loop is involved.
 */
#include "touchpadgesture.h"

#include <QtTest/QtTest>

using Wheel = TouchpadGesture::Wheel;

namespace {

// The callback captures this, so a Recorder must stay where it was created: a copy would still
// append to the first one's list. The list is declared before the gesture so that it exists first
// and is destroyed last.
struct Recorder
{
    QList<Wheel> steps;
    TouchpadGesture gesture{[this](const Wheel &w) { steps.append(w); }};
};

// Turns steps into one line, so a failed comparison shows the whole sequence. An upward pixel
// reads "update px(0,-1) a(0,-2)". Of the modifiers, only Control is shown.
QString describe(const QList<Wheel> &steps)
{
    QStringList out;
    for (const Wheel &w : steps) {
        const char *phase = "none";
        switch (w.phase) {
        case Qt::ScrollBegin: phase = "begin"; break;
        case Qt::ScrollUpdate: phase = "update"; break;
        case Qt::ScrollEnd: phase = "end"; break;
        case Qt::ScrollMomentum: phase = "momentum"; break;
        case Qt::NoScrollPhase: phase = "none"; break;
        }
        out << QStringLiteral("%1 px(%2,%3) a(%4,%5)%6")
                   .arg(QLatin1String(phase))
                   .arg(w.pixelDelta.x())
                   .arg(w.pixelDelta.y())
                   .arg(w.angleDelta.x())
                   .arg(w.angleDelta.y())
                   .arg(w.modifiers & Qt::ControlModifier ? QStringLiteral(" ctrl") : QString());
    }
    return out.join(QStringLiteral("; "));
}

} // namespace

class TouchpadGestureTest : public QObject
{
    Q_OBJECT

private slots:
    // The begin carries just a unit in the direction of travel and is not taken off the update,
    // which still has the full move. By default one pixel is worth two angle units.
    void firstPixelUp()
    {
        Recorder r;
        r.gesture.update(1.0f, 0, -1);
        QCOMPARE(describe(r.steps), QStringLiteral("begin px(0,-1) a(0,-1); update px(0,-1) a(0,-2)"));
    }

    // With 12 lines per notch the exact angle of 1 px is 0.5: every step still
    // moves by one unit, and the jump after them catches the total up.
    void smallStepsCarryAtLeastOneUnit()
    {
        Recorder r;
        r.gesture.setWheelScrollLines(12);
        r.gesture.update(1.0f, 1, 0);
        r.gesture.update(1.0f, 2, 0);
        r.gesture.update(1.0f, 3, 0);
        // Three updates have sent 3 units where 1.5 was exact. At 13 px the exact total is 6.5,
        // rounded to 7, so this jump of 10 px sends only the missing 4.
        r.gesture.update(1.0f, 13, 0);
        QCOMPARE(describe(r.steps), QStringLiteral("begin px(1,0) a(1,0); update px(1,0) a(1,0); "
                                                   "update px(1,0) a(1,0); update px(1,0) a(1,0); "
                                                   "update px(10,0) a(4,0)"));
    }

    // The longer axis gives the begin its direction and keeps its sign: (-6, 5) becomes (-1, 0).
    // Equal lengths go vertical.
    void beginDirection_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<QPoint>("direction");
        QTest::newRow("diagonal goes vertical") << 5.0f << 5.0f << QPoint(0, 1);
        QTest::newRow("mostly horizontal") << -6.0f << 5.0f << QPoint(-1, 0);
        QTest::newRow("mostly vertical") << 2.0f << -7.0f << QPoint(0, -1);
    }

    void beginDirection()
    {
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(QPoint, direction);
        Recorder r;
        r.gesture.update(1.0f, x, y);
        QCOMPARE(r.steps.first().phase, Qt::ScrollBegin);
        QCOMPARE(r.steps.first().pixelDelta, direction);
        QCOMPARE(r.steps.first().angleDelta, direction);
    }

    // The angle is worked out from the divided distance: 20 / 2 = 10 px, and 10 * 2 = 20 units.
    void devicePixelRatioDividesTranslation()
    {
        Recorder r;
        r.gesture.setDevicePixelRatio(2.0);
        r.gesture.update(1.0f, 0, 20);
        QCOMPARE(r.steps.last().pixelDelta, QPoint(0, 10));
        QCOMPARE(r.steps.last().angleDelta, QPoint(0, 20));
    }

    // Zero for either setting acts like the default instead of causing a division by zero: 30 px
    // stay 30 px, with two units each.
    void fallbacks()
    {
        Recorder r;
        r.gesture.setDevicePixelRatio(0);
        r.gesture.setWheelScrollLines(0);
        r.gesture.update(1.0f, 0, 30);
        QCOMPARE(r.steps.last().pixelDelta, QPoint(0, 30));
        QCOMPARE(r.steps.last().angleDelta, QPoint(0, 60));
    }

    // A transform equal to the starting one is no movement. As nothing moved, going idle asks for
    // no reset either.
    void repeatedTransformSendsNothing()
    {
        Recorder r;
        r.gesture.update(1.0f, 0, 0);
        QVERIFY(r.steps.isEmpty());
        QVERIFY(!r.gesture.statusChanged(TouchpadGesture::Idle, TouchpadGesture::Pan));
    }

    // A scale of zero drops the whole transform, including its translation of 10, and the gesture
    // stays idle.
    void scaleZeroIsIgnored()
    {
        Recorder r;
        r.gesture.update(0.0f, 10, 10);
        QVERIFY(r.steps.isEmpty());
        QCOMPARE(r.gesture.state(), TouchpadGesture::Idle);
    }

    // The angle is 1000 times the natural logarithm of the change in scale: ln 2 = 0.693 gives
    // 693. Zooming in and back out therefore cancels exactly. The steps have no scroll phase and
    // carry Control.
    void pinchSendsControlSteps()
    {
        Recorder r;
        r.gesture.update(2.0f, 0, 0);
        r.gesture.update(1.0f, 0, 0);
        QCOMPARE(describe(r.steps), QStringLiteral("none px(0,0) a(0,693) ctrl; none px(0,0) a(0,-693) ctrl"));
        QCOMPARE(r.gesture.state(), TouchpadGesture::Zoom);
        // A zoom is reset like any gesture that moved.
        QVERIFY(r.gesture.statusChanged(TouchpadGesture::Idle, TouchpadGesture::Pan));
        QCOMPARE(r.gesture.state(), TouchpadGesture::Idle);
    }

    void panThenZoomEndsTheScrollFirst()
    {
        Recorder r;
        r.gesture.update(1.0f, 0, 10);
        // The translation is unchanged and only the scale moves. The open scroll has to end before
        // the first zoom step, which is 1000 * ln 1.5 = 405. mid(2) skips the begin and update of
        // the pan.
        r.gesture.update(1.5f, 0, 10);
        QCOMPARE(describe(r.steps.mid(2)), QStringLiteral("end px(0,0) a(0,0); none px(0,0) a(0,405) ctrl"));
    }

    void panInertiaIdle()
    {
        Recorder r;
        QVERIFY(!r.gesture.statusChanged(TouchpadGesture::Pan, TouchpadGesture::Idle));
        r.gesture.update(1.0f, 0, 10);
        r.gesture.update(1.0f, 0, 20);
        QVERIFY(!r.gesture.statusChanged(TouchpadGesture::Inertia, TouchpadGesture::Pan));
        // Under inertia the same differences are sent as momentum: 25 - 20 = 5 px, then 27 - 25 =
        // 2 px.
        r.gesture.update(1.0f, 0, 25);
        r.gesture.update(1.0f, 0, 27);
        QVERIFY(r.gesture.statusChanged(TouchpadGesture::Idle, TouchpadGesture::Inertia));
        QCOMPARE(describe(r.steps),
                 QStringLiteral("begin px(0,1) a(0,1); update px(0,10) a(0,20); update px(0,10) a(0,20); "
                                "momentum px(0,5) a(0,10); momentum px(0,2) a(0,4); end px(0,0) a(0,0)"));
        // Everything is back at the origin: the next pan begins again.
        r.steps.clear();
        r.gesture.update(1.0f, 3, 0);
        QCOMPARE(describe(r.steps), QStringLiteral("begin px(1,0) a(1,0); update px(3,0) a(6,0)"));
    }

    void touchDuringInertiaStartsANewScroll()
    {
        Recorder r;
        r.gesture.statusChanged(TouchpadGesture::Pan, TouchpadGesture::Idle);
        r.gesture.update(1.0f, 0, 10);
        r.gesture.statusChanged(TouchpadGesture::Inertia, TouchpadGesture::Pan);
        r.gesture.update(1.0f, 0, 15);
        // Touching again ends the old scroll but returns false, so the next offset of 18 counts
        // from 15 and gives 3 px.
        QVERIFY(!r.gesture.statusChanged(TouchpadGesture::Pan, TouchpadGesture::Inertia));
        QCOMPARE(r.steps.last().phase, Qt::ScrollEnd);
        // Not reset: the new pan continues from the offset reached.
        r.steps.clear();
        r.gesture.update(1.0f, 0, 18);
        QCOMPARE(describe(r.steps), QStringLiteral("begin px(0,1) a(0,1); update px(0,3) a(0,6)"));
    }

    // Once a gesture is a zoom, a change to inertia leaves it one, so it is not taken for a
    // coasting scroll.
    void zoomIsNotTurnedIntoInertia()
    {
        Recorder r;
        r.gesture.update(1.2f, 0, 0);
        r.gesture.statusChanged(TouchpadGesture::Inertia, TouchpadGesture::Pan);
        QCOMPARE(r.gesture.state(), TouchpadGesture::Zoom);
    }
};

// A core application is enough here, so the test runs without a display.
QTEST_GUILESS_MAIN(TouchpadGestureTest)
#include "tst_touchpadgesture.moc"
