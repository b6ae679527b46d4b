// The required-update window's log line: each click of its enabled button
// writes one line and emits accepted() once, whatever the window says; a
// disabled button does neither.
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

// Guards the list of lines, since a message handler runs on whichever thread logs.
QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

// Keeps debug messages only but passes every type on, so warnings still reach the test's output.
// The lock ends before the forwarding, so the earlier handler never runs while it is held.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        if (type == QtDebugMsg)
            logged.append(message);
    }
    previousHandler(type, context, message);
}

// Counts whole-line matches; a line with anything added before or after the text is not counted.
int countOf(const QString &text)
{
    QMutexLocker lock(&logMutex);
    return int(std::count(logged.cbegin(), logged.cend(), text));
}

const char *const windowQml = R"(
import QtQuick
import Controls
WindowedDialog { visible: true }
)";

const QString line = QStringLiteral("Update recommended dialog accepted");

} // namespace

class TestWindowedDialogLog : public QObject
{
    Q_OBJECT

private slots:
    // The style has to be chosen before the first QML that imports the controls is loaded; a later
    // choice has no effect.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        previousHandler = qInstallMessageHandler(recordMessage);
    }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    // An empty string means the property is left alone, so the first row tests the dialog's own
    // texts.
    void clicks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("okText");
        QTest::newRow("defaults") << QString() << QString();
        QTest::newRow("other texts") << QStringLiteral("Something else entirely") << QStringLiteral("Go");
    }

    void clicks()
    {
        QFETCH(QString, text);
        QFETCH(QString, okText);
        {
            QMutexLocker lock(&logMutex);
            // The list outlives a row; without clearing, the second row would start at two lines
            // instead of none.
            logged.clear();
        }
        // Declared before the component and the object, so it is destroyed after both.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(&engine);
        component.setData(windowQml, QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/window.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(window);
        if (!text.isEmpty())
            window->setProperty("text", text);
        if (!okText.isEmpty())
            window->setProperty("okText", okText);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Connected by name because accepted() is looked up at run time on an object created from
        // QML.
        QSignalSpy accepted(window, SIGNAL(accepted()));

        QQuickItem *button = nullptr;
        const auto items = window->findChildren<QQuickItem *>();
        // Matched by class name through the whole object tree, which needs no private Qt header.
        // With several buttons the last one found is used.
        for (QQuickItem *item : items) {
            if (item->inherits("QQuickAbstractButton"))
                button = item;
        }
        QVERIFY(button);
        if (!okText.isEmpty())
            QCOMPARE(button->property("text").toString(), okText);
        // Scene coordinates are the window's own, as mouseClick() expects: a button of 80 by 30 at
        // (200, 100) is clicked at (240, 115).
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();

        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(countOf(line), 1);
        // Accepting leaves the window open, so the same button can be clicked again and must add
        // exactly one signal and one line.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(accepted.count(), 2);
        QCOMPARE(countOf(line), 2);
        QVERIFY(window->isVisible());

        // The third click lands on the same spot, and both counts must stay at two.
        window->setProperty("okEnabled", false);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
        QCOMPARE(accepted.count(), 2);
        QCOMPARE(countOf(line), 2);
    }
};

QTEST_MAIN(TestWindowedDialogLog)
#include "tst_windoweddialoglog.moc"
