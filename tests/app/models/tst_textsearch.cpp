#include "models/textsearch.h"

#include <QtTest/QtTest>

using TextSearch::findMatches;
using TextSearch::normalize;

class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QList<int>>("spans"); // start, end, start, end ...

        QTest::newRow("precomposed accent") << QString::fromUtf8("Café") << "cafe" << QList<int>{0, 4};
        QTest::newRow("combining accent left out")
            << QString::fromUtf8("CAFE\u0301") << "cafe" << QList<int>{0, 4};
        QTest::newRow("soft hyphen inside") << QString::fromUtf8("co\u00ADoperate") << "cooperate"
                                            << QList<int>{0, 10};
        QTest::newRow("inside a ligature") << QString::fromUtf8("\uFB01nd") << "ind" << QList<int>{0, 3};
        QTest::newRow("curly quotes") << QString::fromUtf8("\u201CHello\u201D") << "\"hello\""
                                      << QList<int>{0, 7};
        QTest::newRow("whitespace runs") << "foo\n\t bar" << "foo bar" << QList<int>{0, 9};
        QTest::newRow("no overlap") << "aaaa" << "aa" << QList<int>{0, 2, 2, 4};
        QTest::newRow("nul keeps words apart") << QString("ab") + QChar(0) + "cd" << "abcd" << QList<int>{};
        QTest::newRow("surrogate pair is one character")
            << QString::fromUtf8("x\U0001F600y") << QString::fromUtf8("\U0001F600y") << QList<int>{1, 4};
        QTest::newRow("empty phrase") << "anything" << "" << QList<int>{};
    }

    void matches()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(QList<int>, spans);
        QList<int> found;
        for (const TextSearch::Match &m : findMatches(text, normalize(phrase)))
            found << m.start << m.end;
        QCOMPARE(found, spans);
    }

    void normalizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("blanks") << "  Foo \t  BAR  " << "foo bar";
        QTest::newRow("only blanks") << " \n " << "";
        QTest::newRow("only format characters") << QString::fromUtf8("\u200B\u200D") << "";
        QTest::newRow("nul removed") << QString("a") + QChar(0) + "b" << "ab";
        QTest::newRow("apostrophe") << QString::fromUtf8("Don\u2019t") << "don't";
        QTest::newRow("guillemets") << QString::fromUtf8("\u00ABx\u00BB") << "\"x\"";
    }

    void normalizes()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(normalize(text), normalized);
    }

    void snippets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("three words around") << "alpha beta gamma delta epsilon zeta eta theta" << "epsilon"
                                            << "beta gamma delta <b>epsilon</b> zeta eta theta";
        QTest::newRow("inside a word") << "bookkeeper" << "keep" << "book<b>keep</b>er";
        QTest::newRow("at the start") << "start here" << "start" << "<b>start</b> here";
        QTest::newRow("at the end") << "the end" << "end" << "the <b>end</b>";
        QTest::newRow("escaped") << "a<b & \"c\" match d>e" << "match" << "a&lt;b &amp; &quot;c&quot; <b>match</b> d&gt;e";
    }

    void snippets()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(QString, snippet);
        const QList<TextSearch::Match> found = findMatches(text, normalize(phrase));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front().snippet, snippet);
    }

    void snippetContextIsCut()
    {
        // One long word before the match: only its last 200 units are kept.
        const QString text = QString(300, QLatin1Char('x')) + QStringLiteral(" hit");
        const QString snippet = findMatches(text, QStringLiteral("hit")).front().snippet;
        QCOMPARE(snippet, QString(199, QLatin1Char('x')) + QStringLiteral(" <b>hit</b>"));
    }

    void hitTravelsAsMetaType()
    {
        TextSearch::Hit hit;
        hit.chapterIndex = 3;
        hit.rects.append(QRectF(1, 2, 3, 4));
        const QVariant value = QVariant::fromValue(QList<TextSearch::Hit>{hit});
        QCOMPARE(value.value<QList<TextSearch::Hit>>().front().rects.front(), QRectF(1, 2, 3, 4));
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
