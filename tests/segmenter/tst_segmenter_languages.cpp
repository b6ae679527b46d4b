// The language rule sets: their word lists as stored, their own operations and
// how they split text, and their first use from many threads at once.
#include "languages/boundaries.h"
#include "languages/de.h"
#include "languages/el.h"
#include "languages/en.h"
#include "languages/es.h"
#include "languages/fi.h"
#include "languages/hi.h"
#include "languages/kk.h"
#include "languages/my.h"
#include "languages/nl.h"
#include "languages/pa.h"
#include "languages/pl.h"
#include "languages/pt.h"
#include "languages/sk.h"
#include "languages/te.h"
#include "languages/word_sets.h"
#include "lib.h"

#include <QtTest>

#include <thread>

using namespace segmenter;

namespace {

std::string_view sv(const QByteArray &b)
{
    return std::string_view(b.constData(), std::size_t(b.size()));
}

QString str(std::string_view s)
{
    return QString::fromUtf8(s.data(), int(s.size()));
}

QStringList slices(const LanguageRules &rules, const QByteArray &text)
{
    QStringList out;
    for (const std::string_view s : rules.sentence_slices(sv(text)))
        out << str(s);
    return out;
}

QString runs(const Regex &re, const QByteArray &text)
{
    QStringList parts;
    for (const auto &m : re.find_all(sv(text)))
        parts << str(sv(text).substr(m.start, m.end - m.start));
    return parts.join(QLatin1Char('|'));
}

struct ListSize
{
    const char *code;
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
        const ListSize sizes[] = {
            {"te", &telugu_abbreviation_list, 227, 281},     {"el", &greek_abbreviation_list, 72, 268},
            {"pa", &punjabi_abbreviation_list, 194, 281},    {"nl", &dutch_abbreviation_list, 11357, 1585},
            {"kk", &kazakh_abbreviation_list, 2120, 288},    {"fi", &finnish_abbreviation_list, 916, 122},
            {"pt", &portuguese_abbreviation_list, 384, 100}, {"pl", &polish_abbreviation_list, 714, 134},
            {"de", &german_abbreviation_list, 681, 335},     {"es", &spanish_abbreviation_list, 0, 253},
            {"hi", &hindi_abbreviation_list, 200, 281},      {"sk", &slovak_abbreviation_list, 0, 235},
            {"my", nullptr, 0, 255},
        };
        for (const ListSize &s : sizes) {
            const std::size_t bytes = s.list ? s.list().size() : 0;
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
        QCOMPARE(resolved_language_code(sv(code)), sv(code));
        const auto rules = rule_set_for_language(sv(code));
        QCOMPARE(qulonglong(rules->abbreviations().size()), setSize);
        // Built once: a second rule set of the language answers the same table.
        QCOMPARE(&rule_set_for_language(sv(code))->abbreviations(), &rules->abbreviations());
    }

    void otherListCounts()
    {
        QCOMPARE(collect_word_list(spanish_abbreviation_list()).size(), std::size_t(253));
        QCOMPARE(collect_word_list(slovak_abbreviation_list()).size(), std::size_t(200));
        QCOMPARE(slovak_base_abbreviation_set().size(), std::size_t(200));
        QCOMPARE(collect_word_list(polish_abbreviation_list()).size(), std::size_t(134));
        QCOMPARE(std::count(german_abbreviation_list().begin(), german_abbreviation_list().end(), '\n'), 149);
        QCOMPARE(std::count(dutch_abbreviation_list().begin(), dutch_abbreviation_list().end(), '\n'), 1586);
        QCOMPARE(collect_word_list(finnish_abbreviation_list()).size(), std::size_t(125));
        QCOMPARE(&BurmeseRules().abbreviations(), &english_abbreviation_set());
    }

