// The function interface: rejection, the placeholder array, byte offsets,
// chunking of long texts, the tagged records and the language dispatch.
#include "lib.h"
#include "segmenter.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace segmenter;

namespace {

// The C interface takes unsigned bytes. Only the pointer type changes here, so the length has to
// be passed beside it.
const uint8_t *bytes(const char *s)
{
    return reinterpret_cast<const uint8_t *>(s);
}

// The text length comes from the byte array, so a zero byte inside the text does not cut it short.
// The caller releases the result with segmenter_free_spans.
SentenceSpanArray split(const QByteArray &text, const char *lang = "en")
{
    return segmenter_split_sentences(bytes(lang), std::strlen(lang), bytes(text.constData()),
                                     static_cast<uint64_t>(text.size()));
}

// The result has its own release function, segmenter_free_tagged_spans.
TaggedSentenceSpanArray splitTagged(const QByteArray &text, const char *lang = "en")
{
    return segmenter_split_sentences_tagged(bytes(lang), std::strlen(lang), bytes(text.constData()),
                                            static_cast<uint64_t>(text.size()));
}

// Copies the offsets out and frees the array before returning, so tests can compare plain lists. A
// count of zero gives an empty list.
QList<QPair<quint64, quint64>> spansOf(const QByteArray &text)
{
    const SentenceSpanArray a = split(text);
    QList<QPair<quint64, quint64>> out;
    for (uint64_t i = 0; i < a.count; ++i)
        out << qMakePair(quint64(a.spans[i].start), quint64(a.spans[i].end));
    segmenter_free_spans(a);
    return out;
}

// Paragraphs of sentences, each paragraph about `size` bytes.
QByteArray paragraphs(int count, int size, const QByteArray &separator = "\n\n")
{
    QByteArray out;
    for (int p = 0; p < count; ++p) {
        // The separator goes in only between paragraphs, so the text neither starts nor ends with
        // a break.
        if (p)
            out += separator;
        QByteArray para;
        int s = 0;
        // The loop overshoots and left() then trims to exactly `size` bytes. "Sentence 0.0 goes
        // here. " is 24 bytes, so a size of 50 builds 72 bytes and keeps 50, ending in a torn
        // "Se". The text is ASCII, so the cut cannot split a character.
        while (para.size() < size)
            para += "Sentence " + QByteArray::number(p) + "." + QByteArray::number(s++) + " goes here. ";
        out += para.left(size);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots one by one and takes the rows of a slot from the slot of the same
// name with _data added. A failed check returns from its slot at once, so later lines may rely on
// the earlier checks.
class TestSegmenterInterface : public QObject
{
    Q_OBJECT

private slots:
    // Rejection shows as a null `spans` pointer, which sets it apart from an empty text.
    void rejectedInput()
    {
        // The null pointer alone causes the rejection: a length of zero does not turn it into an
        // empty text.
        const SentenceSpanArray nullText = segmenter_split_sentences(bytes("en"), 2, nullptr, 0);
        QVERIFY(!nullText.spans);
        QCOMPARE(nullText.count, uint64_t(0));
        const SentenceSpanArray nullLang = segmenter_split_sentences(nullptr, 0, bytes("x"), 1);
        QVERIFY(!nullLang.spans);
        // 0xC3 opens a two-byte character, but 0x28 is no continuation byte.
        const SentenceSpanArray badText = split(QByteArray("\xC3\x28"));
        QVERIFY(!badText.spans);
        // The text is valid here, so only the language code can cause the rejection.
        const SentenceSpanArray badLang = segmenter_split_sentences(bytes("\xC3\x28"), 2, bytes("Hi."), 3);
        QVERIFY(!badLang.spans);
        const TaggedSentenceSpanArray badTagged = splitTagged(QByteArray("\xFF"));
        QVERIFY(!badTagged.spans);
        // ED A0 80 would decode to U+D800, and C0 AF below spells "/" (0x2F) in two bytes where
        // one is enough. Both have well-formed lead and continuation bytes, so checking the byte
        // pattern alone would let them through.
        QVERIFY(!split(QByteArray("\xED\xA0\x80")).spans); // a surrogate
        QVERIFY(!split(QByteArray("\xC0\xAF")).spans);     // overlong
        segmenter_free_spans(badText); // does nothing
        segmenter_free_tagged_spans(badTagged);
    }

    // An empty text is valid input: the pointer is set although the count is zero, and the array
    // is still handed back to be freed.
    void emptyTextGivesThePlaceholder()
    {
        const SentenceSpanArray a = segmenter_split_sentences(bytes("en"), 2, bytes(""), 0);
        QVERIFY(a.spans);
        QCOMPARE(a.count, uint64_t(0));
        segmenter_free_spans(a);
        const TaggedSentenceSpanArray t = segmenter_split_sentences_tagged(bytes("en"), 2, bytes(""), 0);
        QVERIFY(t.spans);
        QCOMPARE(t.count, uint64_t(0));
        segmenter_free_tagged_spans(t);
    }

    void offsetsAreBytes()
    {
        // "Ärger. Öl." : the second sentence starts at byte 8, character 7.
        const QByteArray text = QStringLiteral("\u00C4rger. \u00D6l.").toUtf8();
        const auto s = spansOf(text);
        QCOMPARE(s.size(), 2);
        // The first span keeps the blank after its full stop and so ends where the second starts:
        // 2 bytes for the capital, 4 for "rger", 1 for the full stop and 1 for the blank make 8.
        QCOMPARE(s[0], qMakePair(quint64(0), quint64(8)));
        QCOMPARE(s[1], qMakePair(quint64(8), quint64(text.size())));
    }

    void paragraphBreaksGiveSpans()
    {
        // The break is a span of its own between the sentences: bytes 0 to 4, 4 to 6 and 6 to 10.
        const auto s = spansOf("One.\n\nTwo.");
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[1], qMakePair(quint64(4), quint64(6)));
    }

    void taggedRecords()
    {
        // Five records result: "One.", a break, "Two" with its ideographic full stop, a second
        // break, and "no end".
        const TaggedSentenceSpanArray t = splitTagged("One.\n\nTwo\u3002\n\nno end");
        QCOMPARE(t.count, uint64_t(5));
        QCOMPARE(int(t.spans[0].terminator_length), 1);
        QCOMPARE(char(t.spans[0].terminator[0]), '.');
        QCOMPARE(int(t.spans[0].is_paragraph_break), 0);
        QCOMPARE(int(t.spans[1].is_paragraph_break), 1);
        QCOMPARE(int(t.spans[1].terminator_length), 0);
        // The length counts bytes, not characters: U+3002 takes three bytes in UTF-8. The byte
        // after them is expected to be zero.
        QCOMPARE(int(t.spans[2].terminator_length), 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(t.spans[2].terminator), 3), QByteArray("\u3002"));
        QCOMPARE(int(t.spans[2].terminator[3]), 0);
        // A last sentence that stops without a terminator reports length 0, as a break does, so
        // the length alone cannot tell the two apart.
        QCOMPARE(int(t.spans[4].terminator_length), 0);
        segmenter_free_tagged_spans(t);
    }

    void chunkBoundary_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("10240") << 10240 << false;
        QTest::newRow("10241") << 10241 << true;
    }

