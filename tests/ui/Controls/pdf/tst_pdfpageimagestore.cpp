#include "AppStorage/pdf/pdfstore.h"
#include "asyncpdfpageimage.h"

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <memory>

// The page image against the real document service: a page shown again at
// the same size comes from the store's recent renders without a new render.
class tst_PdfPageImageStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageShownAgainComesFromTheStore();
};

void tst_PdfPageImageStore::pageShownAgainComesFromTheStore()
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf"));
    PdfStore store(nullptr);
    store.init();
    QSignalSpy ready(&store, &PdfStore::documentReady);
    store.requestDocument(-1, -1, url);
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), 20000);

    QQuickWindow window;
    window.resize(400, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *image = new AsyncPdfPageImage(window.contentItem());
    image->setSize(QSizeF(306, 396));

    // Wired as the page holder wires it.
    connect(image, &AsyncPdfPageImage::requestPage, &store,
            [&](int page, QSize size, qlonglong stamp) { store.requestPage(url, page, size, stamp); });
    connect(image, &AsyncPdfPageImage::cancelRequestPage, &store,
            [&](qlonglong stamp) { store.cancelPageRequest(url, image->pageIndex(), stamp); });
    connect(&store, &PdfStore::pageRendered, image,
            [&](const QUrl &from, int page, QSize size, const QImage &picture, qlonglong stamp) {
                if (from == url && page == image->pageIndex())
                    image->renderPage(page, size, picture, stamp);
            });
    std::atomic<int> renders{0};
    connect(store.backend(), &PdfBackend::pageRendered, store.backend(),
            [&](const QUrl &, int, const QSize &, const QImage &, qlonglong) { ++renders; }, Qt::DirectConnection);

    image->setPageIndex(3);
    QTRY_COMPARE_WITH_TIMEOUT(image->status(), QQuickImageBase::Ready, 20000);
    QCOMPARE(renders.load(), 1);
    QCOMPARE(image->image().size(), QSize(306, 396));

    // A reused delegate passes through -1 to the same page at the same size.
    image->setPageIndex(-1);
    image->setPageIndex(3);
    QCOMPARE(image->status(), QQuickImageBase::Loading); // answered later, never inside the call
    QTRY_COMPARE_WITH_TIMEOUT(image->status(), QQuickImageBase::Ready, 20000);
    QCOMPARE(renders.load(), 1);

    // Another size is a new render.
    image->setSize(QSizeF(612, 792));
    QTRY_COMPARE_WITH_TIMEOUT(image->requestedSize(), QSize(612, 792), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(image->status(), QQuickImageBase::Ready, 20000);
    QCOMPARE(renders.load(), 2);
    store.shutdown();
}

QTEST_MAIN(tst_PdfPageImageStore)
#include "tst_pdfpageimagestore.moc"