    // (code, probe, found case-insensitively, found exactly)
    void abbreviations_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("probe");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<bool>("exact");
        auto row = [](const char *code, const char *probe, bool folded, bool exact) {
            QTest::addRow("%s %s", code, probe) << QByteArray(code) << QByteArray(probe) << folded << exact;
        };
        for (const char *w : {"dr", "etc", "e.g", "n\u00ba", "\u0c0e\u0c38\u0c4d", "\u0c15\u0c4d\u0c2f\u0c42", "a"})
            row("te", w, true, true);
        for (const char *w : {"man", "mass", "wash"})
            row("te", w, false, false);
        row("te", "A", true, false);
        for (const char *w : {"\u03b4\u03c1", "\u03c0.\u03c7", "\u03ba\u03bb\u03c0", "\u03c5", "\u03b3", "\u03c4", "ibid"})
            row("el", w, true, true);
        for (const char *w : {"\u0394\u03a1", "\u0394\u03c1", "DR", "Dr"})
            row("el", w, true, false);
        for (const char *w : {"\u0a10\u0a38", "\u0a21\u0a2c\u0a32\u0a2f\u0a42", "dr", "etc"})
            row("pa", w, true, true);
        row("pa", "man", false, false);
        row("my", "Dr", true, false);
        row("my", "etc", true, true);
        row("my", "\u0a10\u0a38", false, false);
        row("my", "\u0c0e\u0c38\u0c4d", false, false);
        row("nl", "Art", true, false);
        row("nl", "ART", true, false);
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
        row("pt", "XIV", true, true);
        row("pt", "xiv", true, true);
        row("pt", "Exmo", true, false);
        row("pt", "xxi", false, false);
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
        row("sk", "XIX", true, true);
        row("sk", "II", true, true);
        row("sk", "xxi", false, false);
        row("sk", "XXI", false, false);
        row("sk", "at\u010f.", true, true);
        row("sk", "at\u010f", true, true);
    }

