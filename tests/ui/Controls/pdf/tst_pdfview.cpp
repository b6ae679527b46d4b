#include "pdfview.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QStandardItemModel>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

class tst_PdfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void zoomingCompletedSignals();
    void layoutChangedAfterEachLayout();
    void fastFlickRebuildOnlyWhenZoomSettled();
    void screenMoveKeepsRowsOnScreen();
    void syncViewRefused();
    void wheelScrollsSidewaysOnly();

private:
    void polish() { QQuickWindowPrivate::get(m_window.get())->polishItems(); }

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    PdfView *m_view = nullptr;
};

void tst_PdfView::initTestCase()
{
    qmlRegisterType<PdfView>("PdfViewTest", 1, 0, "PdfTableViewCpp");
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.pdf.pdfview.debug=true"));
}

void tst_PdfView::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 300);
    QQmlComponent component(m_engine.get());
    // 200 rows of 100 px, one column 800 px wide: content larger than the view.
    component.setData(R"(
        import QtQuick
        import PdfViewTest
        PdfTableViewCpp {
            width: 400; height: 300
            model: 200
            columnWidthProvider: function (c) { return 800 }
            rowHeightProvider: function (r) { return 100 }
            delegate: Rectangle { implicitWidth: 800; implicitHeight: 100; color: "white" }
        })", QUrl());
    QObject *object = component.create();
    QVERIFY2(object, qPrintable(component.errorString()));
    m_view = qobject_cast<PdfView *>(object);
    QVERIFY(m_view);
    m_view->setParentItem(m_window->contentItem());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    polish();
}

void tst_PdfView::cleanup()
{
    delete m_view;
    m_view = nullptr;
    m_window.reset();
    m_engine.reset();
}

void tst_PdfView::zoomingCompletedSignals()
{
    QSignalSpy changed(m_view, &PdfView::zoomingCompletedChanged);
    QVERIFY(m_view->zoomingCompleted());
    m_view->setZoomingCompleted(true);
    QCOMPARE(changed.size(), 0);
    m_view->setZoomingCompleted(false);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!m_view->property("zoomingCompleted").toBool());
    m_view->setZoomingCompleted(false);
    QCOMPARE(changed.size(), 1);
    m_view->setProperty("zoomingCompleted", true);
    QCOMPARE(changed.size(), 2);
}

void tst_PdfView::layoutChangedAfterEachLayout()
{
    QSignalSpy layouts(m_view, &PdfView::layoutChanged);
    // forceLayout, also as QML calls it, announces one layout each.
    QMetaObject::invokeMethod(m_view, "forceLayout");
    QCOMPARE(layouts.size(), 1);
    m_view->forceLayout();
    QCOMPARE(layouts.size(), 2);

    // A new model is a rebuild in the next polish, announced once.
    m_view->setModel(50);
    QCOMPARE(layouts.size(), 2);
    polish();
    QCOMPARE(layouts.size(), 3);
    QCOMPARE(m_view->rows(), 50);
    // A polish with nothing to lay out announces nothing.
    m_view->polish();
    polish();
    QCOMPARE(layouts.size(), 3);
}

void tst_PdfView::fastFlickRebuildOnlyWhenZoomSettled()
{
    QSignalSpy layouts(m_view, &PdfView::layoutChanged);
    // A jump of many rows while a zoom is re-anchored schedules no rebuild:
    // the rows are loaded edge by edge, no layout is announced.
    m_view->setZoomingCompleted(false);
    m_view->setContentY(5000);
    polish();
    QCOMPARE(layouts.size(), 0);
    QVERIFY(m_view->itemAtCell(QPoint(0, 50)));

    // With the flag up the same kind of jump rebuilds the table.
    m_view->setZoomingCompleted(true);
    m_view->setContentY(12000);
    polish();
    QCOMPARE(layouts.size(), 1);
    QVERIFY(m_view->itemAtCell(QPoint(0, 120)));
}

void tst_PdfView::screenMoveKeepsRowsOnScreen()
{
    // Rows of 100 in a view of 300, the view's edge across a row.
    m_view->setContentY(50);
    polish();
    QSignalSpy layouts(m_view, &PdfView::layoutChanged);
    const qreal height = m_view->height();
    const qreal y = m_view->contentY();
    const int lastRow = m_view->bottomRow();
    QQuickItem *staying = m_view->itemAtCell(QPoint(0, lastRow));
    QVERIFY(staying);
    // Exactly a screen down (Page Down): the row across the old bottom edge
    // stays the same item, nothing is rebuilt.
    m_view->setContentY(y + height);
    polish();
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(m_view->itemAtCell(QPoint(0, lastRow)), staying);
    // More than a screen rebuilds, as before.
    m_view->setContentY(m_view->contentY() + height + 1);
    polish();
    QCOMPARE(layouts.size(), 1);
}

void tst_PdfView::syncViewRefused()
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nTableView { width: 100; height: 100; model: 10 }", QUrl());
    std::unique_ptr<QObject> other(component.create());
    QVERIFY(other);
    qobject_cast<QQuickItem *>(other.get())->setParentItem(m_window->contentItem());
    m_view->setProperty("syncView", QVariant::fromValue(other.get()));
    polish();
    QTest::ignoreMessage(QtWarningMsg, "SyncView set on another TableView. Not allowed for PdfTableView");
    m_view->setContentY(10);
    QTest::ignoreMessage(QtWarningMsg, "SyncView set on another TableView. Not allowed for PdfTableView");
    m_view->setContentY(20);
    m_view->setProperty("syncView", QVariant::fromValue<QObject *>(nullptr));
}

void tst_PdfView::wheelScrollsSidewaysOnly()
{
    const QPointF pos(200, 150);
    // Mouse-wheel notches, given to the item itself.
    // Flickable needs time between notches to work out a velocity.
    ulong time = 10000;
    const auto send = [&](QPoint pixelDelta, QPoint angleDelta) {
        QWheelEvent event(pos, m_window->mapToGlobal(pos), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        event.setTimestamp(time += 200);
        QTest::ignoreMessage(QtDebugMsg, "PdfView::wheelEvent");
        QCoreApplication::sendEvent(m_view, &event);
        return event.isAccepted();
    };
    QCOMPARE(m_view->contentY(), 0.0);
    QVERIFY(send(QPoint(), QPoint(0, -120)));
    QTRY_COMPARE(m_view->contentY(), 0.0);
    QCOMPARE(m_view->contentX(), 0.0);

    QVERIFY(send(QPoint(), QPoint(-120, -120)));
    QTRY_VERIFY(m_view->contentX() > 0);
    QCOMPARE(m_view->contentY(), 0.0);
}

QTEST_MAIN(tst_PdfView)
#include "tst_pdfview.moc"
