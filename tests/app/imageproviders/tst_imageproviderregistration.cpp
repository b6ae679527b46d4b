#include "blurhashimageprovider.h"
#include "cachedasyncimageprovider.h"
#include "comicpageimageprovider.h"
#include "imageproviders.h"

#include <QtCore/QPointer>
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
        QPointer<QQmlImageProviderBase> cached;
        {
            QQmlApplicationEngine engine;
            ImageProviders::registerOn(&engine, &manager);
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
            QCOMPARE(placeholder->property("sourceSize").toSize(), QSize(6, 4));
            QTRY_COMPARE_WITH_TIMEOUT(page->property("status").toInt(), 3 /* Image.Error */, 10000);
        }
        // The engine owned the providers.
        QVERIFY(cached.isNull());
    }
};

QTEST_MAIN(TestImageProviderRegistration)
#include "tst_imageproviderregistration.moc"
