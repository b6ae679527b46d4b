// libFuzzer target over the chapter text extractors, the XHTML and the HTML
// paths: the input is a chapter. Paragraph numbers are not negative, and
// the searchable text of a chapter read as XHTML that fails falls back to
// the HTML path without losing the answer.

#include "epubfuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QMap<int, QString> xhtml = EpubUtils::extractParagraphsFromXhtml(bytes);
    const QMap<int, QString> html = EpubUtils::extractParagraphsFromHtml(bytes);
    for (const QMap<int, QString> *paragraphs : {&xhtml, &html}) {
        if (!paragraphs->isEmpty())
            FUZZ_CHECK(paragraphs->firstKey() >= 0, "paragraph numbers are not negative");
    }
    const QString plainXhtml = EpubUtils::extractPlainTextFromXhtml(bytes);
    const QString plainHtml = EpubUtils::extractPlainTextFromHtml(bytes);
    bool ok = false;
    const QString searchXhtml = EpubUtils::searchableTextFromXhtml(bytes, ok);
    const QString searchHtml = EpubUtils::searchableTextFromHtml(bytes);
    const QString search = EpubUtils::searchableText(bytes, true);
    if (!ok)
        FUZZ_CHECK(search == searchHtml, "a chapter that is not XHTML is searched as HTML");
    else
        FUZZ_CHECK(search == searchXhtml, "a well-formed chapter is searched as XHTML");
    FUZZ_CHECK(EpubUtils::searchableText(bytes, false) == searchHtml, "the HTML path is the HTML path");
    (void)plainXhtml;
    (void)plainHtml;
    return 0;
}
