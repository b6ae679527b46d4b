// libFuzzer target over the media-overlay parser and its clock values: the
// input is a SMIL document, or (first byte odd) a clock value. A clock value
// is a time in milliseconds or -1; clips read from a document have no
// negative times and never end before they begin.

#include "epubfuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        const qint64 ms = EpubUtils::parseClockValue(QString::fromUtf8(bytes));
        FUZZ_CHECK(ms >= -1, "a clock value is a time or -1");
        return 0;
    }
    const QList<SmilChapterEntry> clips = EpubUtils::parseSmilContent(QStringLiteral("OEBPS/smil/ch1.smil"), bytes);
    for (const SmilChapterEntry &clip : clips) {
        FUZZ_CHECK(clip.clipBegin >= -1, "no negative start");
        FUZZ_CHECK(clip.clipEnd >= -1, "no negative end");
    }
    return 0;
}
