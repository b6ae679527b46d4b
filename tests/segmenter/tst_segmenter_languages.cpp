// The language rule sets: their word lists as stored, their own operations and
// how they split text, and their first use from many threads at once.
#include "languages/am.h"
#include "languages/ar.h"
#include "languages/bg.h"
#include "languages/bn.h"
#include "languages/boundaries.h"
#include "languages/ca.h"
#include "languages/da.h"
#include "languages/de.h"
#include "languages/el.h"
#include "languages/en.h"
#include "languages/es.h"
#include "languages/fi.h"
#include "languages/fr.h"
#include "languages/gu.h"
#include "languages/hi.h"
#include "languages/hy.h"
#include "languages/it.h"
#include "languages/ja.h"
#include "languages/kk.h"
#include "languages/kn.h"
#include "languages/ml.h"
#include "languages/mr.h"
#include "languages/my.h"
#include "languages/nl.h"
#include "languages/pa.h"
#include "languages/pl.h"
#include "languages/pt.h"
#include "languages/ru.h"
#include "languages/sk.h"
#include "languages/ta.h"
#include "languages/te.h"
#include "languages/uk.h"
#include "languages/word_sets.h"
#include "lib.h"
#include "unicode_text.h"

#include <QtTest>

#include <set>
#include <thread>

using namespace segmenter;

