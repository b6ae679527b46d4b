/*
 * Turns a language code and a UTF-8 text into arrays of byte spans for the C interface. An entry
 * point first checks its input, then resolves the code to a shared rule set, splits the text,
 * whole or in chunks cut at paragraph breaks, and copies the results into an array from malloc,
 * which the matching free function releases. Offsets count from the start of the whole text, also
 * when it was split in chunks. Standard exceptions thrown while splitting are caught at the entry
 * points and become the null answer.
 */
#include "lib.h"

#include "languages/am.h"
#include "languages/ar.h"
#include "languages/bg.h"
#include "languages/bn.h"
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
#include "log.h"
#include "paragraphs.h"
#include "segmenter.h"
#include "unicode_text.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

// Fixes the layout of the interface structs: the 26 bytes of fields in TaggedSentenceSpan are
// padded to 32 by its 8-byte alignment.
static_assert(sizeof(SentenceSpan) == 16);
static_assert(sizeof(SentenceSpanArray) == 16);
static_assert(sizeof(TaggedSentenceSpan) == 32);
static_assert(offsetof(TaggedSentenceSpan, terminator) == 16);
static_assert(offsetof(TaggedSentenceSpan, terminator_length) == 24);
static_assert(offsetof(TaggedSentenceSpan, is_paragraph_break) == 25);
static_assert(sizeof(TaggedSentenceSpanArray) == 16);

