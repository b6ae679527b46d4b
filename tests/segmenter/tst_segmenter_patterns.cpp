// The shared patterns and tables of the splitter: every pattern compiles,
// ICU's classes are the ones the rules assume, and the linear scanners and
// the boundary test's plain code give exactly the matches of the patterns
// they stand in for.
#include "constants.h"
#include "languages/boundaries.h"
#include "languages/en.h"
#include "unicode_text.h"

#include <QtTest>

#include <random>

using namespace segmenter;

namespace {

// Writes matches as half-open byte ranges, so two matches come out as "[0,3) [5,6)" and no matches
// as an empty string. Comparing these strings lets QCOMPARE print both lists when they differ.
QString show(const std::vector<RegexMatch> &ms)
{
    QStringList parts;
    for (const auto &m : ms)
        parts << QStringLiteral("[%1,%2)").arg(m.start).arg(m.end);
    return parts.join(QLatin1Char(' '));
}

// Random text over an alphabet that exercises the quotation, bracket and
// e-mail rules: marks, letters, digits, blanks, line feeds, a combining mark,
// a format character and a few multi-byte quotation marks.
std::string random_text(std::mt19937 &rng, std::size_t length)
{
    static const std::vector<std::string> alphabet = {
        "a", "b", "Z", "1", " ", " ", "\t", "\n", ".", "@", "'", "'", "`", "\"", "(", ")", "[", "]", "<", ">",
        "{", "}", "\\", "-", "|", "\u00AB", "\u00BB", "\u2018", "\u2019", "\u201C", "\u201D", "\u201E", "\u201A",
        "\u0301", "\u200B", "\u00A0", "\u3000", "\uFF08", "\uFF09", "\u300C", "\u300D", "\u00E9", "x", "com"};
    // Both bounds of this distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s += alphabet[pick(rng)];
    return s;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. A failed QVERIFY or QCOMPARE returns from the slot at once, so later
// checks may rely on earlier ones.
class TestSegmenterPatterns : public QObject
{
    Q_OBJECT

private slots:
    void everyPatternCompiles()
    {
        const std::vector<const Regex *> patterns = {
            &QUOTES_REGEX(),        &BRACKETS_REGEX(),      &EMAIL_REGEX(),
            &CITATION_REGEX(),      &LEADING_SPACE_REGEX(), &DEFAULT_TERMINATOR_REGEX(),
            &CONTINUATION_REGEX(),  &SPACE_LOWERCASE_REGEX(), &english_pronoun_i_regex()};
        for (const Regex *re : patterns)
            QVERIFY2(re->valid(), (re->pattern() + ": " + re->error()).c_str());
    }

    void tables()
    {
        // The sizes are pinned, so adding or removing a table entry means changing the number here
        // too. The second count ties the text form to the set: one code point per terminal.
        QCOMPARE(TERMINALS().size(), std::size_t(155));
        QCOMPARE(count_chars(TERMINALS_TEXT()), std::size_t(155));
        QVERIFY(is_terminal(U'.') && is_terminal(U'\u3002') && is_terminal(U'\U00011238'));
        QVERIFY(!is_terminal(U'\u2026') && !is_terminal(U';'));
        // Order and duplicates are part of the expectation: '' and ' each appear twice, and the
        // loop compares index by index.
        const std::vector<std::string_view> expected = {
            "\u2019", "\u201A", "\u201D", "\u201B", "\u201C", "\u201F", "\u203A", "\u300B", "\u300D",
            "''", "``", "''", "\u00BB", "\u00AB", "'", "`", "'", "\""};
        // Must come before the loop, which would otherwise index past the end of a shorter table.
        QCOMPARE(CLOSING_QUOTES().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY(CLOSING_QUOTES()[i] == expected[i]);
        QCOMPARE(ENGLISH_ABBREVIATIONS().size(), std::size_t(1029));
        QCOMPARE(english_sentence_starter_list().size(), std::size_t(1787));
        QCOMPARE(english_abbreviation_set().size(), std::size_t(255));
        QCOMPARE(english_sentence_starter_set().size(), std::size_t(217));
        QCOMPARE(default_terminator_pattern_text().substr(0, 46),
                 std::string("\\.(?:[ \\t]+\\.){2,}|[!?\u2026](?:[ \\t]+[!?\u2026])+|["));
    }

    // The scanners and the engine's own tests rely on ICU's \s being
    // White_Space and \w being the word class the scanners use.
    void icuClassesMatchTheRules()
    {
        std::string all;
        std::vector<char32_t> chars;
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            // Surrogates are not characters and have no valid UTF-8 form, so they would spoil the
            // text that is searched.
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            chars.push_back(c);
            append_utf8(all, c);
        }
        // Searches the one text holding all the characters and marks the code point at each match
        // start. This works only for patterns that match a single character; with "\\s+" just the
        // first of a run would be marked.
        auto members = [&](const char *pattern) {
            std::vector<bool> in(0x110000, false);
            Regex re(pattern);
            for (const auto &m : re.find_all(all))
                in[decode_at(all, m.start)] = true;
            return in;
        };
        const auto space = members("\\s");
        const auto word = members("\\w");
        // Differences are summed instead of checked one by one, so a failure reports how many
        // characters disagree.
        int spaceDiff = 0, wordDiff = 0;
        for (const char32_t c : chars) {
            spaceDiff += space[c] != is_white_space(c);
            wordDiff += word[c] != is_regex_word_char(c);
        }
        QCOMPARE(spaceDiff, 0);
        QCOMPARE(wordDiff, 0);
    }

    void wordBoundaryMatchesIcu()
    {
        std::mt19937 rng(7);
        // The matches of \b are empty, so the start offset alone describes them.
        Regex re("\\b");
        for (int round = 0; round < 400; ++round) {
            const std::string text = random_text(rng, 12);
            std::vector<std::size_t> expected;
            for (const auto &m : re.find_all(text))
                expected.push_back(m.start);
            std::vector<std::size_t> ours;
            for (std::size_t p = 0; p <= text.size(); p = p < text.size() ? ceil_boundary(text, p + 1) : p + 1) {
                if (is_regex_word_boundary(text, p))
                    ours.push_back(p);
            }
            QVERIFY2(ours == expected, text.c_str());
        }
    }

    void scannersMatchPatterns_data()
    {
        // The column name and type must agree with the QFETCH in the slot that reads these rows.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("possessives") << QByteArray("It's Bob's car.");
        QTest::newRow("single quotes") << QByteArray("he said 'yes' then");
        QTest::newRow("blank after opener") << QByteArray("He said ' no ' twice.");
        QTest::newRow("line form") << QByteArray("'a '\n'b c '\nx");
        QTest::newRow("curly") << QByteArray("\u201CGo home. Now.\u201D she said");
        QTest::newRow("unclosed") << QByteArray("\u201C a \u201C b \u00AB c");
        QTest::newRow("doubled marks") << QByteArray("``x'' and ''y'' and ``z``");
        QTest::newRow("brackets") << QByteArray("(a [b) c] {d} <e \\) f> (g");
        QTest::newRow("fullwidth") << QByteArray("\uFF08a\uFF09 (b\uFF09");
        QTest::newRow("email") << QByteArray("mail a.b@c.d.example.com or x@y.abcdefghij or @z.com q@.cc r@s.t|u");
        QTest::newRow("email chain") << QByteArray("a@b.cc.dd@e.ff");
    }

    void scannersMatchPatterns()
    {
        QFETCH(QByteArray, text);
        // The view borrows the bytes of the fetched array, which lives until the slot returns.
        const std::string_view t(text.constData(), static_cast<std::size_t>(text.size()));
        QCOMPARE(show(quotes_matches(t)), show(QUOTES_REGEX().find_all(t)));
        QCOMPARE(show(bracket_matches(t)), show(BRACKETS_REGEX().find_all(t)));
        QCOMPARE(show(email_matches(t)), show(EMAIL_REGEX().find_all(t)));
    }

    void scannersMatchPatternsOnGeneratedText()
    {
        std::mt19937 rng(2024);
        for (int round = 0; round < 3000; ++round) {
            // Lengths cycle from 1 to 40 entries, so each length is tried 75 times. The text
            // itself is the failure message, since generated cases have no row name.
            const std::string text = random_text(rng, 1 + round % 40);
            QVERIFY2(show(quotes_matches(text)) == show(QUOTES_REGEX().find_all(text)), text.c_str());
            QVERIFY2(show(bracket_matches(text)) == show(BRACKETS_REGEX().find_all(text)), text.c_str());
            QVERIFY2(show(email_matches(text)) == show(EMAIL_REGEX().find_all(text)), text.c_str());
        }
    }

    // The boundary test's own patterns and the plain code that answers for
    // them: texts over an alphabet of terminators, blanks, White_Space that
    // is not a blank, word and non-word characters, digits of other scripts
    // and brackets.
    void boundaryScannersMatchPatterns()
    {
        // The dot is listed three times and the space twice, which makes spaced dot runs, the
        // pattern's first branch, turn up more often.
        static const std::vector<std::string> alphabet = {
            ".", ".", ".", "!", "?", "\u2026", " ", " ", "\t", "\n", "\u00A0", "\u2003", "\u0085", "\u000B",
            "a", "z", "I", "A", "0", "9", "_", "\u00E9", "\u0301", "\u0663", "\u0967", "\uFF13", "[", "]",
            "'", "\u2019", "\"", "(", ",", "\u3002", "\uFF01", "\u0964", "\u061F", "\u00BF", "\U00011238",
            "\u0430", "\u200D", "-", ";"};
        std::mt19937 rng(36);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        // Writes "none" for a missing match, so that it cannot be confused with an empty range.
        auto regexMatchAt = [](const Regex &re, std::string_view text, std::size_t at) {
            const auto m = re.match_at(text, at);
            return m ? QStringLiteral("[%1,%2)").arg(m->start).arg(m->end) : QStringLiteral("none");
        };
        for (int round = 0; round < 6000; ++round) {
            std::string text;
            const int length = 1 + round % 24;
            for (int i = 0; i < length; ++i)
                text += alphabet[pick(rng)];
            // Points into the buffer of text, which must not change for the rest of the round.
            const char *shown = text.c_str();
            QVERIFY2(show(default_terminator_matches(text)) == show(DEFAULT_TERMINATOR_REGEX().find_all(text)), shown);
            // Asking at every character start also covers offsets inside a run, which find_all
            // passes over once it has matched the run as a whole.
            for (std::size_t at = 0; at <= text.size(); at = ceil_boundary(text, at + 1)) {
                const auto ours = default_terminator_match_at(text, at);
                const QString oursShown =
                    ours ? QStringLiteral("[%1,%2)").arg(ours->start).arg(ours->end) : QStringLiteral("none");
                QVERIFY2(oursShown == regexMatchAt(DEFAULT_TERMINATOR_REGEX(), text, at), shown);
                // Leaves after testing the end of the text, before the step would ask for a
                // boundary beyond it.
                if (at == text.size())
                    break;
            }
            QVERIFY2(starts_as_continuation(text) == CONTINUATION_REGEX().is_match(text), shown);
            QVERIFY2(starts_with_space_and_lowercase(text) == SPACE_LOWERCASE_REGEX().is_match(text), shown);
            QVERIFY2(starts_with_pronoun_i(text) == english_pronoun_i_regex().is_match(text), shown);
            // find may match further on, but the length function speaks only for the start of the
            // text. A match [0,7) therefore expects 7, while one starting at 3 expects 0. The
            // leading space below is handled the same way.
            const auto citation = CITATION_REGEX().find(text);
            QVERIFY2(citation_length(text) == (citation && citation->start == 0 ? citation->end : 0), shown);
            const auto space = LEADING_SPACE_REGEX().find(text);
            QVERIFY2(leading_space_length(text) == (space && space->start == 0 ? space->end : 0), shown);
        }
    }

    void boundaryScannerExamples_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The first three dots satisfy the spaced dot branch, which needs a dot plus two more. The
        // pair ". ." has too few, and ".." has no blank between.
        QTest::newRow("dot runs") << QByteArray("a. . . b .. c . . d. .");
        QTest::newRow("question runs") << QByteArray("what? ! ?? x !\t? \u2026 \u2026 y\u2026");
        QTest::newRow("mixed") << QByteArray("end?. . . more!!. x\u3002\u3002 y\uFF01?");
        QTest::newRow("citations") << QByteArray(" [1] [23][4] x");
        // Arabic-Indic digits, which hold the scanner and the pattern to the same idea of a digit.
        QTest::newRow("citation, other digits") << QByteArray("[\u0663\u0664] [5]");
        QTest::newRow("unclosed citation") << QByteArray(" [1] [2");
        QTest::newRow("continuation after marks") << QByteArray("\u201C\u2014 and so");
        QTest::newRow("continuation after a mark") << QByteArray("\u0301a");
        QTest::newRow("pronoun") << QByteArray("  I\u2019m");
        QTest::newRow("pronoun at the end") << QByteArray(" I");
        QTest::newRow("not the pronoun") << QByteArray(" In");
        QTest::newRow("space and lowercase") << QByteArray("\u00A0 x");
    }

    void boundaryScannerExamples()
    {
        QFETCH(QByteArray, text);
        const std::string_view t(text.constData(), static_cast<std::size_t>(text.size()));
        QCOMPARE(show(default_terminator_matches(t)), show(DEFAULT_TERMINATOR_REGEX().find_all(t)));
        QCOMPARE(starts_as_continuation(t), CONTINUATION_REGEX().is_match(t));
        QCOMPARE(starts_with_space_and_lowercase(t), SPACE_LOWERCASE_REGEX().is_match(t));
        QCOMPARE(starts_with_pronoun_i(t), english_pronoun_i_regex().is_match(t));
        const auto citation = CITATION_REGEX().find(t);
        QCOMPARE(citation_length(t), citation && citation->start == 0 ? citation->end : std::size_t(0));
    }

    void patternExamples()
    {
        // Apostrophes inside words do not open a quotation.
        QVERIFY(QUOTES_REGEX().find_all("It's Bob's").empty());
        QVERIFY(CITATION_REGEX().is_match("[1][23]"));
        QVERIFY(CITATION_REGEX().is_match(" [4] [5]"));
        QVERIFY(!CITATION_REGEX().is_match("see [1]"));
        const auto email = EMAIL_REGEX().find("write to someone@example.abcdefghij now");
        QVERIFY(email);
        // The last label is cut after seven letters, so the match is [9,32) and ends in the middle
        // of "abcdefghij".
        QCOMPARE(std::string("write to someone@example.abcdefghij now").substr(email->start, email->end - email->start),
                 std::string("someone@example.abcdefg"));
        QVERIFY(english_pronoun_i_regex().is_match(" I\u2019ve"));
    }

    // A match that runs past its work bound counts as no match.
    void timeLimitEndsAMatchAsNoMatch()
    {
        // With no b in the text, the nested repeats can split 64 letters in 2^63 ways, so the
        // search hits its limit long before it can fail by itself.
        const Regex *slow = Regex::make_with_time_limit("(a+)+b", 1);
        const std::string text(64, 'a');
        // The counter is shared by all patterns, so only its growth is checked, not its value.
        const uint64_t before = Regex::abandoned_matches();
        QVERIFY(!slow->find(text));
        QVERIFY(slow->find_all(text).empty());
        QVERIFY(Regex::abandoned_matches() > before);
        // An abandoned match does not disable the pattern: a short text still matches afterwards.
        QVERIFY(slow->find("aab"));
    }

    void uncompilablePatternMatchesNothing()
    {
        Regex broken("(unclosed");
        QVERIFY(!broken.valid());
        QVERIFY(!broken.error().empty());
        // The text contains the pattern's literal letters, so the empty result comes from the
        // failed compilation and not from a missing word.
        QVERIFY(!broken.find("unclosed"));
    }
};

// Supplies a main without a GUI application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSegmenterPatterns)
#include "tst_segmenter_patterns.moc"
