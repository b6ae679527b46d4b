/*
 * Checks the desktop side of the application with injected input and test settings: the start-up
 * splash, the taskbar icon, the animation setting and the touchpad scroll translation. Qt Test
 * runs the slots in the order they are declared, and that order matters, because the stored
 * appearance and the DataStore and DesktopSettings instances are shared and keep their state from
 * one test to the next. The scroll tests send raw events through Qt's window-system interface to a
 * recording window and compare the steps that arrive. The settings tests change a value and look
 * at the object that follows it.
 */
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "splashscreen.h"
#include "systemanimations.h"
#include "taskbaricon.h"
#include "touchpadscrolling.h"

#include <desktopsettings.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtGui/qpa/qwindowsysteminterface.h>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

namespace {

const QString Appearance = QStringLiteral("org.freedesktop.appearance");
const QString ColorScheme = QStringLiteral("color-scheme");
const QString Interface = QStringLiteral("org.gnome.desktop.interface");
const QString Animations = QStringLiteral("enable-animations");

// One received wheel event, copied field by field because the QWheelEvent is gone once its handler
// returns. The device is only pointed to, not owned.
struct Step
{
    Qt::ScrollPhase phase;
    QPoint pixelDelta;
    QPoint angleDelta;
    const QPointingDevice *device;
    Qt::KeyboardModifiers modifiers;
};

// Keeps what reaches it in order of arrival, so a test can compare a whole scroll at once.
class WheelWindow : public QWindow
{
public:
    QList<Step> steps;

    // Qt's window-system layer delivers an end step with no deltas twice
    // (once per orientation); count it once.
    QList<Step> distinct() const
    {
        QList<Step> out;
        for (const Step &s : steps) {
            // Only an end directly after an end is dropped: begin, update, end, end gives three
            // steps, while end, begin, end keeps all three.
            if (!out.isEmpty() && s.phase == Qt::ScrollEnd && out.last().phase == Qt::ScrollEnd)
                continue;
            out.append(s);
        }
        return out;
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        steps.append({event->phase(), event->pixelDelta(), event->angleDelta(), event->pointingDevice(),
                         event->modifiers()});
    }
};

} // namespace

class DesktopShellTest : public QObject
{
    Q_OBJECT

private:
    // Takes the configuration and data of the run, and is deleted with the test object.
    QTemporaryDir m_config;
    // Made in initTestCase() and owned by this object, so rawWheel() must not be called before
    // that.
    QPointingDevice *m_touchpad = nullptr;

    // Sends one touchpad event and delivers it before returning: the flush empties Qt's event
    // queue, so callers can check the recorded steps on the next line. The angle delta is twice
    // the pixel delta, so (0, -3) pixels go out with an angle of (0, -6).
    void rawWheel(QWindow *window, QPoint pixels, Qt::ScrollPhase phase = Qt::NoScrollPhase,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Static, so the time keeps rising across calls and tests and no two raw events share a
        // timestamp.
        static ulong timestamp = 1000;
        QWindowSystemInterface::handleWheelEvent(
            window, ++timestamp, m_touchpad, QPointF(10, 10), QPointF(10, 10), pixels, pixels * 2, modifiers,
            phase, Qt::MouseEventNotSynthesized, false);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

private slots:
    void initTestCase()
    {
        // The paths and names are set before any test reads or stores a setting, since they decide
        // where those settings live.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_config.filePath(QStringLiteral("data")).toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("PaperloomTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_desktopshell"));
        m_touchpad = new QPointingDevice(QStringLiteral("test touchpad"), 77, QInputDevice::DeviceType::TouchPad,
                                         QPointingDevice::PointerType::Finger,
                                         QInputDevice::Capability::Position | QInputDevice::Capability::PixelScroll
                                             | QInputDevice::Capability::Scroll,
                                         5, 0, QString(), QPointingDeviceUniqueId(), this);
        // Makes the device known to Qt's window system before events are sent in its name.
        QWindowSystemInterface::registerInputDevice(m_touchpad);
    }

    void splashVariant_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        const QString app = QStringLiteral("app");
        // Stored value and system are both light, so only the argument can make this dark.
        QTest::newRow("argument wins over stored") << QStringLiteral("light")
                                                   << QStringList{app, QStringLiteral("--appearance=dark")} << false
                                                   << true;
        QTest::newRow("light argument") << QStringLiteral("dark")
                                        << QStringList{app, QStringLiteral("--appearance=light")} << true << false;
        // Case counts, and an unknown value means light. Falling back to the stored auto would
        // follow the dark system and give dark.
        QTest::newRow("capital Dark") << QStringLiteral("auto") << QStringList{app, QStringLiteral("--appearance=Dark")}
                                      << true << false;
        // An empty value still overrides the stored dark and counts as light.
        QTest::newRow("empty value") << QStringLiteral("dark") << QStringList{app, QStringLiteral("--appearance=")}
                                     << true << false;
        // The second argument replaces the first, and auto then follows the light system. If the
        // first one won, the result would be dark.
        QTest::newRow("last wins") << QStringLiteral("light")
                                   << QStringList{app, QStringLiteral("--appearance=dark"),
                                                  QStringLiteral("--appearance=auto")}
                                   << false << false;
        QTest::newRow("auto follows system") << QStringLiteral("auto") << QStringList{app} << true << true;
    }

