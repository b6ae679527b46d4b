// QML and native code reach one and the same DataStore.

#include "AppStorage/datastore.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

// Loads small QML documents through an engine and checks that the DataStore they name is the
// object DataStore::instance() gives to native code: one test reads the probe's properties back
// and compares pointers, the other calls from QML and watches for the native signal. Both work on
// the same instance, and neither opens a library. The plugin is imported statically so that the
// engine can find the module under its resource path.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)

class TestDataStoreQml : public QObject
{
    Q_OBJECT

private slots:
    void qmlSeesTheNativeSingleton()
    {
        {
            // The inner scope ends the engine's life before the last check; an engine that owned
            // the singleton would delete it there.
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlComponent component(&engine);
            component.setData(
                "import QtQml\n"
                "import PaperloomDesktop\n"
                "QtObject {\n"
                "property QtObject store: DataStore\n"
                "property bool ready: DataStore.ready\n"
                "property bool accountUsed: DataStore.accountUsed\n"
                "property QtObject settings: DataStore.settings\n"
                "property QtObject bookmarks: DataStore.bookmarks\n"
                "property bool canRead: DataStore.canReadAloud(\n"
                "DataStore.calculateVoiceParameters([{ identifier: \"B\", lang: \"de-DE\" }], \"de\"))\n"
                "}\n",
                QUrl(QStringLiteral("qrc:/test/Probe.qml")));
            std::unique_ptr<QObject> probe(component.create());
            QVERIFY2(probe, qPrintable(component.errorString()));
            QCOMPARE(probe->property("store").value<QObject *>(), DataStore::instance());
            QCOMPARE(probe->property("settings").value<QObject *>(), DataStore::instance()->settings());
            QCOMPARE(probe->property("bookmarks").value<QObject *>(), DataStore::instance()->bookmarks());
            // With no library opened, ready is still false, while accountUsed already answers
            // true.
            QCOMPARE(probe->property("ready").toBool(), false);
            QCOMPARE(probe->property("accountUsed").toBool(), true);
            QCOMPARE(probe->property("canRead").toBool(), true);
            QCOMPARE(QJSEngine::objectOwnership(DataStore::instance()), QJSEngine::CppOwnership);
        }
        // The engine is gone; the store is not.
        QVERIFY(DataStore::instance()->settings());
    }

    void qmlCallsReachTheStore()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\n"
            "import PaperloomDesktop\n"
            "QtObject {\n"
            "function refuse() { DataStore.addBookFiles(1, [\"https://example.org/a.epub\"]) }\n"
            "}\n",
            QUrl(QStringLiteral("qrc:/test/Caller.qml")));
        std::unique_ptr<QObject> caller(component.create());
        QVERIFY2(caller, qPrintable(component.errorString()));
        QSignalSpy refused(DataStore::instance(), &DataStore::bookFileNotAdded);
        QMetaObject::invokeMethod(caller.get(), "refuse");
        // The answer may come through the event loop, so the count is waited for. Argument 1 is
        // the reason: a web address instead of a local file gives "unsupported".
        QTRY_COMPARE(refused.count(), 1);
        QCOMPARE(refused.first().at(1).toString(), QStringLiteral("unsupported"));
    }
};

QTEST_MAIN(TestDataStoreQml)
#include "tst_datastoreqml.moc"
