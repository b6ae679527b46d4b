#include "models/textsearch.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

using TextSearch::findMatches;
using TextSearch::normalize;

namespace {

// The snippet as the regular expressions define it; the search builds the
// same snippet by scanning, which must agree with this wherever the
// expressions accept the text (valid UTF-16).
QString expressionCollapse(QString text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    text.replace(QChar(0), QLatin1Char(' '));
    text.replace(whitespace, QStringLiteral(" "));
    return text;
}

QString expressionSnippet(const QString &text, int start, int end)
{
    static const QRegularExpression before(QStringLiteral("(?:\\S+\\s*){0,3}$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression after(QStringLiteral("^\\S*(?:\\s*\\S+){0,3}"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const int beforeStart = qMax(0, start - 200);
    const QString beforeText = expressionCollapse(text.mid(beforeStart, start - beforeStart));
    const QString afterText = expressionCollapse(text.mid(end, 200));
    const QString matchText = expressionCollapse(text.mid(start, end - start));
    return before.match(beforeText).captured(0).toHtmlEscaped() + QStringLiteral("<b>") + matchText.toHtmlEscaped()
        + QStringLiteral("</b>") + after.match(afterText).captured(0).toHtmlEscaped();
}

bool isValidUtf16(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Text of short words over a mixed alphabet: every kind of white space the
// expressions know (U+180E too), U+0000, markup characters, CJK, an astral
// character, and now and then a longer unspaced run.
QString generatedText(QRandomGenerator &random, int length)
{
    static const QList<QString> pieces = {
        "a", "B", "z", "\u00e9", "\u4e00", "\u3042", "<", "&", "\"", "'", "0",
        QString::fromUtf8("\U0001F600"), QString::fromUtf8("\U00020000"), "\u00ad", "\u200b",
    };
    static const QList<QChar> spaces = {
        QChar(' '), QChar('\t'), QChar('\n'), QChar('\r'), QChar(0x0B), QChar(0x0C), QChar(0x85),
        QChar(0xA0), QChar(0x1680), QChar(0x180E), QChar(0x2003), QChar(0x2028), QChar(0x2029),
        QChar(0x202F), QChar(0x205F), QChar(0x3000), QChar(0),
    };
    QString text;
    while (text.size() < length) {
        const int kind = random.bounded(100);
        if (kind < 25) {
            text += spaces.at(random.bounded(int(spaces.size())));
        } else if (kind == 99) {
            // Short enough for the expressions, which backtrack on long runs.
            text += QString(random.bounded(8, 20), QChar(0x4E00 + random.bounded(50)));
        } else {
            text += pieces.at(random.bounded(int(pieces.size())));
        }
    }
    return text;
}

// The fold as its rules state it, one character at a time through
// foldCodePoint, each unit with the span of its character.
TextSearch::FoldedText referenceFold(const QString &text)
{
    TextSearch::FoldedText out;
    const auto add = [&out](QChar unit, int start, int end) {
        if (unit.isSpace()) {
            if (!out.folded.isEmpty() && out.folded.back() == QLatin1Char(' '))
                return;
            unit = QLatin1Char(' ');
        }
        out.folded.append(unit);
        out.starts.append(start);
        out.ends.append(end);
    };
    for (int i = 0; i < text.size();) {
        char32_t cp = text.at(i).unicode();
        int len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            len = 2;
        }
        if (cp == 0) {
            out.folded.append(QChar(0));
            out.starts.append(i);
            out.ends.append(i + len);
        } else if (QChar::isSpace(cp)) {
            add(QLatin1Char(' '), i, i + len);
        } else {
            for (const QChar unit : TextSearch::foldCodePoint(cp))
                add(unit, i, i + len);
        }
        i += len;
    }
    return out;
}

} // namespace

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

    // Where two blocks meet with nothing between them in the text, a space
    // is read: in the phrase sought and in the words around a hit, while
    // the hit's offsets stay the text's. A place beside white space, or
    // none at all, changes nothing.
    void blocksMeet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("breaks");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QList<int>>("spans");
        QTest::addColumn<QString>("snippet");
        QTest::newRow("inside the hit") << "a greysky b" << QList<int>{6} << "grey sky" << QList<int>{2, 9}
                                        << "a <b>grey sky</b> b";
        QTest::newRow("run together is not a phrase") << "a greysky b" << QList<int>{6} << "greysky"
                                                      << QList<int>{} << QString();
        QTest::newRow("before and after the hit") << "saltpepperoil" << QList<int>{4, 10} << "pepper"
                                                  << QList<int>{4, 10} << "salt <b>pepper</b> oil";
        QTest::newRow("beside white space") << "one\n two" << QList<int>{3} << "one two" << QList<int>{0, 8}
                                            << "<b>one two</b>";
        QTest::newRow("none") << "onetwo" << QList<int>{} << "onetwo" << QList<int>{0, 6} << "<b>onetwo</b>";
        QTest::newRow("ASCII run cut at the place") << "abc.def ghi" << QList<int>{4} << "abc. def"
                                                    << QList<int>{0, 7} << "<b>abc. def</b> ghi";
        QTest::newRow("after an accented letter")
            << QString::fromUtf8("cafénoir") << QList<int>{4} << "cafe noir" << QList<int>{0, 8}
            << QString::fromUtf8("<b>café noir</b>");
    }

