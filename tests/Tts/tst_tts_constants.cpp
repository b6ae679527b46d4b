/*
 * The table that splits accented letters into a base letter and a combining mark is checked twice:
 * by samples, including letters it must not hold, and as a whole against Qt's own Unicode
 * decomposition. A last test pins the stream's relative address and the display names.
 */
#include "ttsconstants.h"

#include <QtTest/qtest.h>

class TestTtsConstants : public QObject
{
    Q_OBJECT

private slots:
    void decompositions_data()
    {
        QTest::addColumn<uint>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("e acute") << 0xE9u << QStringLiteral(u"e\u0301");
        QTest::newRow("u diaeresis") << 0xFCu << QStringLiteral(u"u\u0308");
        QTest::newRow("n tilde") << 0xF1u << QStringLiteral(u"n\u0303");
        QTest::newRow("c cedilla") << 0xE7u << QStringLiteral(u"c\u0327");
        QTest::newRow("C cedilla") << 0xC7u << QStringLiteral(u"C\u0327");
        QTest::newRow("A grave") << 0xC0u << QStringLiteral(u"A\u0300");
        QTest::newRow("U circumflex") << 0xDBu << QStringLiteral(u"U\u0302");
        // An empty value stands for a key that must be absent. A ring and y acute do decompose in
        // Unicode, so the table is deliberately narrower than the standard.
        QTest::newRow("a ring: none") << 0xE5u << QString();
        QTest::newRow("y acute: none") << 0xFDu << QString();
        QTest::newRow("y diaeresis: none") << 0xFFu << QString();
        QTest::newRow("o stroke: none") << 0xF8u << QString();
        QTest::newRow("Y acute: none") << 0xDDu << QString();
        QTest::newRow("plain e: none") << uint('e') << QString();
        QTest::newRow("Hangul: none") << 0xAC00u << QString();
        QTest::newRow("e acute outside Latin-1: none") << 0x1EBDu << QString();
    }

    void decompositions()
    {
        QFETCH(uint, key);
        QFETCH(QString, value);
        QCOMPARE(decompositionTable.value(char32_t(key)), value);
        // A lookup of a missing key also gives an empty string, so presence is checked separately.
        QCOMPARE(decompositionTable.contains(char32_t(key)), !value.isEmpty());
    }

    void tableShape()
    {
        // An exact count: adding or removing a letter means changing this number too.
        QCOMPARE(decompositionTable.size(), 48);
        for (auto it = decompositionTable.cbegin(); it != decompositionTable.cend(); ++it) {
            QCOMPARE(it.value().size(), 2);
            // QChar holds 16 bits, so the keys must lie below 0x10000.
            QCOMPARE(it.value(), QString(QChar(it.key())).normalized(QString::NormalizationForm_D));
        }
    }

    void sourceUrlAndNames()
    {
        QVERIFY(ttsStreamSourceUrl.isRelative());
        QCOMPARE(ttsStreamSourceUrl.path(), QStringLiteral("tts.wav"));
        QCOMPARE(supertonicDisplayName, QStringLiteral("Supertonic"));
        QCOMPARE(piperDisplayName, QStringLiteral("Piper"));
    }
};

QTEST_GUILESS_MAIN(TestTtsConstants)
#include "tst_tts_constants.moc"
