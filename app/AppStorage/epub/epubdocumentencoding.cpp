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

#include <QtCore/QHash>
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

// The encoding a label names as the web engine reads labels: its own list
// of them (the web's, where "latin1" is windows-1252 and "gbk" is read as
// GB18030), given as the name this program's decoder knows the same
// encoding by. Empty for UTF-8 and for a label the engine does not know,
// which it reads as UTF-8 too; "replacement" for the encodings it refuses
// to decode (their text is one replacement character).
QByteArray engineEncodingName(const QByteArray &label)
{
    static const QHash<QByteArray, QByteArray> names = [] {
        QHash<QByteArray, QByteArray> n;
        const auto add = [&n](const char *name, std::initializer_list<const char *> labels) {
            for (const char *l : labels)
                n.insert(QByteArray(l), QByteArray(name));
        };
        add("", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"});
        add("IBM866", {"866", "cp866", "csibm866", "ibm866"});
        add("ISO-8859-2", {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2",
                           "iso_8859-2:1987", "l2", "latin2"});
        add("ISO-8859-3", {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3",
                           "iso_8859-3:1988", "l3", "latin3"});
        add("ISO-8859-4", {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
                           "iso_8859-4:1988", "l4", "latin4"});
        add("ISO-8859-5", {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595",
                           "iso_8859-5", "iso_8859-5:1988"});
        add("ISO-8859-6", {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114",
                           "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596",
                           "iso_8859-6", "iso_8859-6:1987"});
        add("ISO-8859-7", {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126",
                           "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"});
        add("ISO-8859-8", {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138",
                           "iso8859-8", "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual", "csiso88598i",
                           "iso-8859-8-i", "logical"});
        add("ISO-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"});
        add("ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"});
        add("ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"});
        add("ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"});
        add("ISO-8859-16", {"iso-8859-16"});
        add("KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"});
        add("KOI8-U", {"koi8-ru", "koi8-u"});
        add("macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"});
        add("windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"});
        add("windows-1250", {"cp1250", "windows-1250", "x-cp1250"});
        add("windows-1251", {"cp1251", "windows-1251", "x-cp1251"});
        add("windows-1252", {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
                             "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
                             "us-ascii", "windows-1252", "x-cp1252"});
        add("windows-1253", {"cp1253", "windows-1253", "x-cp1253"});
        add("windows-1254", {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
                             "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"});
        add("windows-1255", {"cp1255", "windows-1255", "x-cp1255"});
        add("windows-1256", {"cp1256", "windows-1256", "x-cp1256"});
        add("windows-1257", {"cp1257", "windows-1257", "x-cp1257"});
        add("windows-1258", {"cp1258", "windows-1258", "x-cp1258"});
        add("x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"});
        add("GB18030", {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
                        "iso-ir-58", "x-gbk", "gb18030"});
        add("Big5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"});
        add("EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"});
        add("ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"});
        add("windows-31j", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
                            "x-sjis"});
        add("windows-949", {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
                            "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"});
        add("replacement", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr",
                            "replacement"});
        add("UTF-16BE", {"unicodefffe", "utf-16be"});
        add("UTF-16LE", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"});
        return n;
    }();
    // The engine takes a label without the white space around it, in any case.
    const QByteArray key = label.trimmed().toLower();
    return names.value(key);
}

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
    const QByteArray name = engineEncodingName(encoding.label);
    if (name == "replacement") {
        // Refused by the engine too: its whole text is one replacement
        // character.
        return utf8Bom + QByteArrayLiteral("\xEF\xBF\xBD");
    }
    QStringDecoder decoder(name.isEmpty() ? "UTF-8" : name.constData());
    if (name.isEmpty() || !decoder.isValid()) {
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

QByteArray Private::styleSheetAsUtf8(const QByteArray &css)
{
    // The mark outranks everything, then the charset the sheet is served
    // under (none: a book's files come with none), then an @charset rule
    // written exactly so at its very start, then the document that links
    // it, which is served as UTF-8 here.
    QByteArray name;
    qsizetype skip = 0;
    bool fromRule = false;
    if (const auto bom = byteOrderMark(css)) {
        name = bom->label;
        skip = bom->bomSize;
    } else if (css.startsWith("@charset \"")) {
        constexpr qsizetype start = 10;
        const qsizetype n = qMin<qsizetype>(css.size(), 1024);
        for (qsizetype k = start; k + 1 < n; ++k) {
            const char c = css.at(k);
            if (c == '"') {
                if (css.at(k + 1) == ';') {
                    name = engineEncodingName(css.mid(start, k - start));
                    // A sheet that names UTF-16 in ASCII is not UTF-16.
                    if (name.startsWith("UTF-16"))
                        name.clear();
                    fromRule = true;
                }
                break;
            }
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                break;
        }
    }
    if (name.isEmpty())
        return css; // UTF-8 already: what the engine reads, byte for byte.
    QString text;
    if (name == "replacement") {
        text = QString(QChar::ReplacementCharacter);
    } else {
        QStringDecoder decoder(name.constData());
        if (!decoder.isValid()) {
            qCWarning(lcEpub) << "Unknown character encoding" << name << "of a style sheet, read as UTF-8";
            return css.mid(skip);
        }
        text = decoder.decode(QByteArrayView(css).sliced(skip));
    }
    // The rule would name an encoding the sheet no longer has; the engine
    // drops it from the rules anyway.
    if (fromRule && text.startsWith(QLatin1String("@charset \""))) {
        const qsizetype end = text.indexOf(QLatin1String("\";"));
        if (end > 0)
            text.remove(0, end + 2);
    }
    return utf8Bom + text.toUtf8();
}

QByteArray servedContentType(const QString &mediaType)
{
    // A document is served as the UTF-8 it was made into; the charset
    // outranks the one a document declares and the one a frame inherits.
    // So is a style sheet: the charset outranks its @charset rule and the
    // encoding of the document that links it.
    if (bareMediaType(mediaType) == QLatin1String("text/css"))
        return QByteArrayLiteral("text/css; charset=utf-8");
    if (documentSyntaxForMediaType(mediaType) == DocumentSyntax::None)
        return mediaType.toUtf8();
    return mediaType.section(QLatin1Char(';'), 0, 0).trimmed().toUtf8() + "; charset=utf-8";
}

} // namespace EpubUtils
