// libFuzzer target over the HTML sanitiser: the input is a description as
// UTF-8. The answer may hold only the allowed tags, with no attribute but a
// link's web address, and no bare '<' or '>' outside them.

#include "fuzzcommon.h"

#include "htmlsanitizer.h"

#include <QtCore/QRegularExpression>

#include <cstdint>

namespace {

QString unescaped(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString out = HtmlSanitizer::sanitize(html);
    static const QRegularExpression allowed(
        QStringLiteral("\\A<(?:/?(?:p|br|ul|ol|li|b|i|a)|a href=\"([^\"<>]*)\")>"));
    qsizetype i = 0;
    while (i < out.size()) {
        const QChar c = out.at(i);
        FUZZ_CHECK(c != u'>', "no bare '>' outside a tag");
        if (c != u'<') {
            ++i;
            continue;
        }
        const QRegularExpressionMatch tag = allowed.match(QStringView(out).mid(i));
        if (!tag.hasMatch()) {
            std::fprintf(stderr, "tag outside the allow list at %lld: %s\n", qlonglong(i),
                         qPrintable(out.mid(i, 80)));
            std::abort();
        }
        if (tag.capturedLength(1) > 0)
            FUZZ_CHECK(HtmlSanitizer::isWebLink(unescaped(tag.captured(1))), "links go to the web only");
        i += tag.capturedLength(0);
    }
    return 0;
}
