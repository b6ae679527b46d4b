// libFuzzer target over the local voice's model-file readers: the first byte
// picks the reader ("tts.json", the token table, one voice style, or two
// voice styles split at the first "\n--\n"), the rest is the file. A reader
// either throws std::runtime_error or answers a record that the pipeline can
// use as it is: positive constants, style data exactly as large as its shape.

#include "fuzzcommon.h"

#include "supertonichelper.h"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Fuzz::ensureApplication();
    const unsigned pick = data[0] % 4;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (pick) {
        case 0: {
            Fuzz::writeFile(QStringLiteral("tts.json"), bytes);
            const TtsConfig config = loadTtsConfig(Fuzz::scratchDir());
            FUZZ_CHECK(config.sampleRate > 0 && config.baseChunkSize > 0 && config.chunkCompressFactor > 0
                           && config.latentDim > 0,
                       "a loaded configuration has positive constants");
            break;
        }
        case 1: {
            const std::vector<int64_t> table = loadUnicodeIndexer(Fuzz::writeFile(QStringLiteral("index.json"), bytes));
            FUZZ_CHECK(table.size() <= size_t(bytes.size()), "one id per number of the file");
            break;
        }
        case 2:
        case 3: {
            QStringList paths;
            if (pick == 2) {
                paths << Fuzz::writeFile(QStringLiteral("style.json"), bytes);
            } else {
                const qsizetype cut = bytes.indexOf("\n--\n");
                paths << Fuzz::writeFile(QStringLiteral("a.json"), cut < 0 ? bytes : bytes.left(cut));
                paths << Fuzz::writeFile(QStringLiteral("b.json"), cut < 0 ? bytes : bytes.mid(cut + 4));
            }
            const Style style = loadVoiceStyle(paths, false);
            FUZZ_CHECK(style.ttlShape.size() == 3 && style.dpShape.size() == 3, "three dimensions");
            FUZZ_CHECK(style.ttlShape[0] == paths.size() && style.dpShape[0] == paths.size(), "one voice per file");
            FUZZ_CHECK(style.ttlShape[1] * style.ttlShape[2] * paths.size() == int64_t(style.ttlData.size()),
                       "style_ttl data fill its shape");
            FUZZ_CHECK(style.dpShape[1] * style.dpShape[2] * paths.size() == int64_t(style.dpData.size()),
                       "style_dp data fill their shape");
            break;
        }
        }
    } catch (const std::runtime_error &) {
        // Refused with a message: the expected answer to a bad file.
    }
    return 0;
}
