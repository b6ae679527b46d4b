/*
 * Feeds input method events straight to a text field or text area in a shown window and checks its
 * preedit text and whether its placeholder is visible. The data function crosses both control
 * types with short scripts of steps, and the test function builds a fresh control for each row and
 * plays the script. One engine and one window serve all rows, so initTestCase sets the style,
 * import path and window up first.
 */
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

#include <memory>

// The placeholder of the text field and the text area hides while an input
// method composes text, before anything is committed, and comes back when
// the composition is dropped. Quick Test cannot send input method events,
// so these run here.
class TestTextInputPreedit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
        m_engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        m_window.resize(400, 300);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void placeholderWhileComposing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("alignment");
        // Steps: "p:<text>" sets the composition, "c:<text>" commits.
        QTest::addColumn<QStringList>("steps");
        // The last two columns describe the state after the final step; nothing is compared
        // between steps.
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<bool>("visible");

        for (const QString type : {QStringLiteral("TextField"), QStringLiteral("TextArea")}) {
            const QByteArray t = type.toUtf8();
            QTest::newRow(t + " at rest") << type << "AlignLeft" << QStringList{} << "" << true;
            QTest::newRow(t + " composing") << type << "AlignLeft" << QStringList{"p:ka"} << "ka" << false;
            QTest::newRow(t + " composing, right") << type << "AlignRight" << QStringList{"p:ka"} << "ka" << false;
            QTest::newRow(t + " composition dropped") << type << "AlignLeft" << QStringList{"p:ka", "p:"} << "" << true;
            // Committing ends the composition, so the preedit is empty again, yet the placeholder
            // stays hidden because the control now holds "k".
            QTest::newRow(t + " committed") << type << "AlignLeft" << QStringList{"p:ka", "c:k"} << "" << false;
        }
    }

    void placeholderWhileComposing()
    {
        QFETCH(QString, type);
        QFETCH(QString, alignment);
        QFETCH(QStringList, steps);
        QFETCH(QString, preedit);
        QFETCH(bool, visible);

        QQmlComponent component(&m_engine);
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                         "%1 { placeholderText: \"Write here\"; horizontalAlignment: Text.%2 }\n")
                              .arg(type, alignment)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *input = qobject_cast<QQuickItem *>(object.get());
        QVERIFY(input);
        // The control enters the shared window for this row alone: the unique_ptr destroys it when
        // the function returns.
        input->setParentItem(m_window.contentItem());
        input->forceActiveFocus();
        QVERIFY(input->hasActiveFocus());

        QQuickItem *placeholder = nullptr;
        // The placeholder is found by its text among the direct children, so the string must match
        // the one in the QML above.
        for (QQuickItem *child : input->childItems()) {
            if (child->property("text").toString() == QLatin1String("Write here"))
                placeholder = child;
        }
        QVERIFY(placeholder);
        // The control already has focus here, so this also checks that focus alone does not hide
        // the placeholder.
        QVERIFY(placeholder->isVisible());

        for (const QString &step : std::as_const(steps)) {
            const bool composing = step.startsWith(u"p:");
            // The two characters of the prefix are cut off: "p:ka" composes "ka", and "p:" gives
            // an empty preedit, which drops the composition. A commit step carries an empty
            // preedit too, with its text as the commit string.
            QInputMethodEvent event(composing ? step.mid(2) : QString(), {});
            if (!composing)
                event.setCommitString(step.mid(2));
            QCoreApplication::sendEvent(input, &event);
        }
        QCOMPARE(input->property("preeditText").toString(), preedit);
        QCOMPARE(placeholder->isVisible(), visible);
    }

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The test object owns a window, so it has to be made after the application.
    TestTextInputPreedit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textinputpreedit.moc"
