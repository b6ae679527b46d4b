/*
 * Checks the chain from the desktop's colour scheme to the theme: a source says whether the
 * desktop is dark, SystemAppearance mirrors it, and ColorSchemeHints reports either that or a
 * requested scheme. Most of these tests drive a fake source by hand, while the portal tests call
 * the real source's parsing and filtering directly. The last test goes through QML, rewriting the
 * application's argument array before each new engine. That array is the state the tests share.
 */
#include "appearancesource.h"
#include "colorschemehints.h"
#include "systemappearance.h"

#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The desktop as a test wants it.
class FakeSource : public AppearanceSource
{
public:
    bool isDark() const override { return dark; }
    // Stores the value before emitting, so a listener that calls isDark() gets the new one. It
    // emits even when nothing changed, which the repeated notice in followsChangeNotices depends
    // on.
    void announce(bool value)
    {
        dark = value;
        emit changed();
    }
    // Open to tests, so that a starting value can be set without a notice.
    bool dark = false;
};

// Qt.application.arguments is what QCoreApplication::arguments() reads from
// the array the application was made with; each engine reads it once.
static int appArgc = 1;
static char *appArgv[8] = {const_cast<char *>("paperloom")};

class TestSystemAppearance : public QObject
{
    Q_OBJECT

private slots:
    void startsFromTheDesktop_data();
    void startsFromTheDesktop();
    void followsChangeNotices();
    void writeHoldsUntilNextNotice();
    void portalValues_data();
    void portalValues();
    void portalSettingChanged_data();
    void portalSettingChanged();
    void hintsReportLater();
    void appearanceArgument_data();
    void appearanceArgument();
};

void TestSystemAppearance::startsFromTheDesktop_data()
{
    QTest::addColumn<bool>("desktopDark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestSystemAppearance::startsFromTheDesktop()
{
    QFETCH(bool, desktopDark);
    FakeSource source;
    // Set before SystemAppearance is made, so the value can reach it only by being read from the
    // source, not by a signal.
    source.dark = desktopDark;
    SystemAppearance appearance(&source);
    QCOMPARE(appearance.dark(), desktopDark);
}

void TestSystemAppearance::followsChangeNotices()
{
    FakeSource source;
    SystemAppearance appearance(&source);
    QSignalSpy spy(&appearance, &SystemAppearance::darkChanged);

    source.announce(true);
    QCOMPARE(appearance.dark(), true);
    QCOMPARE(spy.count(), 1);

    // The same value announced again (several windows hearing one change,
    // or another setting of the same namespace) emits nothing.
    source.announce(true);
    QCOMPARE(spy.count(), 1);

    source.announce(false);
    QCOMPARE(appearance.dark(), false);
    QCOMPARE(spy.count(), 2);
}

void TestSystemAppearance::writeHoldsUntilNextNotice()
{
    FakeSource source;
    SystemAppearance appearance(&source);
    QSignalSpy spy(&appearance, &SystemAppearance::darkChanged);
    // The write goes through the property system and leaves the source at light. The two now
    // disagree until the source speaks.
    appearance.setProperty("dark", true);
    QCOMPARE(appearance.dark(), true);
    QCOMPARE(spy.count(), 1);
    // For the source this is no change, as it was light all along, but the notice still replaces
    // the written value: dark goes from true to false, the second signal.
    source.announce(false);
    QCOMPARE(appearance.dark(), false);
    QCOMPARE(spy.count(), 2);
}

// Only the number 1 means dark, however deep it is wrapped; other numbers, a missing value and
// text all come out as light.
void TestSystemAppearance::portalValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dark");
    QTest::newRow("prefers dark") << QVariant(1u) << true;
    QTest::newRow("prefers light") << QVariant(2u) << false;
    QTest::newRow("no preference") << QVariant(0u) << false;
    QTest::newRow("unknown value") << QVariant(7u) << false;
    QTest::newRow("missing") << QVariant() << false;
    QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << false;
    QTest::newRow("wrapped once (ReadOne)") << QVariant::fromValue(QDBusVariant(1u)) << true;
    // Two layers have to come off before the 1 is reached; stopping after one would leave a
    // QDBusVariant, not a number.
    QTest::newRow("wrapped twice (Read)")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))) << true;
}

void TestSystemAppearance::portalValues()
{
    QFETCH(QVariant, value);
    QFETCH(bool, dark);
    QCOMPARE(PortalAppearanceSource::darkFromPortalValue(value), dark);
}

// Both the namespace and the key must match exactly, including case.
void TestSystemAppearance::portalSettingChanged_data()
{
    QTest::addColumn<QString>("nameSpace");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("heard");
    QTest::newRow("colour scheme") << "org.freedesktop.appearance" << "color-scheme" << true;
    QTest::newRow("other key") << "org.freedesktop.appearance" << "accent-color" << false;
    QTest::newRow("other namespace") << "org.gnome.desktop.interface" << "color-scheme" << false;
    QTest::newRow("case differs") << "org.freedesktop.appearance" << "Color-Scheme" << false;
}

