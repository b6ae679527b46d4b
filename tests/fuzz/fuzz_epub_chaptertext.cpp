// libFuzzer target over the chapter text extractors, the XHTML and the HTML
// paths: the input is a chapter. Paragraph numbers are not negative, and
// the searchable text of a chapter read as XHTML that fails falls back to
// the HTML path without losing the answer. The searchable text is made from
// the chapter decoded by the encoding it has, as the chapter is served; the
// places where its blocks meet leave it as it is and lie inside it, in order.

#include "epubfuzz.h"
#include "epubutils_p.h"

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
    const QByteArray asXml = EpubUtils::Private::documentAsUtf8(bytes, EpubUtils::DocumentSyntax::Xml);
    const QByteArray asHtml = EpubUtils::Private::documentAsUtf8(bytes, EpubUtils::DocumentSyntax::Html);
    bool ok = false;
    const QString searchXhtml = EpubUtils::searchableTextFromXhtml(asXml, ok);
    const QString search = EpubUtils::searchableText(bytes, true);
    if (!ok)
        FUZZ_CHECK(search == EpubUtils::searchableTextFromHtml(asXml), "a chapter that is not XHTML is searched as HTML");
    else
        FUZZ_CHECK(search == searchXhtml, "a well-formed chapter is searched as XHTML");
    FUZZ_CHECK(EpubUtils::searchableText(bytes, false) == EpubUtils::searchableTextFromHtml(asHtml),
               "the HTML path is the HTML path");
    // Where blocks meet is told beside the text, which stays as it is (its
    // offsets are the reader page's): each place once, in order, between
    // two of its characters.
    for (const bool isXhtml : {true, false}) {
        QList<int> breaks;
        const QString text = EpubUtils::searchableText(bytes, isXhtml, &breaks);
        FUZZ_CHECK(text == (isXhtml ? search : EpubUtils::searchableTextFromHtml(asHtml)),
                   "telling where blocks meet leaves the text as it is");
        for (qsizetype i = 0; i < breaks.size(); ++i)
            FUZZ_CHECK(breaks.at(i) > 0 && breaks.at(i) < text.size() && (i == 0 || breaks.at(i - 1) < breaks.at(i)),
                       "blocks meet between two characters, each place once, in order");
    }
    (void)plainXhtml;
    (void)plainHtml;
    return 0;
}
