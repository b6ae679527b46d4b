// What a screen reader is told of a password field: its name, in either
// echo mode, and never its text while its echo hides it; other fields keep
// Qt Quick's own names and hand out their text.
#include <memory>
#include <QtGui/QAccessible>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

class TestPasswordAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
    }

    void cleanup() { QAccessible::setActive(false); }

    // The item of a field declared in a window of its own, shown, its text
    // set to "hunter2", with a screen reader there.
    static QQuickItem *shownField(QQmlEngine &engine, std::unique_ptr<QObject> &root, QString field)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        const QString qml = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Controls\n"
                                           "Window { width: 300; height: 100; visible: true\n"
                                           "property Item item: inner\n %1 }")
                                .arg(field.replace(QLatin1String("{"), QLatin1String("{ id: inner; width: 200; ")));
        component.setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR
                                                                           "/tests/ui/Controls/password.qml")));
        root.reset(component.create());
        if (!root) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!QTest::qWaitForWindowExposed(window))
            return nullptr;
        auto *item = root->property("item").value<QQuickItem *>();
        if (!item)
            return nullptr;
        item->setProperty("text", QStringLiteral("hunter2"));
        // A screen reader comes: the items report their roles and states (a
        // password field its password mode) from now on.
        QAccessible::setActive(true);
        return item;
    }

    // What Qt's accessibility answers for such a field.
    static QAccessibleInterface *shownFieldInterface(QQmlEngine &engine, std::unique_ptr<QObject> &root,
                                                     const QString &field)
    {
        QQuickItem *item = shownField(engine, root, field);
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    void named_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("password");
        QTest::newRow("password field") << QStringLiteral("PasswordField {}") << "Password" << true;
        QTest::newRow("its own name") << QStringLiteral("PasswordField { accessibleName: \"Account password\" }")
                                      << "Account password" << true;
        QTest::newRow("revealed") << QStringLiteral("PasswordField { revealed: true }") << "Password" << false;
        QTest::newRow("other field") << QStringLiteral("TextField { Accessible.name: \"Email\" }") << "Email" << false;
    }

    void named()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(bool, password);
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        QAccessibleInterface *iface = shownFieldInterface(engine, root, field);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(bool(iface->state().passwordEdit), password);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Name).contains(QLatin1String("hunter2")));
        QVERIFY(!iface->text(QAccessible::Description).contains(QLatin1String("hunter2")));
    }

    // What the text interface hands a client, as AT-SPI's Text passes it
    // on: the whole text, the line and the word at the start, the value;
    // nothing while the echo hides the text, the text while it shows it.
    // The length stays, as the bullets show it.
    void textHandedOut_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("hidden");
        // As many characters as the field draws.
        QTest::addColumn<int>("characters");
        QTest::newRow("password field") << QStringLiteral("PasswordField {}") << true << 7;
        QTest::newRow("password field revealed") << QStringLiteral("PasswordField { revealed: true }") << false << 7;
        QTest::newRow("masked field") << QStringLiteral("TextField { echoMode: TextInput.Password }") << true << 7;
        QTest::newRow("field without echo") << QStringLiteral("TextField { echoMode: TextInput.NoEcho }") << true
                                            << 0;
        QTest::newRow("masked while not edited")
            << QStringLiteral("TextField { echoMode: TextInput.PasswordEchoOnEdit }") << true << 7;
        QTest::newRow("plain field") << QStringLiteral("TextField { Accessible.name: \"Email\" }") << false << 7;
    }

    void textHandedOut()
    {
        QFETCH(QString, field);
        QFETCH(bool, hidden);
        QFETCH(int, characters);
        QQmlEngine engine;
        std::unique_ptr<QObject> root;
        QAccessibleInterface *iface = shownFieldInterface(engine, root, field);
        QVERIFY(iface);
        QObject *item = iface->object();
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        const QString expected = hidden ? QString() : QStringLiteral("hunter2");
        QCOMPARE(text->text(0, 7), expected);
        QCOMPARE(text->text(0, 3), hidden ? QString() : QStringLiteral("hun"));
        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), expected);
        QCOMPARE(text->textAtOffset(0, QAccessible::WordBoundary, &start, &end), expected);
        QCOMPARE(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end),
                 hidden ? QString() : QStringLiteral("u"));
        QCOMPARE(text->textBeforeOffset(3, QAccessible::CharBoundary, &start, &end),
                 hidden ? QString() : QStringLiteral("n"));
        QCOMPARE(iface->text(QAccessible::Value), expected);
        QCOMPARE(text->characterCount(), characters);
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Help})
            QVERIFY(!iface->text(kind).contains(QLatin1String("hunter")) || !hidden);

        // Shown and hidden again as the echo changes, on the same interface.
        item->setProperty("echoMode", hidden ? 0 : 2);
        QCOMPARE(text->text(0, 7), hidden ? QStringLiteral("hunter2") : QString());
        item->setProperty("echoMode", hidden ? 2 : 0);
        QCOMPARE(text->text(0, 7), expected);
    }
};

QTEST_MAIN(TestPasswordAccessible)
#include "tst_passwordaccessible.moc"