    void blocksMeet()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, breaks);
        QFETCH(QString, phrase);
        QFETCH(QList<int>, spans);
        QFETCH(QString, snippet);
        const QList<TextSearch::Match> found = findMatches(TextSearch::prepare(text, breaks), normalize(phrase));
        QList<int> places;
        for (const TextSearch::Match &m : found)
            places << m.start << m.end;
        QCOMPARE(places, spans);
        if (!found.isEmpty())
            QCOMPARE(found.front().snippet, snippet);
    }

    void snippetContextIsCut()
    {
        // One long word before the match: only its last 200 units are kept.
        const QString text = QString(300, QLatin1Char('x')) + QStringLiteral(" hit");
        const QString snippet = findMatches(text, QStringLiteral("hit")).front().snippet;
        QCOMPARE(snippet, QString(199, QLatin1Char('x')) + QStringLiteral(" <b>hit</b>"));
    }

    void scanEqualsExpressions()
    {
        QRandomGenerator random(4711);
        int compared = 0;
        for (int round = 0; round < 400; ++round) {
            const QString text = generatedText(random, random.bounded(1, 700));
            for (int probe = 0; probe < 8; ++probe) {
                int start = random.bounded(int(text.size()) + 1);
                int end = qMin(int(text.size()), start + random.bounded(6));
                // Matches never split a surrogate pair; the windows beside
                // them may, and then the expressions refuse the text.
                if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
                    --start;
                if (end > 0 && end < text.size() && text.at(end).isLowSurrogate())
                    ++end;
                const QString before = text.mid(qMax(0, start - 200), start - qMax(0, start - 200));
                if (!isValidUtf16(before) || !isValidUtf16(text.mid(end, 200)))
                    continue;
                QCOMPARE(TextSearch::makeSnippet(text, start, end), expressionSnippet(text, start, end));
                ++compared;
            }
        }
        QVERIFY2(compared > 2500, qPrintable(QString::number(compared)));
    }

    void foldEqualsCharacterByCharacter()
    {
        // Texts of every kind of character the rules treat apart: capitals,
        // white space and U+0000, quotes, soft hyphens and format
        // characters, accents precomposed and combining, ligatures and
        // full-width letters (one character, several units), compatibility
        // forms that fold to a space, lone and paired surrogates.
        static const QList<QString> extra = {
            "Q", "\u00C9", "e\u0301", "\u0301", "\uFB01", "\uFF21", "\u201C", "\u2019", "\u00AB", "\u00A8",
            "\u2460", "\u1E9E", "\u0130", "\u00DF", "\u3000", "\u200D", "\u202E", QString(QChar(0xD83D)),
            QString(QChar(0xDE00)), QString::fromUtf8("\U0001D400"), QString::fromUtf8("\U000E0041"),
        };
        QRandomGenerator random(1913);
        for (int round = 0; round < 300; ++round) {
            QString text = generatedText(random, random.bounded(1, 400));
            for (int i = random.bounded(40); i > 0; --i)
                text.insert(random.bounded(int(text.size()) + 1), extra.at(random.bounded(int(extra.size()))));
            const TextSearch::FoldedText expected = referenceFold(text);
            const TextSearch::FoldedText folded = TextSearch::foldText(text);
            QCOMPARE(folded.folded, expected.folded);
            QCOMPARE(folded.starts, expected.starts);
            QCOMPARE(folded.ends, expected.ends);
            // A text prepared once finds its way back to the same spans.
            const TextSearch::PreparedText prepared = TextSearch::prepare(text);
            QCOMPARE(prepared.folded, expected.folded);
            for (qsizetype k = 0; k < expected.folded.size(); ++k) {
                QCOMPARE(prepared.startOf(k), expected.starts.at(k));
                QCOMPARE(prepared.endOf(k), expected.ends.at(k));
            }
        }
    }

    void whitespaceAsExpressionsSeeIt()
    {
        // Every character of the basic plane and a few beyond it, alone and
        // in runs, collapses as the Unicode-aware "\s+" collapses it.
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString one = QString::fromUcs4(&c, 1);
            const QString text = QStringLiteral("a") + one + one + QStringLiteral("b ") + one;
            QCOMPARE(TextSearch::collapseWhitespace(text), expressionCollapse(text));
        }
        const QString astral = QString::fromUtf8("\U0001F600 \U00020000\u3000\U000E0001");
        QCOMPARE(TextSearch::collapseWhitespace(astral), expressionCollapse(astral));
    }

    void longUnspacedRunsBeforeHits()
    {
        // Unspaced text (CJK, a long URL) followed by a few words before
        // each hit: backtracking over the run took seconds per hit. Fifty
        // such hits finish well inside the test's time-out.
        QString chapter;
        for (int i = 0; i < 50; ++i)
            chapter += QString(200, QChar(0x6587)) + QStringLiteral(" one two three four target ");
        const QList<TextSearch::Match> found = findMatches(chapter, QStringLiteral("target"));
        QCOMPARE(found.size(), 50);
        for (qsizetype i = 0; i + 1 < found.size(); ++i)
            QCOMPARE(found.at(i).snippet,
                     QStringLiteral("two three four <b>target</b> ") + QString(200 - 1, QChar(0x6587)));
        QCOMPARE(found.back().snippet, QStringLiteral("two three four <b>target</b>"));
        // After the run the context still reaches back into it.
        const QString url = QStringLiteral("see https://example.org/") + QString(300, QLatin1Char('x'))
            + QStringLiteral(" now hit");
        QCOMPARE(findMatches(url, QStringLiteral("hit")).front().snippet,
                 QString(200 - 5, QLatin1Char('x')) + QStringLiteral(" now <b>hit</b>"));
    }

    void windowCutThroughASurrogatePair()
    {
        // The 200-unit windows may begin or end between the two halves of
        // an astral character. The expressions refuse such text and lost the
        // whole context; the scan keeps the words (the stray half included).
        const QString face = QString::fromUtf8("\U0001F600");
        const QString text = face + QString(189, QLatin1Char('y')) + QStringLiteral("  one two hit three\tfour ")
            + QString(187, QLatin1Char('z')) + face;
        const int start = int(text.indexOf(QStringLiteral("hit")));
        QCOMPARE(start, 201); // the window before begins with the second half
        QCOMPARE(expressionSnippet(text, start, start + 3), QStringLiteral("<b>hit</b>"));
        QCOMPARE(TextSearch::makeSnippet(text, start, start + 3),
                 QString(face.at(1)) + QString(189, QLatin1Char('y')) + QStringLiteral(" one two <b>hit</b> three four ")
                     + QString(187, QLatin1Char('z')) + face.at(0));
    }

    void stopCheck()
    {
        QString chapter;
        for (int i = 0; i < 2000; ++i)
            chapter += QStringLiteral("Some words of the chapter and a word to find here. ");
        const QString phrase = normalize(QStringLiteral("find"));
        const QList<TextSearch::Match> all = findMatches(chapter, phrase);
        QCOMPARE(all.size(), 2000);

        int asked = 0;
        const QList<TextSearch::Match> unstopped = findMatches(chapter, phrase, [&asked] {
            ++asked;
            return false;
        });
        QCOMPARE(unstopped.size(), all.size());
        QCOMPARE(unstopped.back().snippet, all.back().snippet);
        // Asked while folding and while building snippets, not only once.
        QVERIFY2(asked >= 8, qPrintable(QString::number(asked)));

        for (const int stopAt : {1, 3, asked - 1}) {
            int calls = 0;
            const QList<TextSearch::Match> stopped = findMatches(chapter, phrase, [&calls, stopAt] {
                return ++calls >= stopAt;
            });
            QVERIFY(stopped.isEmpty());
            QCOMPARE(calls, stopAt); // it stops at once when told to
        }
        // Short texts and empty phrases work with a check as without one.
        QCOMPARE(findMatches(QStringLiteral("find"), phrase, [] { return false; }).size(), 1);
        QVERIFY(findMatches(chapter, QString(), [] { return true; }).isEmpty());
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
