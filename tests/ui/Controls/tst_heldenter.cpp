// A held Return or Enter repeats its key press; a library card or a lending
// book activates once per press, not once per repeat (holding Enter on a
// library card would join the library and push its page again and again).
#include <memory>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The two tests differ in when a click is due: cards and books click on the press itself, a Button
// on the release. Each one sends hand-made key events to a real window, since only those can carry
// the auto-repeat flag at will.
class TestHeldEnter : public QObject
{
    Q_OBJECT

private slots:
    // The style has to be chosen before the first Qt Quick Controls type is loaded; a later call
    // would have no effect.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("PaperloomStyle")); }

    // Return and Enter are different key codes, so each type is tried with both.
    void onceWhileHeld_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("key");
        QTest::newRow("card, return") << QStringLiteral("LibraryCard { name: \"L\" }") << int(Qt::Key_Return);
        QTest::newRow("card, enter") << QStringLiteral("LibraryCard { name: \"L\" }") << int(Qt::Key_Enter);
        QTest::newRow("book, return") << QStringLiteral("LendingBookItem { title: \"B\" }") << int(Qt::Key_Return);
        QTest::newRow("book, enter") << QStringLiteral("LendingBookItem { title: \"B\" }") << int(Qt::Key_Enter);
    }

    void onceWhileHeld()
    {
        QFETCH(QString, type);
        QFETCH(int, key);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        // The item is declared inside a window that exposes it as "item". The replace slips an id
        // in after the opening brace, so LibraryCard { name: "L" } becomes LibraryCard { id:
        // inner; name: "L" }. It looks for a brace followed by a space, so a new row has to be
        // written that way.
        const QString qml = QStringLiteral("import QtQuick\nimport Controls\n"
                                           "Window { width: 400; height: 400; visible: true\n"
                                           "property Item item: inner\n %1 }")
                                .arg(type.replace(QLatin1String("{ "), QLatin1String("{ id: inner; ")));
        // The URL is the base for relative names and appears in error messages; the QML itself
        // comes from the string.
        component.setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/held.qml")));
        // Declared after the engine, so it is destroyed before the engine that its objects depend
        // on.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *item = root->property("item").value<QQuickItem *>();
        QVERIFY(item);
        // The window passes key events to its active focus item; without focus the presses would
        // not reach the item and the count would stay at 0.
        item->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(item->hasActiveFocus());
        // The string form of the signal is needed because the item is known here only as a
        // QQuickItem, which declares no clicked().
        QSignalSpy clicked(item, SIGNAL(clicked()));

        const auto press = [&](bool repeat) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"), repeat);
            QCoreApplication::sendEvent(window, &event);
        };
        // One real press and five repeats, then the release: six press events, one click.
        press(false);
        for (int i = 0; i < 5; ++i)
            press(true);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(window, &release);
        QCOMPARE(clicked.count(), 1);

        // The count rises to 2 with no second release sent, which shows that the press activates,
        // and that the earlier release made the item ready for a new one.
        press(false);
        QCOMPARE(clicked.count(), 2);
    }

    // A button pressed by Return, as by Space, is clicked on the release;
    // the repeats of a held key (release and press pairs) click nothing.
    void buttonOnceWhileHeld_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void buttonOnceWhileHeld()
    {
        QFETCH(int, key);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\n"
                          "Window { width: 400; height: 400; visible: true\n"
                          "property Item item: inner\n Button { id: inner; text: \"Read\" } }",
                          QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/held.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *item = root->property("item").value<QQuickItem *>();
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(item->hasActiveFocus());
        QSignalSpy clicked(item, SIGNAL(clicked()));

        const auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, key, Qt::NoModifier, QStringLiteral("\r"), repeat);
            QCoreApplication::sendEvent(window, &event);
        };
        send(QEvent::KeyPress, false);
        // Here a repeat is a release and a press, both flagged as auto-repeat. A button that
        // ignored the flag would click on each of the five releases.
        for (int i = 0; i < 5; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        QCOMPARE(clicked.count(), 0);
        // The first release without the flag is the one that clicks.
        send(QEvent::KeyRelease, false);
        QCOMPARE(clicked.count(), 1);

        // A full press and release after the held key clicks again, so the repeats leave no stuck
        // state behind.
        send(QEvent::KeyPress, false);
        send(QEvent::KeyRelease, false);
        QCOMPARE(clicked.count(), 2);
    }
};

QTEST_MAIN(TestHeldEnter)
#include "tst_heldenter.moc"
