// The touchpad scroll area in a real view over an item that records what
// reaches it: phased wheel events are reported and go on unless the handler
// takes them; a mouse's wheel, a pinch and everything while disabled go on
// unreported.
#include "touchpadscrollarea.h"

#include <QtGui/QPointingDevice>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Stands under the scroll area and takes what the area lets through, so a test can tell a taken
// event from one that went on.
class RecordingItem : public QQuickItem
{
public:
    using QQuickItem::QQuickItem;
    // One entry per wheel event that got past the area; an empty list means the area kept
    // everything.
    QList<Qt::ScrollPhase> phases;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        phases.append(event->phase());
        event->accept();
    }
};

} // namespace

class TestTouchpadScrollArea : public QObject
{
    Q_OBJECT

private:
    QQuickView *view = nullptr;
    // Both items are children of the view's content item and go with the view; nothing else
    // deletes them.
    RecordingItem *below = nullptr;
    TouchpadScrollArea *area = nullptr;
    // One entry per report, in order: dx, dy and the phase.
    QList<QVariantList> reported;
    // What the handler answers for each report.
    bool answer = false;
    // When false the handler records the report but never calls setTaken(), leaving the area to
    // its own default.
    bool handlerSets = true;

    // The angle delta is twice the pixel delta, so a handler given (-7, 3) for that pixel delta
    // got the pixels and not the angle's (-14, 6). Phase and source change together: no phase
    // comes with an unsynthesized source, as from a plain mouse wheel.
    void send(Qt::ScrollPhase phase, QPoint pixel, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF pos(100, 100);
        QWheelEvent event(pos, view->mapToGlobal(pos.toPoint()), pixel, pixel * 2, Qt::NoButton, mods,
                          phase, false, phase == Qt::NoScrollPhase ? Qt::MouseEventNotSynthesized
                                                                   : Qt::MouseEventSynthesizedBySystem);
        // Delivered before the call returns, so the tests compare counts at once without waiting.
        QCoreApplication::sendEvent(view, &event);
    }

private slots:
    void init()
    {
        view = new QQuickView;
        view->resize(300, 300);
        below = new RecordingItem(view->contentItem());
        below->setSize(QSizeF(300, 300));
        // Made after the recording item under the same parent, hence stacked above it and first to
        // get the wheel. In the other order the recorder would accept events before the area saw
        // them.
        area = new TouchpadScrollArea(view->contentItem());
        area->setSize(QSizeF(300, 300));
        reported.clear();
        answer = false;
        handlerSets = true;
        connect(area, &TouchpadScrollArea::scrolled, this, [this](double dx, double dy, int phase) {
            reported.append({ dx, dy, phase });
            if (handlerSets)
                area->setTaken(answer);
        });
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }

    void cleanup()
    {
        delete view;
        view = nullptr;
    }

    void phasedEvents_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("taken");
        QTest::newRow("begin, not taken") << int(Qt::ScrollBegin) << false;
        QTest::newRow("update, taken") << int(Qt::ScrollUpdate) << true;
        QTest::newRow("update, not taken") << int(Qt::ScrollUpdate) << false;
        QTest::newRow("momentum, taken") << int(Qt::ScrollMomentum) << true;
        QTest::newRow("end, taken") << int(Qt::ScrollEnd) << true;
    }

    void phasedEvents()
    {
        QFETCH(int, phase);
        QFETCH(bool, taken);
        answer = taken;
        send(Qt::ScrollPhase(phase), QPoint(-7, 3));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(reported[0], (QVariantList{ -7.0, 3.0, phase }));
        QCOMPARE(below->phases.size(), taken ? 0 : 1);
    }

    // A begin event may already carry movement; its one pixel must be reported as 1.0 and not
    // dropped. With no report at all, value(0) yields an empty list and the comparison fails
    // without an out-of-range access.
    void beginKeepsItsDeltas()
    {
        send(Qt::ScrollBegin, QPoint(1, 0));
        QCOMPARE(reported.value(0).value(0).toDouble(), 1.0);
    }

    void mouseWheelAndPinchGoOn()
    {
        // The handler would take whatever is reported, so an event wrongly reported would also be
        // missing from the count of two below.
        answer = true;
        send(Qt::NoScrollPhase, QPoint(0, 120));
        send(Qt::NoScrollPhase, QPoint(0, 40), Qt::ControlModifier);
        QVERIFY(reported.isEmpty());
        QCOMPARE(below->phases.size(), 2);
    }

    void disabledGoesOn()
    {
        answer = true;
        area->setEnabled(false);
        send(Qt::ScrollUpdate, QPoint(-5, 0));
        QVERIFY(reported.isEmpty());
        QCOMPARE(below->phases.size(), 1);
    }

    void silentHandlerLetsThrough()
    {
        area->setTaken(true);  // outside a report: no effect on the next one
        handlerSets = false;
        send(Qt::ScrollUpdate, QPoint(-5, 0));
        QCOMPARE(reported.size(), 1);
        QCOMPARE(below->phases.size(), 1);
    }
};

QTEST_MAIN(TestTouchpadScrollArea)
#include "tst_touchpadscrollarea.moc"
