// libFuzzer target over both navigation parsers (the EPUB 3 navigation
// document and the NCX): the input is the document; the first byte picks
// the parser. The answer must be a proper tree no deeper than the deepest
// level, whatever the nesting of the input.

#include "epubfuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString path = QStringLiteral("OEBPS/toc/nav.xhtml");
    QSharedPointer<PdfBookmarkNode> root = (data[0] & 1) ? EpubUtils::parseNcxFile(path, bytes)
                                                         : EpubUtils::parseEpub3TableOfContents(path, bytes);
    Fuzz::checkToc(root);
    return 0;
}
