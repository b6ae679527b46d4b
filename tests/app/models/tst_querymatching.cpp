/*
 * Checks the text matching used for queries: splitting into words, matching terms, wildcard
 * patterns and names, and turning language names into codes. Apart from words(), each test reads
 * its cases from the table slot of the same name ending in _data. None of it needs a GUI
 * application, hence the guiless main at the end.
 */
#include "models/querymatching.h"

#include <QtTest/QtTest>

class TestQueryMatching : public QObject
{
    Q_OBJECT

private slots:
    void words()
    {
        // The curly apostrophe becomes a plain one and stays inside its word, while the long dash
        // separates words. Quotes around a word fall away.
        QCOMPARE(wordsOf(QString::fromUtf8("Don\u2019t stop\u2014believing!")),
                 (QStringList{"don't", "stop", "believing"}));
        QCOMPARE(wordsOf(QStringLiteral("'quoted'")), QStringList{"quoted"});
        QCOMPARE(wordsOf(QStringLiteral("?!")), QStringList{});
    }

    void terms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("phrase") << "Harry Potter" << "Harry Potter and the Goblet" << true;
        QTest::newRow("phrase in capitals") << "Harry Potter" << "HARRY POTTER" << true;
        QTest::newRow("order counts") << "Harry Potter" << "Potter, Harry" << false;
        QTest::newRow("whole words") << "Harry Potter" << "Harry Potters" << false;
        // The first "the" is followed by "end", so the match has to start afresh at the second
        // "the".
        QTest::newRow("later run") << "the goblet" << "the end of the goblet" << true;
        QTest::newRow("prefix wildcard") << "pott*" << "Harry Potter" << true;
        // A term with a star is compared with one word at a time, so a pattern that contains a
        // blank fits none.
        QTest::newRow("wildcard one word") << "harry pott*" << "harry potter" << false;
        QTest::newRow("accent") << "cafe" << QString::fromUtf8("Le Café") << true;
        // A term without words matches nothing, not even the same text.
        QTest::newRow("punctuation only") << "?!" << "?!" << false;
    }

    void terms()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(termMatches(makeTextTerm(value), text), matches);
    }

    void wildcards_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("lone star") << "*" << "" << true;
        QTest::newRow("prefix") << "fan*" << "fantasy" << true;
        QTest::newRow("prefix whole text") << "fan*" << "a fan" << false;
        QTest::newRow("suffix") << "*sy" << "fantasy" << true;
        // The parts before and after the star may not share characters, so "a*a" needs at least
        // two.
        QTest::newRow("ends cannot overlap") << "a*a" << "a" << false;
        QTest::newRow("ends meet") << "a*a" << "aa" << true;
        QTest::newRow("middle in order") << "*b*a*" << "abab" << true;
        QTest::newRow("middle out of order") << "*b*a*" << "aab" << false;
        // The suffix "b" takes the last character and the prefix "x" the first. That leaves "a" in
        // between, too little for "ab".
        QTest::newRow("middle not in the suffix") << "x*ab*b" << "xab" << false;
        QTest::newRow("double star") << "a**b" << "ab" << true;
        // Patterns compare exactly. Folding case is up to the code around them, as
        // makeNameMatcher() does for "sci*".
        QTest::newRow("case counts") << "A*" << "abc" << false;
        QTest::newRow("newline") << "a*b" << "a\nb" << true;
        QTest::newRow("special characters literal") << "(.)*" << "(.)x" << true;
        QTest::newRow("special characters literal 2") << "(.)*" << "(a)x" << false;
    }

    void wildcards()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(wildcardPattern(pattern).matches(text), matches);
    }

    void names_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("folded") << QStringList{"to read"} << "To Read" << true;
        QTest::newRow("blanks") << QStringList{"to read"} << "to  read" << true;
        QTest::newRow("whole") << QStringList{"to read"} << "to reader" << false;
        QTest::newRow("pattern folded") << QStringList{"sci*"} << "Science Fiction" << true;
        // One fitting value out of the list is enough.
        QTest::newRow("second value") << QStringList{"x", "y"} << "Y" << true;
    }

    void names()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(makeNameMatcher(values).matches(name), matches);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("name") << "English" << "en";
        QTest::newRow("name with blanks") << " german " << "de";
        QTest::newRow("three letters") << "eng" << "en";
        // ISO 639-2 has two codes for German, "ger" and "deu"; the bibliographic one has to work
        // as well.
        QTest::newRow("bibliographic") << "ger" << "de";
        QTest::newRow("two letters") << "EN" << "en";
        // Text that names no language gives an empty string, not the text itself.
        QTest::newRow("unknown") << "klingonese" << "";
        QTest::newRow("empty") << "" << "";
    }

    void languages()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(languageCode(text), code);
    }
};

QTEST_GUILESS_MAIN(TestQueryMatching)
#include "tst_querymatching.moc"