namespace {

// A view without a copy, so the array must stay alive and unchanged while the view is in use.
std::string_view sv(const QByteArray &b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

QString str(std::string_view s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

// The slices are views into `text`; they are copied into strings here so that they can be compared
// and printed after it is gone.
QStringList slices(const LanguageRules &rules, const QByteArray &text)
{
    QStringList out;
    for (const std::string_view s : rules.sentence_slices(sv(text)))
        out << str(s);
    return out;
}

// Shows how a regex groups its matches. For ". . ." the answer is ".|.|." when each full stop is a
// match of its own and ". . ." when all are one run. Without a match it is empty.
QString runs(const Regex &re, const QByteArray &text)
{
    QStringList parts;
    for (const auto &m : re.find_all(sv(text)))
        parts << str(sv(text).substr(m.start, m.end - m.start));
    return parts.join(QLatin1Char('|'));
}

// One row of the size table: the stored list as text, and the finished set that the rules look
// words up in. The two are counted apart because a set can hold words its list lacks.
struct ListSize
{
    const char *code;
    // Null for a language without a list of its own to measure.
    std::string_view (*list)();
    std::size_t bytes; // 0: no byte count to check
    std::size_t entries;
};

} // namespace

class TestSegmenterLanguages : public QObject
{
    Q_OBJECT

private slots:
    void listSizes_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<qulonglong>("listBytes");
        QTest::addColumn<qulonglong>("listBytesExpected");
        QTest::addColumn<qulonglong>("setSize");
        // The two numbers do not follow from each other. The Telugu list has 227 bytes, too few
        // for 281 different words, so its set has to take words from elsewhere as well. The
        // Japanese set is empty.
        const ListSize sizes[] = {
            {"te", &telugu_abbreviation_list, 227, 281},     {"el", &greek_abbreviation_list, 72, 268},
            {"pa", &punjabi_abbreviation_list, 194, 281},    {"nl", &dutch_abbreviation_list, 11357, 1585},
            {"kk", &kazakh_abbreviation_list, 2120, 288},    {"fi", &finnish_abbreviation_list, 916, 122},
            {"pt", &portuguese_abbreviation_list, 384, 100}, {"pl", &polish_abbreviation_list, 714, 134},
            {"de", &german_abbreviation_list, 681, 335},     {"es", &spanish_abbreviation_list, 0, 253},
            {"hi", &hindi_abbreviation_list, 200, 281},      {"sk", &slovak_abbreviation_list, 0, 235},
            {"ar", &arabic_abbreviation_list, 101, 272},     {"ca", &catalan_abbreviation_list, 1162, 253},
            {"da", &danish_abbreviation_list, 2382, 474},    {"it", &italian_abbreviation_list, 10921, 2228},
            {"ru", &russian_abbreviation_list, 0, 69},       {"uk", &ukrainian_abbreviation_list, 0, 87},
            {"fr", &french_abbreviation_list, 466, 95},      {"bg", &bulgarian_abbreviation_list, 434, 71},
            {"kn", &kannada_abbreviation_list, 224, 281},    {"ml", &malayalam_abbreviation_list, 0, 292},
            {"am", &amharic_abbreviation_list, 8, 2},        {"gu", &gujarati_abbreviation_list, 203, 281},
            {"bn", &bengali_abbreviation_list, 209, 281},    {"ta", &tamil_abbreviation_list, 239, 499},
            {"my", nullptr, 0, 255},                         {"hy", nullptr, 0, 255},
            {"mr", nullptr, 0, 281},                         {"ja", nullptr, 0, 0},
        };
        for (const ListSize &s : sizes) {
            const std::size_t bytes = s.list ? s.list().size() : 0;
            // Where no byte count is given, the measured one stands in for it and the row tests
            // the set alone.
            QTest::newRow(s.code) << QByteArray(s.code) << qulonglong(bytes) << qulonglong(s.bytes ? s.bytes : bytes)
                                  << qulonglong(s.entries);
        }
    }

    void listSizes()
    {
        QFETCH(QByteArray, code);
        QFETCH(qulonglong, listBytes);
        QFETCH(qulonglong, listBytesExpected);
        QFETCH(qulonglong, setSize);
        QCOMPARE(listBytes, listBytesExpected);
        // The code must resolve to itself. Otherwise the size below would be read from the set of
        // a fallback language.
        QCOMPARE(resolved_language_code(sv(code)), sv(code));
        const auto rules = rule_set_for_language(sv(code));
        QCOMPARE(qulonglong(rules->abbreviations().size()), setSize);
        // Built once: a second rule set of the language answers the same table.
        QCOMPARE(&rule_set_for_language(sv(code))->abbreviations(), &rules->abbreviations());
    }

    void otherListCounts()
    {
        // These are the words as read from the list alone. Slovak reads 200 words here and has 235
        // in its set, Tamil 24 against 499; Finnish goes the other way, with 125 against 122.
        QCOMPARE(collect_word_list(spanish_abbreviation_list()).size(), std::size_t(253));
        QCOMPARE(collect_word_list(slovak_abbreviation_list()).size(), std::size_t(200));
        QCOMPARE(slovak_base_abbreviation_set().size(), std::size_t(200));
        QCOMPARE(collect_word_list(polish_abbreviation_list()).size(), std::size_t(134));
        // Counts line feeds in the stored text, not words: the German list has 149 while the
        // German set has 335 entries.
        QCOMPARE(std::count(german_abbreviation_list().begin(), german_abbreviation_list().end(), '\n'), 149);
        QCOMPARE(std::count(dutch_abbreviation_list().begin(), dutch_abbreviation_list().end(), '\n'), 1586);
        QCOMPARE(collect_word_list(finnish_abbreviation_list()).size(), std::size_t(125));
        // The addresses are compared, so these languages share one table and do not hold equal
        // copies. A word added to the English set is at once an abbreviation in Burmese and
        // Armenian, and one added to the Hindi set in Marathi.
        QCOMPARE(&BurmeseRules().abbreviations(), &english_abbreviation_set());
        QCOMPARE(&ArmenianRules().abbreviations(), &english_abbreviation_set());
        QCOMPARE(&MarathiRules().abbreviations(), &hindi_abbreviation_set());
        QCOMPARE(collect_word_list(ukrainian_abbreviation_list()).size(), std::size_t(92));
        QCOMPARE(collect_word_list(malayalam_abbreviation_list()).size(), std::size_t(38));
        QCOMPARE(collect_word_list(tamil_abbreviation_list()).size(), std::size_t(24));
        // Catalan reads the same abbreviations as Spanish.
        QCOMPARE(catalan_abbreviation_list(), spanish_abbreviation_list());
        // Every consonant with every vowel sign is one syllable: 198 of them.
        std::set<std::string> syllables;
        // The set drops duplicates, so a consonant or sign listed twice would not raise the count,
        // while a missing one would lower it.
        for (const char32_t c : tamil_consonants()) {
            for (const char32_t v : tamil_vowel_signs()) {
                std::string s;
                append_utf8(s, c);
                append_utf8(s, v);
                syllables.insert(s);
            }
        }
        QCOMPARE(syllables.size(), std::size_t(198));
    }

    // (code, probe, found case-insensitively, found exactly)
    void abbreviations_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<bool>("exact");
        // Folding lowercases the probe and not the entries, so the two answers are independent:
        // one can hold without the other in either direction. The code and the probe make up the
        // row name, which is what a failure prints.
        auto row = [](const char *code, const char *probe, bool folded, bool exact) {
            QTest::addRow("%s %s", code, probe) << QByteArray(code) << QByteArray(probe) << folded << exact;
        };
        // The Telugu set mixes Latin abbreviations and single letters with words in its own
        // script.
        for (const char *w : {"dr", "etc", "e.g", "n\u00ba", "\u0c0e\u0c38\u0c4d", "\u0c15\u0c4d\u0c2f\u0c42", "a"})
            row("te", w, true, true);
        for (const char *w : {"man", "mass", "wash"})
            row("te", w, false, false);
        // Only "a" is stored, so "A" is found by folding alone.
        row("te", "A", true, false);
        for (const char *w : {"\u03b4\u03c1", "\u03c0.\u03c7", "\u03ba\u03bb\u03c0", "\u03c5", "\u03b3", "\u03c4", "ibid"})
            row("el", w, true, true);
        // Folding works beyond ASCII: the Greek capitals become the lower-case entry tested above.
        for (const char *w : {"\u0394\u03a1", "\u0394\u03c1", "DR", "Dr"})
            row("el", w, true, false);
        for (const char *w : {"\u0a10\u0a38", "\u0a21\u0a2c\u0a32\u0a2f\u0a42", "dr", "etc"})
            row("pa", w, true, true);
        row("pa", "man", false, false);
        // Burmese has the English set, so it knows "Dr" through folding, but none of the Punjabi
        // and Telugu words probed below.
        row("my", "Dr", true, false);
        row("my", "etc", true, true);
        row("my", "\u0a10\u0a38", false, false);
        row("my", "\u0c0e\u0c38\u0c4d", false, false);
        row("nl", "Art", true, false);
        row("nl", "ART", true, false);
        // Entries can contain blanks, and some below contain quotation marks. They are compared as
        // they stand.
        row("nl", "de dr", true, true);
        row("nl", "o.a", true, true);
        row("nl", "\"acc.themas m.\"", true, true);
        row("nl", "riv.dir.int.\"le priv", true, true);
        row("kk", "\u041a\u041c", true, false);
        row("kk", "\u0410", true, false);
        row("kk", "\u0430", true, true);
        row("kk", "\u043a\u043c\u00b2", true, true);
        row("kk", "\u0442.\u0441.\u0441", true, true);
        row("fi", "Prof", true, false);
        row("fi", "dr", true, true);
        row("fi", "\u00c4", true, false);
        row("fi", "esim", true, true);
        row("fi", "M.Sc", true, false);
        // Both spellings are stored: the exact lookup finds the capitals, and folding finds the
        // small letters. The numerals do not go on to "xxi".
        row("pt", "XIV", true, true);
        row("pt", "xiv", true, true);
        row("pt", "Exmo", true, false);
        row("pt", "xxi", false, false);
        // The word is stored with its full stop and without it, so both probes match exactly.
        row("pl", "np.", true, true);
        row("pl", "np", true, true);
        row("pl", "I cont", true, false);
        row("pl", "sp. z o.o", true, true);
        row("de", "z.b", true, true);
        row("de", "usw", true, true);
        row("de", "ibid", true, true);
        row("de", "\u00c4", true, false);
        row("de", "\u00e4", true, true);
        row("de", "u.a", true, true);
        row("es", "p.ej", true, true);
        row("es", "bs. as", true, true);
        row("es", "admón", true, true);
        row("hi", "\u092d\u0940", true, true);
        row("hi", "\u0935\u0940", false, false);
        row("hi", "a", true, true);
        row("hi", "A", true, false);
        row("sk", "xix", true, true);
        // As in Portuguese, Roman numerals are stored in both cases, which is why capitals match
        // exactly here.
        row("sk", "XIX", true, true);
        row("sk", "II", true, true);
        row("sk", "xxi", false, false);
        row("sk", "XXI", false, false);
        row("sk", "at\u010f.", true, true);
        row("sk", "at\u010f", true, true);
        row("ar", "\u0645", true, true);
        row("ar", "\u0635.\u0628.", true, true);
        row("ar", "Dr", true, false);
        row("ca", "SRA", true, false);
        row("ca", "N\u00fam", true, false);
        row("da", "pct", true, true);
        // The probe is not trimmed: two leading blanks are enough to miss an entry that is found
        // without them.
        row("da", "  pct", false, false);
        row("da", "lb.", true, true);
        row("da", "lb", true, true);
        row("da", "lb.nr", true, true);
        row("da", "Jan", true, false);
        row("da", "\u00c5RG", true, false);
        row("da", "spec", true, true);
        row("da", "SPEC", true, false);
        row("it", "km/h", true, true);
        row("it", "l'avv", true, true);
        row("it", "\u00b5g", true, true);
        row("it", "news!", true, true);
        row("it", "gr.sel.spec", true, true);
        row("it", "Gr.Sel.Spec", true, false);
        // Latin and Cyrillic spellings are separate entries. The third probe mixes a Cyrillic
        // first letter with a Latin second one and matches neither, since letters that look alike
        // are not equated.
        row("ru", "y.e", true, true);
        row("ru", "\u0443.\u0435", true, true);
        row("ru", "\u0443.e", false, false);
        row("ru", "\u0443\u043b", true, true);
        row("uk", "\u0425", true, false);
        row("uk", "\u0431", true, true);
        row("uk", "\u043a\u0412\u0442", true, false);
        row("fr", "chap", true, true);
        row("fr", "CHAP", true, false);
        row("fr", "T\u00e9l", true, false);
        row("fr", "c.q.f.d", true, true);
        row("fr", "n/r\u00e9f", true, true);
        // The full stops are part of the entry, so the same letters without them are unknown.
        row("fr", "cqfd", false, false);
        // The French set does not know "Dr", though many of the other sets do, so a French text is
        // split after it.
        row("fr", "Dr", false, false);
        row("hy", "Dr", true, false);
        row("gu", "\u0aac\u0ac0", true, true);
        row("gu", "A", true, false);
        row("gu", "\u0b8f", false, false);
        // The odd case: the capital is stored and the small letter is not. Folding turns the probe
        // into "a" and misses it, while the exact lookup finds it.
        row("ta", "A", false, true);
        row("ta", "Dr", true, false);
        // This consonant counts only together with a vowel sign. Standing alone, a few rows below,
        // it is no entry.
        row("ta", "\u0b9c\u0bbf", true, true);
        row("ta", "\u0b85", true, true);
        row("ta", "\u0bae", true, true);
        row("ta", "\u0bae\u0bbe", true, true);
        row("ta", "\u0b95\u0bca", true, true);
        // A Tamil consonant followed by a Bengali vowel sign is no syllable of the set.
        row("ta", "\u0b95\u09c7", false, false);
        row("ta", "\u0b9c", false, false);
        row("ta", "\u0baa\u0bbf", true, true);
        row("ta", "\u0a8f", false, false);
        row("bn", "\u09ac\u09bf", true, true);
        // The third and fourth code points are a letter and its nukta. The next row writes the
        // same letter as the single U+09DF, which looks the same and is canonically equivalent but
        // is not found, because nothing is normalised before the lookup.
        row("bn", "\u0993\u09af\u09bc\u09be\u0987", true, true);
        row("bn", "\u0993\u09df\u09be\u0987", false, false);
        row("bn", "Dr", true, false);
        row("bn", "\u090f", false, false);
        // Marathi knows the Devanagari letter and not the Bengali one. The Bengali rows above show
        // the reverse.
        row("mr", "\u090f", true, true);
        row("mr", "\u098f", false, false);
        row("mr", "Dr", true, false);
        row("kn", "\u0cac\u0cbf", true, true);
        row("kn", "dr", true, true);
        // With an empty set no probe can match.
        row("ja", "dr", false, false);
        row("bg", "\u041f\u0440\u043e\u0444", true, false);
        row("bg", "\u0442.\u0435", true, true);
        row("bg", "p.s", true, true);
        row("ml", "\u0d21\u0d4b", true, true);
        row("ml", "Dr", true, false);
        row("ml", "\u0d07", false, false);
        row("am", "\u12d3", true, true);
        row("am", "\u121d", true, true);
    }

