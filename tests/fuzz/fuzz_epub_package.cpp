// libFuzzer target over the EPUB package parser: the input is a package
// document. What it answers must hang together: the spine's chapters are
// manifest entries, the reverse index points back at them, and a table of
// contents found is a proper tree.

#include "epubfuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const EpubUtils::OpfMetadata opf = EpubUtils::parseOpfContents(bytes, QStringLiteral("OEBPS/content.opf"));
    if (bytes.isEmpty())
        FUZZ_CHECK(!opf.error.isEmpty(), "an empty package is an error");
    for (auto it = opf.manifestIdsByHref.cbegin(); it != opf.manifestIdsByHref.cend(); ++it) {
        FUZZ_CHECK(opf.manifest.contains(it.value()), "the reverse index names manifest entries");
        // An href written with percent escapes is also found by its decoded name.
        const QString href = opf.manifest.value(it.value()).href;
        FUZZ_CHECK(href == it.key() || QUrl::fromPercentEncoding(href.toUtf8()) == it.key(),
                   "the reverse index points back");
    }
    FUZZ_CHECK(opf.chapterPaths.size() <= opf.spineIdRefs.size(), "no more chapters than spine entries");
    for (const QString &chapter : opf.chapterPaths)
        FUZZ_CHECK(opf.manifestIdsByHref.contains(chapter), "each chapter is a manifest entry");
    FUZZ_CHECK(opf.pageSpreads.size() <= opf.spineIdRefs.size() || opf.spineIdRefs.isEmpty(),
               "page spreads belong to spine entries");
    Fuzz::checkToc(opf.toc);
    // The package's own answer for its chapters' paths must not grow past what it read.
    for (const QString &chapter : opf.chapterPaths)
        FUZZ_CHECK(chapter.size() <= bytes.size() + 64, "a chapter path comes from the package");
    return 0;
}
