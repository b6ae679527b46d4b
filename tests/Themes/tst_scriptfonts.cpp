// Titles, authors and names come in every script. The theme's own faces
// cover Latin, Greek, Cyrillic and Vietnamese; for the rest the text falls
// back to the desktop's fonts, which scripts/setup installs. Without a face
// for a script, a Japanese title on the shelf is a row of empty boxes.

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtTest/QtTest>

class ScriptFontsTest : public QObject
{
    Q_OBJECT

private slots:
    void everyScriptHasAFace_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("sample");
        QTest::newRow("Japanese") << int(QFontDatabase::Japanese) << QStringLiteral("吾輩は猫である");
        QTest::newRow("Chinese, simplified") << int(QFontDatabase::SimplifiedChinese) << QStringLiteral("红楼梦");
        QTest::newRow("Chinese, traditional") << int(QFontDatabase::TraditionalChinese) << QStringLiteral("紅樓夢");
        QTest::newRow("Korean") << int(QFontDatabase::Korean) << QStringLiteral("한국어");
        QTest::newRow("Arabic") << int(QFontDatabase::Arabic) << QStringLiteral("كتاب");
        QTest::newRow("Hebrew") << int(QFontDatabase::Hebrew) << QStringLiteral("ספר");
        QTest::newRow("Thai") << int(QFontDatabase::Thai) << QStringLiteral("หนังสือ");
        QTest::newRow("Devanagari") << int(QFontDatabase::Devanagari) << QStringLiteral("पुस्तक");
        QTest::newRow("Greek") << int(QFontDatabase::Greek) << QStringLiteral("βιβλίο");
        QTest::newRow("Cyrillic") << int(QFontDatabase::Cyrillic) << QStringLiteral("книга");
    }

    void everyScriptHasAFace()
    {
        QFETCH(int, system);
        QFETCH(QString, sample);
        const QStringList families = QFontDatabase::families(QFontDatabase::WritingSystem(system));
        QVERIFY2(!families.isEmpty(), "no installed font for this script");
        // One of them draws every letter of the sample.
        bool drawn = false;
        for (const QString &family : families) {
            const QFontMetrics metrics{QFont(family)};
            bool all = true;
            for (const QChar c : sample)
                all = all && metrics.inFont(c);
            if (all) {
                drawn = true;
                break;
            }
        }
        QVERIFY(drawn);
    }
};

QTEST_MAIN(ScriptFontsTest)
#include "tst_scriptfonts.moc"
