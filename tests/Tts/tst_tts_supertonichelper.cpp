/*
 * Checks the speech helper from the bottom up: text preparation and chunking, reading of the model
 * files, WAV output, and then the whole pipeline on a small model generated at start-up. The first
 * group works on plain strings and tables of rows, while the pipeline tests share one loaded
 * TextToSpeech and one voice style. Because the generated model has simple arithmetic, sample
 * counts and signal levels can be computed in the test and compared with what the callbacks
 * receive. Faulty models are made by copying the generated one and replacing a single file, so the
 * shared model stays intact for the other tests.
 */
#include "supertonicfixture.h"
#include "supertonichelper.h"

#include <QtCore/qendian.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qtemporarydir.h>
#include <QtTest/qtest.h>

#include <cmath>
#include <fstream>
#include <optional>

namespace {

// Returns an empty array when the file can't be opened, so a missing file shows up as a failed
// comparison in the caller.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent directories first and counts a short write as failure. Existing content is
// cut off, so a path can be written again.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

std::string s(const QString &text)
{
    return text.toStdString();
}

// What the generated duration predictor answers for one chunk, in samples:
// 0.01 s per code unit of the prepared text (float arithmetic, as the runtime).
uint64_t durationSamples(const std::string &chunk, const std::string &lang = "en")
{
    // The tags and any added full stop count too: "One." becomes "<en>One.</en>", 13 units, 0.13 s
    // and so about 2080 samples at 16 kHz. The cast cuts the fraction, so doing this in double
    // could give a result one sample off.
    const float seconds = float(textToCodeUnits(preprocessText(chunk, lang)).size()) * 0.01f;
    return uint64_t(float(SupertonicFixture::sampleRate) * seconds);
}

// One invocation of the streaming callback. It owns a copy of the samples, so the tests can look
// at them after callStreaming() has returned.
struct Call
{
    std::vector<float> samples;
    bool isLast = false;
};

// Turns an exception into its message, so that error texts can be compared like any string. The
// marker for the quiet case keeps "nothing thrown" apart from an exception with an empty message.
// Only types derived from std::exception are caught; anything else leaves the function.
template<typename F>
QString thrown(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace

// The members are filled once in initTestCase() and then shared by the tests. A test that needs a
// damaged model or other settings loads its own TextToSpeech from a copied directory.
class TestSupertonicHelper : public QObject
{
    Q_OBJECT

private:
    // Holds the generated model and the copies made from it; the directory is removed together
    // with the test object.
    QTemporaryDir m_dir;
    QString m_model;
    // The runtime objects are optional so that they can be built after OnnxRuntime::ensureLoaded()
    // has succeeded, not already when the test object is constructed.
    std::optional<Ort::Env> m_env;
    std::optional<Ort::SessionOptions> m_options;
    std::optional<Ort::MemoryInfo> m_memory;
    std::unique_ptr<TextToSpeech> m_tts;
    std::shared_ptr<Style> m_style;

    QString onnxDir() const { return m_model + "/onnx"; }

    // The generated model with one file replaced by a faulty variant.
    QString variantDir(const QString &variantFile, const QString &target)
    {
        // The copy is named after the variant's folder: "few_samples/vocoder.onnx" gives
        // "variant-few_samples". Two variants from one folder would therefore share a directory.
        // An empty result means that copying or replacing failed, which the caller has to check.
        const QString dir = m_dir.filePath("variant-" + QFileInfo(variantFile).dir().dirName());
        if (!SupertonicFixture::copyTree(onnxDir(), dir)
            || !SupertonicFixture::replaceFile(m_model + "/variants/" + variantFile, dir + "/" + target))
            return {};
        return dir;
    }

    // Runs callStreaming() at normal speed with the shared style and records each callback in
    // order. The defaults of six steps and 0.3 s of silence are what the expected sample counts
    // and levels in several tests rest on.
    std::vector<Call> stream(TextToSpeech &tts, const std::string &text, const std::string &lang = "en",
                             int steps = 6, float silence = 0.3f)
    {
        std::vector<Call> calls;
        tts.callStreaming(*m_memory, text, lang, m_style, steps, 1.0f, silence,
                          [&calls](const float *samples, size_t count, bool isLast) {
                              // The samples are copied inside the callback, so nothing here
                              // depends on how long the pointer stays valid afterwards.
                              calls.push_back({std::vector<float>(samples, samples + count), isLast});
                          });
        return calls;
    }

private slots:
    // The order matters: the model has to be on disk before it is loaded, and the runtime library
    // has to be loaded before the first Ort object is built. If a check fails here, Qt Test runs
    // none of the test functions.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_model = m_dir.filePath("model");
        const QString error = SupertonicFixture::generate(m_model);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString runtime = OnnxRuntime::ensureLoaded();
        QVERIFY2(runtime.isEmpty(), qPrintable(runtime));
        QCOMPARE(OnnxRuntime::ensureLoaded(), QString()); // answered once, kept
        m_env.emplace(ORT_LOGGING_LEVEL_WARNING, "");
        m_options.emplace();
        m_options->SetLogSeverityLevel(2);
        m_memory.emplace(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault));
        m_tts = loadTextToSpeech(*m_env, onnxDir(), *m_options);
        m_style = std::make_shared<Style>(loadVoiceStyle({m_model + "/voice_styles/F1.json"}, false));
    }

    // Releases in the reverse order of creation, so the sessions inside m_tts are gone before the
    // environment they were made with. The style is plain data and may live on until the object is
    // destroyed.
    void cleanupTestCase()
    {
        m_tts.reset();
        m_memory.reset();
        m_options.reset();
        m_env.reset();
    }

