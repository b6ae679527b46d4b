// libFuzzer target over the chapter preparation: the input is a chapter. The
// prepared chapter is the chapter with the reader's blocks inserted, so every
// byte of the chapter is still there, in order (the offsets the reader keeps
// into the chapter's text stay valid), and nothing grows past the blocks
// themselves, and the reader's guard is in it. The declared page size is a
// size or nothing.

#include "epubfuzz.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <cstdint>

namespace {

// Whether `part` is `whole` with bytes inserted only (a subsequence of it).
bool insertedOnly(const QByteArray &part, const QByteArray &whole)
{
    qsizetype j = 0;
    for (qsizetype i = 0; i < whole.size() && j < part.size(); ++i) {
        if (whole.at(i) == part.at(j))
            ++j;
    }
    return j == part.size();
}

// Whether a tag of `d` names a marquee, in any case and under any prefix,
// wherever its bytes spell one.
bool namesMarquee(const QByteArray &d)
{
    static const QRegularExpression tag(QStringLiteral("</?([^\\s/>]*:)?marquee([\\s/>]|$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    return tag.match(QString::fromLatin1(d)).hasMatch();
}

qsizetype largestGrowth(bool fixed, const QString &nonce)
{
    qsizetype growth = 0;
    // HTML and XML chapters alike: an XML one may get a head of our own.
    for (const char *probe : {"<head></head>", "<html>", "<head>", "<body>", "<html><head></head>",
                              "<?xml version=\"1.0\"?><html/>", "<?xml version=\"1.0\"?><svg/>",
                              "<?xml version=\"1.0\"?><x/>", "<?xml version=\"1.0\"?><x:html xmlns:x=\"x\"/>",
                              "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?><html x"}) {
        const QByteArray in(probe);
        growth = std::max(growth, EpubUtils::injectScriptsIntoHead(in, fixed, nonce).size() - in.size());
    }
    return growth;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool fixed = data[0] & 1;
    const QString nonce = (data[0] & 2) ? QStringLiteral("n0nce-For-Fuzz") : QString();
    const QByteArray chapter(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    static const qsizetype growth[4] = {largestGrowth(false, QString()), largestGrowth(true, QString()),
                                        largestGrowth(false, QStringLiteral("n0nce-For-Fuzz")),
                                        largestGrowth(true, QStringLiteral("n0nce-For-Fuzz"))};
    const QByteArray prepared = EpubUtils::injectScriptsIntoHead(chapter, fixed, nonce);
    // Whatever the chapter holds or leaves out, the reader's guard is in it.
    FUZZ_CHECK(prepared.contains("Paperloom-guard.css"), "the reader's guard is in every chapter");
    // ...and no tag that names a marquee, which the engine would move.
    FUZZ_CHECK(!namesMarquee(prepared), "no marquee survives the preparation");
    // A UTF-16 chapter is served as UTF-8 without its encoding declaration:
    // its text stays, its bytes do not, so only the UTF-8 path is held to them.
    const bool utf16 = chapter.startsWith("\xfe\xff") || chapter.startsWith("\xff\xfe");
    if (utf16)
        return 0;
    // So is a chapter in any other encoding: it is served re-encoded as
    // UTF-8, marked by a byte order mark of its own.
    const QByteArray utf8Mark("\xef\xbb\xbf");
    if (prepared.startsWith(utf8Mark) && !chapter.startsWith(utf8Mark))
        return 0;
    const bool shortened = chapter.toLower().contains("marquee") || chapter.contains("<!ENTITY");
    if (!shortened) {
        FUZZ_CHECK(prepared.size() >= chapter.size(), "nothing of the chapter is taken away");
        FUZZ_CHECK(prepared.size() - chapter.size() <= growth[data[0] & 3] + 16, "only the reader's blocks are added");
    }
    // Two rewrites keep the text but not every byte: a style-sheet instruction
    // naming a transform is renamed (same length), and an empty XML head
    // "<head/>" is written out whole around the reader's blocks.
    // A tag naming a marquee is renamed, shorter, and an XML entity whose
    // literal holds references is left out.
    const bool rewritten = chapter.contains("xml-stylesheet") || (chapter.contains("<head") && chapter.contains("/>"))
                           || chapter.toLower().contains("marquee") || chapter.contains("<!ENTITY");
    if (!rewritten)
        FUZZ_CHECK(insertedOnly(chapter, prepared), "the chapter's bytes stay, in order");

    const QSizeF page = EpubUtils::declaredPageSize(chapter);
    if (!page.isEmpty()) {
        FUZZ_CHECK(std::isfinite(page.width()) && std::isfinite(page.height()), "a page size is finite");
        FUZZ_CHECK(page.width() > 0 && page.height() > 0, "a page size is positive");
    }
    return 0;
}
