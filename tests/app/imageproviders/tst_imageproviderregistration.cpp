/*
 * Registers the application's image providers on a real QML engine and loads small QML scenes to
 * see which pictures arrive. One test finds each provider under its name, uses two of them from
 * the first QML loaded and checks that the engine deletes them. The other runs two local HTTP
 * servers and checks that the engine fetches pictures from the configured service alone. In both,
 * registerOn comes before any QML is created, and the network manager is declared first so that it
 * outlives the engine.
 */
#include "blurhashimageprovider.h"
#include "cachedasyncimageprovider.h"
#include "comicpageimageprovider.h"
#include "comictestsupport.h"
#include "fakeservice.h"
#include "imageproviders.h"

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkAccessManager>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

class TestImageProviderRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void registeredBeforeQmlLoads()
    {
        QNetworkAccessManager manager;
        // Declared outside the engine's block, so it can show afterwards that the provider was
        // deleted: a QPointer turns null with its object.
        QPointer<QQmlImageProviderBase> cached;
        {
            QQmlApplicationEngine engine;
            ImageProviders::registerOn(&engine, &manager);
            // The cast gives null both for a name that isn't registered and for a provider of
            // another type, so one check covers both.
            QVERIFY(dynamic_cast<CachedAsyncImageProvider *>(engine.imageProvider("cached")));
            QVERIFY(dynamic_cast<BlurHashImageProvider *>(engine.imageProvider("blurhash")));
            QVERIFY(dynamic_cast<ComicPageImageProvider *>(engine.imageProvider("comic")));
            cached = engine.imageProvider("cached");

            // The first QML loaded already gets its images from them.
            QQmlComponent component(&engine);
            component.setData("import QtQuick\n"
                              "Item {\n"
                              "  property Image placeholder: Image { source: \"image://blurhash/00AAAA/6/4\" }\n"
                              "  property Image page: Image { source: \"image://comic/0/0\" }\n"
                              "}\n",
                              QUrl(QStringLiteral("qrc:/registration.qml")));
            std::unique_ptr<QObject> root(component.create());
            QVERIFY2(root, qPrintable(component.errorString()));
            auto *placeholder = root->property("placeholder").value<QObject *>();
            auto *page = root->property("page").value<QObject *>();
            QTRY_COMPARE_WITH_TIMEOUT(placeholder->property("status").toInt(), 1 /* Image.Ready */, 10000);
            // The last two parts of the blurhash id are width and height: 6/4 gives a 6x4 picture.
            QCOMPARE(placeholder->property("sourceSize").toSize(), QSize(6, 4));
            // No book is added in this program, so key 0 has no page and the image must end in an
            // error.
            QTRY_COMPARE_WITH_TIMEOUT(page->property("status").toInt(), 3 /* Image.Error */, 10000);
        }
        // The engine owned the providers.
        QVERIFY(cached.isNull());
    }

    // A picture the engine fetches itself (a library's logo names a web
    // address) comes from the service's hosts alone: another service of
    // this computer is never reached.
    void enginePicturesFromTheServiceAlone()
    {
        FakeService service;
        FakeService other;
        QVERIFY(service.start() && other.start());
        const QByteArray logo = ComicTest::png(QSize(8, 8));
        // Both hosts would serve the same picture, so the address is the one thing that can make
        // the results differ.
        for (FakeService *host : {&service, &other})
            host->on("GET", QStringLiteral("logos/1.png"),
                     [logo](const FakeRequest &) { return FakeResponse::bytes(logo, "image/png"); });
        QSettings settings;
        // Stored and synced before registerOn, so the service's addresses are in place whenever
        // they are read.
        settings.setValue(QStringLiteral("service/apiUrl"), service.url().toString());
        settings.setValue(QStringLiteral("service/webUrl"), service.url().toString());
        settings.sync();

        QNetworkAccessManager manager;
        QQmlApplicationEngine engine;
        ImageProviders::registerOn(&engine, &manager);
        QQmlComponent component(&engine);
        // Keeps the scheme, host and port of the server and replaces just the path.
        const auto address = [](const FakeService &host) {
            QUrl url = host.url();
            url.setPath(QStringLiteral("/logos/1.png"));
            return url.toString();
        };
        component.setData(QStringLiteral("import QtQuick\n"
                                         "Item {\n"
                                         "  property Image ours: Image { source: \"%1\" }\n"
                                         "  property Image theirs: Image { source: \"%2\" }\n"
                                         "}\n")
                              .arg(address(service), address(other))
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/logos.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *ours = root->property("ours").value<QObject *>();
        auto *theirs = root->property("theirs").value<QObject *>();
        QTRY_COMPARE_WITH_TIMEOUT(ours->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(theirs->property("status").toInt(), 3 /* Image.Error */, 10000);
        // An error status could also follow a request that failed. Zero requests shows that none
        // was sent.
        QCOMPARE(other.requests().size(), 0);
        QCOMPARE(service.requestCount("GET", QStringLiteral("logos/1.png")), 1);
    }
};

// The tests are defined inside the class, but its moc output is still needed here for QtTest to
// find and run the slots.
QTEST_MAIN(TestImageProviderRegistration)
#include "tst_imageproviderregistration.moc"
