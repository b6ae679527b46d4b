// What a screen reader is told of a password field: its name, in either
// echo mode, and never its text; other fields keep Qt Quick's own names.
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
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        const QString qml = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Controls\n"
                                           "Window { width: 300; height: 100; visible: true\n"
                                           "property Item item: inner\n %1 }")
                                .arg(field.replace(QLatin1String("{"), QLatin1String("{ id: inner; width: 200; ")));
        component.setData(qml.toUtf8(), QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR
                                                                           "/tests/ui/Controls/password.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *item = root->property("item").value<QQuickItem *>();
        QVERIFY(item);
        item->setProperty("text", QStringLiteral("hunter2"));
        // A screen reader comes: the items report their roles and states (a
        // password field its password mode) from now on.
        QAccessible::setActive(true);

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QCOMPARE(bool(iface->state().passwordEdit), password);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Name).contains(QLatin1String("hunter2")));
        QVERIFY(!iface->text(QAccessible::Description).contains(QLatin1String("hunter2")));
    }
};

QTEST_MAIN(TestPasswordAccessible)
#include "tst_passwordaccessible.moc"
