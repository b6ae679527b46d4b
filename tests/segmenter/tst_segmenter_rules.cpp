// The rule-set operations and the helpers they share: word lists and sets,
// terminator matches, initials, continuation, list markers and quotation
// marks.
#include "constants.h"
#include "languages/boundaries.h"
#include "languages/en.h"
#include "languages/list_markers.h"
#include "languages/quotes.h"
#include "languages/word_sets.h"

#include "plainrules.h"

#include <QtTest>

using namespace segmenter;

namespace {

// Copies the std::string entries into a QList<QByteArray>, which QCOMPARE can print on failure.
// Order, letter case and duplicates stay visible, which a WordSet would hide.
QList<QByteArray> entries(std::string_view first, std::string_view second = {})
{
    QList<QByteArray> out;
    for (const auto &e : collect_word_list(first, second))
        out << QByteArray::fromStdString(e);
    return out;
}

// Cuts the matched pieces out of the text by their byte offsets and joins them with a bar. An
// empty result therefore means no match, and two neighbouring matches stay distinct from one
// merged match: ".|." against ". .".
QString spans(std::string_view text, const Regex &re)
{
    std::vector<TerminatorMatch> out;
    collect_terminator_matches(text, re, out);
    QStringList parts;
    for (const auto &m : out)
        parts << QString::fromUtf8(text.substr(m.start, m.end - m.start).data(), int(m.end - m.start));
    return parts.join(QLatin1Char('|'));
}

// Widens the offsets to quint64, the type of the "expected" column in listMarkers_data, so that
// both sides of the comparison have one type.
QList<quint64> markers(const char *text)
{
    QList<quint64> out;
    for (const auto m : find_list_markers(text))
        out << m;
    return out;
}

} // namespace

// Slots with a _data partner run once per row of the table that partner fills; the others run
// once. Offsets in the expected values count UTF-8 bytes, not characters, so a bullet such as
// U+2022 takes three.
class TestSegmenterRules : public QObject
{
    Q_OBJECT

private slots:
    // Follows a list from its raw lines to the set built of it: first which lines become entries,
    // then how entries fold together.
    void wordListLines()
    {
        // A comment line is recognised after trimming, so the indented one goes too, while a lone
        // slash is an entry. The list is in parentheses because the preprocessor would otherwise
        // split the macro arguments at the commas inside the braces.
        QCOMPARE(entries("a\r\n  b \n\n   // x\n/\n//\nc"), (QList<QByteArray>{"a", "b", "/", "c"}));
        // Two slashes after other text belong to the entry. The last line counts without a line
        // break.
        QCOMPARE(entries("x // y\n//x\nlast"), (QList<QByteArray>{"x // y", "last"}));
        // The first list has no final line break, yet its "b" must not fuse with the "c" of the
        // second.
        QCOMPARE(entries("a\nb", "c\n"), (QList<QByteArray>{"a", "b", "c"}));
        // The no-break space is trimmed like a blank, but U+200B is not white space in Unicode and
        // stays part of the entry.
        QCOMPARE(entries("end\u00A0\nzw\u200B\n"), (QList<QByteArray>{"end", "zw\u200B"}));
        QVERIFY(entries("").isEmpty());
        QVERIFY(word_set_from_list("// only\n  \n\t\n").empty());
        QCOMPARE(entries("Adj\nadj\n"), (QList<QByteArray>{"Adj", "adj"}));
        // Building the set lowercases the entries: "Adj" and "adj" fall together, which leaves
        // adj, dr and str.
        const WordSet set = word_set_from_list("Adj\nadj\ndr \nstr  \n");
        QCOMPARE(set.size(), std::size_t(3));
        QVERIFY(word_set_contains(set, "adj") && word_set_contains(set, "dr") && word_set_contains(set, "str"));
        QCOMPARE(word_set_from_lists("a\nb", "b\nc").size(), std::size_t(3));
    }

