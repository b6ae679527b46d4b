// The character encoding of the documents a book serves.
//
// Where the script policy goes is worked out on the document's bytes, so the
// web engine must read those bytes as the same characters. A book could make
// it read them otherwise: by declaring an encoding in which bytes that look
// like ASCII here are something else (ISO-2022-JP's escape runs swallow "-->"
// and "<"), or by leaving a chapter to inherit such an encoding from the
// chapter that frames it. So every document is decoded here by the encoding
// it has (its byte order mark, else what it declares, else UTF-8), written
// again as UTF-8, and served as UTF-8: the scheme handler names the charset
// in the content type, which outranks what a document declares or inherits,
// and a document whose bytes changed also starts with a UTF-8 byte order
// mark, which outranks everything.
//
// Documents already in UTF-8 keep their bytes; only their served type
// changes. The text of a document is the same either way, and so are the
// offsets the reader counts in it.

#include "epubutils.h"
#include "epubutils_p.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

#include <optional>

namespace EpubUtils {

namespace {

const QByteArray utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct Encoding
{
    QByteArray label; // empty: UTF-8
    qsizetype bomSize = 0;
};

bool isUtf8Label(const QByteArray &label)
{
    const QByteArray l = label.toLower();
    return l.isEmpty() || l == "utf-8" || l == "utf8" || l == "unicode-1-1-utf-8";
}

// UTF-16 and UTF-32 named in bytes that read as ASCII cannot be true: both
// HTML and the web engine's XML reader take such a document as UTF-8.
bool namesWideEncoding(const QByteArray &label)
{
    const QByteArray l = label.toLower();
    return l.startsWith("utf-16") || l.startsWith("utf16") || l.startsWith("utf-32") || l.startsWith("utf32")
           || l == "unicode" || l == "ucs-2" || l == "iso-10646-ucs-2" || l == "unicodefeff" || l == "unicodefffe";
}

std::optional<Encoding> byteOrderMark(const QByteArray &d)
{
    if (d.startsWith(utf8Bom))
        return Encoding{{}, 3};
    if (d.startsWith("\xFF\xFE"))
        return Encoding{"UTF-16LE", 2};
    if (d.startsWith("\xFE\xFF"))
        return Encoding{"UTF-16BE", 2};
    return std::nullopt;
}

// White space and word characters as the regular expressions of the
// sniffing below read them (ASCII only).
bool isPatternSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The encoding named by the XML declaration, read as ASCII within the first
// 512 bytes: what "^<\?xml\s[^>]*?\bencoding\s*=\s*(?:"([^"]*)"|'([^']*)')"
// captures, found by a scan since this runs for every document served.
QByteArray xmlDeclaredEncoding(const QByteArray &d)
{
    const qsizetype n = qMin<qsizetype>(d.size(), 512);
    if (n < 6 || !d.startsWith("<?xml") || !isPatternSpace(d.at(5)))
        return {};
    static const QByteArrayView name("encoding");
    for (qsizetype p = 6; p < n && d.at(p) != '>'; ++p) {
        if (p + name.size() > n || QByteArrayView(d.constData() + p, name.size()) != name || isWordChar(d.at(p - 1)))
            continue;
        qsizetype q = p + name.size();
        while (q < n && isPatternSpace(d.at(q)))
            ++q;
        if (q >= n || d.at(q) != '=')
            continue;
        ++q;
        while (q < n && isPatternSpace(d.at(q)))
            ++q;
        if (q >= n || (d.at(q) != '"' && d.at(q) != '\''))
            continue;
        const qsizetype close = QByteArrayView(d.constData(), n).indexOf(d.at(q), q + 1);
        if (close < 0)
            continue;
        return QString::fromLatin1(d.constData() + q + 1, close - q - 1).trimmed().toLatin1();
    }
    return {};
}

// The encoding named by a <meta> near the start of an HTML document, read
// as ASCII the way HTML's pre-scan reads the first 1024 bytes (comments
// skipped; a charset attribute, or the charset in a content type).
QByteArray htmlDeclaredEncoding(const QByteArray &d)
{
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression meta(QStringLiteral("<meta[\\s/][^>]*?charset\\s*=\\s*[\"']?\\s*([^\\s\"';>]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QLatin1StringView prefix(d.constData(), qMin<qsizetype>(d.size(), 1024));
    // Without a comment to take out, a charset can only be named where the
    // bytes spell one, in a meta element.
    if (!prefix.contains(QLatin1StringView("<!--"))
        && (!prefix.contains(QLatin1StringView("charset"), Qt::CaseInsensitive)
            || !prefix.contains(QLatin1StringView("<meta"), Qt::CaseInsensitive)))
        return {};
    QString start = prefix.toString();
    start.replace(comment, QString());
    const auto match = meta.match(start);
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

Encoding documentEncoding(const QByteArray &d, DocumentSyntax syntax)
{
    if (const auto bom = byteOrderMark(d))
        return *bom;
    if (syntax == DocumentSyntax::Xml) {
        // UTF-16 without a mark, told by how "<?" is written.
        if (d.startsWith(QByteArrayView("<\0?\0", 4)))
            return {"UTF-16LE", 0};
        if (d.startsWith(QByteArrayView("\0<\0?", 4)))
            return {"UTF-16BE", 0};
    }
    const QByteArray declared = syntax == DocumentSyntax::Xml ? xmlDeclaredEncoding(d) : htmlDeclaredEncoding(d);
    if (isUtf8Label(declared) || namesWideEncoding(declared))
        return {};
    return {declared, 0};
}

// The XML declaration must not name the encoding the document no longer
// has; without one, XML is UTF-8.
void declareUtf8(QString &text)
{
    static const QRegularExpression declaration(
        QStringLiteral("^(<\\?xml[^>]*?)\\s+encoding\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    text.replace(declaration, QStringLiteral("\\1"));
}

} // namespace

QByteArray Private::documentAsUtf8(const QByteArray &document, DocumentSyntax syntax)
{
    if (syntax == DocumentSyntax::None)
        return document;
    const Encoding encoding = documentEncoding(document, syntax);
    if (encoding.label.isEmpty()) {
        // Already UTF-8: its bytes are what the web engine reads. A byte
        // that is not UTF-8 becomes a replacement character there and never
        // takes an ASCII byte with it. What the document declares besides
        // (a mark that its declaration contradicts, UTF-16 named in ASCII)
        // is outranked by its mark or by the served charset.
        return document;
    }
    QStringDecoder decoder(encoding.label.constData());
    if (!decoder.isValid()) {
        // An encoding nobody here knows: read as UTF-8, which is what the
        // document is served as; unreadable letters, but never a script.
        qCWarning(lcEpub) << "Unknown character encoding" << encoding.label << "read as UTF-8";
        QString text = QString::fromUtf8(document.mid(encoding.bomSize));
        if (syntax == DocumentSyntax::Xml)
            declareUtf8(text);
        return utf8Bom + text.toUtf8();
    }
    QString text = decoder.decode(QByteArrayView(document).sliced(encoding.bomSize));
    if (syntax == DocumentSyntax::Xml)
        declareUtf8(text);
    return utf8Bom + text.toUtf8();
}

QByteArray servedContentType(const QString &mediaType)
{
    // A document is served as the UTF-8 it was made into; the charset
    // outranks the one a document declares and the one a frame inherits.
    if (documentSyntaxForMediaType(mediaType) == DocumentSyntax::None)
        return mediaType.toUtf8();
    return mediaType.section(QLatin1Char(';'), 0, 0).trimmed().toUtf8() + "; charset=utf-8";
}

} // namespace EpubUtils