    void abbreviations()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, probe);
        QFETCH(bool, folded);
        QFETCH(bool, exact);
        const auto rules = rule_set_for_language(sv(code));
        QCOMPARE(word_set_contains_lowercase(rules->abbreviations(), sv(probe)), folded);
        QCOMPARE(word_set_contains(rules->abbreviations(), sv(probe)), exact);
    }

    void ownTerminators_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("runs");
        QTest::newRow("el ;") << QByteArray("el") << QByteArray("a; b;; c?; d!; e: f\u00b7") << "a|b|c|d";
        QTest::newRow("el dots") << QByteArray("el") << QByteArray(". . .") << ".|.|.";
        QTest::newRow("te dots") << QByteArray("te") << QByteArray(". . .") << ". . .";
        QTest::newRow("my") << QByteArray("my") << QByteArray("a\u104f b\u104b c\u104b\u104f") << "a|b|c";
        QTest::newRow("my dots") << QByteArray("my") << QByteArray(". . .") << ".|.|.";
        QTest::newRow("pa") << QByteArray("pa") << QByteArray("a\u104f b\u104b") << "b";
        QTest::newRow("pa dots") << QByteArray("pa") << QByteArray(". . .") << ". . .";
    }

    void ownTerminators()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(QString, runs);
        const auto rules = rule_set_for_language(sv(code));
        // Letters name the runs they follow, so the run texts alone are compared.
        QString expected = runs;
        if (expected.front().isLetter()) {
            const QByteArray t = text;
            QStringList parts;
            for (const auto &m : rules->terminator_regex().find_all(sv(t)))
                parts << QString(t.at(int(m.start) - 1));
            QCOMPARE(parts.join(QLatin1Char('|')), expected);
        } else {
            QCOMPARE(::runs(rules->terminator_regex(), text), expected);
        }
    }

    void continuation_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("continues");
        auto row = [](const char *code, const char *text, bool continues) {
            QTest::addRow("%s '%s'", code, text) << QByteArray(code) << QByteArray(text) << continues;
        };
        for (const char *t : {"\u043c\u0435\u043d", "\u00ab\u043c\u0435\u043d", "  5-\u0448\u0456", "(\u043c\u044b\u0441\u0430\u043b\u044b", ", \u0436\u04d9\u043d\u0435"})
            row("kk", t, true);
        for (const char *t : {"\u041c\u0435\u043d", "Z", ", \u0410\u043b\u043c\u0430\u0442\u044b", "(\u049b\u0430\u0440\u0430\u04a3\u044b\u0437", "\u04d9\u043a\u0435", "\u0456\u043b\u0443", "\u0451\u043b\u043a\u0430", ""})
            row("kk", t, false);
        for (const char *t : {"tammikuuta", "  5.", "(esim.", ", ja"})
            row("fi", t, true);
        for (const char *t : {"Tammikuu", "Helsinki", ", Helsinki", "\u00e4iti", ""})
            row("fi", t, false);
        for (const char *t : {" m\u00e4rz", " M\u00e4rz", " Mai.", "\u201eapril", ", und"})
            row("de", t, true);
        for (const char *t : {" MAI", ", Und"})
            row("de", t, false);
        for (const char *t : {" m\u00e1ja 2020", " M\u00e1ja 2020", " M\u00e1ja.", "\u00ab(5"})
            row("sk", t, true);
        for (const char *t : {" M\u00c1JA", " M\u00e1j, 2020", ", A", "", "   "})
            row("sk", t, false);
        // The default keeps its reading of a leading comma.
        row("es", ", A", true);
        row("es", "\u00ab(5", false);
    }

    void continuation()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(bool, continues);
        QCOMPARE(rule_set_for_language(sv(code))->starts_like_continuation(sv(text)), continues);
    }

    void kazakhLastWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("defaultWord");
        QTest::newRow("slash") << QByteArray("\u043a\u043c/\u0441\u0430\u0493") << QByteArray("\u043a\u043c/\u0441\u0430\u0493")
                               << QByteArray("\u0441\u0430\u0493");
        QTest::newRow("dots") << QByteArray("\u0442.\u0441.\u0441") << QByteArray("\u0441") << QByteArray("\u0441");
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
        row("el question", "el", "\u03a0\u03bf\u03c5; \u0395\u03b4\u03ce.", {"\u03a0\u03bf\u03c5; ", "\u0395\u03b4\u03ce."});
        row("pa abbreviation", "pa", "\u0a10\u0a38. \u0a30\u0a3e\u0a2e", {"\u0a10\u0a38. \u0a30\u0a3e\u0a2e"});
        row("my Dr", "my", "Dr. Smith", {"Dr. Smith"});
        row("my sign", "my", "\u1000\u104f \u1001\u104b", {"\u1000\u104f ", "\u1001\u104b"});
        row("nl abbreviation", "nl", "Zie art. Jansen. Dan", {"Zie art. Jansen. ", "Dan"});
        // Only the last word before the full stop is probed: "a" of "o.a" is no entry.
        row("nl dotted", "nl", "Zie o.a. Jansen", {"Zie o.a. ", "Jansen"});
        row("de date", "de", "Am 1. Mai wurde es warm. Dann", {"Am 1. Mai wurde es warm. ", "Dann"});
        row("de comma", "de", "Ja. , Und dann", {"Ja. ", ", Und dann"});
        row("fi abbreviation", "fi", "Puhui prof. Virtanen. Sitten", {"Puhui prof. Virtanen. ", "Sitten"});
        row("kk abbreviation", "kk", "5 \u043a\u043c. \u041c\u0435\u043d", {"5 \u043a\u043c. \u041c\u0435\u043d"});
        row("kk slash", "kk", "60 \u043a\u043c/\u0441\u0430\u0493. \u041c\u0435\u043d", {"60 \u043a\u043c/\u0441\u0430\u0493. ", "\u041c\u0435\u043d"});
        row("sk date", "sk", "Dňa 5. mája. Potom", {"Dňa 5. mája. ", "Potom"});
        row("sk genitive", "sk", "Dňa 1. Januára prišiel.", {"Dňa 1. Januára prišiel."});
        row("pt title", "pt", "A Sra. Silva chegou. Depois", {"A Sra. Silva chegou. ", "Depois"});
        row("pl np", "pl", "Owoce, np. Jab\u0142ka. Potem", {"Owoce, np. Jab\u0142ka. ", "Potem"});
        row("es etc", "es", "Frutas, etc. Luego", {"Frutas, etc. Luego"});
        row("hi letter", "hi", "\u090f\u0938. \u0930\u093e\u092e", {"\u090f\u0938. \u0930\u093e\u092e"});
    }

    void split()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(slices(*rule_set_for_language(sv(code)), text), expected);
    }

    void greekQuestionMarkIsNoTerminator()
    {
        const auto el = rule_set_for_language("el");
        const auto r = el->split_segments("\u03a0\u03bf\u03c5; \u0395\u03b4\u03ce.");
        QCOMPARE(r.size(), std::size_t(2));
        QVERIFY(!r[0].terminator);
        QCOMPARE(r[1].terminator.value_or(""), std::string("."));
        const auto my = rule_set_for_language("my")->split_segments("\u1000\u104f \u1001\u104b");
        QCOMPARE(my.size(), std::size_t(2));
        QVERIFY(!my[0].terminator);
        QCOMPARE(my[1].terminator.value_or(""), std::string("\u104b"));
    }
};

QTEST_GUILESS_MAIN(TestSegmenterLanguages)
#include "tst_segmenter_languages.moc"
