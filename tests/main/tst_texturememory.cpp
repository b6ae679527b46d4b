// The texture atlas of a window, as the program's start-up sets it: a reader's
// window of 1280 x 800 would otherwise make one of 2048 x 1024 (8 MiB of
// texture) for its first icon. Runs on the X server, where the scene graph
// draws through OpenGL as the program's windows do.

#include "texturememory.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGTexture>
#include <QtTest/QtTest>

#include <memory>

namespace {

// The size of the atlas that a small picture goes into in a fresh window of
// the given size; invalid when it goes into none.
QSize atlasOfAFreshWindow(const QSize &windowSize)
{
    QQuickWindow window;
    window.resize(windowSize);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    if (!window.isSceneGraphInitialized())
        QTest::qWait(100);
    QImage picture(64, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(picture, QQuickWindow::TextureCanUseAtlas));
    if (!texture || !texture->isAtlasTexture())
        return {};
    const QRectF part = texture->normalizedTextureSubRect();
    return QSize(qRound(picture.width() / part.width()), qRound(picture.height() / part.height()));
}

} // namespace

class TextureMemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void atlas_data()
    {
        QTest::addColumn<QByteArray>("userWidth");
        QTest::addColumn<QByteArray>("userHeight");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("the program's") << QByteArray() << QByteArray() << Startup::TextureAtlasSize;
        QTest::newRow("the user's, kept") << QByteArray("256") << QByteArray("512") << QSize(256, 512);
    }

    void atlas()
    {
        QFETCH(QByteArray, userWidth);
        QFETCH(QByteArray, userHeight);
        QFETCH(QSize, expected);
        qunsetenv("QSG_ATLAS_WIDTH");
        qunsetenv("QSG_ATLAS_HEIGHT");
        if (!userWidth.isEmpty())
            qputenv("QSG_ATLAS_WIDTH", userWidth);
        if (!userHeight.isEmpty())
            qputenv("QSG_ATLAS_HEIGHT", userHeight);
        Startup::boundTextureAtlas();
        QCOMPARE(atlasOfAFreshWindow(QSize(1280, 800)), expected);
        // 2 MiB at most, whatever the window's size.
        QCOMPARE(atlasOfAFreshWindow(QSize(1900, 1050)), expected);
    }
};

int main(int argc, char **argv)
{
    // The program's windows draw through OpenGL, rendered on the thread of
    // the window so that its textures can be looked at here.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    TextureMemoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_texturememory.moc"
