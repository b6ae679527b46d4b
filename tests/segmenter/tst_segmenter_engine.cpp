// The splitting engine with its enclosed passages, through English and
// through a language without sentence starters.
#include "languages/en.h"
#include "log.h"

#include "plainrules.h"

#include <QtTest>

using namespace segmenter;

namespace {

// A rule set whose boundary test answers a position inside a character.
class BrokenRules : public PlainRules
{
public:
    BoundaryDecision check_boundary(std::string_view, uint64_t, uint64_t end) const override
    {
        return {true, end + 1};
    }
};

// The slices are views into `text`, so they are copied into strings while it is alive.
QStringList slices(const LanguageRules &rules, const QByteArray &text)
{
    QStringList out;
    for (const std::string_view s : rules.sentence_slices(std::string_view(text.constData(), text.size())))
        out << QString::fromUtf8(s.data(), int(s.size()));
    return out;
}

} // namespace

// Most of the behaviour is pinned by the table in split_data(), which split() runs row by row; the
// other tests look at what slices cannot show, such as offsets, terminators, the error path and
// the closing-quote step on its own.
class TestSegmenterEngine : public QObject
{
    Q_OBJECT

private slots:
    // The first column chooses between EnglishRules and PlainRules. In each row the expected
    // pieces joined together give the input back, so white space must always turn up in one piece
    // or another.
    void split_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        const QString ws30(30, QLatin1Char(' '));
        const QString ws10(10, QLatin1Char(' '));
        QTest::newRow("empty") << true << QByteArray() << QStringList();
        QTest::newRow("spaces") << true << QByteArray("   ") << QStringList{"   "};
        QTest::newRow("two") << true << QByteArray("One. Two.") << QStringList{"One. ", "Two."};
        // A paragraph break is a piece of its own, whereas a single line feed, in the next row, is
        // white space that stays with the sentence before it.
        QTest::newRow("paragraphs") << true << QByteArray("One.\n\nTwo.") << QStringList{"One.", "\n\n", "Two."};
        QTest::newRow("line feed") << true << QByteArray("One.\nTwo.") << QStringList{"One.\n", "Two."};
        // The break starts at the first line feed and runs to the second, taking the carriage
        // return between them; the first carriage return stays with the text before.
        QTest::newRow("crlf break") << true << QByteArray("a\r\n\r\nb") << QStringList{"a\r", "\n\r\n", "b"};
        QTest::newRow("space stops the scan") << true << QByteArray("a\n \nb") << QStringList{"a\n \nb"};
        // Four line feeds are two breaks in a row, with no empty sentence between them.
        QTest::newRow("empty paragraph") << true << QByteArray("a\n\n\n\nb") << QStringList{"a", "\n\n", "\n\n", "b"};
        QTest::newRow("initials") << false << QByteArray("A.\nB.") << QStringList{"A.\nB."};
        QTest::newRow("decimal") << true << QByteArray("It costs 3.5 dollars.") << QStringList{"It costs 3.5 dollars."};
        // "p" is in the list of PlainRules, so its full stop does not end the sentence.
        QTest::newRow("abbreviation") << false << QByteArray("See p. 5.") << QStringList{"See p. 5."};
        // After an ellipsis the case of the next letter decides: lower case continues here, and
        // the capital in the next row starts a sentence.
        QTest::newRow("ellipsis lower") << true << QByteArray("He said wait... and left.")
                                        << QStringList{"He said wait... and left."};
        QTest::newRow("ellipsis upper") << true << QByteArray("Wait... Then") << QStringList{"Wait... ", "Then"};
        QTest::newRow("interrobang") << true << QByteArray("What?! No.") << QStringList{"What?! ", "No."};
        QTest::newRow("spaced question") << true << QByteArray("Really ? yes") << QStringList{"Really ? yes"};
        // "F" is not in the list of PlainRules: a single capital is held together as an initial
        // without being listed.
        QTest::newRow("initial after name") << false << QByteArray("John F. Kennedy came.")
                                            << QStringList{"John F. Kennedy came."};
        QTest::newRow("yahoo") << true << QByteArray("He shouted Yahoo! Then left.")
                               << QStringList{"He shouted Yahoo! Then left."};
        // The bracketed number joins the sentence it follows, and the space after it goes to the
        // next piece, unlike the usual trailing white space. The next row shows the same cut even
        // after an abbreviation and before a lower-case word.
        QTest::newRow("citation") << true << QByteArray("Results differ.[12] Next")
                                  << QStringList{"Results differ.[12]", " Next"};
        QTest::newRow("citation first") << true << QByteArray("see e.g.[3] below") << QStringList{"see e.g.[3]", " below"};
        // Of the 40 spaces, the first sentence takes 30 and the other 10 lead the next piece.
        QTest::newRow("window of spaces") << true << ("Go." + QByteArray(40, ' ') + "Now")
                                          << QStringList{"Go." + ws30, ws10 + "Now"};
        // "One. Two." splits on its own, as in the row "two", but stays whole inside a numbered
        // item; the next number on a new line starts a new piece.
        QTest::newRow("list") << true << QByteArray("1. One. Two.\n2. Three.") << QStringList{"1. One. Two.\n", "2. Three."};
        // Without a space the full stop between digit and letter is part of the token; with one,
        // in the next row, it ends the sentence.
        QTest::newRow("digit letter digit") << true << QByteArray("in 1.A2 we") << QStringList{"in 1.A2 we"};
        QTest::newRow("digit space") << true << QByteArray("in 1. A2 we") << QStringList{"in 1. ", "A2 we"};
        QTest::newRow("ideographic") << true << QByteArray("\u4F60\u597D\u3002\u518D\u89C1\u3002")
                                     << QStringList{"\u4F60\u597D\u3002", "\u518D\u89C1\u3002"};
        // The full stop after "2" is followed by a capital, but it lies inside the brackets and so
        // does not split.
        QTest::newRow("brackets") << true << QByteArray("He wrote (see Fig. 2. And more) and left.")
                                  << QStringList{"He wrote (see Fig. 2. And more) and left."};
        // Two things are held together here: the full stop inside the quotation, and the closing
        // mark followed by a lower-case word. With a capital after the mark, as in the next row,
        // the sentence ends.
        QTest::newRow("quote lower after") << true << QByteArray("\u201CGo home. Now.\u201D she said")
                                           << QStringList{"\u201CGo home. Now.\u201D she said"};
        QTest::newRow("quote then capital") << true << QByteArray("\u201CGo home.\u201D He left")
                                            << QStringList{"\u201CGo home.\u201D ", "He left"};
        QTest::newRow("closing ascii quote") << true << QByteArray("He said \"stop.\" Then left.")
                                             << QStringList{"He said \"stop.\" ", "Then left."};
        // Three marks: the first two enclose "c. D" and keep it whole, and the third has no
        // partner.
        QTest::newRow("unbalanced quote") << false << QByteArray("A \"b c. D e\" f \"g")
                                          << QStringList{"A \"b c. D e\" f \"g"};
        // The quotation opens inside the bracket and closes outside it, and the full stop lies
        // within both.
        QTest::newRow("quote across bracket") << false << QByteArray("(a \"b x. Cd) e\" f")
                                              << QStringList{"(a \"b x. Cd) e\" f"};
        QTest::newRow("email") << true << QByteArray("Mail j.doe@example.com today.")
                               << QStringList{"Mail j.doe@example.com today."};
        // English: "I" after a run of terminators continues the sentence;
        // a single terminator still ends it.
        QTest::newRow("pronoun after run") << true << QByteArray("Really?! I doubt it.")
                                           << QStringList{"Really?! I doubt it."};
        QTest::newRow("pronoun after run, plain") << false << QByteArray("Really?! I doubt it.")
                                                  << QStringList{"Really?! ", "I doubt it."};
        QTest::newRow("pronoun after one") << true << QByteArray("Really? I doubt it.")
                                           << QStringList{"Really? ", "I doubt it."};
        // English: a sentence starter after an abbreviation forces the end.
        QTest::newRow("etc The") << true << QByteArray("Pens, etc. The end") << QStringList{"Pens, etc. ", "The end"};
        QTest::newRow("etc the") << true << QByteArray("Pens, etc. the end") << QStringList{"Pens, etc. the end"};
        // A capital alone is not enough after an abbreviation: "Smith" is no sentence starter,
        // "The" is.
        QTest::newRow("etc Smith") << true << QByteArray("Pens, etc. Smith") << QStringList{"Pens, etc. Smith"};
        QTest::newRow("Dr Smith") << true << QByteArray("Ask Dr. Smith") << QStringList{"Ask Dr. Smith"};
        QTest::newRow("Dr The") << true << QByteArray("Ask the Dr. The end") << QStringList{"Ask the Dr. ", "The end"};
        QTest::newRow("J Smith") << true << QByteArray("by J. Smith") << QStringList{"by J. Smith"};
        QTest::newRow("J The") << true << QByteArray("by J. The") << QStringList{"by J. ", "The"};
        QTest::newRow("eg The") << true << QByteArray("Fruit, e.g. The apple") << QStringList{"Fruit, e.g. ", "The apple"};
        QTest::newRow("eg Smith") << true << QByteArray("Fruit, e.g. Smith") << QStringList{"Fruit, e.g. Smith"};
        // The spaces push the starter so far away that it is not recognised, and the abbreviation
        // keeps the sentence open.
        QTest::newRow("starter cut by window") << true << QByteArray("etc.                   Nevertheless")
                                               << QStringList{"etc.                   Nevertheless"};
    }

    void split()
    {
        QFETCH(bool, english);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        EnglishRules en;
        PlainRules plain;
        // The cast gives the conditional the base type, so the reference binds to either object
        // without a copy.
        const LanguageRules &rules = english ? static_cast<const LanguageRules &>(en) : plain;
        QCOMPARE(slices(rules, text), expected);
    }

    void records()
    {
        EnglishRules en;
        const std::string text = "\u00C4. B.\n\nC!";
        const auto r = en.split_segments(text);
        QCOMPARE(r.size(), std::size_t(4));
        QCOMPARE(r[0].byte_end, uint64_t(4));
        QCOMPARE(r[0].char_end, uint64_t(3));
        QCOMPARE(r[0].terminator.value_or(""), std::string("."));
        QCOMPARE(r[1].terminator.value_or(""), std::string("."));
        QCOMPARE(int(r[2].is_paragraph_break), 1);
        QVERIFY(!r[2].terminator);
        QCOMPARE(r[2].char_start, uint64_t(5));
        QCOMPARE(r[2].char_end, uint64_t(7));
        QCOMPARE(r[3].terminator.value_or(""), std::string("!"));
        QCOMPARE(r[3].byte_end, uint64_t(text.size()));

        // An ellipsis in mid-sentence is not reported as a terminator when the text simply runs
        // out after "what".
        const auto noTerm = en.split_segments("Wait\u2026 what");
        QCOMPARE(noTerm.size(), std::size_t(1));
        QVERIFY(!noTerm[0].terminator);
        const auto ideo = en.split_segments("\u4F60\u3002");
        QCOMPARE(ideo[0].terminator.value_or(""), std::string("\u3002"));
    }

    // The rules would stop the process here; the splitter reports the
    // inconsistency instead, and the function interface turns it into the
    // rejected answer.
    void inconsistencyIsReported()
    {
        BrokenRules broken;
        // The full stop ends at byte 3, where a two-byte letter begins, so the rule set's answer
        // of 4 falls in the middle of it.
        QVERIFY_THROWS_EXCEPTION(InternalError, broken.split_segments("Hi.\u00E9 there"));
    }

    void extendOverClosingQuote()
    {
        EnglishRules en;
        // A boundary at a closing ASCII quotation mark moves past it and the
        // white space after it.
        const std::string a = "stop.\" Then";
        EnclosedSpans spansA(a, en.collect_spans(a));
        // The boundary 5 is the mark itself; the space at 6 is taken too, which gives 7, the "T".
        // In the second case the mark is at 4, "?!" at 6 and 7, and the "T" at 9.
        QCOMPARE(en.extend_over_closing_quote(a, 5, spansA), uint64_t(7));
        // ... and past terminators that follow it.
        const std::string c = "stop\" ?! Then";
        EnclosedSpans spansC(c, en.collect_spans(c));
        QCOMPARE(en.extend_over_closing_quote(c, 4, spansC), uint64_t(9));
        // When an earlier quotation opened with the same mark and a capital
        // follows, the mark is left to the next sentence.
        const std::string b = "\"Hi\" x. \" Then";
        EnclosedSpans spansB(b, en.collect_spans(b));
        QCOMPARE(en.extend_over_closing_quote(b, 8, spansB), uint64_t(8));
    }
};

// No window is needed, so the test runs with a QCoreApplication only.
QTEST_GUILESS_MAIN(TestSegmenterEngine)
#include "tst_segmenter_engine.moc"
