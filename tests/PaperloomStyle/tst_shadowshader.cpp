#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

} // namespace

// The style's shadow comes with its shader compiled: showing one loads no
// shader compiler into the process (the compatibility module's effects
// brought one, some megabytes resident, into every window with a shadow).
class TestShadowShader : public QObject
{
    Q_OBJECT

private slots:
    void shadowLoadsNoShaderCompiler()
    {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("no /proc on this system");
        QVERIFY(!mapped("libQt6ShaderTools"));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport PaperloomStyle\n"
                          "Item {\n"
                          "  width: 200; height: 100\n"
                          "  RectangularShadow {\n"
                          "    x: 20; y: 20; width: 120; height: 40\n"
                          "    blur: 12; radius: 6; spread: 1; color: \"#40000000\"\n"
                          "  }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        QQuickWindow window;
        window.resize(200, 100);
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grabWindow();

        QFile shader(QStringLiteral(":/qt/qml/PaperloomStyle/shaders/rectangularshadow.frag.qsb"));
        QVERIFY(shader.open(QIODevice::ReadOnly));
        QVERIFY(shader.size() > 0);
        QVERIFY2(!mapped("libQt6ShaderTools"), "a shader compiler was loaded");
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestShadowShader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shadowshader.moc"
