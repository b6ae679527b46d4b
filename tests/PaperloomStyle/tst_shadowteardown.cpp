#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

#include <memory>

// Shadows still up when the program quits (an open dialog's and menu's, the
// shared tool tip's) go with the engine: they raise no error on their way
// out, which the log would keep once for every shadow at every quit. What is
// logged then comes after the engine, past what QTest looks at by itself.
namespace {

QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_messages << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class TestShadowTeardown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
        g_previous = qInstallMessageHandler(recordMessage);
    }

    void shadowsGoWithTheEngine()
    {
        {
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
            QQmlComponent component(&engine);
            component.setData("import QtQuick\nimport QtQuick.Controls\n"
                              "Window {\n"
                              "  width: 300; height: 300; visible: true\n"
                              "  Item { width: 40; height: 20; ToolTip.text: \"tip\"; ToolTip.visible: true }\n"
                              "  Dialog { id: dialog; title: \"Title\" }\n"
                              "  Menu { id: menu; MenuItem { text: \"Copy\" } }\n"
                              "  Component.onCompleted: { menu.open(); dialog.open() }\n"
                              "}\n",
                              QUrl());
            std::unique_ptr<QObject> window(component.create());
            QVERIFY2(window, qPrintable(component.errorString()));
            QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window.get())));
            QTest::qWait(300);
            QMutexLocker lock(&g_mutex);
            g_messages.clear();
        }
        QTest::qWait(0);
        QMutexLocker lock(&g_mutex);
        const QStringList errors = g_messages.filter(QStringLiteral("Error"), Qt::CaseInsensitive);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestShadowTeardown test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shadowteardown.moc"