    // At 10,241 bytes the text is cut at paragraph breaks; the break between
    // two chunks then gives no span, while a break inside a chunk does.
    void chunkBoundary()
    {
        QFETCH(int, length);
        QFETCH(bool, chunked);
        const QByteArray first = paragraphs(1, 6000);
        QByteArray text = first + "\n\n";
        // The first paragraph and the break take 6002 bytes. For a length of 10240 this adds 4237
        // bytes and a full stop, which makes 10240 exactly.
        text += paragraphs(1, length - text.size() - 1) + ".";
        QCOMPARE(text.size(), length);
        const TaggedSentenceSpanArray t = splitTagged(text);
        int breaks = 0;
        for (uint64_t i = 0; i < t.count; ++i)
            breaks += t.spans[i].is_paragraph_break;
        segmenter_free_tagged_spans(t);
        QCOMPARE(breaks, chunked ? 0 : 1);
        // The plain interface has to agree with the tagged one. It has no break flag, so the break
        // is recognised by the text its span covers.
        const auto s = spansOf(text);
        bool breakSpan = false;
        for (const auto &span : s)
            breakSpan |= text.mid(int(span.first), int(span.second - span.first)) == "\n\n";
        QCOMPARE(breakSpan, !chunked);
    }

    void chunks_data()
    {
        QTest::addColumn<QByteArray>("separator");
        QTest::newRow("lf lf") << QByteArray("\n\n");
        QTest::newRow("lf cr lf") << QByteArray("\n\r\n");
    }

