#include <coreutils.h>

#include <QtTest/qtest.h>

using Paragraphs = QMap<int, QString>;

class TstCoreUtils : public QObject
{
    Q_OBJECT

private slots:
    void sentencesFromChapter_data();
    void sentencesFromChapter();
    void emptyLanguageIsEnglish();
    void anyStringViewEncodings();
    void offsetsBeyondIntAreDropped();
    void longChapterIsLinear();
    void plainTextOfParagraphs_data();
    void plainTextOfParagraphs();
    void wordDelimiters_data();
    void wordDelimiters();
};

void TstCoreUtils::sentencesFromChapter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("empty") << QString() << 100 << QList<int>{};
    QTest::newRow("empty with base 0") << QString() << 0 << QList<int>{};
    // "Éçà. " is five characters but seven UTF-8 bytes; the next sentence
    // starts at byte 7 and UTF-16 offset 5.
    QTest::newRow("two-byte letters") << QStringLiteral("Éça. Next one.") << 100 << QList<int>{100, 105};
    // A character beyond the BMP counts two UTF-16 units.
    QTest::newRow("astral character") << QStringLiteral("A 😀 bc. Next. Last.") << 0 << QList<int>{0, 9, 15};
    QTest::newRow("three sentences") << QStringLiteral("One. Two! Three?") << 0 << QList<int>{0, 5, 10};
    QTest::newRow("negative base") << QStringLiteral("One. Two.") << -3 << QList<int>{-3, 2};
    // Only blanks: one sentence made of them.
    QTest::newRow("blank only") << QStringLiteral("   ") << 0 << QList<int>{0};
}

void TstCoreUtils::sentencesFromChapter()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(QList<int>, expected);
    const QList<int> offsets = CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), base);
    QCOMPARE(offsets, expected);
    // Each offset is the QString index of the sentence's first character.
    for (const int o : offsets)
        QVERIFY((text.trimmed().isEmpty() || !text.at(o - base).isSpace()) && !text.at(o - base).isLowSurrogate());
}

void TstCoreUtils::emptyLanguageIsEnglish()
{
    const QString text = QStringLiteral("First one. Second one. Third.");
    QCOMPARE(CoreUtils::sentencesFromChapter(text, QString(), 4),
             CoreUtils::sentencesFromChapter(text, QStringLiteral("en"), 4));
}

void TstCoreUtils::anyStringViewEncodings()
{
    const QString text = QStringLiteral("Ünïcödé. Zwei.");
    const QByteArray utf8 = text.toUtf8();
    const QList<int> expected = CoreUtils::sentencesFromChapter(text, QStringLiteral("de"), 0);
    QCOMPARE(expected, (QList<int>{0, 9}));
    QCOMPARE(CoreUtils::sentencesFromChapter(QUtf8StringView(utf8), QStringLiteral("de"), 0), expected);
    QCOMPARE(CoreUtils::sentencesFromChapter(QLatin1String("Eins. Zwei."), QStringLiteral("de"), 0),
             (QList<int>{0, 6}));
}

void TstCoreUtils::offsetsBeyondIntAreDropped()
{
    // Offsets are kept wide until the end: one that does not fit an int is
    // dropped rather than wrapped round to a negative value.
    const int base = std::numeric_limits<int>::max() - 6;
    QCOMPARE(CoreUtils::sentencesFromChapter(QStringLiteral("One. Two. Three."), QString(), base),
             (QList<int>{base, base + 5}));
}

void TstCoreUtils::longChapterIsLinear()
{
    // 40,000 short sentences of mixed-width characters: decoding each prefix
    // afresh would take billions of steps; the running pass is instant.
    QString text;
    QList<int> expected;
    for (int i = 0; i < 40000; ++i) {
        expected.append(int(text.size()));
        text += (i % 2) ? QStringLiteral("Ça va. ") : QStringLiteral("Go 😀 on. ");
    }
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(CoreUtils::sentencesFromChapter(text, QStringLiteral("fr"), 0), expected);
    QVERIFY2(timer.elapsed() < 5000, "sentence offsets must not be quadratic in the text");
}

void TstCoreUtils::plainTextOfParagraphs_data()
{
    QTest::addColumn<Paragraphs>("paragraphs");
    QTest::addColumn<QString>("plainText");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("empty") << QMap<int, QString>{} << QString() << QList<int>{};
    QTest::newRow("padded to keys") << QMap<int, QString>{{0, "Abc."}, {10, "Def."}}
                                    << QStringLiteral("Abc.      Def.") << QList<int>{0, 10};
    QTest::newRow("key order, not insertion") << QMap<int, QString>{{6, "Bb. Cc."}, {0, "A."}}
                                              << QStringLiteral("A.    Bb. Cc.") << QList<int>{0, 6, 10};
    // A paragraph of blanks is one sentence of blanks.
    QTest::newRow("blank paragraph") << QMap<int, QString>{{0, " "}, {3, "X."}}
                                     << QStringLiteral("   X.") << QList<int>{0, 3};
    // Overlapping keys: appended unpadded, offsets still based at the key.
    QTest::newRow("overlap") << QMap<int, QString>{{0, "Long one."}, {4, "Hi."}}
                             << QStringLiteral("Long one.Hi.") << QList<int>{0, 4};
}

void TstCoreUtils::plainTextOfParagraphs()
{
    QFETCH(Paragraphs, paragraphs);
    QFETCH(QString, plainText);
    QFETCH(QList<int>, offsets);
    const ParagraphData data = CoreUtils::calculateSentenceOffsetsAndPlainText(paragraphs, QStringLiteral("en"));
    QCOMPARE(data.plainText(), plainText);
    QCOMPARE(data.sentenceOffsets(), offsets);
}

void TstCoreUtils::wordDelimiters_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<bool>("delimiter");
    QTest::newRow("hyphen-minus") << QChar(u'-') << true;
    QTest::newRow("comma") << QChar(u',') << true;
    QTest::newRow("space") << QChar(u' ') << false;
    QTest::newRow("en dash") << QChar(u'\u2013') << false;
    QTest::newRow("full stop") << QChar(u'.') << false;
    QTest::newRow("letter") << QChar(u'a') << false;
}

void TstCoreUtils::wordDelimiters()
{
    QFETCH(QChar, c);
    QFETCH(bool, delimiter);
    QCOMPARE(CoreUtils::isWordDelimiter(c), delimiter);
}

QTEST_GUILESS_MAIN(TstCoreUtils)
#include "tst_coreutils.moc"
