// Files dragged onto the add-books dialog: a drag that carries no URLs is
// refused and leaves the drop zone as it was; the URLs of a drop are handed
// on, every one of them, whatever they point at.
#include <memory>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Gives each test its own QML engine and a window with the dialog open, sends drag events straight
// to that window, and reads the outcome from the event's accepted flag, the drop zone's properties
// and the dialog's filesChosen signal. init() has to find the dialog and the zone first, since
// zoneCentre() and the tests use both pointers unchecked; Qt Test skips the test function when a
// check in init() fails. cleanup() then destroys window and engine, so no drag state reaches the
// next test.
const char *const dialogQml = R"(
import QtQuick
import Controls
Window {
    width: 900; height: 800; visible: true
    property alias dialog: dialog
    AddBooksDialog { id: dialog }
}
)";

// Searches depth first through the visual children, the root included. The first match wins, and
// null means that no item has the name.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// What the signal carried, whichever form the engine gave the list in.
QList<QUrl> urlsOf(QVariant value)
{
    // Unwrapping comes first, because toVariant() may itself yield a typed URL list, which the
    // next check then catches.
    if (value.userType() == qMetaTypeId<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    if (value.userType() == qMetaTypeId<QList<QUrl>>())
        return value.value<QList<QUrl>>();
    QList<QUrl> urls;
    // A value that is no list gives an empty result here, so the caller's comparison fails.
    for (const QVariant &item : value.toList())
        urls.append(item.toUrl());
    return urls;
}

} // namespace

class TestAddBooksDrop : public QObject
{
    Q_OBJECT

private:
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_window;
    // This pointer and m_zone are borrowed from the window's object tree. They dangle after
    // cleanup() until the next init() sets them again.
    QObject *m_dialog = nullptr;
    QQuickItem *m_zone = nullptr;

    // Events sent to a window use scene coordinates. An unscaled 400 x 200 zone at scene position
    // (250, 300) has its local centre at (200, 100), which maps to (450, 400).
    QPoint zoneCentre() const
    {
        return m_zone->mapToScene(QPointF(m_zone->width() / 2, m_zone->height() / 2)).toPoint();
    }

private slots:
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("PaperloomStyle")); }

    void init()
    {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QQmlComponent component(m_engine);
        // The QML text comes from dialogQml; the URL is the base for relative paths and appears in
        // error messages.
        component.setData(dialogQml, QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_SOURCE_DIR "/tests/ui/Controls/drop.qml")));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_dialog = m_window->property("dialog").value<QObject *>();
        QVERIFY(m_dialog);
        QVERIFY(QMetaObject::invokeMethod(m_dialog, "open"));
        // Polled, since the dialog need not be fully open when open() returns.
        QTRY_VERIFY(m_dialog->property("opened").toBool());
        auto *window = qobject_cast<QQuickWindow *>(m_window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_zone = findItem(window->contentItem(), QStringLiteral("dropZone"));
        QVERIFY(m_zone);
    }

    void cleanup()
    {
        // The window goes before the engine that its QML objects depend on.
        m_window.reset();
        delete m_engine;
        m_engine = nullptr;
    }

    void dragWithoutUrlsIsRefused()
    {
        auto *window = qobject_cast<QQuickWindow *>(m_window.get());
        // The string form of SIGNAL is needed because a signal declared in QML has no C++ member
        // pointer.
        QSignalSpy chosen(m_dialog, SIGNAL(filesChosen(QVariant)));
        const QColor before = m_zone->property("color").value<QColor>();

        QMimeData text;
        text.setText(QStringLiteral("just some text"));
        QDragEnterEvent enter(zoneCentre(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(m_zone->property("dragOver").toBool(), false);
        QCOMPARE(m_zone->property("color").value<QColor>(), before);

        // The drop is sent although the enter was refused, so a handler that ignores the refusal
        // would show up in the spy.
        QDropEvent drop(zoneCentre(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCOMPARE(chosen.count(), 0);
    }

    void urlsAreHandedOn()
    {
        auto *window = qobject_cast<QQuickWindow *>(m_window.get());
        QSignalSpy chosen(m_dialog, SIGNAL(filesChosen(QVariant)));
        const QColor before = m_zone->property("color").value<QColor>();

        // Three different kinds of path; comparing the whole list below fails if one is filtered
        // out, altered or reordered.
        const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/tmp/book.epub")),
                                 QUrl::fromLocalFile(QStringLiteral("/tmp/folder")),
                                 QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")) };
        QMimeData files;
        files.setUrls(urls);
        QDragEnterEvent enter(zoneCentre(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(m_zone->property("dragOver").toBool(), true);
        QVERIFY(m_zone->property("color").value<QColor>() != before);

        // The accepted enter must come first, as Qt Quick passes a drop to the items that took the
        // drag.
        QDropEvent drop(zoneCentre(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(urlsOf(chosen.at(0).at(0)), urls);
        QCOMPARE(m_zone->property("dragOver").toBool(), false);
    }
};

QTEST_MAIN(TestAddBooksDrop)
#include "tst_addbooksdrop.moc"