    void splashVariant()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, arguments);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        QCOMPARE(SplashScreen::isDarkFor(stored, arguments, systemDark), dark);
    }

    // Has to run before any other test stores an appearance: the first check expects auto, the
    // answer while nothing has been stored.
    void storedAppearance()
    {
        QCOMPARE(SplashScreen::storedAppearance(), QStringLiteral("auto"));
        SplashScreen::storeAppearance(QStringLiteral("dark"));
        QCOMPARE(SplashScreen::storedAppearance(), QStringLiteral("dark"));
        // Created after the value is stored, so it shows that a new splash starts from the stored
        // appearance.
        SplashScreen splash;
        QVERIFY(splash.isDark());
        SplashScreen::storeAppearance(QStringLiteral("light"));
    }

    // The library's appearance setting reaches the stored one once the
    // library is open, and every time it changes.
    void appearanceSettingIsStored()
    {
        // The first two callables each hold their own copy of the key, so they stay valid after
        // this function returns. The source is set before the database is opened.
        const QByteArray key(32, '\x5a');
        DataBase::setKeySource({[key] { return key; }, [key] { return key; }, [] { return QByteArray(); }});
        // The store stays open until the test ends: its folder too.
        static QTemporaryDir dir;
        // A known value that differs from the dark set below, so a write made too early would
        // show.
        SplashScreen::storeAppearance(QStringLiteral("light"));
        // The program's own store, as start-up hands it over.
        DataStore &store = *DataStore::instance();
        SplashScreen splash;
        splash.mirrorAppearance(&store);
        store.settings()->setAppearance(QStringLiteral("dark"));
        // Not open: nothing is written.
        QCOMPARE(SplashScreen::storedAppearance(), QStringLiteral("light"));

        // Opening finishes later, so the test waits on ready() while events are processed.
        store.openDatabase(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 10000);
        // Compared with the library's own value rather than a fixed word, whatever opening has
        // left there.
        QCOMPARE(SplashScreen::storedAppearance(), store.settings()->appearance());
        store.settings()->setAppearance(QStringLiteral("dark"));
        QCOMPARE(SplashScreen::storedAppearance(), QStringLiteral("dark"));
        // A second change after the first shows that the mirror keeps following and does not stop
        // after one write.
        store.settings()->setAppearance(QStringLiteral("auto"));
        QCOMPARE(SplashScreen::storedAppearance(), QStringLiteral("auto"));
        // Puts a fixed value back, because the stored appearance outlives this test.
        SplashScreen::storeAppearance(QStringLiteral("light"));
        // The store outlives the application; its database closes now.
        store.databaseThread()->stopThread();
    }

    // The splash stays until another window, here a Quick one, has drawn. Being finished and being
    // hidden are waited for separately, as the window may still be visible when isFinished() turns
    // true.
    void splashEndsWithTheFirstQuickFrame()
    {
        SplashScreen splash;
        splash.present();
        QVERIFY(!splash.isFinished());
        // Its own exposure does not end it.
        QTest::qWait(50);
        QVERIFY(!splash.isFinished());

        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(splash.isFinished(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 2000);
        splash.finish(); // harmless again
    }

    // A start that takes long says what it is doing under the logo once the
    // splash has been up for two seconds, and each step after it; a start
    // that is quick says nothing.
    void splashSaysWhatALongStartDoes()
    {
        // The same instance as in the earlier test. Its database thread has been stopped, but only
        // its signal is needed here, and the test emits that by hand.
        DataStore &store = *DataStore::instance();
        SplashScreen splash;
        splash.followStart(&store);
        splash.present();
        // What is drawn on the background: the logo, and any line under it.
        const auto ink = [&splash] {
            // Lets pending paint events run before the screen is read.
            QCoreApplication::processEvents();
            const QImage shot = splash.screen()->grabWindow(splash.winId()).toImage();
            // A pixel near the corner stands for the background, and every pixel of another colour
            // counts as drawn. This relies on a plain background and a corner free of drawing.
            const QColor background = shot.pixelColor(2, 2);
            int drawn = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x)
                    drawn += shot.pixelColor(x, y) != background ? 1 : 0;
            }
            return drawn;
        };
        // 300 ms is well within the two quiet seconds, so the step must not be shown yet.
        emit store.startStepChanged(QStringLiteral("opening"));
        QTest::qWait(300);
        QCOMPARE(splash.saying(), QString());
        // The count for the logo alone, taken while no line is shown, is the base for the
        // comparison below.
        const int logo = ink();
        QVERIFY(logo > 0);
        // Also sent during the quiet time. It replaces the opening step, so the first line shown
        // is for the latest step.
        emit store.startStepChanged(QStringLiteral("checking"));
        QTRY_COMPARE_WITH_TIMEOUT(splash.saying(), QStringLiteral("Checking the library…"), 3000);
        // The text changes before the repaint is on screen, hence the wait. The margin of 50
        // pixels asks for a visible line, not a few stray pixels.
        QTRY_VERIFY_WITH_TIMEOUT(ink() > logo + 50, 2000);
        // The quiet time is over, so the new text must be there at once, without waiting.
        emit store.startStepChanged(QStringLiteral("reading"));
        QCOMPARE(splash.saying(), QStringLiteral("Reading the library…"));

        // Once the first window has drawn, nothing more is said.
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(splash.isFinished(), 5000);
        emit store.startStepChanged(QStringLiteral("checking"));
        QCOMPARE(splash.saying(), QStringLiteral("Reading the library…"));
    }

    // Goes through the color-scheme values of the desktop portal, where 1 prefers dark and 2
    // prefers light. An invalid QVariant stands for a desktop that gives no answer.
    void taskbarIconFollowsTheDesktop()
    {
        auto *desktop = DesktopSettings::instance();
        desktop->setValueForTesting(Appearance, ColorScheme, QVariant());
        QWindow window;
        TaskbarIcon icon;
        QVERIFY(icon.isDark()); // nothing known counts as dark
        desktop->setValueForTesting(Appearance, ColorScheme, 2u);
        QVERIFY(!icon.isDark());
        desktop->setValueForTesting(Appearance, ColorScheme, 1u);
        QVERIFY(icon.isDark());
        QVERIFY(!window.icon().isNull());
        // Equal cache keys mean both are the same icon, not merely similar ones. QWindow::icon()
        // returns the application's icon when the window has none of its own.
        QCOMPARE(window.icon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
    }

    void systemAnimations()
    {
        auto *desktop = DesktopSettings::instance();
        // Set before the object is created, so the first check covers the value read at
        // construction and the later ones cover changes.
        desktop->setValueForTesting(Interface, Animations, false);
        SystemAnimations animations;
        QVERIFY(!animations.enabled());
        QSignalSpy changed(&animations, &SystemAnimations::enabledChanged);
        desktop->setValueForTesting(Interface, Animations, true);
        QVERIFY(animations.enabled());
        QCOMPARE(changed.size(), 1);
        // A change to another setting must not be reported as a change of animations, so the count
        // stays at 1.
        desktop->setValueForTesting(Appearance, ColorScheme, 1u);
        QCOMPARE(changed.size(), 1);
        // Unreadable keeps the last value.
        desktop->setValueForTesting(Interface, Animations, QVariant());
        QVERIFY(animations.enabled());
    }

    void touchpadScrollingIsOffOnRequest()
    {
        qputenv("PAPERLOOM_DIRECT_MANIPULATION", "0");
        TouchpadScrolling::install(qGuiApp);
        // Installing while the variable is 0 must leave no TouchpadScrolling child on the
        // application. The variable is removed afterwards so that it does not carry over to later
        // tests.
        QVERIFY(!qGuiApp->findChild<TouchpadScrolling *>());
        qunsetenv("PAPERLOOM_DIRECT_MANIPULATION");
    }

    // Raw touchpad scrolling without phases comes out as one phased scroll of
    // our device: begin, updates, and an end after a pause.
    void touchpadScrollBecomesPhased()
    {
        TouchpadScrolling scrolling(qGuiApp, false);
        WheelWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(scrolling.viewportFor(&window));

        rawWheel(&window, QPoint(0, -3));
        rawWheel(&window, QPoint(0, -4));
        // Two raw events give three steps, because the first one also produces the begin.
        QCOMPARE(window.steps.size(), 3);
        // No end is sent by the test; it has to come by itself once input stops. distinct() is
        // used because that end may be recorded twice.
        QTRY_COMPARE_WITH_TIMEOUT(window.distinct().size(), 4, 2000);

        const QList<Step> steps = window.distinct();
        QCOMPARE(steps.at(0).phase, Qt::ScrollBegin);
        QCOMPARE(steps.at(1).phase, Qt::ScrollUpdate);
        QCOMPARE(steps.at(1).pixelDelta, QPoint(0, -3));
        QCOMPARE(steps.at(1).angleDelta, QPoint(0, -6));
        QCOMPARE(steps.at(2).pixelDelta, QPoint(0, -4));
        QCOMPARE(steps.at(3).phase, Qt::ScrollEnd);
        // The steps must name the translator's own device, not the touchpad that sent the raw
        // events.
        for (const Step &s : steps)
            QCOMPARE(s.device, scrolling.device());
    }

    // Control held with a two-finger scroll zooms the readers: the steps sent
    // on keep it.
    void touchpadScrollKeepsItsModifiers()
    {
        TouchpadScrolling scrolling(qGuiApp, false);
        WheelWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        rawWheel(&window, QPoint(), Qt::ScrollBegin, Qt::ControlModifier);
        rawWheel(&window, QPoint(0, 5), Qt::ScrollUpdate, Qt::ControlModifier);
        rawWheel(&window, QPoint(), Qt::ScrollEnd, Qt::ControlModifier);
        const QList<Step> steps = window.distinct();
        QCOMPARE(steps.size(), 3);
        // The begin and the end are checked too, not just the update that moves.
        for (const Step &s : steps)
            QCOMPARE(s.modifiers, Qt::KeyboardModifiers(Qt::ControlModifier));

        // Without keys the steps carry none.
        window.steps.clear();
        // Uses the same window and translator as the first scroll, so a Control key remembered
        // from it would show up here.
        rawWheel(&window, QPoint(), Qt::ScrollBegin);
        rawWheel(&window, QPoint(0, 5), Qt::ScrollUpdate);
        rawWheel(&window, QPoint(), Qt::ScrollEnd);
        QCOMPARE(window.distinct().size(), 3);
        for (const Step &s : window.distinct())
            QCOMPARE(s.modifiers, Qt::KeyboardModifiers(Qt::NoModifier));
    }

    void phasedScrollEndsAtItsEnd()
    {
        TouchpadScrolling scrolling(qGuiApp, false);
        WheelWindow window;
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        rawWheel(&window, QPoint(), Qt::ScrollBegin);
        rawWheel(&window, QPoint(5, 0), Qt::ScrollUpdate);
        // An explicit end closes the scroll at once, so unlike the phaseless case there is no wait
        // before the check.
        rawWheel(&window, QPoint(), Qt::ScrollEnd);
        const QList<Step> steps = window.distinct();
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.at(0).phase, Qt::ScrollBegin);
        QCOMPARE(steps.at(1).pixelDelta, QPoint(5, 0));
        QCOMPARE(steps.at(2).phase, Qt::ScrollEnd);
        // Back to Ready after the end, so the viewport can take the next scroll.
        QCOMPARE(scrolling.viewportFor(&window)->status(), TouchpadScrolling::Viewport::Status::Ready);

        // A mouse wheel is not ours to take.
        window.steps.clear();
        auto *mouse = new QPointingDevice(QStringLiteral("test mouse"), 78, QInputDevice::DeviceType::Mouse,
                                          QPointingDevice::PointerType::Generic,
                                          QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 1,
                                          3, QString(), QPointingDeviceUniqueId(), this);
        QWindowSystemInterface::registerInputDevice(mouse);
        // One ordinary wheel notch is 120 units. It must arrive as a single event still naming the
        // mouse, with no begin or end added.
        QWindowSystemInterface::handleWheelEvent(&window, 99999, mouse, QPointF(1, 1), QPointF(1, 1), QPoint(),
                                                 QPoint(0, 120), Qt::NoModifier);
        QWindowSystemInterface::flushWindowSystemEvents();
        QCOMPARE(window.steps.size(), 1);
        QCOMPARE(window.steps.first().device, mouse);
    }
};

// Provides the GUI application that the windows and qGuiApp need. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(DesktopShellTest)
#include "tst_desktopshell.moc"