    // The lookup lowercases the word it is asked for, not the entries, and has to do so by the
    // full Unicode rules.
    void lowercaseLookup()
    {
        const WordSet set = word_set_from_list("abbrev\n\u03BF\u03B4\u03BF\u03C2\ni\u0307\n");
        QVERIFY(word_set_contains_lowercase(set, "ABBREV"));
        QVERIFY(word_set_contains_lowercase(set, "Abbrev"));
        // The last capital sigma must become U+03C2, the form used at the end of a word. Mapping
        // letter by letter would give U+03C3 and miss the entry.
        QVERIFY(word_set_contains_lowercase(set, "\u039F\u0394\u039F\u03A3")); // final sigma
        // This one letter lowercases to two code points, i and U+0307, so the result is longer
        // than the input: three bytes from two.
        QVERIFY(word_set_contains_lowercase(set, "\u0130"));                  // dotted capital I
        // Inserting directly skips the lowercasing done by word_set_from_list. An entry with a
        // capital is then out of reach, since the word looked up has none left.
        WordSet exact;
        exact.insert("Abbrev");
        QVERIFY(!word_set_contains_lowercase(exact, "abbrev"));
        // Word length must not change the answer, so both 32 and 40 letters are looked up.
        const std::string longWord(40, 'q');
        WordSet longSet;
        longSet.insert(longWord);
        longSet.insert(std::string(32, 'q'));
        QVERIFY(word_set_contains_lowercase(longSet, std::string(40, 'Q')));
        QVERIFY(word_set_contains_lowercase(longSet, std::string(32, 'Q')));
        QVERIFY(!word_set_contains_lowercase(WordSet(), "x"));
        QVERIFY(!word_set_contains_lowercase(english_abbreviation_set(), ""));
    }

    void englishAbbreviations()
    {
        const WordSet &set = english_abbreviation_set();
        // Ordinary words that must stay out of the set, or a full stop after them would be taken
        // for that of an abbreviation. The word is passed as the message to show which one failed.
        for (const char *w : {"man", "mass", "wash"})
            QVERIFY2(!word_set_contains_lowercase(set, w), w);
        // The ordinal sign, the degree sign and the combining line below are different characters,
        // so each spelling has to be found. Entries such as "e.g" are looked up without their last
        // stop.
        for (const char *w : {"N\u00BA", "n\u00BA", "N\u00B0", "No\u0331", "NO\u0331", "No", "NO", "e.g", "X", "x"})
            QVERIFY2(word_set_contains_lowercase(set, w), w);
    }

    void textOperations()
    {
        QCOMPARE(capitalize_first(""), std::string());
        QCOMPARE(capitalize_first("m\u00E4rz"), std::string("M\u00E4rz"));
        // The sharp s has the two-letter capital SS, so the result can have more letters than the
        // input.
        QCOMPARE(capitalize_first("\u00DFx"), std::string("SSx"));
        // The separator at the end leaves an empty last piece, and an empty text still gives one
        // piece. Callers can thus count on a first element.
        const auto pieces = split_at_space_or_dot("word.");
        QCOMPARE(pieces.size(), std::size_t(2));
        QVERIFY(pieces[0] == "word" && pieces[1].empty());
        QCOMPARE(split_at_space_or_dot("").size(), std::size_t(1));
        const char32_t chars[] = {U'!', U'.', U'?'};
        QCOMPARE(string_without_dots(chars, 3), std::string("!?"));
        // These four characters have a meaning inside square brackets of a regular expression: the
        // range dash, the closing bracket, the negating caret and the backslash itself.
        QCOMPARE(escape_for_char_class("a-b]^\\"), std::string("a\\-b\\]\\^\\\\"));
    }

