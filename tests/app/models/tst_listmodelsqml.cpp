// The list models as QML reaches them through the module: creatable types,
// the catalogue singleton owned by native code, the paged models' base
// reachable only through its subclasses.

#include "models/bookcatalog.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

// A statically linked QML module needs this reference to be pulled into the executable; without it
// the import of PaperloomDesktop would not resolve.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)

class TestListModelsQml : public QObject
{
    Q_OBJECT

private slots:
    // One probe object declares a property for each type, so a single unregistered or uncreatable
    // type fails the whole component and the test stops at the null check.
    void typesReachQml()
    {
        // Stored before the engine exists because keptTitle is evaluated while the probe is
        // created. The two ids differ, so the lookup by remote id 5 and the later one by local id
        // 50 each prove their own key.
        BookCatalog::instance()->rememberBook(QJsonObject{{"remote_id", 5}, {"local_id", 50}, {"title", "Kept"}});
        {
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlComponent component(&engine);
            component.setData(
                "import QtQml\n"
                "import PaperloomDesktop\n"
                "QtObject {\n"
                "property BookSearchModel books: BookSearchModel { searchQuery: ({ sort: 'title-asc' }) }\n"
                "property LendingLibrariesModel libraries: LendingLibrariesModel {}\n"
                "property LendingBooksModel lent: LendingBooksModel { loadsMoreAsAsked: true }\n"
                "property LibraryHighlightsModel highlights: LibraryHighlightsModel {}\n"
                "property LibraryReviewsModel reviews: LibraryReviewsModel {}\n"
                "property BookHighlightsModel bookHighlights: BookHighlightsModel { localBookId: 3 }\n"
                "property ReadingPositionModel positions: ReadingPositionModel {}\n"
                "property ReadingTimeTracker tracker: ReadingTimeTracker { localBookId: -1 }\n"
                "property QtObject catalog: BookCatalog\n"
                "property string keptTitle: BookCatalog.metadataForRemoteId(5).title\n"
                "property int localIdRole: BookSearchModel.LocalIdRole\n"
                "property int bookRole: LendingBooksModel.BookRole\n"
                "property var requested: []\n"
                "property Connections librariesWatch: Connections {\n"
                "  target: libraries\n"
                "  function onPageRequested(page, requestId, query) { requested.push(requestId) }\n"
                "}\n"
                "function loadLibraries() { libraries.load({ joined: true }); return libraries.isFetching && !libraries.loaded }\n"
                "property string details: lent.details({ language: 'fr' }).language\n"
                "}\n",
                QUrl(QStringLiteral("qrc:/test/Probe.qml")));
            // Declared after the engine, so the probe is destroyed first when the scope closes.
            // create() returns null if the QML did not compile, and errorString() then gives the
            // reason.
            std::unique_ptr<QObject> probe(component.create());
            QVERIFY2(probe, qPrintable(component.errorString()));
            QCOMPARE(probe->property("catalog").value<QObject *>(), BookCatalog::instance());
            // CppOwnership keeps the engine from deleting the catalogue, which the check after
            // this scope relies on.
            QCOMPARE(QJSEngine::objectOwnership(BookCatalog::instance()), QJSEngine::CppOwnership);
            QCOMPARE(probe->property("keptTitle").toString(), "Kept");
            QCOMPARE(probe->property("localIdRole").toInt(), 257);
            QCOMPARE(probe->property("bookRole").toInt(), 263);
            QCOMPARE(probe->property("details").toString(), "French");
            // A QML function without type annotations returns a QVariant, so the receiving
            // variable must be one. It holds true only if load() sets the fetching state before it
            // returns.
            QVariant fetching;
            QVERIFY(QMetaObject::invokeMethod(probe.get(), "loadLibraries", Q_RETURN_ARG(QVariant, fetching)));
            QCOMPARE(fetching.toBool(), true);
            // The first load has had no answer, yet the second still emits its own request, hence
            // two entries.
            QVERIFY(QMetaObject::invokeMethod(probe.get(), "loadLibraries"));
            QCOMPARE(probe->property("requested").toList().size(), 2);
            // The bound exceeds 32 bits, so the id must be read as a long long.
            QVERIFY(probe->property("requested").toList().at(0).toLongLong() > 3000000000000LL);
        }
        // The engine is gone; the catalogue and what it keeps are not.
        QCOMPARE(BookCatalog::instance()->metadataForLocalId(50).value("title").toString(), "Kept");
    }

    // The type is rejected while the component compiles, so no create() call is needed.
    // typesReachQml uses the same import path and shows that the module itself resolves.
    void baseIsNotCreatable()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport PaperloomDesktop\nPagesModel {}\n",
                          QUrl(QStringLiteral("qrc:/test/Base.qml")));
        QVERIFY(component.isError());
    }
};

QTEST_MAIN(TestListModelsQml)
#include "tst_listmodelsqml.moc"
