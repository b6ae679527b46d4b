// libFuzzer target over the local voice's text preparation, which reads the
// book's text: chunking, normalising, decoding to code units and token ids.
// The first byte picks the language and the chunk limit. Nothing throws;
// every chunk list has at least one chunk; every prepared text carries its
// language tags; ids come from the table or are 0; masks match the lengths.

#include "fuzzcommon.h"

#include "supertonichelper.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const langs[] = {"en", "ko", "ja", "de"};
    const std::string lang = langs[data[0] % 4];
    const int limit = TextToSpeech::chunkLimit(lang);
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    const std::vector<std::string> chunks = chunkText(text, limit);
    FUZZ_CHECK(!chunks.empty(), "at least one chunk");
    static std::vector<int64_t> table = [] {
        std::vector<int64_t> t(300);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = int64_t(i) + 1;
        return t;
    }();
    static const TextProcessor processor(table);
    for (const std::string &chunk : chunks) {
        FUZZ_CHECK(chunk == trimWhitespace(chunk), "chunks are trimmed");
        const std::string prepared = preprocessText(chunk, lang);
        FUZZ_CHECK(prepared.rfind("<" + lang + ">", 0) == 0, "opening tag");
        FUZZ_CHECK(prepared.size() >= 2 * lang.size() + 5
                       && prepared.compare(prepared.size() - lang.size() - 3, std::string::npos, "</" + lang + ">") == 0,
                   "closing tag");
        const std::vector<uint16_t> units = textToCodeUnits(prepared);
        FUZZ_CHECK(units.size() <= prepared.size() * 3, "at most three units a byte");
    }
    const TextProcessor::Result r = processor.process(chunks, std::vector<std::string>(chunks.size(), lang));
    FUZZ_CHECK(r.batch == int64_t(chunks.size()), "one row per text");
    FUZZ_CHECK(r.ids.size() == size_t(r.batch * r.length) && r.mask.size() == r.ids.size(), "rows of the longest length");
    for (size_t i = 0; i < r.ids.size(); ++i) {
        // Padding has no id and no mask.
        FUZZ_CHECK(r.mask[i] == 1.0f || r.ids[i] == 0, "padding is 0");
        FUZZ_CHECK(r.ids[i] >= 0 && r.ids[i] <= int64_t(table.size()), "ids from the table or 0");
        FUZZ_CHECK(r.mask[i] == 0.0f || r.mask[i] == 1.0f, "mask is 0 or 1");
    }
    return 0;
}