    // --- text preparation ---------------------------------------------------

    void preprocess_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full stop added") << "Hello world" << "en" << "<en>Hello world.</en>";
        QTest::newRow("question kept") << "Is it?" << "en" << "<en>Is it?</en>";
        QTest::newRow("guillemet closes") << QString::fromUtf8("Er sagte \u00ABja\u00BB") << "de"
                                          << QString::fromUtf8("<de>Er sagte \u00ABja\u00BB</de>");
        QTest::newRow("ellipsis closes") << QString::fromUtf8("Wait\u2026") << "en"
                                         << QString::fromUtf8("<en>Wait\u2026</en>");
        // Only one space is taken away before a mark, and runs of white space are folded after
        // that. With two spaces, one is therefore left: "a  ," becomes "a ,".
        QTest::newRow("one space before comma stays") << "a  , b" << "en" << "<en>a , b.</en>";
        QTest::newRow("space before marks") << "a , b . c ! d ? e ; f : g 'h" << "en"
                                            << "<en>a, b. c! d? e; f: g'h.</en>";
        // Text that is empty, or empty after trimming, gets no full stop. The tags alone remain,
        // which are still nine units for the model to speak.
        QTest::newRow("empty") << "" << "en" << "<en></en>";
        QTest::newRow("white space only") << " \t\n\r " << "en" << "<en></en>";
        QTest::newRow("e.g. and i.e.") << "see e.g., this i.e., that" << "en"
                                       << "<en>see for example, this that is, that.</en>";
        QTest::newRow("at sign") << "me@example" << "en" << "<en>me at example.</en>";
        QTest::newRow("dashes and quotes")
            << QString::fromUtf8("\u201CHi\u201D \u2014 she\u2019s \u2013 here\u2011now") << "en"
            << QString::fromUtf8("<en>\"Hi\" - she's - here-now.</en>");
        QTest::newRow("separators become spaces") << "a_b/c#d[e]f|g" << "en" << "<en>a b c d e f g.</en>";
        QTest::newRow("arrows") << QString::fromUtf8("a\u2192b\u2190c") << "en" << "<en>a b c.</en>";
        // Removing the emoji leaves blanks at the end. They must be trimmed before the end mark is
        // looked for, or the result would be "ok ." and not "ok.".
        QTest::newRow("emoji removed") << QString::fromUtf8("ok \U0001F600 \U0001F44D") << "en" << "<en>ok.</en>";
        QTest::newRow("symbols removed") << QString::fromUtf8("x \u2665 y\u00A9 \u2606\u2661z\\") << "en"
                                         << "<en>x y z.</en>";
        // Runs of the same quote shrink to one. The apostrophe also counts as a mark that loses
        // the space before it, which is why "said ''no''" ends up as "said'no'". The closing quote
        // ends the text, so no full stop follows.
        QTest::newRow("doubled quotes") << "He said ''no'' and \"\"\"yes\"\"" << "en"
                                        << "<en>He said'no' and \"yes\"</en>";
        // Graves are turned into apostrophes before doubled quotes are folded and spaces before
        // marks are removed, so both of those rules apply to them as well.
        QTest::newRow("grave becomes apostrophe") << "it`s ``x``" << "en" << "<en>it's'x'</en>";
        QTest::newRow("short text") << "ab" << "en" << "<en>ab.</en>";
        QTest::newRow("closing bracket") << "(a)" << "en" << "<en>(a)</en>";
        QTest::newRow("corner bracket") << QString::fromUtf8("\u300C\u306F\u3044\u300D") << "ja"
                                        << QString::fromUtf8("<ja>\u300C\u306F\u3044\u300D</ja>");
        // The language code goes into both tags as given, with no change of case and no cutting at
        // the hyphen.
        QTest::newRow("lang unchanged") << "x" << "pt-BR" << "<pt-BR>x.</pt-BR>";
    }

    void preprocess()
    {
        QFETCH(QString, text);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(preprocessText(s(text), s(lang))), expected);
    }

    void chunks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Sizes are picked around the limit of 300 bytes: a and b are 100 bytes each including the
        // full stop, c and d are 150.
        const QByteArray a = QByteArray(99, 'a') + ".";
        const QByteArray b = QByteArray(99, 'b') + ".";
        const QByteArray c = QByteArray(149, 'c') + ".";
        const QByteArray d = QByteArray(149, 'd') + ".";
        const QByteArray longSentence = QByteArray(499, 'x') + ".";
        QTest::newRow("paragraphs never share") << QByteArray("One.\n\nTwo.") << 300
                                                << QList<QByteArray>{"One.", "Two."};
        QTest::newRow("blank line with spaces") << QByteArray("One.\n \t\n\n Two.\n \nThree") << 300
                                                << QList<QByteArray>{"One.", "Two.", "Three"};
        // A line feed is ordinary white space after a full stop: it ends the sentence and stays
        // with it. The space in the expected text is the one put in when two sentences are joined
        // in a chunk.
        QTest::newRow("single line feed") << QByteArray("One.\nTwo.") << 300 << QList<QByteArray>{"One.\n Two."};
        // The first sentence keeps its own space and joining adds another, hence two spaces and
        // 202 bytes in all, which fits in 300.
        QTest::newRow("two 100-byte sentences share") << a + " " + b << 300 << QList<QByteArray>{a + "  " + b};
        // Joined in the same way these would take 302 bytes, just over the limit, so each gets its
        // own chunk.
        QTest::newRow("two 150-byte sentences do not") << c + " " + d << 300 << QList<QByteArray>{c, d};
        QTest::newRow("long sentence stays whole") << longSentence << 300 << QList<QByteArray>{longSentence};
        // Both sentences are longer than 120 bytes and still come out whole. The limit decides
        // whether sentences are joined; it does not cut one.
        QTest::newRow("korean limit") << c + " " + d << 120 << QList<QByteArray>{c, d};
        QTest::newRow("marks keep their spaces") << QByteArray("A. B!  C? D") << 300
                                                 << QList<QByteArray>{"A.  B!   C?  D"};
        // Empty input gives one empty chunk and not an empty list. emptyTextIsOneCall() depends on
        // this: a stream always has a last call to end on.
        QTest::newRow("empty") << QByteArray() << 300 << QList<QByteArray>{""};
        QTest::newRow("white space only") << QByteArray(" \n\n \t") << 300 << QList<QByteArray>{""};
        // A mark ends a sentence only when white space follows, so abbreviations and decimals stay
        // in one piece.
        QTest::newRow("mark without space") << QByteArray("e.g.x and 3.5") << 300
                                            << QList<QByteArray>{"e.g.x and 3.5"};
    }

    void chunks()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        QFETCH(QList<QByteArray>, expected);
        QList<QByteArray> got;
        for (const std::string &chunk : chunkText(text.toStdString(), limit))
            got << QByteArray::fromStdString(chunk);
        QCOMPARE(got, expected);
    }

    // libstdc++'s std::regex recurses once per repeated character: a long
    // run of white space would exhaust the stack there.
    void longWhiteSpaceRuns()
    {
        // Runs of 100 KiB are far longer than any real text needs, and deep enough to show
        // recursion per character.
        const std::string blanks(100 * 1024, ' ');
        const std::string feeds(100 * 1024, '\n');
        const std::string text = "Start." + blanks + "Middle." + feeds + "End" + blanks;
        const std::vector<std::string> chunks = chunkText(text, 300);
        // The first sentence keeps its blanks and is longer than the limit alone.
        QCOMPARE(chunks.size(), size_t(3));
        QCOMPARE(QByteArray::fromStdString(chunks[0]), QByteArray("Start."));
        // The line feeds split the paragraph here, and both they and the trailing blanks are
        // trimmed from the chunks.
        QCOMPARE(QByteArray::fromStdString(chunks[1]), QByteArray("Middle."));
        QCOMPARE(QByteArray::fromStdString(chunks[2]), QByteArray("End"));
        QCOMPARE(QByteArray::fromStdString(preprocessText(text, "en")), QByteArray("<en>Start. Middle. End.</en>"));
        QCOMPARE(QByteArray::fromStdString(preprocessText(blanks, "en")), QByteArray("<en></en>"));
    }

    void codeUnits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("units");
        QTest::newRow("ascii") << QByteArray("Ab") << QList<int>{0x41, 0x62};
        // Hangul syllables are taken apart by arithmetic. U+D55C is 10588 places after U+AC00.
        // That is 18 * 588 + 0 * 28 + 4, so the parts are 0x1100 + 18, 0x1161 + 0 and 0x11A7 + 4.
        QTest::newRow("hangul with final") << QString(QChar(0xD55C)).toUtf8() << QList<int>{0x1112, 0x1161, 0x11AB};
        // A remainder of 0 means the syllable has no final consonant, and then no third unit is
        // written.
        QTest::newRow("hangul without final") << QString(QChar(0xAC00)).toUtf8() << QList<int>{0x1100, 0x1161};
        QTest::newRow("hangul last") << QString(QChar(0xD7A3)).toUtf8() << QList<int>{0x1112, 0x1175, 0x11C2};
        // Accented letters found in the helper's table become the base letter followed by a
        // combining mark, so one character counts as two units in the text length and the
        // duration.
        QTest::newRow("e acute") << QString(QChar(0xE9)).toUtf8() << QList<int>{0x65, 0x301};
        QTest::newRow("C cedilla") << QString(QChar(0xC7)).toUtf8() << QList<int>{0x43, 0x327};
        QTest::newRow("n tilde") << QString(QChar(0xF1)).toUtf8() << QList<int>{0x6E, 0x303};
        QTest::newRow("a ring not in the table") << QString(QChar(0xE5)).toUtf8() << QList<int>{0xE5};
        QTest::newRow("euro") << QByteArray("\xE2\x82\xAC") << QList<int>{0x20AC};
        // Units are 16 bits wide, and no surrogate pairs are made: U+20000 keeps only its low
        // bits, which are 0.
        QTest::newRow("above U+FFFF") << QByteArray("\xF0\xA0\x80\x80") << QList<int>{0x0000};
        QTest::newRow("U+1F600 low bits") << QByteArray("\xF0\x9F\x98\x80") << QList<int>{0xF600};
        // Broken UTF-8 never stops the conversion. A byte that can't start a character, or a
        // sequence cut off by the end of the text, gives no unit, and reading goes on with the
        // next byte.
        QTest::newRow("lone continuation") << QByteArray("\x80" "a") << QList<int>{0x61};
        QTest::newRow("lead byte at the end") << QByteArray("a\xC3") << QList<int>{0x61};
        QTest::newRow("cut three-byte") << QByteArray("\xE2\x82") << QList<int>{};
        QTest::newRow("lead F8") << QByteArray("\xF8" "a") << QList<int>{0x61};
        // The second byte is taken without a look at its top bits: 0xC3 gives 3, '?' is 0x3F, and
        // (3 << 6) | 0x3F is 0xFF. The question mark is used up.
        QTest::newRow("continuations not checked") << QByteArray("\xC3" "?") << QList<int>{(0x3 << 6) | 0x3F};
    }

    void codeUnits()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, units);
        QList<int> got;
        for (uint16_t u : textToCodeUnits(text.toStdString()))
            got << u;
        QCOMPARE(got, units);
    }

    void processorIdsAndMask()
    {
        // Ids beyond the table's end stay 0.
        TextProcessor processor(std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 0});
        // Adding 1000 to each index makes a looked-up id easy to tell from the 0 used for padding
        // and for units outside the table.
        std::vector<int64_t> table(128);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = int64_t(i) + 1000;
        TextProcessor ascii(table);
        const TextProcessor::Result r = ascii.process({"a", QString(QChar(0xE5)).toStdString() + "bc"}, {"en", "en"});
        // "<en>a.</en>" is 11 units; "<en>\u00E5bc.</en>" is 13.
        QCOMPARE(r.batch, 2);
        QCOMPARE(r.length, 13);
        QCOMPARE(r.ids.size(), size_t(26));
        // Ids and mask are flat arrays, one row of 13 per text, with the shorter row padded at its
        // end. Index 10 is the final '>' of the first text, 11 and 12 are padding, and the second
        // row starts at 13. Its first letter is at 13 + 4, after "<en>".
        QCOMPARE(r.ids[0], int64_t('<') + 1000);
        QCOMPARE(r.ids[4], int64_t('a') + 1000);
        QCOMPARE(r.ids[10], int64_t('>') + 1000);
        QCOMPARE(r.ids[11], int64_t(0));
        QCOMPARE(r.ids[13 + 4], int64_t(0)); // U+00E5 is beyond the 128-entry table
        QCOMPARE(r.ids[13 + 5], int64_t('b') + 1000);
        QCOMPARE(r.mask.size(), size_t(26));
        QCOMPARE(r.mask[10], 1.0f);
        QCOMPARE(r.mask[11], 0.0f);
        QCOMPARE(r.mask[12], 0.0f);
        QCOMPARE(r.mask[25], 1.0f);
        QVERIFY(processor.process({}, {}).ids.empty());
        // With a given width the rows are padded to it, and a length of 0 gives a row of zeros.
        // Without one, as in the next check, the longest length sets the width.
        QCOMPARE(lengthToMask({2, 0}, 3), (std::vector<float>{1, 1, 0, 0, 0, 0}));
        QCOMPARE(lengthToMask({1, 2}), (std::vector<float>{1, 0, 1, 1}));
    }

    // --- model files --------------------------------------------------------

    void config_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("rate");
        // Data functions run after initTestCase(), so the generated model is already there to be
        // read.
        QTest::newRow("generated") << readFile(onnxDir() + "/tts.json") << QString() << 16000;
        // A whole number written as a float is accepted, and keys the loader doesn't know are
        // ignored.
        QTest::newRow("rate as 44100.0")
            << QByteArray(R"({"ae":{"sample_rate":44100.0,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24},"other":1})")
            << QString() << 44100;
        QTest::newRow("rate as string")
            << QByteArray(R"({"ae":{"sample_rate":"44100","base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})")
            << "Invalid config value: sample_rate" << 0;
        QTest::newRow("no ttl") << QByteArray(R"({"ae":{"sample_rate":44100,"base_chunk_size":512}})")
                                << "Invalid config value: chunk_compress_factor" << 0;
        QTest::newRow("base chunk 0")
            << QByteArray(R"({"ae":{"sample_rate":16000,"base_chunk_size":0},"ttl":{"chunk_compress_factor":2,"latent_dim":8}})")
            << "Invalid config value: base_chunk_size" << 0;
        QTest::newRow("negative latent dim")
            << QByteArray(R"({"ae":{"sample_rate":16000,"base_chunk_size":8},"ttl":{"chunk_compress_factor":2,"latent_dim":-8}})")
            << "Invalid config value: latent_dim" << 0;
        // 4294967296 is 2^32, which would become 0 if it were simply cut to 32 bits. It is refused
        // by name instead.
        QTest::newRow("beyond 32 bits")
            << QByteArray(R"({"ae":{"sample_rate":4294967296,"base_chunk_size":8},"ttl":{"chunk_compress_factor":2,"latent_dim":8}})")
            << "Invalid config value: sample_rate" << 0;
        // Without an object no key can be found, so the error names sample_rate, the first value
        // looked up.
        QTest::newRow("not an object") << QByteArray("[1,2]") << "Invalid config value: sample_rate" << 0;
        QTest::newRow("not json") << QByteArray("{ae") << "Failed to parse config file: " << 0;
        // A null array, unlike an empty one, tells config() not to write the file at all.
        QTest::newRow("missing") << QByteArray() << "Failed to open config file: " << 0;
    }

    void config()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(int, rate);
        QTemporaryDir dir;
        if (!json.isNull())
            QVERIFY(writeFile(dir.filePath("tts.json"), json));
        // An empty error text marks the rows that must load. In the other rows only the start of
        // the message is compared, as a parser may add details; for a missing file the path is
        // known, and the whole message is checked.
        if (error.isEmpty()) {
            const TtsConfig config = loadTtsConfig(dir.path());
            QCOMPARE(config.sampleRate, rate);
            QVERIFY(config.baseChunkSize > 0 && config.chunkCompressFactor > 0 && config.latentDim > 0);
        } else {
            const QString what = thrown([&] { loadTtsConfig(dir.path()); });
            QVERIFY2(what.startsWith(error), qPrintable(what));
            if (json.isNull())
                QCOMPARE(what, error + dir.filePath("tts.json"));
        }
    }

    void indexer()
    {
        QTemporaryDir dir;
        // Fractions are cut toward zero, and entries that are no number or don't fit become 0.
        // They keep their place in the list, because the position is the code unit: dropping one
        // would shift the ids of all later units.
        QVERIFY(writeFile(dir.filePath("i.json"), "[1, 2.9, -3.7, \"x\", 1e30, null, 7]"));
        QCOMPARE(loadUnicodeIndexer(dir.filePath("i.json")), (std::vector<int64_t>{1, 2, -3, 0, 0, 0, 7}));
        QVERIFY(writeFile(dir.filePath("o.json"), "{\"a\": 1}"));
        // Valid JSON that isn't an array gives an empty table and no exception; with such a table,
        // every unit would get id 0.
        QVERIFY(loadUnicodeIndexer(dir.filePath("o.json")).empty());
        QCOMPARE(loadUnicodeIndexer(onnxDir() + "/unicode_indexer.json").size(), size_t(256));
        QCOMPARE(thrown([&] { loadUnicodeIndexer(dir.filePath("none.json")); }),
                 "Failed to open file: " + dir.filePath("none.json"));
        QVERIFY(writeFile(dir.filePath("bad.json"), "[1,"));
        QVERIFY(thrown([&] { loadUnicodeIndexer(dir.filePath("bad.json")); }).startsWith("Failed to parse JSON file: "));
    }

    void voiceStyles()
    {
        const QString f1 = m_model + "/voice_styles/F1.json";
        const QString m1 = m_model + "/voice_styles/M1.json";
        const Style one = loadVoiceStyle({f1}, false);
        QCOMPARE(one.ttlShape, (std::vector<int64_t>{1, 4, 8}));
        QCOMPARE(one.dpShape, (std::vector<int64_t>{1, 2, 4}));
        QCOMPARE(one.ttlData.size(), size_t(32));
        QCOMPARE(one.dpData.size(), size_t(8));
        const QJsonObject json = QJsonDocument::fromJson(readFile(f1)).object();
        // The shape is {1, 4, 8}, so element [0][1][1] lies at 1 * 8 + 1 = 9 in the flat data.
        QCOMPARE(one.ttlData[9], float(json["style_ttl"]["data"][0][1][1].toDouble())); // row-major
        // Two files make a batch of two: the first dimension becomes the number of files, and the
        // values of the second voice start at 32, right behind the 4 * 8 of the first.
        const Style two = loadVoiceStyle({f1, m1}, false);
        QCOMPARE(two.ttlShape, (std::vector<int64_t>{2, 4, 8}));
        QCOMPARE(two.ttlData.size(), size_t(64));
        QCOMPARE(two.ttlData[32], loadVoiceStyle({m1}, false).ttlData[0]);

        QCOMPARE(thrown([] { loadVoiceStyle({}, false); }), "No voice style files provided");
        QCOMPARE(thrown([&] { loadVoiceStyle({m_dir.filePath("none.json")}, false); }),
                 "Failed to open voice style file: " + m_dir.filePath("none.json"));
        QVERIFY(thrown([&] { loadVoiceStyle({m_model + "/variants/bad_style/voice_styles/bad.json"}, false); })
                    .startsWith("Invalid voice style data"));
        QTemporaryDir dir;
        // style_ttl has two dims here where three are needed. This is reported as wrong dims,
        // before the data is compared with them.
        QVERIFY(writeFile(dir.filePath("short.json"),
                          R"({"style_ttl":{"dims":[1,1],"data":[[[1]]]},"style_dp":{"dims":[1,1,1],"data":[[[1]]]}})"));
        QVERIFY(thrown([&] { loadVoiceStyle({dir.filePath("short.json")}, false); }).startsWith("Invalid voice style dims"));
        // These dims ask for 10^10 values while the data holds one. The call has to fail on that
        // mismatch and not try to reserve the memory.
        QVERIFY(writeFile(dir.filePath("big.json"),
                          R"({"style_ttl":{"dims":[1,100000,100000],"data":[[[1]]]},"style_dp":{"dims":[1,1,1],"data":[[[1]]]}})"));
        QVERIFY(thrown([&] { loadVoiceStyle({dir.filePath("big.json")}, false); }).startsWith("Invalid voice style data"));
        QVERIFY(writeFile(dir.filePath("bad.json"), "{"));
        QVERIFY(thrown([&] { loadVoiceStyle({dir.filePath("bad.json")}, false); })
                    .startsWith("Failed to parse voice style file: "));
        // A second file with other dims is refused, not written past the end.
        QVERIFY(writeFile(dir.filePath("other.json"),
                          R"({"style_ttl":{"dims":[1,1,1],"data":[[[1]]]},"style_dp":{"dims":[1,1,1],"data":[[[1]]]}})"));
        QVERIFY(thrown([&] { loadVoiceStyle({f1, dir.filePath("other.json")}, false); })
                    .startsWith("Invalid voice style data"));
    }

    void wavFile_data()
    {
        QTest::addColumn<QList<float>>("samples");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty") << QList<float>{} << 22050 << QList<int>{};
        // Samples are limited to -1..1, scaled by 32767 and cut toward zero: 0.5 gives 16383.5 and
        // so 16383. The lowest value is therefore -32767, not -32768. NaN ends at the upper limit.
        QTest::newRow("clamped and truncated")
            << QList<float>{1.5f, -2.0f, 0.5f, -0.5f, 1.0f, -1.0f, std::nanf(""), 0.0f} << 16000
            << QList<int>{32767, -32767, 16383, -16383, 32767, -32767, 32767, 0};
    }

    void wavFile()
    {
        QFETCH(QList<float>, samples);
        QFETCH(int, rate);
        QFETCH(QList<int>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.wav");
        writeWavFile(path.toStdString(), std::vector<float>(samples.begin(), samples.end()), rate);
        const QByteArray wav = readFile(path);
        // The header takes 44 bytes and each sample two. The RIFF size leaves out its own first 8
        // bytes, so eight samples give a file of 60 bytes and a size field of 52.
        QCOMPARE(wav.size(), 44 + 2 * expected.size());
        auto u32 = [&wav](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
        auto u16 = [&wav](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(u32(4), quint32(36 + 2 * expected.size()));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(16), 16u);
        // Format 1 is plain PCM, followed by one channel. With 16-bit mono a frame is two bytes,
        // so the byte rate is twice the sample rate.
        QCOMPARE(u16(20), 1);
        QCOMPARE(u16(22), 1);
        QCOMPARE(u32(24), quint32(rate));
        QCOMPARE(u32(28), quint32(rate * 2));
        QCOMPARE(u16(32), 2);
        QCOMPARE(u16(34), 16);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(40), quint32(2 * expected.size()));
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(int(qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i)), expected.at(i));
        // The directory is not created for the caller; a path that can't be opened is an exception
        // and not a silent loss.
        QVERIFY(thrown([&] { writeWavFile(dir.filePath("no/such/dir.wav").toStdString(), {}, 1); })
                    .startsWith("Failed to open file for writing: "));
    }

    void sanitize_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("slash and space") << QByteArray("a b/c") << 10 << QByteArray("a_b_c");
        QTest::newRow("limit") << QByteArray("abcdef") << 2 << QByteArray("ab");
        // The limit counts characters, not bytes: the euro sign takes three bytes but only one of
        // the two places. Complete characters outside ASCII are kept as they are.
        QTest::newRow("three-byte counts once") << QByteArray("\xE2\x82\xAC" "ab") << 2 << QByteArray("\xE2\x82\xAC" "a");
        QTest::newRow("two-byte") << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9") << 2 << QByteArray("\xC3\xA9\xC3\xA9");
        QTest::newRow("underscore and digits") << QByteArray("_9-Z") << 10 << QByteArray("_9_Z");
        // Each byte of an incomplete sequence becomes its own underscore, so the result stays
        // valid UTF-8.
        QTest::newRow("cut sequence") << QByteArray("a\xE2\x82") << 10 << QByteArray("a__");
        QTest::newRow("stray continuation") << QByteArray("\x80z") << 10 << QByteArray("_z");
        QTest::newRow("empty") << QByteArray() << 10 << QByteArray();
        QTest::newRow("zero limit") << QByteArray("abc") << 0 << QByteArray();
        // A limit of zero or below gives an empty result.
        QTest::newRow("negative limit") << QByteArray("abc") << -1 << QByteArray();
    }

    void sanitize()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(sanitizeText(text.toStdString(), limit)), expected);
    }

    // --- the pipeline on the generated model --------------------------------

    void streamingChunks()
    {
        QCOMPARE(m_tts->sampleRate(), 16000);
        const std::string text = "First paragraph here.\n\nThe second one.\n\nThird.";
        const std::vector<Call> calls = stream(*m_tts, text);
        const std::vector<std::string> chunks = chunkText(text, 300);
        QCOMPARE(chunks.size(), size_t(3));
        // Three chunks with a silence between each pair make five calls: speech at 0, 2 and 4,
        // silence at 1 and 3. No silence follows the last chunk, so the last flag is on speech.
        // Index i / 2 leads from a speech call back to its chunk.
        QCOMPARE(calls.size(), size_t(5));
        for (size_t i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].isLast, i == 4);
            if (i % 2 == 1) {
                QCOMPARE(calls[i].samples.size(), size_t(4800)); // 0.3 s at 16 kHz
                QVERIFY(std::all_of(calls[i].samples.begin(), calls[i].samples.end(), [](float v) { return v == 0; }));
            } else {
                // The vocoder gives whole latent frames; the duration cuts them.
                QCOMPARE(calls[i].samples.size(), size_t(durationSamples(chunks[i / 2])));
                QVERIFY(std::any_of(calls[i].samples.begin(), calls[i].samples.end(), [](float v) { return v != 0; }));
            }
        }
    }

    void noSilenceCalls_data()
    {
        QTest::addColumn<float>("silence");
        QTest::newRow("zero") << 0.0f;
        // At 16 kHz this is 0.8 of a sample, which is cut to 0. A silence without samples must not
        // cause a callback of its own.
        QTest::newRow("below one sample") << 0.00005f;
        QTest::newRow("negative") << -1.0f;
    }

    void noSilenceCalls()
    {
        QFETCH(float, silence);
        const std::vector<Call> calls = stream(*m_tts, "One.\n\nTwo.\n\nThree.", "en", 6, silence);
        QCOMPARE(calls.size(), size_t(3));
        QVERIFY(calls[2].isLast && !calls[0].isLast && !calls[1].isLast);
    }

    void emptyTextIsOneCall()
    {
        const std::vector<Call> calls = stream(*m_tts, "");
        QCOMPARE(calls.size(), size_t(1));
        QVERIFY(calls[0].isLast);
        QCOMPARE(calls[0].samples.size(), size_t(durationSamples(""))); // "<en></en>": 9 units
        QVERIFY(calls[0].samples.size() > 1400);
    }

    void chunkLimit_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("limit");
        QTest::newRow("ko") << "ko" << 120;
        QTest::newRow("ja") << "ja" << 120;
        // Only the exact codes "ko" and "ja" get the smaller limit. Upper case or an added region
        // falls back to 300.
        QTest::newRow("KO") << "KO" << 300;
        QTest::newRow("ko-KR") << "ko-KR" << 300;
        QTest::newRow("ja_JP") << "ja_JP" << 300;
        QTest::newRow("en") << "en" << 300;
        QTest::newRow("empty") << "" << 300;
    }

    void chunkLimit()
    {
        QFETCH(QString, lang);
        QFETCH(int, limit);
        QCOMPARE(TextToSpeech::chunkLimit(s(lang)), limit);
        // Two 100-byte sentences share a chunk only under the 300-byte limit.
        const std::string text = std::string(99, 'a') + ". " + std::string(99, 'b') + ".";
        // With no silence there is one call per chunk, so the number of calls shows which limit
        // was used. The sentences joined take 202 bytes: one chunk under 300, two under 120. Zero
        // steps skip the denoising, which has no influence on the count.
        QCOMPARE(stream(*m_tts, text, s(lang), 0, 0.0f).size(), size_t(limit == 300 ? 1 : 2));
    }

    // Each denoising step halves the latent in the generated model: six steps
    // leave noise of deviation 1/64; none leave the noise itself.
    void denoisingSteps_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("deviation");
        QTest::newRow("six") << 6 << 1.0 / 64;
        QTest::newRow("five") << 5 << 1.0 / 32;
        QTest::newRow("none") << 0 << 1.0;
        // A negative step count behaves like zero: the loop doesn't run, and the noise goes to the
        // vocoder as it is.
        QTest::newRow("negative") << -3 << 1.0;
    }

    void denoisingSteps()
    {
        QFETCH(int, steps);
        QFETCH(double, deviation);
        // One sentence of 250 letters stays below the limit and so gives a single call. Its 260
        // units last about 2.6 s, some 41600 samples, enough for a steady measurement of random
        // noise.
        const std::vector<Call> calls = stream(*m_tts, std::string(250, 'x'), "en", steps);
        QCOMPARE(calls.size(), size_t(1));
        const std::vector<float> &v = calls[0].samples;
        double sum = 0;
        for (float x : v)
            sum += double(x) * x;
        // The noise is centred on zero, so the root of the mean square can stand for the
        // deviation.
        const double measured = std::sqrt(sum / double(v.size()));
        // One step more or less changes the level by a factor of two, so a tolerance of 15 percent
        // absorbs the randomness and still tells 1/64 from 1/32.
        QVERIFY2(std::abs(measured - deviation) < deviation * 0.15,
                 qPrintable(QStringLiteral("%1 vs %2").arg(measured).arg(deviation)));
    }

    // The length depends on the text alone, while the samples start from fresh noise for each
    // request. Comparing audio between two runs therefore can't work as a test.
    void repeatedRequestsDiffer()
    {
        const std::vector<Call> a = stream(*m_tts, "Same words.");
        const std::vector<Call> b = stream(*m_tts, "Same words.");
        QCOMPARE(a[0].samples.size(), b[0].samples.size());
        QVERIFY(a[0].samples != b[0].samples);
    }

    void callCollectsWithSilences()
    {
        const SynthesisResult r = m_tts->call(*m_memory, "One.\n\nTwo.", "en", m_style, 2, 1.0f, 0.3f);
        // Unlike the streaming path, call() joins all chunks in one buffer, silence included:
        // about 2080 + 4800 + 2080 samples. The duration is a single total of 0.13 + 0.3 + 0.13 =
        // 0.56 s.
        QCOMPARE(r.wav.size(), size_t(durationSamples("One.") + 4800 + durationSamples("Two.")));
        QCOMPARE(r.duration.size(), size_t(1));
        QVERIFY(std::abs(r.duration[0] - (0.3f + 0.13f + 0.13f)) < 1e-4f);
        // Speed divides the durations.
        const SynthesisResult fast = m_tts->infer(*m_memory, {"One."}, {"en"}, *m_style, 1, 2.0f);
        // At speed 2 the 0.13 s of "One." become 0.065 s.
        QVERIFY(std::abs(fast.duration[0] - 0.065f) < 1e-5f);
    }

    void fewerVocoderSamples()
    {
        const QString dir = variantDir("few_samples/vocoder.onnx", "vocoder.onnx");
        QVERIFY(!dir.isEmpty());
        std::unique_ptr<TextToSpeech> tts = loadTextToSpeech(*m_env, dir, *m_options);
        const std::vector<Call> calls = stream(*tts, "Hello there.");
        QCOMPARE(calls.size(), size_t(1));
        // One sample per latent frame of 16 samples: all of them are delivered.
        const uint64_t wanted = durationSamples("Hello there.");
        // The text has 21 units, so 0.21 s or about 3360 samples are wanted, but this vocoder
        // returns one value per frame, 210 in all. The cut to the duration must stop at what the
        // model really gave. Adding 15 before the division rounds a partial frame up.
        QCOMPARE(calls[0].samples.size(), size_t((wanted + 15) / 16));
    }

    void faultyModels_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        QTest::newRow("base chunk size 0") << "zero_chunk/tts.json" << "tts.json" << "Invalid config value: base_chunk_size";
        QTest::newRow("short latent") << "short_latent/vector_estimator.onnx" << "vector_estimator.onnx"
                                      << "Model output \"denoised_latent\" holds fewer values than the latent";
        // A JSON file takes the place of the vocoder. The message then comes from the runtime, so
        // the empty error text asks only that something is thrown.
        QTest::newRow("not a model") << "zero_chunk/tts.json" << "vocoder.onnx" << "";
    }

    void faultyModels()
    {
        QFETCH(QString, variant);
        QFETCH(QString, target);
        QFETCH(QString, error);
        // Each row gets its own directory, named after its tag, so a file replaced for one row
        // can't affect the next.
        const QString dir = m_dir.filePath("faulty-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(SupertonicFixture::copyTree(onnxDir(), dir));
        QVERIFY(SupertonicFixture::replaceFile(m_model + "/variants/" + variant, dir + "/" + target));
        // Loading and speaking are both inside, because the faults appear at different times: a
        // bad config while loading, a short latent only once the model runs.
        const QString what = thrown([&] {
            std::unique_ptr<TextToSpeech> tts = loadTextToSpeech(*m_env, dir, *m_options);
            stream(*tts, "Some text.");
        });
        QVERIFY2(what != "<nothing thrown>", qPrintable(what));
        if (!error.isEmpty())
            QVERIFY2(what.startsWith(error), qPrintable(what));
    }

    void missingModelFile()
    {
        const QString dir = m_dir.filePath("missing");
        QVERIFY(SupertonicFixture::copyTree(onnxDir(), dir));
        QVERIFY(QFile::remove(dir + "/text_encoder.onnx"));
        QVERIFY(thrown([&] { loadTextToSpeech(*m_env, dir, *m_options); }) != "<nothing thrown>");
        QVERIFY(QFile::remove(dir + "/unicode_indexer.json"));
        // The text encoder is still missing at this point, yet the error names the indexer. So the
        // indexer is read before that model is opened.
        QCOMPARE(thrown([&] { loadTextToSpeech(*m_env, dir, *m_options); }),
                 "Failed to open file: " + dir + "/unicode_indexer.json");
    }

    void styleOfTwoVoices()
    {
        auto two = std::make_shared<Style>(
            loadVoiceStyle({m_model + "/voice_styles/F1.json", m_model + "/voice_styles/M1.json"}, false));
        int calls = 0;
        QCOMPARE(thrown([&] {
                     m_tts->callStreaming(*m_memory, "Hi.", "en", two, 6, 1.0f, 0.3f,
                                          [&calls](const float *, size_t, bool) { ++calls; });
                 }),
                 "callStreaming only supports single style");
        // The style is checked before any synthesis starts: the caller gets the exception and no
        // half-finished stream.
        QCOMPARE(calls, 0);
        QCOMPARE(thrown([&] { m_tts->call(*m_memory, "Hi.", "en", two, 6, 1.0f, 0.3f); }),
                 "Single speaker text to speech only supports single style");
        // infer() does accept several voices, but needs exactly one per text; three texts with two
        // voices are refused.
        QCOMPARE(thrown([&] { m_tts->infer(*m_memory, {"a", "b", "c"}, {"en", "en", "en"}, *two, 1, 1.0f); }),
                 "Number of texts must match number of style vectors");
        // A batch of two texts with two voices runs.
        const SynthesisResult r = m_tts->infer(*m_memory, {"a", "bb"}, {"en", "en"}, *two, 1, 1.0f);
        QCOMPARE(r.duration.size(), size_t(2));
        // "bb" has one unit more than "a", which is 0.01 s. The durations are thus predicted per
        // text, not shared by the batch.
        QVERIFY(std::abs(r.duration[1] - r.duration[0] - 0.01f) < 1e-5f);
    }

    void noisyLatentShape()
    {
        // A duration of 0 sits next to a real one so that the padding in a batch can be seen. The
        // longest text sets the number of frames for both rows.
        const TextToSpeech::NoisyLatent n = m_tts->sampleNoisyLatent({0.01f, 0.0f});
        // 160 samples = 10 frames of 16; the second text has none.
        QCOMPARE(n.latentShape, (std::vector<int64_t>{2, 16, 10}));
        QCOMPARE(n.maskShape, (std::vector<int64_t>{2, 1, 10}));
        QCOMPARE(n.latent.size(), size_t(320));
        // Each text has 16 * 10 = 160 values, so the second one starts there. Its mask is all
        // zero, and noise outside the mask has to be zero as well.
        QVERIFY(std::all_of(n.latent.begin() + 160, n.latent.end(), [](float v) { return v == 0; }));
        QVERIFY(std::all_of(n.mask.begin(), n.mask.begin() + 10, [](float v) { return v == 1; }));
        QVERIFY(thrown([&] { m_tts->sampleNoisyLatent({std::nanf("")}); }).startsWith("Model output \"duration\""));
        // A duration of 10^9 s would mean 1.6 * 10^13 samples. It is refused, like NaN, with an
        // error that names the model output, before a buffer of that size is asked for.
        QVERIFY(thrown([&] { m_tts->sampleNoisyLatent({1e9f}); }).startsWith("Model output \"duration\""));
        // A negative duration is no error: it counts as no samples, so there are no frames and the
        // latent is empty.
        QCOMPARE(m_tts->sampleNoisyLatent({-1.0f}).latent.size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSupertonicHelper)
#include "tst_tts_supertonichelper.moc"
