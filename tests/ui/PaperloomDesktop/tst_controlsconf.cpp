/*
 * Checks that the linked resources name the Quick Controls style and that Qt itself settles on it.
 */
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QTest>

// The program names its Quick Controls style in the resources it links.
class TestControlsConf : public QObject
{
    Q_OBJECT

private slots:
    void namesTheStyle()
    {
        // QSettings reads a missing file as an empty one, so this check tells an unlinked resource
        // from a wrong value.
        QVERIFY(QFile::exists(QStringLiteral(":/qtquickcontrols2.conf")));
        QSettings conf(QStringLiteral(":/qtquickcontrols2.conf"), QSettings::IniFormat);
        QCOMPARE(conf.value(QStringLiteral("Controls/Style")).toString(), QStringLiteral("PaperloomStyle"));
        QCOMPARE(conf.value(QStringLiteral("Controls/FallbackStyle")).toString(), QStringLiteral("Basic"));
        QCOMPARE(QQuickStyle::name(), QStringLiteral("PaperloomStyle"));
    }
};

int main(int argc, char **argv)
{
    // Both variables take precedence over the linked configuration, so a value inherited from the
    // shell would decide the result.
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    qunsetenv("QT_QUICK_CONTROLS_CONF");
    QGuiApplication app(argc, argv);
    TestControlsConf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controlsconf.moc"