void TestSystemAppearance::portalSettingChanged()
{
    QFETCH(QString, nameSpace);
    QFETCH(QString, key);
    QFETCH(bool, heard);
    // Without a session bus (the test environment), the portal source starts
    // light and only hears what is handed to it.
    PortalAppearanceSource source;
    QCOMPARE(source.isDark(), false);
    QSignalSpy spy(&source, &AppearanceSource::changed);
    // The value handed over is the dark one, so a notice that is heard turns the light source dark
    // and emits once. One that is ignored leaves both the count and the state at zero and false,
    // which is why "heard" serves as the expected result for both.
    source.handleSettingChanged(nameSpace, key, QVariant::fromValue(QDBusVariant(1u)));
    QCOMPARE(spy.count(), heard ? 1 : 0);
    QCOMPARE(source.isDark(), heard);
}

void TestSystemAppearance::hintsReportLater()
{
    FakeSource source;
    SystemAppearance desktop(&source);
    ColorSchemeHints hints(&desktop);
    QSignalSpy spy(&hints, &ColorSchemeHints::colorSchemeChanged);
    QCOMPARE(hints.colorScheme(), ColorSchemeHints::Light);

    // A request is reported through the event loop, not at once.
    hints.setRequestedColorScheme(ColorSchemeHints::Dark);
    // Still the old scheme, as no event loop has run since the request; QTRY_COMPARE below runs
    // one.
    QCOMPARE(hints.colorScheme(), ColorSchemeHints::Light);
    QTRY_COMPARE(hints.colorScheme(), ColorSchemeHints::Dark);
    QCOMPARE(spy.count(), 1);

    // While a scheme is requested, the desktop's changes are not reported.
    source.announce(true);
    hints.setRequestedColorScheme(ColorSchemeHints::Light);
    QTRY_COMPARE(hints.colorScheme(), ColorSchemeHints::Light);
    // One report for each of the two requests; the desktop turning dark in between added none.
    QCOMPARE(spy.count(), 2);

    // Left to the desktop, its scheme is reported, and its changes follow.
    hints.setRequestedColorScheme(ColorSchemeHints::Unknown);
    QTRY_COMPARE(hints.colorScheme(), ColorSchemeHints::Dark);
    source.announce(false);
    QTRY_COMPARE(hints.colorScheme(), ColorSchemeHints::Light);
    // The four are the requests for dark and light, the return to the desktop's dark, and the
    // desktop's change to light.
    QCOMPARE(spy.count(), 4);
}

// The value is whatever follows "--appearance=" in the first argument that starts with exactly
// that. With no such argument the result is empty, and a value given as a separate argument is not
// picked up.
void TestSystemAppearance::appearanceArgument_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{"--url", "x"} << QString();
    QTest::newRow("empty value") << QStringList{"--appearance="} << QString();
    QTest::newRow("first wins") << QStringList{"--appearance=dark", "--appearance=light"} << "dark";
    QTest::newRow("after others") << QStringList{"-v", "--appearance=auto"} << "auto";
    QTest::newRow("unvalidated") << QStringList{"--appearance=Dark"} << "Dark";
    QTest::newRow("prefix case matters") << QStringList{"--Appearance=dark"} << QString();
    QTest::newRow("no equals sign") << QStringList{"--appearance", "dark"} << QString();
}

void TestSystemAppearance::appearanceArgument()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    // Slot 0 of the eight holds the program name and six arguments fill slots 1 to 6, so the last
    // slot stays null as the end of the array.
    QVERIFY(args.size() < 7);
    // Owns the bytes that appArgv points to, so it has to live until the QML object has been
    // created.
    std::vector<QByteArray> storage;
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    for (size_t i = 0; i < storage.size(); ++i)
        appArgv[i + 1] = storage[i].data();
    appArgc = int(storage.size()) + 1;

    // Made only now, with the arguments in place, because an engine does not look at them again.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
    QQmlComponent component(&engine);
    // The argument is copied to Theme.appearance on completion, so "dark" reflects the theme after
    // the argument has been applied. For "Dark" the value is kept as written and the colours stay
    // light.
    component.setData("import QtQml; import Themes; QtObject { property string value: Theme.appearanceArgument; "
                      "property bool dark: Theme.dark; Component.onCompleted: Theme.appearance = value }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    // Put back before the checks, which return early on failure: the slots after the first point
    // into storage that ends with this function.
    appArgc = 1;
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("value").toString(), expected);
    // Taken as given: only the exact "dark" turns the colours dark.
    QCOMPARE(object->property("dark").toBool(), expected == u"dark");
}

int main(int argc, char **argv)
{
    // The application gets the static array, while the real command line goes to QTest. It holds
    // appArgc by reference, so later changes to the count show up in arguments().
    QGuiApplication app(appArgc, appArgv);
    TestSystemAppearance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemappearance.moc"