    void abbreviations()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, probe);
        QFETCH(bool, folded);
        QFETCH(bool, exact);
        const auto rules = rule_set_for_language(sv(code));
        // The folded lookup comes first and the exact one second, in the order of the two columns.
        QCOMPARE(word_set_contains_lowercase(rules->abbreviations(), sv(probe)), folded);
        QCOMPARE(word_set_contains(rules->abbreviations(), sv(probe)), exact);
    }

    // The last column has two forms. Where it starts with an ASCII letter, it lists the character
    // standing before each run; otherwise it lists the texts of the runs.
    void ownTerminators_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("runs");
        // The Greek terminators include the semicolon, and ";;" is a single run. The colon and the
        // raised dot end nothing, so "e" and "f" are missing from the answer.
        QTest::newRow("el ;") << QByteArray("el") << QByteArray("a; b;; c?; d!; e: f\u00b7") << "a|b|c|d";
        // Full stops with blanks between them are three runs in Greek and Burmese, but one run in
        // Telugu and Punjabi.
        QTest::newRow("el dots") << QByteArray("el") << QByteArray(". . .") << ".|.|.";
        QTest::newRow("te dots") << QByteArray("te") << QByteArray(". . .") << ". . .";
        // Both Burmese signs end a sentence, and the two side by side make one run after "c".
        // Punjabi below takes U+104B but not U+104F.
        QTest::newRow("my") << QByteArray("my") << QByteArray("a\u104f b\u104b c\u104b\u104f") << "a|b|c";
        QTest::newRow("my dots") << QByteArray("my") << QByteArray(". . .") << ".|.|.";
        QTest::newRow("pa") << QByteArray("pa") << QByteArray("a\u104f b\u104b") << "b";
        QTest::newRow("pa dots") << QByteArray("pa") << QByteArray(". . .") << ". . .";
        // In Armenian the colon ends a sentence, while the full stop and the ellipsis in the next
        // row do not, so that row expects no run at all.
        QTest::newRow("hy colon") << QByteArray("hy") << QByteArray("a: b") << "a";
        QTest::newRow("hy full stops") << QByteArray("hy") << QByteArray("Mr. Smith. \u2026") << "";
        QTest::newRow("hy signs") << QByteArray("hy") << QByteArray("\u0531\u0589 \u0532; \u0533\u055c")
                                  << "\u0589|;|\u055c";
        QTest::newRow("hy run") << QByteArray("hy") << QByteArray("\u053b\u0576\u0579?!") << "?!";
        QTest::newRow("fr full stop") << QByteArray("fr") << QByteArray("Fin. D\u00e9but") << ".";
    }

    void ownTerminators()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(QString, runs);
        const auto rules = rule_set_for_language(sv(code));
        // Letters name the runs they follow, so the run texts alone are compared.
        QString expected = runs;
        // Signs such as U+0589 are no letters, and an empty answer has no first character, so both
        // go to the direct comparison.
        if (!expected.isEmpty() && expected.front().isLetter() && expected.front().unicode() < 0x80) {
            const QByteArray t = text;
            QStringList parts;
            // Takes the byte before each run. That needs an ASCII character in front of every run
            // and no run at offset 0, which holds for the rows written with letters.
            for (const auto &m : rules->terminator_regex().find_all(sv(t)))
                parts << QString(t.at(int(m.start) - 1));
            QCOMPARE(parts.join(QLatin1Char('|')), expected);
        } else {
            // The local string `runs` hides the helper of the same name, hence the global scope
            // mark.
            QCOMPARE(::runs(rules->terminator_regex(), text), expected);
        }
    }

    // The probe is the text that follows a possible sentence end. If it reads as a continuation,
    // the sentence goes on.
    void continuation_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("continues");
        auto row = [](const char *code, const char *text, bool continues) {
            QTest::addRow("%s '%s'", code, text) << QByteArray(code) << QByteArray(text) << continues;
        };
        // Blanks, digits, dashes, an opening bracket or quotation mark and a comma are passed over
        // before the first letter is judged.
        for (const char *t : {"\u043c\u0435\u043d", "\u00ab\u043c\u0435\u043d", "  5-\u0448\u0456", "(\u043c\u044b\u0441\u0430\u043b\u044b", ", \u0436\u04d9\u043d\u0435"})
            row("kk", t, true);
        // Lower case alone is not enough. The Kazakh letters U+04D9, U+0456 and U+049B and the
        // Russian U+0451 do not count when they come first, although U+04D9 does no harm later in
        // a word, as the last row above shows.
        for (const char *t : {"\u041c\u0435\u043d", "Z", ", \u0410\u043b\u043c\u0430\u0442\u044b", "(\u049b\u0430\u0440\u0430\u04a3\u044b\u0437", "\u04d9\u043a\u0435", "\u0456\u043b\u0443", "\u0451\u043b\u043a\u0430", ""})
            row("kk", t, false);
        for (const char *t : {"tammikuuta", "  5.", "(esim.", ", ja"})
            row("fi", t, true);
        // A lower-case word that starts with an accented letter is not taken as a continuation.
        for (const char *t : {"Tammikuu", "Helsinki", ", Helsinki", "\u00e4iti", ""})
            row("fi", t, false);
        // A German month name continues the sentence although it is capitalised, so a date such as
        // "1. März" stays whole.
        for (const char *t : {" m\u00e4rz", " M\u00e4rz", " Mai.", "\u201eapril", ", und"})
            row("de", t, true);
        // The month must be written in small letters or with one capital; all capitals do not
        // match.
        for (const char *t : {" MAI", ", Und"})
            row("de", t, false);
        // Slovak month names are treated like the German ones. Below, the same month in another
        // form and followed by a comma is refused, and so is text made of blanks only.
        for (const char *t : {" m\u00e1ja 2020", " M\u00e1ja 2020", " M\u00e1ja.", "\u00ab(5"})
            row("sk", t, true);
        for (const char *t : {" M\u00c1JA", " M\u00e1j, 2020", ", A", "", "   "})
            row("sk", t, false);
        for (const char *t : {" bon", "\u00abbon", "(b", "\u00bfqu\u00e8", "5", ", bon"})
            row("ca", t, true);
        // A capital after the comma, an accented first letter and an underscore all fail, as does
        // text without any letter or digit.
        for (const char *t : {", Bon", "Bon", "\u00e9s", "_a", "", "  "})
            row("ca", t, false);
        row("da", " hvor", true);
        row("da", ", Hvor", false);
        // The Italian rule looks at the very first character: "abc" continues, and the same word
        // behind a blank does not.
        for (const char *t : {"abc", "9 maggio"})
            row("it", t, true);
        for (const char *t : {" abc", ", e", "\u00c8", ""})
            row("it", t, false);
        // Russian reads the first character only as well, so a leading blank is enough to refuse.
        for (const char *t : {"\u0441\u043b\u043e\u0432\u043e", "5 \u0441\u043b\u043e\u0432"})
            row("ru", t, true);
        for (const char *t : {"\u0421\u043b\u043e\u0432\u043e", " \u0441\u043b\u043e\u0432\u043e", "\u0451\u043b\u043a\u0430",
                              ", \u0430 \u043f\u043e\u0442\u043e\u043c", "\u0457\u0436\u0430\u043a", "\u0491\u0430\u043d\u043e\u043a", "\u0454\u0434\u0438\u043d\u0438\u0439"})
            row("ru", t, false);
        // Three letters that the Russian rule refuses are accepted here, which is how the two rule
        // sets differ.
        for (const char *t : {"\u0457\u0436\u0430\u043a", "\u0491\u0430\u043d\u043e\u043a", "\u0454\u0434\u0438\u043d\u0438\u0439"})
            row("uk", t, true);
        // The default keeps its reading of a leading comma.
        row("es", ", A", true);
        // An opening quotation mark stops the default reading, while the Slovak rule above looks
        // past it to the digit.
        row("es", "\u00ab(5", false);
    }

    void continuation()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(bool, continues);
        QCOMPARE(rule_set_for_language(sv(code))->starts_like_continuation(sv(text)), continues);
    }

    // Each text goes through the Kazakh rule and through the default one, so a row shows where
    // they part.
    void kazakhLastWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("defaultWord");
        // The slash separates words by default. Kazakh keeps the unit whole, so "км/сағ" is looked
        // up as one word.
        QTest::newRow("slash") << QByteArray("\u043a\u043c/\u0441\u0430\u0493") << QByteArray("\u043a\u043c/\u0441\u0430\u0493")
                               << QByteArray("\u0441\u0430\u0493");
        QTest::newRow("dots") << QByteArray("\u0442.\u0441.\u0441") << QByteArray("\u0441") << QByteArray("\u0441");
        // Kazakh drops separators at the end before it looks for the word. The default finds
        // nothing behind the last separator and answers an empty word.
        QTest::newRow("trailing") << QByteArray("\u0410\u043b\u043c\u0430\u0442\u044b. ")
                                  << QByteArray("\u0410\u043b\u043c\u0430\u0442\u044b") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("blank") << QByteArray(" ") << QByteArray() << QByteArray();
        QTest::newRow("separators") << QByteArray(" . ") << QByteArray() << QByteArray();
    }

    void kazakhLastWord()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, defaultWord);
        QCOMPARE(KazakhRules().last_word(sv(text)), sv(word));
        QCOMPARE(SpanishRules().last_word(sv(text)), sv(defaultWord));
    }

    // Each slice keeps the blanks that follow it, so the expected pieces of a row put together
    // give the input again. One slice means that the full stop was held back.
    void split_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        auto row = [](const char *name, const char *code, const char *text, const QStringList &expected) {
            QTest::newRow(name) << QByteArray(code) << QByteArray(text) << expected;
        };
        row("te abbreviation", "te", "\u0c0e\u0c38\u0c4d. \u0c30\u0c3e\u0c2e", {"\u0c0e\u0c38\u0c4d. \u0c30\u0c3e\u0c2e"});
        row("el abbreviation", "el", "\u039f \u0394\u03c1. \u03a0\u03b1\u03c0\u03b1\u03c2", {"\u039f \u0394\u03c1. \u03a0\u03b1\u03c0\u03b1\u03c2"});
        // The Greek semicolon is a question mark and ends the first sentence.
        row("el question", "el", "\u03a0\u03bf\u03c5; \u0395\u03b4\u03ce.", {"\u03a0\u03bf\u03c5; ", "\u0395\u03b4\u03ce."});
        row("pa abbreviation", "pa", "\u0a10\u0a38. \u0a30\u0a3e\u0a2e", {"\u0a10\u0a38. \u0a30\u0a3e\u0a2e"});
        row("my Dr", "my", "Dr. Smith", {"Dr. Smith"});
        row("my sign", "my", "\u1000\u104f \u1001\u104b", {"\u1000\u104f ", "\u1001\u104b"});
        // The first full stop follows an entry, "art", and is passed over; the second follows a
        // name and ends the sentence.
        row("nl abbreviation", "nl", "Zie art. Jansen. Dan", {"Zie art. Jansen. ", "Dan"});
        // Only the last word before the full stop is probed: "a" of "o.a" is no entry.
        row("nl dotted", "nl", "Zie o.a. Jansen", {"Zie o.a. ", "Jansen"});
        // The full stop after the day is held back by the month name behind it, and the one after
        // "warm" is not.
        row("de date", "de", "Am 1. Mai wurde es warm. Dann", {"Am 1. Mai wurde es warm. ", "Dann"});
        // The comma is followed by a capital, so the German rule sees no continuation and splits
        // before the comma.
        row("de comma", "de", "Ja. , Und dann", {"Ja. ", ", Und dann"});
        row("fi abbreviation", "fi", "Puhui prof. Virtanen. Sitten", {"Puhui prof. Virtanen. ", "Sitten"});
        row("kk abbreviation", "kk", "5 \u043a\u043c. \u041c\u0435\u043d", {"5 \u043a\u043c. \u041c\u0435\u043d"});
        // The word looked up is "км/сағ" as a whole. It is no entry, although "км" is one in the
        // row above, so the text is split.
        row("kk slash", "kk", "60 \u043a\u043c/\u0441\u0430\u0493. \u041c\u0435\u043d", {"60 \u043a\u043c/\u0441\u0430\u0493. ", "\u041c\u0435\u043d"});
        row("sk date", "sk", "Dňa 5. mája. Potom", {"Dňa 5. mája. ", "Potom"});
        // Here the month is capitalised and still joins the day to the rest of the sentence.
        row("sk genitive", "sk", "Dňa 1. Januára prišiel.", {"Dňa 1. Januára prišiel."});
        row("pt title", "pt", "A Sra. Silva chegou. Depois", {"A Sra. Silva chegou. ", "Depois"});
        row("pl np", "pl", "Owoce, np. Jab\u0142ka. Potem", {"Owoce, np. Jab\u0142ka. ", "Potem"});
        row("es etc", "es", "Frutas, etc. Luego", {"Frutas, etc. Luego"});
        row("hi letter", "hi", "\u090f\u0938. \u0930\u093e\u092e", {"\u090f\u0938. \u0930\u093e\u092e"});
        // The word before the full stop is no abbreviation: the small letter behind it joins the
        // sentences, and the capital in the next row parts them.
        row("ca lower", "ca", "Hola. bon dia.", {"Hola. bon dia."});
        row("ca upper", "ca", "Hola. Bon dia.", {"Hola. ", "Bon dia."});
        // "SRA" is found by folding, so the lookup used while splitting ignores case.
        row("ca title", "ca", "La SRA. Puig. Ve", {"La SRA. Puig. ", "Ve"});
        row("ar letter", "ar", "\u0645. \u0643\u0644\u0645\u0629", {"\u0645. \u0643\u0644\u0645\u0629"});
        row("ar Dr", "ar", "Dr. Smith", {"Dr. Smith"});
        row("ar question", "ar", "\u0645\u0627\u0630\u0627\u061f \u0644\u0627", {"\u0645\u0627\u0630\u0627\u061f ", "\u0644\u0627"});
        row("da kl", "da", "KL. Hansen kom. Han", {"KL. Hansen kom. ", "Han"});
        // The opening quotation mark is passed over and the small letter behind it continues the
        // sentence.
        row("da lower", "da", "Se. \u00abhvor", {"Se. \u00abhvor"});
        row("da spec", "da", "Hun er l\u00e6ge spec. Jensen kom. Han", {"Hun er l\u00e6ge spec. Jensen kom. ", "Han"});
        // The elided article is taken off, so "art" is looked up and not "l'art".
        row("it elided", "it", "Si veda l'art. Poi", {"Si veda l'art. Poi"});
        // The slash stays in the word, and folding turns "Km/h" into the entry "km/h".
        row("it slash", "it", "Km/h. Poi", {"Km/h. Poi"});
        // With a blank before the full stop the last word is empty, so the abbreviation is not
        // seen and the text is split.
        row("it blank", "it", "ecc . Poi", {"ecc . ", "Poi"});
        // The same text goes through both rule sets. Italian ends the sentence right at the
        // question mark, before the comma; Spanish reads the comma as a continuation and keeps one
        // slice.
        row("it comma", "it", "Davvero?, disse lui.", {"Davvero?", ", disse lui."});
        row("es comma", "es", "Davvero?, disse lui.", {"Davvero?, disse lui."});
        row("it initial", "it", "dell'Orto B. Rossi", {"dell'Orto B. Rossi"});
        // The last word is only "е", which does not hold the full stop, and the blank in front of
        // the next word keeps it from counting as a continuation.
        row("ru te", "ru", "\u0442.\u0435. \u0441\u043b\u043e\u0432\u043e", {"\u0442.\u0435. ", "\u0441\u043b\u043e\u0432\u043e"});
        row("ru street", "ru", "\u0423\u043b. \u041b\u0435\u043d\u0438\u043d\u0430", {"\u0423\u043b. \u041b\u0435\u043d\u0438\u043d\u0430"});
        // A comma after the closing quotation mark is no continuation for these
        // rules: the sentence ends with the quotation mark.
        row("ru quote", "ru", "\u00ab\u0421\u0442\u043e\u0439!\u00bb, \u2014 \u043a\u0440\u0438\u043a\u043d\u0443\u043b \u043e\u043d.",
            {"\u00ab\u0421\u0442\u043e\u0439!\u00bb", ", \u2014 \u043a\u0440\u0438\u043a\u043d\u0443\u043b \u043e\u043d."});
        row("uk letter", "uk", "\u0425. \u0421\u043a\u043e\u0432\u043e\u0440\u043e\u0434\u0430", {"\u0425. \u0421\u043a\u043e\u0432\u043e\u0440\u043e\u0434\u0430"});
        row("fr chap", "fr", "Voir chap. Deux", {"Voir chap. Deux"});
        // "Dr" is missing from the French set, so the title is cut from the name.
        row("fr Dr", "fr", "Le Dr. Martin", {"Le Dr. ", "Martin"});
        // The two full stops are no terminators in Armenian; the colon is the first sign that ends
        // a sentence.
        row("hy full stop", "hy", "Mr. Smith. \u0531\u0575\u0578: \u0548\u0579", {"Mr. Smith. \u0531\u0575\u0578: ", "\u0548\u0579"});
        row("ta consonant", "ta", "\u0b95. \u0bae\u0bb0\u0bae\u0bcd", {"\u0b95. \u0bae\u0bb0\u0bae\u0bcd"});
        row("gu letter", "gu", "\u0aac\u0ac0. \u0ab0\u0abe\u0aae", {"\u0aac\u0ac0. \u0ab0\u0abe\u0aae"});
        row("bn letter", "bn", "\u098f. \u09b0\u09be\u09ae", {"\u098f. \u09b0\u09be\u09ae"});
        row("bn danda", "bn", "\u098f\u0964 \u09b0\u09be\u09ae", {"\u098f\u0964 ", "\u09b0\u09be\u09ae"});
        // The letter before the full stop looks like the one held back in Bengali script, but it
        // is Devanagari and unknown to these rules. The Marathi rows mirror this.
        row("bn Devanagari", "bn", "\u090f. \u0930\u093e\u092e", {"\u090f. ", "\u0930\u093e\u092e"});
        row("mr letter", "mr", "\u090f. \u0930\u093e\u092e", {"\u090f. \u0930\u093e\u092e"});
        row("mr Bengali", "mr", "\u098f. \u09b0\u09be\u09ae", {"\u098f. ", "\u09b0\u09be\u09ae"});
        // The Japanese set is empty, so no abbreviation can hold a full stop back. The ideographic
        // full stop in the next row splits without any blank behind it.
        row("ja Dr", "ja", "Dr. Smith", {"Dr. ", "Smith"});
        row("ja stop", "ja", "\u3042\u3002\u3044\u3002", {"\u3042\u3002", "\u3044\u3002"});
        row("kn Dr", "kn", "Dr. Smith", {"Dr. Smith"});
        row("kn letter", "kn", "\u0cac\u0cbf. \u0cb0\u0cbe\u0cae", {"\u0cac\u0cbf. \u0cb0\u0cbe\u0cae"});
        row("bg prof", "bg", "\u041f\u0440\u043e\u0444. \u0418\u0432\u0430\u043d\u043e\u0432", {"\u041f\u0440\u043e\u0444. \u0418\u0432\u0430\u043d\u043e\u0432"});
        // As in Russian, only the part behind the inner full stop is looked up as the last word.
        row("bg te", "bg", "\u0442.\u0435. \u0434\u0443\u043c\u0430", {"\u0442.\u0435. ", "\u0434\u0443\u043c\u0430"});
        row("ml title", "ml", "\u0d21\u0d4b. \u0d30\u0d3e\u0d2e\u0d7b", {"\u0d21\u0d4b. \u0d30\u0d3e\u0d2e\u0d7b"});
        row("ml E", "ml", "\u0d07. \u0d30\u0d3e\u0d2e\u0d7b", {"\u0d07. ", "\u0d30\u0d3e\u0d2e\u0d7b"});
        // The last word is the single letter U+121D, an entry of its own, so the dotted form holds
        // although only its end is looked up.
        row("am calendar", "am", "1998 \u12d3.\u121d. \u1290\u12cd", {"1998 \u12d3.\u121d. \u1290\u12cd"});
        row("am stop", "am", "\u12d3\u1362 \u1290\u12cd", {"\u12d3\u1362 ", "\u1290\u12cd"});
    }

    void split()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(slices(*rule_set_for_language(sv(code)), text), expected);
    }

    // After a closing quotation mark: the offset of the boundary, or none.
    void afterQuote_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("window");
        QTest::addColumn<int>("offset"); // -1: no boundary
        // Offset 0 puts the boundary directly behind the quotation mark, so the comma opens the
        // next sentence. A small letter after the comma cancels the boundary.
        QTest::newRow("ca comma capital") << QByteArray("ca") << QByteArray(", Bon dia") << 0;
        QTest::newRow("ca comma lower") << QByteArray("ca") << QByteArray(", bon dia") << -1;
        // The default reading takes a leading comma as a continuation whatever follows, so even a
        // capital gives no boundary.
        QTest::newRow("es comma capital") << QByteArray("es") << QByteArray(", Bon dia") << -1;
        QTest::newRow("it comma capital") << QByteArray("it") << QByteArray(", Poi") << 0;
        QTest::newRow("it comma lower") << QByteArray("it") << QByteArray(", poi") << -1;
        QTest::newRow("ru lower") << QByteArray("ru") << QByteArray(" \u0441\u043a\u0430\u0437\u0430\u043b \u043e\u043d.") << -1;
        // The boundary lies behind the blank and before the dash, so the blank stays with the
        // quotation. Without the dash, in the row above, the small letter continues the sentence.
        QTest::newRow("ru dash") << QByteArray("ru") << QByteArray(" \u2014 \u0441\u043a\u0430\u0437\u0430\u043b \u043e\u043d.") << 1;
    }

    void afterQuote()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, window);
        QFETCH(int, offset);
        const auto r = rule_set_for_language(sv(code))->offset_after_quote(sv(window));
        // An unset result becomes -1, which no real offset can be, so one integer column covers
        // both cases.
        QCOMPARE(r ? int(*r) : -1, offset);
    }

    void italianLastWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        // The elided form goes together with its apostrophe, and the lookup gets the bare word.
        QTest::newRow("nell'") << QByteArray("nell'art") << QByteArray("art");
        QTest::newRow("dell'") << QByteArray("dell'ing") << QByteArray("ing");
        // Only the small-letter form with the plain apostrophe is taken off. A capital or a
        // typographic apostrophe leaves the word whole.
        QTest::newRow("capital L") << QByteArray("L'art") << QByteArray("L'art");
        QTest::newRow("typographic") << QByteArray("l\u2019art") << QByteArray("l\u2019art");
        QTest::newRow("slash") << QByteArray("km/h") << QByteArray("km/h");
        QTest::newRow("dot") << QByteArray("p.es") << QByteArray("es");
        // Nothing follows the last separator, so the word is empty. The same holds for a text that
        // ends in an elided form.
        QTest::newRow("trailing blank") << QByteArray("ecc ") << QByteArray();
        QTest::newRow("ends elided") << QByteArray("all'") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void italianLastWord()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, word);
        QCOMPARE(ItalianRules().last_word(sv(text)), sv(word));
    }

    // Entries with inner full stops are met only through the last token (the
    // last word is just their final part), so this is where they take effect.
    void dottedEntries_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("wordLength");
        QTest::addColumn<bool>("found");
        // `wordLength` is the byte length of the last word, here 4 for "spec". The last token,
        // "gr.sel.spec", has 11 bytes, so it is longer and is looked up as well.
        QTest::newRow("it gr.sel.spec") << QByteArray("it") << QByteArray("Il gr.sel.spec") << 4 << true;
        QTest::newRow("it capitals") << QByteArray("it") << QByteArray("Il Gr.Sel.Spec") << 4 << true;
        QTest::newRow("it gr.sel.tr") << QByteArray("it") << QByteArray("Il gr.sel.tr") << 2 << true;
        QTest::newRow("it unknown") << QByteArray("it") << QByteArray("Il gr.sel.xyz") << 3 << false;
        // The length given already covers the whole token of 11 bytes. Nothing longer is left to
        // look up, so the answer is no although the token is an entry.
        QTest::newRow("it not longer") << QByteArray("it") << QByteArray("gr.sel.spec") << 11 << false;
        // Token and last word are the same 4 bytes, so this lookup adds nothing; the plain one has
        // to find "spec".
        QTest::newRow("da spec alone") << QByteArray("da") << QByteArray("læge spec") << 4 << false;
    }

    void dottedEntries()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(int, wordLength);
        QFETCH(bool, found);
        QCOMPARE(rule_set_for_language(sv(code))->is_longer_abbreviation(sv(text), std::size_t(wordLength)), found);
    }

    // A sign can end a sentence without being reported as its terminator. The Greek semicolon and
    // the Burmese U+104F split the text but leave the field unset, so a caller must not take an
    // unset terminator to mean that the text broke off.
    void greekQuestionMarkIsNoTerminator()
    {
        const auto el = rule_set_for_language("el");
        const auto r = el->split_segments("\u03a0\u03bf\u03c5; \u0395\u03b4\u03ce.");
        QCOMPARE(r.size(), std::size_t(2));
        QVERIFY(!r[0].terminator);
        // value_or makes a missing terminator compare as an empty string and fail the check, where
        // reading it directly would be undefined or throw.
        QCOMPARE(r[1].terminator.value_or(""), std::string("."));
        const auto my = rule_set_for_language("my")->split_segments("\u1000\u104f \u1001\u104b");
        QCOMPARE(my.size(), std::size_t(2));
        QVERIFY(!my[0].terminator);
        QCOMPARE(my[1].terminator.value_or(""), std::string("\u104b"));
    }
};

QTEST_GUILESS_MAIN(TestSegmenterLanguages)
#include "tst_segmenter_languages.moc"