    // The rows fix when marks merge into one match. It matters because a merged match is a single
    // candidate for a sentence end, while separate ones are several.
    void terminatorMatches_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // One ellipsis character alone is no terminator; two with a blank between them, as in the
        // next row, are one match.
        QTest::newRow("lone ellipsis") << QByteArray("Wait\u2026 what") << QString();
        QTest::newRow("spaced ellipses") << QByteArray("Wait\u2026 \u2026 what") << QString::fromUtf8("\u2026 \u2026");
        QTest::newRow("three stops") << QByteArray("Hi... there") << QString("...");
        QTest::newRow("spaced stops") << QByteArray("Hi. . . there") << QString(". . .");
        // Two spaced stops stay apart, as it takes three to form a spaced ellipsis.
        QTest::newRow("two spaced stops") << QByteArray("Hi. . there") << QString(".|.");
        QTest::newRow("merged") << QByteArray("Why?! . . . Now.") << QString("?! . . .|.");
        // Without a blank after "?!" the first stop joins the marks directly. Two stops remain,
        // too few for a spaced ellipsis, so they come out singly. With the blank, as in the row
        // above, all three stops are merged.
        QTest::newRow("not merged") << QByteArray("Why?!. . . Now") << QString("?!.|.|.");
        QTest::newRow("single stop merged") << QByteArray("Why? . Now") << QString("? .");
        QTest::newRow("two blanks") << QByteArray("Why?  .") << QString("?  .");
        QTest::newRow("four spaced") << QByteArray("Stop. . . . Go") << QString(". . . .");
        QTest::newRow("really") << QByteArray("Really?! . . . Yes.") << QString("?! . . .|.");
    }

    void terminatorMatches()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // The temporary std::string lives until the whole comparison is done, and spans copies its
        // pieces, so no view outlasts the text.
        QCOMPARE(spans(text.toStdString(), DEFAULT_TERMINATOR_REGEX()), expected);
    }

    // An initial is one letter, a stop, and then a blank or the end of the text; leading blanks
    // are skipped. "J.R.R. Tolkien" fails because a letter follows the first stop directly.
    void initialsAndContinuation()
    {
        QVERIFY(starts_with_initial("  K. "));
        QVERIFY(starts_with_initial("K.\u00A0x"));
        QVERIFY(starts_with_initial("A."));
        QVERIFY(!starts_with_initial("K"));
        QVERIFY(!starts_with_initial("KK. x"));
        QVERIFY(!starts_with_initial("K.x"));
        QVERIFY(!starts_with_initial("J.R.R. Tolkien"));
        // The helper takes a plain array with its length, so the 3 in the calls below has to match
        // the number of months.
        static const std::string_view months[] = {"Januar", "Februar", "M\u00E4rz"};
        QVERIFY(is_sentence_continuation(" Januar 2020", months, 3));
        QVERIFY(is_sentence_continuation("Januar!", months, 3));
        QVERIFY(is_sentence_continuation("(januar", months, 3));
        QVERIFY(is_sentence_continuation("m\u00E4rz", months, 3));
        QVERIFY(!is_sentence_continuation("Montag", months, 3));
        QVERIFY(!is_sentence_continuation("", months, 3));
        QVERIFY(!is_sentence_continuation("?!", months, 3));
    }

    // Several kinds of marker compete, and the offsets returned belong to the winning kind. The
    // rows cover how many markers a kind needs, which kind wins, and what must surround a marker.
    void listMarkers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<quint64>>("expected");
        using L = QList<quint64>;
        QTest::newRow("dashes") << QByteArray("- apples\n- pears") << L{0, 9};
        QTest::newRow("one bullet") << QByteArray("\u2022 only item") << L{0};
        // The single bullet wins against three numbers, so this choice does not go by count.
        QTest::newRow("bullet beats numbers") << QByteArray("\u2022 one\n1. a\n2. b\n3. c") << L{0};
        QTest::newRow("parenthesised") << QByteArray("(a) only item") << L{0};
        QTest::newRow("one inline bullet") << QByteArray("See (1) Above") << L{};
        // The first bullet has no blank after it and is skipped. The second starts at 5: three
        // bytes of bullet, the x and the line break.
        QTest::newRow("no blank after bullet") << QByteArray("\u2022x\n\u2022 y") << L{5};
        QTest::newRow("one number") << QByteArray("1. Only one") << L{};
        // The offset is that of the line start, before the indentation: 6 follows "Intro" and its
        // line break, although the letter a stands at 8.
        QTest::newRow("indented letters") << QByteArray("Intro\n  a) first\n  b) second") << L{6, 17};
        QTest::newRow("roman dots") << QByteArray("i. one\nii. two\niii. three") << L{0, 7, 15};
        // Read as roman numerals, x and iv qualify and y does not, hence the gap at 9.
        QTest::newRow("x becomes numeral") << QByteArray("x) alpha\ny) beta\niv) gamma") << L{0, 17};
        // Mild and Civic consist of numeral letters alone and so count as markers at the line
        // start. Vivid and Mix do as well but stand inside their lines.
        QTest::newRow("numeral words") << QByteArray("Mild. Vivid.\nCivic. Mix.") << L{0, 13};
        QTest::newRow("inline numbers") << QByteArray("Steps: 1) Open 2) Close") << L{7, 15};
        // Inside a line the marker needs a capital after it. The 2 is followed by "next", and the
        // one marker left is not enough.
        QTest::newRow("lower after inline") << QByteArray("1) done 2) next") << L{};
        QTest::newRow("inline dots") << QByteArray("Take 2. Then 3. Done") << L{};
        QTest::newRow("inline parens") << QByteArray("We met (a) Tom (b) Ann") << L{7, 15};
        // Of the two, cd is made of numeral letters and ab is not, so the second line alone
        // remains.
        QTest::newRow("paren numerals") << QByteArray("(ab) x\n(cd) y") << L{7};
        QTest::newRow("three digits") << QByteArray("(123) x\n(124) y") << L{};
        QTest::newRow("bullets inline") << QByteArray("x \u2022 A \u2022 B") << L{2, 8};
        QTest::newRow("too close") << QByteArray("a) b) C") << L{};
        // Three numbers outnumber two dashes. With two of each, as in the next row, the dashes
        // win.
        QTest::newRow("numbers beat dashes") << QByteArray("- a\n- b\n1. c\n2. d\n3. e") << L{8, 13, 18};
        QTest::newRow("tie to first") << QByteArray("- a\n- b\n1. c\n2. d") << L{0, 4};
        // A capital with a stop reads as a person's initial, whereas the small letters in the next
        // row make a list.
        QTest::newRow("initials") << QByteArray("A. Smith\nB. Jones") << L{};
        QTest::newRow("letter dots") << QByteArray("a. x\nb. y") << L{0, 5};
        QTest::newRow("decimals") << QByteArray("1.5 kg\n2.5 kg") << L{};
        // A dash with nothing after it on its line does not count, and one remaining dash is too
        // few.
        QTest::newRow("bare dash") << QByteArray("-\n- x") << L{};
        QTest::newRow("crlf") << QByteArray("* x\r\n* y\r\n") << L{0, 5};
        QTest::newRow("tabs") << QByteArray("1.\tTab\n2.\tTab") << L{0, 7};
        QTest::newRow("empty") << QByteArray("") << L{};
    }

    void listMarkers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<quint64>, expected);
        QCOMPARE(markers(text.constData()), expected);
    }

    // The lookup returns a pointer into the QUOTE_PAIRS table, so results are compared by address.
    // Inserting or reordering pairs shifts the indices used here and in quoteSpans.
    void quoteLookups()
    {
        QCOMPARE(quote_pair_for_opener("\u00ABx"), &QUOTE_PAIRS()[7]);
        QCOMPARE(quote_pair_for_opener("x\u00AB"), nullptr);
        // The doubled marks have to be tried before the single ones: the text also starts with one
        // grave accent, which would give pair 3, and likewise pair 5 instead of 2 in the next
        // check.
        QCOMPARE(quote_pair_for_opener("``x"), &QUOTE_PAIRS()[0]);
        QCOMPARE(quote_pair_for_opener("''x"), &QUOTE_PAIRS()[2]);
        QCOMPARE(quote_pair_for_opener("'x"), &QUOTE_PAIRS()[5]);
        QCOMPARE(quote_pair_for_opener("`x"), &QUOTE_PAIRS()[3]);
        QVERIFY(is_symmetric_quote("\"") && is_symmetric_quote("''") && !is_symmetric_quote("\u201D")
                && !is_symmetric_quote(""));
        QVERIFY(strip_leading_quotes("  ''  Hello") == "Hello");
        // A curly opening quote stays, in contrast to the straight doubled marks, which go
        // together with the blanks around them.
        QVERIFY(strip_leading_quotes("\u201CHello") == "\u201CHello");
        QVERIFY(strip_leading_quotes("'' 'x") == "'x");
    }

    // Kind and status appear as the integer values of their enums, so changing the order of the
    // enumerators changes the expected texts. Ends are exclusive: a six-byte quotation at 8 is
    // written 8-14.
    void quoteSpans_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // start-end:pair:kind:status
        QTest::newRow("possessives") << QByteArray("It's Bob's car.") << QString();
        QTest::newRow("blank after opener") << QByteArray("He said ' no ' twice.") << QString("8-14:5:0:0");
        QTest::newRow("covered") << QByteArray("'Yes,' he said.") << QString("0-6:5:0:0");
        // A sentence end between the two single marks shows that they do not belong together, so
        // no span results.
        QTest::newRow("sentence inside") << QByteArray("She wrote ' end. Then ' Bob came.") << QString();
        // Three straight marks leave one without a partner. The pair that was found is still
        // reported, but with status 2 instead of 0.
        QTest::newRow("unbalanced") << QByteArray("\"a\" and \"b") << QString("0-3:6:0:2");
        // The quotation ends inside the bracket. Both spans are reported, and the quotation gets
        // the changed status while the bracket keeps 0.
        QTest::newRow("crosses bracket") << QByteArray("\"a (b\" c)") << QString("0-6:6:0:1|3-9:-:1:0");
        QTest::newRow("bracket inside") << QByteArray("\"a (b) c\"") << QString("0-9:6:0:0|3-6:-:1:0");
        QTest::newRow("doubled graves") << QByteArray("``a`` ``b") << QString("0-5:0:0:0");
        QTest::newRow("email") << QByteArray("to a@b.cc now") << QString("3-9:-:2:0");
    }

    void quoteSpans()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        PlainRules rules;
        QStringList parts;
        for (const EnclosedSpan &s : rules.collect_spans(text.toStdString())) {
            // The subtraction gives the index in the table and needs a pointer into that same
            // table. Brackets and e-mail addresses have no pair and are written as a dash.
            const QString pair = s.pair ? QString::number(s.pair - QUOTE_PAIRS().data()) : QStringLiteral("-");
            parts << QStringLiteral("%1-%2:%3:%4:%5")
                         .arg(s.start)
                         .arg(s.end)
                         .arg(pair)
                         .arg(int(s.kind))
                         .arg(int(s.status));
        }
        QCOMPARE(parts.join(QLatin1Char('|')), expected);
    }

    // A straight mark looks the same on both sides, so its role follows from the marks around it.
    // The span lists are empty here, which leaves the text itself to decide.
    void closingSymmetricQuote()
    {
        const std::string one = "a ' b";
        const EnclosedSpans none(one, {});
        QVERIFY(is_closing_symmetric_quote(one, 2, "'", none));
        QVERIFY(is_closing_symmetric_quote(one, 2, "\u00BB", none));
        const std::string two = "a ' b ' c";
        const EnclosedSpans none2(two, {});
        // With two marks, the one at 2 opens and the one at 6 closes. The lone mark above has no
        // partner and counts as closing.
        QVERIFY(!is_closing_symmetric_quote(two, 2, "'", none2));
        QVERIFY(is_closing_symmetric_quote(two, 6, "'", none2));
        // A bracket span has no quote pair and hence no closing quote to be found.
        EnclosedSpan bracket{0, 3, nullptr, SpanKind::Bracket, SpanStatus::Protected};
        QVERIFY(!closing_quote_starts_at(bracket, "(a)", 1));
        EnclosedSpan quote{0, 3, &QUOTE_PAIRS()[6], SpanKind::Quotation, SpanStatus::Protected};
        // The end is exclusive, so a one-byte closing mark starts at 3 - 1 = 2, not at 3.
        QVERIFY(closing_quote_starts_at(quote, "\"a\"", 2));
        QVERIFY(!closing_quote_starts_at(quote, "\"a\"", 3));
    }

    void wordsOfTheRuleSet()
    {
        PlainRules r;
        // A word ends at a stop, so nothing is left after the last one in "e.g."; last_token
        // breaks at blanks and keeps the stops.
        QVERIFY(r.last_word("e.g.").empty());
        QVERIFY(r.last_word("see /").empty());
        QVERIFY(r.last_word("Mr") == "Mr");
        QVERIFY(r.last_token("the e.g.") == "e.g.");
        QVERIFY(r.is_abbreviation_before("see Fig", "."));
        // An abbreviation explains a full stop, not an exclamation mark.
        QVERIFY(!r.is_abbreviation_before("see Fig", "!"));
        QVERIFY(r.is_abbreviation_word("FIG", "."));
        QVERIFY(r.is_exclamation_word("Yahoo") && r.is_exclamation_word("Yum"));
        // These words are matched with their exact case and without their mark.
        QVERIFY(!r.is_exclamation_word("yahoo") && !r.is_exclamation_word("Yahoo!") && !r.is_exclamation_word("Yum!"));
        QVERIFY(r.ends_with_exclamation_word("I said Yum"));
        // The number is the byte offset of the terminator, here just past the F. A capitalised
        // word before the letter makes it an initial; after "the" it takes another initial in the
        // following text.
        QVERIFY(r.is_initial("met John F", 10, "F", ""));
        QVERIFY(!r.is_initial("met the F", 9, "F", " x"));
        QVERIFY(r.is_initial("met the F", 9, "F", " K. "));
        // The stop is at 11 and the F ends at 10, so a blank between them is allowed. The next
        // check does the same with a two-byte no-break space.
        QVERIFY(r.is_initial("met John F .", 11, "F", ""));
        QVERIFY(r.is_initial("F\u00A0.", 3, "F", ""));
        QVERIFY(r.is_initial_before("met John F", ""));
        // The plain rules have no sentence starters; the English ones add them.
        QVERIFY(!r.starts_with_sentence_starter("The"));
        QVERIFY(r.starts_like_continuation("and so"));
        QVERIFY(r.starts_like_continuation("5 more"));
        // Blanks and a quotation mark are passed over to reach the comma, but a blank directly
        // before a small letter, as in " and", is not accepted.
        QVERIFY(r.starts_like_continuation(" \"  ,"));
        QVERIFY(!r.starts_like_continuation("And"));
        QVERIFY(!r.starts_like_continuation(" and"));
        QVERIFY(!r.starts_like_continuation(""));
        // No offset means that the sentence goes on after the quotation: a small letter, a digit
        // or a comma follows.
        QVERIFY(!r.offset_after_quote(" and so"));
        QVERIFY(!r.offset_after_quote("5 more"));
        QVERIFY(!r.offset_after_quote(", he said"));
        QCOMPARE(r.offset_after_quote("  Next"), std::optional<std::size_t>(2));
        QCOMPARE(r.offset_after_quote("!? Next"), std::optional<std::size_t>(3));
        // The offset lies after the first ideographic space, which takes three bytes; the X is at
        // 6.
        QCOMPARE(r.offset_after_quote("\u3000\u3000X"), std::optional<std::size_t>(3));
        QVERIFY(r.lookahead_window("abc", 3).empty());
        // From offset 2 there are 38 bytes left, and the window is cut to 30.
        QCOMPARE(r.lookahead_window(std::string(40, 'x'), 2).size(), std::size_t(30));
        QVERIFY(r.lookahead_window("a\u00E9\u00E9", 2) == "\u00E9\u00E9"); // widened back to the boundary
    }

    void englishRules()
    {
        EnglishRules en;
        PlainRules plain;
        for (const char *t : {" I think", " I'm", " I\u2019ve", " I", " i think", " 1990"})
            QVERIFY2(en.starts_with_space_then_lowercase(t), t);
        for (const char *t : {" Is it", " It", " Ivan", " I.", "I think"})
            QVERIFY2(!en.starts_with_space_then_lowercase(t), t);
        for (const char *t : {" I think", " I'm", " I\u2019ve", " I"})
            QVERIFY2(!plain.starts_with_space_then_lowercase(t), t);
        for (const char *t : {"  However, it", "The", "Don't go"})
            QVERIFY2(en.starts_with_sentence_starter(t), t);
        for (const char *t : {"THE", "the", "I think", "A man", "Smith", "", "   "})
            QVERIFY2(!en.starts_with_sentence_starter(t), t);
        // The stop is at 8 and the text after it starts at 9. "The" is an English sentence
        // starter, which is why the two rule sets differ.
        const std::string quoted = "\"Go home. The bus";
        QVERIFY(en.period_ends_sentence_in_quote(quoted, 8, 9));
        QVERIFY(!plain.period_ends_sentence_in_quote(quoted, 8, 9));
        // Compares addresses: the rule set must hand out the shared table, not a copy.
        QVERIFY(&en.abbreviations() == &english_abbreviation_set());
    }
};

// Runs without a GUI application. The class with Q_OBJECT sits in a source file, so its moc output
// has to be included below.
QTEST_GUILESS_MAIN(TestSegmenterRules)
#include "tst_segmenter_rules.moc"