    void chunks()
    {
        QFETCH(QByteArray, separator);
        // Three of these paragraphs with their breaks come to about 9000 bytes and four to over
        // 12000, so a chunk within the limit holds at most three.
        const QByteArray text = paragraphs(12, 3000, separator);
        const auto chunks = split_into_chunks(std::string_view(text.constData(), text.size()));
        QVERIFY(chunks.size() > 1);
        for (const Chunk &c : chunks) {
            QVERIFY(c.text.size() <= kChunkLimit);
            // A later chunk starts right behind the line feed that closes the break, so the break
            // belongs to no chunk's start.
            QVERIFY(c.offset == 0 || text.mid(int(c.offset) - 1, 1) == "\n");
        }
        // The answer is the chunks' answers one after the other.
        const auto rules = rule_set_for_language("en");
        std::vector<std::string_view> expected;
        for (const Chunk &c : chunks) {
            const auto part = rules->sentence_slices(c.text);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        const auto s = spansOf(text);
        // The counts are compared first, so the loop below can index both lists with one counter.
        QCOMPARE(std::size_t(s.size()), expected.size());
        // The slices are views into `text`, so subtracting its start gives the byte offset in the
        // whole text, not in the chunk.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(s[int(i)].first, quint64(expected[i].data() - text.constData()));
    }

    // Chunks are cut only at paragraph breaks. Without one, a text of 30000 bytes stays whole, so
    // code that takes a chunk must not count on kChunkLimit as an upper bound.
    void oneLongParagraphIsOneChunk()
    {
        const QByteArray text = paragraphs(1, 30000);
        const auto chunks = split_into_chunks(std::string_view(text.constData(), text.size()));
        QCOMPARE(chunks.size(), std::size_t(1));
        QCOMPARE(chunks[0].text.size(), std::size_t(text.size()));
    }

    void crlfBreakKeepsItsFirstReturn()
    {
        // The break found is "\n\r\n" at bytes 2 to 5. The return at byte 1 stands before it and
        // stays with the first chunk, and the second chunk starts at 5.
        const std::string text = "a\r\n\r\nb" + std::string(10240, 'c');
        const auto chunks = split_into_chunks(text);
        QCOMPARE(chunks.size(), std::size_t(2));
        QVERIFY(chunks[0].text == "a\r");
        QCOMPARE(chunks[1].offset, std::size_t(5));
        // A line holding only a blank is no break for the chunking, so this text stays whole
        // although it is over the limit. Only the number of chunks is read, since the temporary
        // string is gone after this statement.
        const auto spaced = split_into_chunks("a\n \nb" + std::string(10240, 'c'));
        QCOMPARE(spaced.size(), std::size_t(1));
    }

    // Any number of threads may split at once; each gets the answer a single
    // thread gets.
    void concurrentCalls()
    {
        // The text is longer than the chunk limit and ends in quotation marks, brackets and a mail
        // address, so the threads share the chunking and the enclosed spans as well as the plain
        // rules.
        const QByteArray text = paragraphs(20, 1500) + " \u201CQuoted. Text.\u201D (Fig. 2.) a@b.cc";
        const auto expected = spansOf(text);
        // The threads only count differences. A QCOMPARE inside the lambda would return from the
        // lambda alone, so the verdict is left to the test's own thread.
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i) {
                    if (spansOf(text) != expected)
                        ++mismatches;
                }
            });
        }
        // The lambdas hold the locals by reference, so all threads must end before the counter is
        // read and the locals go away.
        for (auto &t : threads)
            t.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void dispatch_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("expected");
        // Matching is case-sensitive: "De" does not reach German but falls to English, the answer
        // for codes that lead nowhere else. An empty code is accepted in the same way.
        for (const char *c : {"en-US", "en-GB", "EN", "De", "zh", "he", ""})
            QTest::newRow(c[0] ? c : "empty") << QByteArray(c) << QByteArray("en");
        const QList<QPair<const char *, const char *>> cases = {
            {"de-at", "de"}, {"de-ch", "de"}, {"gsw", "de"}, {"als", "de"}, {"pt-br", "pt"}, {"gl", "pt"},
            {"cs", "sk"}, {"oc", "ca"}, {"sa", "hi"}, {"pnt", "el"}, {"blk", "my"}, {"kjp", "my"},
            {"ksw", "my"}, {"mnw", "my"}, {"fit", "fi"}, {"krl", "fi"}, {"olo", "fi"}, {"smn", "fi"},
            {"vot", "fi"}, {"rue", "uk"}, {"tcy", "kn"}, {"hyw", "hy"}, {"kk-cn", "kk"}, {"kaa", "kk"},
            {"mdf", "ru"}, {"nb", "en"}, {"nn", "en"}, {"no", "en"}, {"sr", "en"}, {"sh", "en"},
            {"tg", "en"}, {"ku", "en"}, {"iu", "en"}, {"skr", "en"}, {"yue", "en"}, {"se", "en"},
            {"ca", "ca"}, {"kk", "kk"}, {"pt", "pt"}, {"sk", "sk"}, {"zh-hant", "en"}};
        for (const auto &c : cases)
            QTest::newRow(c.first) << QByteArray(c.first) << QByteArray(c.second);
    }

    void dispatch()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, expected);
        // The answer is copied within the statement that holds the temporary code string, so it
        // makes no difference whether it points into that string.
        QCOMPARE(QByteArray::fromStdString(std::string(resolved_language_code(code.toStdString()))), expected);
        QVERIFY(rule_set_for_language(code.toStdString()) != nullptr);
    }

    void fallbackTable()
    {
        QCOMPARE(fallback_table_size(), std::size_t(307));
        // A chain lists the codes to try in order. "als" names "gsw" first and "de" second, and
        // the dispatch rows above end at "de" for both. A code without a chain gives null.
        const auto *als = fallback_chain("als");
        QVERIFY(als && als->size() == 2 && (*als)[0] == "gsw" && (*als)[1] == "de");
        QVERIFY(!fallback_chain("en"));
        QCOMPARE(fallback_chain("nan-latn-pehoeji")->size(), std::size_t(8));
    }
};

// The main function made here needs no GUI. The moc output is included below because the class is
// declared in a .cpp file, not in a header.
QTEST_GUILESS_MAIN(TestSegmenterInterface)
#include "tst_segmenter_interface.moc"
