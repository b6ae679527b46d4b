/*
 * Makes a QML object that holds the Theme singleton and a Label component, deletes the theme from
 * C++, and then builds a label from that component. The label must come out with its size and
 * padding, and the engine must have reported no warnings from the first load to the last check.
 * The style is set before the test runs because Qt Quick Controls has to know it before its module
 * is first imported.
 */
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

#include <memory>

// While the program quits, the Theme singleton can be destroyed before the
// last labels are made. Such a label still gets its 14 px and raises no
// error.
class TestLabelWithoutTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
        QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
    }

    void labelAfterThemeIsGone()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(PAPERLOOM_QML_IMPORT_DIR));
        QList<QQmlError> warnings;
        connect(&engine, &QQmlEngine::warnings, this,
                [&](const QList<QQmlError> &list) { warnings.append(list); });

        QQmlComponent holder(&engine);
        // Reading Theme into a property creates the singleton, and the inline Component is
        // compiled along with this document. What remains for after the deletion is making the
        // label itself.
        holder.setData("import QtQuick\nimport QtQuick.Controls\nimport Themes\n"
                       "Item {\n"
                       "  property QtObject theme: Theme\n"
                       "  property Component labelComponent: Component { Label { text: \"bye\" } }\n"
                       "}\n",
                       QUrl());
        std::unique_ptr<QObject> root(holder.create());
        QVERIFY2(root, qPrintable(holder.errorString()));
        QObject *theme = root->property("theme").value<QObject *>();
        QVERIFY(theme);

        delete theme;
        // QML clears an object property when its object is destroyed, so null here shows that the
        // theme is really gone.
        QCOMPARE(root->property("theme").value<QObject *>(), nullptr);

        auto *labelComponent = root->property("labelComponent").value<QQmlComponent *>();
        QVERIFY(labelComponent);
        std::unique_ptr<QObject> label(labelComponent->create());
        QVERIFY2(label, qPrintable(labelComponent->errorString()));
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 14);
        QCOMPARE(label->property("bottomPadding").toReal(), 0.0);
        QString messages;
        for (const QQmlError &e : std::as_const(warnings))
            messages += e.toString() + u'\n';
        // The collected texts become the failure message, so a failing run names the binding at
        // fault.
        QVERIFY2(warnings.isEmpty(), qPrintable(messages));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestLabelWithoutTheme test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_labelwithouttheme.moc"
