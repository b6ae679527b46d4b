#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

// The program's own QML modules are linked in statically.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)
Q_IMPORT_QML_PLUGIN(LoginWizardPlugin)
Q_IMPORT_QML_PLUGIN(TtsPlugin)

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationVersion(QStringLiteral(PAPERLOOM_VERSION));
    QGuiApplication app(argc, argv);

    QQmlApplicationEngine engine;
    // Plug-ins (Core, Controls, Themes, PaperloomStyle) sit in qml/ beside the program.
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/qml"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/PaperloomDesktop/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