namespace segmenter {

// --- language dispatch --------------------------------------------------------

namespace {

using RulesFactory = std::unique_ptr<const LanguageRules> (*)();

template<typename Rules>
std::unique_ptr<const LanguageRules> make_rules()
{
    return std::make_unique<Rules>();
}

struct SupportedLanguage
{
    std::string_view code;
    RulesFactory make;
};

// The 31 languages with a rule set of their own.
constexpr std::array<SupportedLanguage, 31> kSupported = {{
    {"am", &make_rules<AmharicRules>},
    {"ar", &make_rules<ArabicRules>},
    {"bg", &make_rules<BulgarianRules>},
    {"bn", &make_rules<BengaliRules>},
    {"ca", &make_rules<CatalanRules>},
    {"da", &make_rules<DanishRules>},
    {"de", &make_rules<GermanRules>},
    {"el", &make_rules<GreekRules>},
    {"en", &make_rules<EnglishRules>},
    {"es", &make_rules<SpanishRules>},
    {"fi", &make_rules<FinnishRules>},
    {"fr", &make_rules<FrenchRules>},
    {"gu", &make_rules<GujaratiRules>},
    {"hi", &make_rules<HindiRules>},
    {"hy", &make_rules<ArmenianRules>},
    {"it", &make_rules<ItalianRules>},
    {"ja", &make_rules<JapaneseRules>},
    {"kk", &make_rules<KazakhRules>},
    {"kn", &make_rules<KannadaRules>},
    {"ml", &make_rules<MalayalamRules>},
    {"mr", &make_rules<MarathiRules>},
    {"my", &make_rules<BurmeseRules>},
    {"nl", &make_rules<DutchRules>},
    {"pa", &make_rules<PunjabiRules>},
    {"pl", &make_rules<PolishRules>},
    {"pt", &make_rules<PortugueseRules>},
    {"ru", &make_rules<RussianRules>},
    {"sk", &make_rules<SlovakRules>},
    {"ta", &make_rules<TamilRules>},
    {"te", &make_rules<TeluguRules>},
    {"uk", &make_rules<UkrainianRules>},
}};

// Matches the code exactly, case included. The length test turns away longer tags such as "en-GB"
// at once, since every code in the table has two letters.
const SupportedLanguage *supported(std::string_view tag)
{
    if (tag.size() != 2)
        return nullptr;
    for (const SupportedLanguage &l : kSupported) {
        if (l.code == tag)
            return &l;
    }
    return nullptr;
}

// Follows the fallback table from the code until a supported language is met. The result refers to
// an element of kSupported itself, which rules_for_language relies on to compute an index.
const SupportedLanguage &resolve(std::string_view code)
{
    // Nearly every call names a language with rules of its own.
    if (const SupportedLanguage *l = supported(code))
        return *l;
    std::unordered_set<std::string_view> visited;
    std::string_view current = code;
    for (;;) {
        // Reached when every tag of a chain has been visited, as `current` then stays as it was;
        // English ends the search, so a cycle in the table cannot loop forever.
        if (visited.count(current))
            return *supported("en");
        visited.insert(current);
        if (const SupportedLanguage *l = supported(current))
            return *l;
        const std::vector<std::string_view> *chain = fallback_chain(current);
        if (!chain) {
            current = "en";
            continue;
        }
        // The later tags of this chain are not kept for another try: the walk goes on from the tag
        // chosen.
        for (const std::string_view next : *chain) {
            if (!visited.count(next)) {
                current = next;
                break;
            }
        }
    }
}

} // namespace

std::string_view resolved_language_code(std::string_view code)
{
    return resolve(code).code;
}

std::unique_ptr<const LanguageRules> rule_set_for_language(std::string_view code)
{
    return resolve(code).make();
}

const LanguageRules &rules_for_language(std::string_view code)
{
    // Rule sets hold no state, so one of each serves every thread; the
    // splitter is called once per paragraph and would otherwise make one
    // for each.
    static const auto *shared = [] {
        // Filled in the order of kSupported, so that one index serves both arrays. The array is
        // never deleted, which keeps references to the rules valid until the process ends.
        auto *all = new std::array<std::unique_ptr<const LanguageRules>, kSupported.size()>();
        for (std::size_t i = 0; i < kSupported.size(); ++i)
            (*all)[i] = kSupported[i].make();
        return all;
    }();
    const SupportedLanguage &l = resolve(code);
    // The row's distance from the table's start is the index: 0 for "am", 8 for "en".
    return *(*shared)[static_cast<std::size_t>(&l - kSupported.data())];
}

// --- chunking -------------------------------------------------------------------

std::vector<Chunk> split_into_chunks(std::string_view text)
{
    // Paragraphs are gathered greedily into chunks and never cut: one longer than the limit forms
    // a chunk of its own. cut_paragraphs adds at least one range, so back() below has an element
    // even for empty text.
    std::vector<TextRange> paragraphs;
    cut_paragraphs(text, paragraphs, nullptr);
    // The last paragraph counts only when it holds something.
    if (paragraphs.back().start == paragraphs.back().end)
        paragraphs.pop_back();
    const std::size_t n = text.size();

    std::vector<Chunk> chunks;
    chunks.reserve(n / kChunkLimit + 1);
    std::size_t chunkStart = 0;
    std::size_t chunkEnd = 0;
    bool open = false;
    for (const TextRange &p : paragraphs) {
        // The size is measured from the chunk's start and so includes the breaks inside it. With
        // paragraphs at 0-6000, 6002-9000 and 9002-12000, the first two share a chunk of 9000
        // bytes; the third would bring it to 12000, over 10240, and starts the next one at 9002.
        if (open && p.end - chunkStart <= kChunkLimit) {
            chunkEnd = p.end;
            continue;
        }
        if (open)
            chunks.push_back({chunkStart, text.substr(chunkStart, chunkEnd - chunkStart)});
        // Jumping to the paragraph's start leaves the break between two chunks out of both.
        chunkStart = p.start;
        chunkEnd = p.end;
        open = true;
    }
    if (open)
        chunks.push_back({chunkStart, text.substr(chunkStart, chunkEnd - chunkStart)});
    return chunks;
}

// Chunks are views of `text`, not copies, so slices that point into them can be joined without
// shifting; segmenter_split_sentences later subtracts the text's address from theirs to get
// offsets.
std::vector<std::string_view> split_sentences_chunked(const LanguageRules &rules, std::string_view text)
{
    if (text.size() <= kChunkLimit)
        return rules.sentence_slices(text);
    std::vector<std::string_view> out;
    for (const Chunk &c : split_into_chunks(text)) {
        std::vector<std::string_view> part = rules.sentence_slices(c.text);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Records carry offsets counted from their chunk, so bytes and characters are both shifted to the
// whole text. In pure ASCII with a chunk at offset 9002, a record at byte 5 and character 5 moves
// to 9007 in both.
std::vector<SpanRecord> split_segments_chunked(const LanguageRules &rules, std::string_view text)
{
    if (text.size() <= kChunkLimit)
        return rules.split_segments(text);
    std::vector<SpanRecord> out;
    std::size_t countedBytes = 0;
    uint64_t countedChars = 0;
    for (const Chunk &c : split_into_chunks(text)) {
        // Counts only the bytes since the previous chunk's start, break included, so that no byte
        // is counted twice. This relies on chunks coming in ascending order.
        countedChars += count_chars(text.substr(countedBytes, c.offset - countedBytes));
        countedBytes = c.offset;
        for (SpanRecord &r : rules.split_segments(c.text)) {
            r.byte_start += c.offset;
            r.byte_end += c.offset;
            r.char_start += countedChars;
            r.char_end += countedChars;
            out.push_back(std::move(r));
        }
    }
    return out;
}

} // namespace segmenter

// --- the function interface --------------------------------------------------------

namespace {

// What an empty answer points to: compared with null and handed back, never
// read.
alignas(TaggedSentenceSpan) unsigned char g_placeholder[sizeof(TaggedSentenceSpan)];

// An empty result must differ from a rejected one, hence a pointer that is not null with a count
// of 0.
template<typename Array, typename Span>
Array placeholder()
{
    return Array{reinterpret_cast<Span *>(g_placeholder), 0};
}

// Null pointers are refused even with a length of 0, and both strings must be well-formed UTF-8,
// which the character counts depend on.
bool accept_input(const uint8_t *language, uint64_t language_length, const uint8_t *text, uint64_t text_length)
{
    if (!language || !text)
        return false;
    return segmenter::is_valid_utf8(reinterpret_cast<const char *>(language), language_length)
        && segmenter::is_valid_utf8(reinterpret_cast<const char *>(text), text_length);
}

std::string_view view(const uint8_t *data, uint64_t length)
{
    return {reinterpret_cast<const char *>(data), static_cast<std::size_t>(length)};
}

void report(const char *entry, const std::exception &e)
{
    segmenter::log_message(std::string(entry) + ": input rejected: " + e.what());
}

} // namespace

extern "C" SentenceSpanArray segmenter_split_sentences(const uint8_t *language, uint64_t language_length,
                                                       const uint8_t *text, uint64_t text_length)
{
    if (!accept_input(language, language_length, text, text_length))
        return {nullptr, 0};
    try {
        const segmenter::LanguageRules &rules = segmenter::rules_for_language(view(language, language_length));
        const std::string_view t = view(text, text_length);
        const std::vector<std::string_view> slices = segmenter::split_sentences_chunked(rules, t);
        if (slices.empty())
            return placeholder<SentenceSpanArray, SentenceSpan>();
        auto *spans = static_cast<SentenceSpan *>(std::malloc(slices.size() * sizeof(SentenceSpan)));
        if (!spans)
            throw std::bad_alloc();
        for (std::size_t i = 0; i < slices.size(); ++i) {
            spans[i].start = static_cast<uint64_t>(slices[i].data() - t.data());
            spans[i].end = spans[i].start + slices[i].size();
        }
        return {spans, slices.size()};
    } catch (const std::exception &e) {
        report("segmenter_split_sentences", e);
        return {nullptr, 0};
    }
}

extern "C" void segmenter_free_spans(SentenceSpanArray array)
{
    // With a count of 0 the pointer is null or the static placeholder, which did not come from
    // malloc and must not be freed.
    if (!array.spans || array.count == 0)
        return;
    std::free(array.spans);
}

// Takes the same course as segmenter_split_sentences, but from records whose offsets already count
// from the start of the text and which also carry a terminator and a paragraph flag.
extern "C" TaggedSentenceSpanArray segmenter_split_sentences_tagged(const uint8_t *language,
                                                                    uint64_t language_length,
                                                                    const uint8_t *text, uint64_t text_length)
{
    if (!accept_input(language, language_length, text, text_length))
        return {nullptr, 0};
    try {
        const segmenter::LanguageRules &rules = segmenter::rules_for_language(view(language, language_length));
        const std::vector<segmenter::SpanRecord> records =
            segmenter::split_segments_chunked(rules, view(text, text_length));
        if (records.empty())
            return placeholder<TaggedSentenceSpanArray, TaggedSentenceSpan>();
        auto *spans = static_cast<TaggedSentenceSpan *>(std::malloc(records.size() * sizeof(TaggedSentenceSpan)));
        if (!spans)
            throw std::bad_alloc();
        for (std::size_t i = 0; i < records.size(); ++i) {
            const segmenter::SpanRecord &r = records[i];
            TaggedSentenceSpan &s = spans[i];
            s.start = r.byte_start;
            s.end = r.byte_end;
            // malloc leaves the bytes undefined, so all eight are cleared before the copy: a
            // terminator of 3 bytes leaves five zeros after it.
            std::memset(s.terminator, 0, sizeof s.terminator);
            // A missing terminator counts as length 0; a longer one is cut to 8 bytes, which may
            // fall inside a character.
            const std::size_t len = r.terminator ? std::min<std::size_t>(8, r.terminator->size()) : 0;
            if (len)
                std::memcpy(s.terminator, r.terminator->data(), len);
            s.terminator_length = static_cast<uint8_t>(len);
            s.is_paragraph_break = r.is_paragraph_break;
        }
        return {spans, records.size()};
    } catch (const std::exception &e) {
        report("segmenter_split_sentences_tagged", e);
        return {nullptr, 0};
    }
}

extern "C" void segmenter_free_tagged_spans(TaggedSentenceSpanArray array)
{
    if (!array.spans || array.count == 0)
        return;
    std::free(array.spans);
}
