// The one log line of a book card: a cancel or removal asked for from the
// book's details popup is logged with the book's id; the same request raised
// by anyone else (a cover badge) is not.
#include <QtCore/QMutex>
#include <algorithm>
#include <memory>
#include <QtCore/QStringList>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Records Qt's log messages in a list while a window with one book card is loaded, then raises the
// same cancel signal first on the card and then on its details popup, counting matching messages
// after each. The list is never cleared, so the counts are running totals and the order of the two
// steps matters. The handler is a plain function without an object, hence the state at file level.
QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // Qt calls the handler on whichever thread logs. The lock covers the append alone and is
        // released before the previous handler does its output.
        QMutexLocker lock(&logMutex);
        logged.append(message);
    }
    previousHandler(type, context, message);
}

// Counts messages that contain the text, not occurrences: a message holding it twice counts once.
int countOf(const QString &text)
{
    QMutexLocker lock(&logMutex);
    return int(std::count_if(logged.cbegin(), logged.cend(),
                             [&](const QString &m) { return m.contains(text); }));
}

// The two ids differ on purpose of the check: the expected line ends in 42, so a line with localId
// 7 would not match.
const char *const cardQml = R"(
import QtQuick
import Controls
Window {
    width: 640; height: 480; visible: true
    property alias book: book
    BookItem {
        id: book
        localId: 7; remoteId: 42; title: "T"; authorName: "A"; summary: ""; publishedAt: ""
        publisherName: ""; coverUrl: ""; blurhash: ""; language: ""; format: ""; contentType: ""
        cover: ({}); categories: []; tags: []; downloadSize: -1; isForExport: false
        isDownloaded: true; expires_at: ""; path: ""; upload: ({}); series: []; isArticle: false
        sourceUrl: ""; loanSource: ({}); returnable: false
    }
}
)";

} // namespace

class TestBookItemLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        // The returned handler is kept so that recordMessage() can pass messages on and
        // cleanupTestCase() can put it back.
        previousHandler = qInstallMessageHandler(recordMessage);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void cancelFromPopupIsLoggedOnce()
    {
        // Declared before the window, so it is destroyed after it.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(cardQml, QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/card.qml")));
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *book = window->property("book").value<QObject *>();
        QVERIFY(book);
        QSignalSpy cancels(book, SIGNAL(cancelOrRemoveFromDevice()));

        // Must match the logged text character for character, both spaces before the id included.
        const QString line = QStringLiteral("canceled downloaging of book:  42");
        // Raised by the card itself (as a cover badge does): no line.
        QMetaObject::invokeMethod(book, "cancelOrRemoveFromDevice");
        QCOMPARE(cancels.count(), 1);
        // Searches without the id, so a line with any id would fail this.
        QCOMPARE(countOf(QStringLiteral("canceled downloaging")), 0);

        QMetaObject::invokeMethod(book, "openDetails");
        auto *loader = book->findChild<QObject *>(QStringLiteral("detailsLoader"));
        QVERIFY(loader);
        // A Loader's item is null until its content is loaded, so the popup is fetched after
        // openDetails.
        auto *popup = loader->property("item").value<QObject *>();
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "cancelOrRemoveFromDevice");
        // The spy watches the card, so going from 1 to 2 shows that the popup's signal reached the
        // card exactly once.
        QCOMPARE(cancels.count(), 2);
        QCOMPARE(countOf(QStringLiteral("canceled downloaging")), 1);
        // Together with the total above, this proves that the single line carries the right id.
        QCOMPARE(countOf(line), 1);
    }
};

QTEST_MAIN(TestBookItemLog)
#include "tst_bookitemlog.moc"
