// "Open Quote Page" of a highlight card hands the share address to the
// desktop only when it is a web address: an https page opens; a file, our
// own scheme or an unknown scheme reach no handler at all.
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>
#include <memory>

namespace {

// The window's share property feeds the card's shareUrl through a binding, so a test can set the
// address from C++ after the window is created. The other properties are fixed filler values.
const char *const cardQml = R"(
import QtQuick
import Controls
Window {
    width: 700; height: 500; visible: true
    property alias card: card
    property string share: ""
    HighlightCard {
        id: card
        width: 600
        localId: 1; remoteId: 2; quoteText: "q"; quoteImageUrl: ""; quoteImageWidth: 0; quoteImageHeight: 0
        isAreaHighlight: false; note: ""; color: "#fed000"; tags: []; addedAt: 0
        shareUrl: share; openUrl: ""; bookTitle: "T"; bookAuthor: "A"; bookCoverUrl: ""
        bookBlurhash: ""; bookIsArticle: false
    }
}
)";

} // namespace

// Stands in for the desktop: QDesktopServices calls open() by its name, which is why it has to be
// a slot.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestHighlightCardLinks : public QObject
{
    Q_OBJECT

private:
    // The handlers hold on to this object between initTestCase() and cleanupTestCase(), so it is a
    // member and not a local of either.
    UrlRecorder recorder;
    // Covers the scheme of each row in openQuotePage_data(). A row with a new scheme needs an
    // entry here, or an opened address would go to the real desktop and not be counted.
    const QStringList schemes{ u"https"_qs, u"http"_qs, u"file"_qs, u"paperloom"_qs, u"foo"_qs,
                               u"javascript"_qs };

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    }

    // The handlers are global to the process, so they are removed before the recorder is
    // destroyed.
    void cleanupTestCase()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void openQuotePage_data()
    {
        QTest::addColumn<QString>("share");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << u"https://example.org/q/12"_qs << true;
        QTest::newRow("http") << u"http://example.org/q/12"_qs << true;
        QTest::newRow("file") << u"file:///etc/passwd"_qs << false;
        QTest::newRow("own scheme") << u"paperloom://reader/1/x"_qs << false;
        QTest::newRow("unknown scheme") << u"foo://bar"_qs << false;
        QTest::newRow("script") << u"javascript:alert(1)"_qs << false;
    }

    void openQuotePage()
    {
        QFETCH(QString, share);
        QFETCH(bool, opens);
        // The recorder is shared by the rows; without this an address opened by one row would
        // count in the next.
        recorder.opened.clear();

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(cardQml, QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/card.qml")));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        window->setProperty("share", share);
        auto *card = window->property("card").value<QObject *>();
        QVERIFY(card);
        // Found by its objectName, which has to stay the same in the card's QML.
        auto *item = card->findChild<QObject *>(u"highlightOpenQuote"_qs);
        QVERIFY(item);
        // Registered before the trigger, as the warning may come at once. It also makes the
        // warning a requirement: the row fails if no message matching "not opened" arrives.
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not opened"_qs));
        // Emits the item's triggered signal, as choosing it would, without opening a menu.
        QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.opened.size(), opens ? 1 : 0, 200);
        // For the refused rows the comparison above holds at once with 0, so this wait gives a
        // late call time to show up before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(recorder.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(recorder.opened.first(), QUrl(share));
    }
};

QTEST_MAIN(TestHighlightCardLinks)
#include "tst_highlightcardlinks.moc"
