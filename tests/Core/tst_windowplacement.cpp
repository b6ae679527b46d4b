/*
 * Checks the geometry given to a new window: the wished size is cut down to the screen that holds
 * the mouse pointer and centred there, or on the primary screen when the pointer is on none. main
 * writes a layout of two screens for the offscreen platform and starts the application on it, so
 * the expected rectangles are exact. Each case places the pointer first, since the result depends
 * on it.
 */
#include <windowplacement.h>

#include <QtCore/qfile.h>
#include <QtCore/qtemporarydir.h>
#include <QtGui/qcursor.h>
#include <QtGui/qguiapplication.h>
#include <QtGui/qscreen.h>
#include <QtTest/qtest.h>

class TstWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometry_data();
    void geometry();
    void followsThePointer();
    void invokableFromQml();
};

void TstWindowPlacement::initTestCase()
{
    // Shows that the layout written by main was taken up; with any other screens the expected
    // numbers below mean nothing.
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void TstWindowPlacement::geometry_data()
{
    QTest::addColumn<QSizeF>("wished");
    QTest::addColumn<QRect>("expected");
    // The primary screen: 1000 x 800 at the origin.
    QTest::newRow("fits") << QSizeF(400, 300) << QRect(300, 250, 400, 300);
    // Width and height are limited separately: 1375 is cut to 1000, while 790 fits and leaves (800
    // - 790) / 2 = 5 above.
    QTest::newRow("main window") << QSizeF(1375, 790) << QRect(0, 5, 1000, 790);
    QTest::newRow("too tall") << QSizeF(500, 2000) << QRect(250, 0, 500, 800);
    QTest::newRow("too large") << QSizeF(5000, 5000) << QRect(0, 0, 1000, 800);
    QTest::newRow("exact") << QSizeF(1000, 800) << QRect(0, 0, 1000, 800);
    // Centred at (500, 400), converted as QRectF::toRect converts.
    QTest::newRow("fractional") << QSizeF(401.4, 300.6) << QRectF(299.3, 249.7, 401.4, 300.6).toRect();
}

void TstWindowPlacement::geometry()
{
    QFETCH(QSizeF, wished);
    QFETCH(QRect, expected);
    QCursor::setPos(QPoint(10, 10));
    QCOMPARE(WindowPlacement::newWindowGeometry(wished), expected);
}

void TstWindowPlacement::followsThePointer()
{
    // The second screen: 1600 x 900 to the right of the first.
    QCursor::setPos(QPoint(1500, 400));
    QCOMPARE(QGuiApplication::screenAt(QCursor::pos())->name(), QStringLiteral("right"));
    // Centred in global coordinates: x = 1000 + (1600 - 1100) / 2 = 1250, y = (900 - 700) / 2 =
    // 100.
    QCOMPARE(WindowPlacement::newWindowGeometry(QSizeF(1100, 700)), QRect(1250, 100, 1100, 700));
    // Outside every screen: the primary one.
    QCursor::setPos(QPoint(-4000, -4000));
    QCOMPARE(WindowPlacement::newWindowGeometry(QSizeF(400, 300)), QRect(300, 250, 400, 300));
}

void TstWindowPlacement::invokableFromQml()
{
    WindowPlacement placement;
    QRect rect;
    QCursor::setPos(QPoint(10, 10));
    QVERIFY(QMetaObject::invokeMethod(&placement, "newWindowGeometry", Q_RETURN_ARG(QRect, rect),
                                      Q_ARG(QSizeF, QSizeF(400, 300))));
    QCOMPARE(rect, QRect(300, 250, 400, 300));
}

int main(int argc, char **argv)
{
    // Two screens side by side, the first one primary.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96, "dpr": 1},
        {"name": "right", "x": 1000, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "dpr": 1}]})");
    file.close();
    // Must be set before QGuiApplication is constructed, which loads the platform plugin and its
    // screens.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QGuiApplication app(argc, argv);
    TstWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
