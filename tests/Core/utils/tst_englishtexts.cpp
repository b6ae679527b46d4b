// The English plural forms: every text of the program's QML that takes a
// count reads in the singular for one and in the plural otherwise.

#include "englishtexts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

// Checks the forms through QCoreApplication::translate(), the lookup that qsTr() also ends in, so
// no QML engine is needed.
class EnglishTextsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails. Without a translator,
    // translate() returns the source text with just %n replaced, such as "Show 1 more tag(s)".
    void initTestCase() { QVERIFY(EnglishTexts::install()); }

    void formsOfOneText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << QStringLiteral("Show 1 more tag");
        QTest::newRow("two") << 2 << QStringLiteral("Show 2 more tags");
        QTest::newRow("fifteen") << 15 << QStringLiteral("Show 15 more tags");
        // Zero takes the plural in English.
        QTest::newRow("none") << 0 << QStringLiteral("Show 0 more tags");
    }

    void formsOfOneText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(QCoreApplication::translate("BookSearchDetailsPopup", "Show %n more tag(s)", "", count), text);
    }

    // A new text with a count needs its forms in the translation file.
    void everyCountedTextHasItsForms()
    {
        // Matches a qsTr( directly followed by a double-quoted literal that contains %n. Literals
        // with a backslash escape are not matched.
        static const QRegularExpression counted(QStringLiteral(R"(qsTr\("([^"\\]*%n[^"\\]*)\")"));
        int found = 0;
        QDirIterator it(QStringLiteral(PAPERLOOM_SOURCE_DIR "/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // qsTr() uses the QML file's base name as its context, so BookSearchDetailsPopup.qml
            // is looked up as "BookSearchDetailsPopup". A wrong context would find no translation.
            const QByteArray context = QFileInfo(path).completeBaseName().toUtf8();
            const QString source = QString::fromUtf8(file.readAll());
            for (auto match = counted.globalMatch(source); match.hasNext();) {
                const QByteArray text = match.next().captured(1).toUtf8();
                ++found;
                const QString one = QCoreApplication::translate(context.constData(), text.constData(), "", 1);
                // A leftover "(s)" means the lookup fell back to the source text. The message
                // names the file and the text.
                QVERIFY2(!one.contains(QLatin1String("(s)")), qPrintable(path + QLatin1String(": ") + one));
            }
        }
        // Guards against passing without checking anything, for instance when the directory is
        // wrong or the pattern no longer matches.
        QVERIFY(found > 0);
    }
};

QTEST_GUILESS_MAIN(EnglishTextsTest)
#include "tst_englishtexts.moc"
