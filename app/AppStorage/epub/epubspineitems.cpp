// Spine entries that are not documents of the web, and the manifest's
// fallbacks for what the engine cannot show.
//
// A picture book or a comic may put pictures or SVG drawings straight into
// its spine. The reader shows every spine entry as a page with its own
// scripts, so such an entry is served as a small page of the reader's that
// holds the picture (or the drawing itself), sized as the book's layout
// says. An entry that cannot be shown at all, after its fallbacks, becomes a
// page saying so, to be turned past like any other.

#include "epubutils.h"
#include "epubutils_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

namespace EpubUtils {

namespace {

const QByteArray pageStart = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title></title>\n");

QByteArray viewportMeta(const QSizeF &size)
{
    if (size.isEmpty())
        return {};
    return "<meta name=\"viewport\" content=\"width=" + QByteArray::number(qRound(size.width()))
           + ", height=" + QByteArray::number(qRound(size.height())) + "\"/>\n";
}

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

bool isDocumentType(const QString &type)
{
    return type == QLatin1String("application/xhtml+xml") || type == QLatin1String("text/html")
        || type == QLatin1String("application/xml") || type == QLatin1String("text/xml");
}

// Where the root element of an XML document starts: past a byte-order
// mark, the declaration, comments, processing instructions and a doctype.
qsizetype rootElementStart(const QByteArray &d)
{
    qsizetype i = d.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype n = d.size();
    while (i < n) {
        const char c = d.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (d.mid(i, 4) == "<!--") {
            const qsizetype end = d.indexOf("-->", i + 4);
            if (end < 0)
                return -1;
            i = end + 3;
        } else if (d.mid(i, 2) == "<?") {
            const qsizetype end = d.indexOf("?>", i + 2);
            if (end < 0)
                return -1;
            i = end + 2;
        } else if (d.mid(i, 9) == "<!DOCTYPE") {
            // To its ">", past an internal subset in brackets.
            qsizetype j = i + 9;
            int brackets = 0;
            while (j < n && (d.at(j) != '>' || brackets > 0)) {
                if (d.at(j) == '[')
                    ++brackets;
                else if (d.at(j) == ']')
                    --brackets;
                ++j;
            }
            if (j >= n)
                return -1;
            i = j + 1;
        } else {
            return c == '<' ? i : -1;
        }
    }
    return -1;
}

} // namespace

QString bareMediaType(const QString &mediaType)
{
    return mediaType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

bool isEngineImageType(const QString &mediaType)
{
    static const QSet<QString> known{QStringLiteral("image/png"),  QStringLiteral("image/jpeg"),
                                     QStringLiteral("image/gif"),  QStringLiteral("image/webp"),
                                     QStringLiteral("image/bmp"),  QStringLiteral("image/avif"),
                                     QStringLiteral("image/svg+xml"), QStringLiteral("image/x-icon"),
                                     QStringLiteral("image/vnd.microsoft.icon")};
    return known.contains(bareMediaType(mediaType));
}

namespace {

// Without a type of its own (not in the manifest, or a type that says
// nothing) an entry is taken by its name.
QString effectiveType(const QString &mediaType, const QString &path)
{
    const QString type = bareMediaType(mediaType);
    if (type.isEmpty() || type == QLatin1String("application/octet-stream") || !type.contains(QLatin1Char('/')))
        return bareMediaType(mediaTypeForPath(path));
    return type;
}

} // namespace

bool isPlainXmlType(const QString &mediaType, const QString &path)
{
    const QString type = effectiveType(mediaType, path);
    return type == QLatin1String("application/xml") || type == QLatin1String("text/xml");
}

bool hasXhtmlRoot(const QByteArray &document)
{
    const QByteArray utf8 = Private::documentAsUtf8(document, DocumentSyntax::Xml);
    const qsizetype start = rootElementStart(utf8);
    if (start < 0)
        return false;
    qsizetype end = start + 1;
    while (end < utf8.size() && !QByteArrayView(" \t\r\n/>").contains(utf8.at(end)))
        ++end;
    QByteArray name = utf8.mid(start + 1, end - start - 1);
    const qsizetype colon = name.lastIndexOf(':');
    if (colon >= 0)
        name = name.mid(colon + 1);
    return name.compare("html", Qt::CaseInsensitive) == 0;
}

bool isScripted(const ManifestContents &item)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return item.properties.split(blanks, Qt::SkipEmptyParts).contains(QLatin1String("scripted"));
}

ShownSpineItem shownSpineItem(const QMap<QString, ManifestContents> &manifest, const ManifestContents &item,
                              const std::function<QByteArray(const QString &)> &read,
                              const std::function<bool(const QString &)> &present)
{
    // A document in an XML vocabulary of its own (served as plain XML) is
    // no page the engine lays out: its text would run together. Telling it
    // from XHTML served as XML takes a look at its root element.
    const auto kindOf = [&read](const ManifestContents &candidate) {
        const SpineItemKind kind = spineItemKind(candidate.mediaType, candidate.href);
        if (kind != SpineItemKind::Document || !isPlainXmlType(candidate.mediaType, candidate.href))
            return kind;
        return hasXhtmlRoot(read(candidate.href)) ? kind : SpineItemKind::Unshowable;
    };
    const auto showable = [&kindOf, &present](const ManifestContents &candidate) {
        return present(candidate.href) && kindOf(candidate) != SpineItemKind::Unshowable;
    };
    // The reader runs no script of the book: an item that needs its scripts
    // gives way to the fallback the book has for readers like this one.
    const auto unscripted = [&showable](const ManifestContents &candidate) {
        return showable(candidate) && !isScripted(candidate);
    };
    ManifestContents shown = unscripted(item) ? item : followFallbacks(manifest, item, unscripted);
    if (!unscripted(shown))
        shown = showable(item) ? item : followFallbacks(manifest, item, showable);
    return {shown, kindOf(shown)};
}

SpineItemKind spineItemKind(const QString &mediaType, const QString &path)
{
    const QString type = effectiveType(mediaType, path);
    if (isDocumentType(type))
        return SpineItemKind::Document;
    if (type == QLatin1String("image/svg+xml"))
        return SpineItemKind::Svg;
    if (isEngineImageType(type))
        return SpineItemKind::Picture;
    return SpineItemKind::Unshowable;
}

ManifestContents followFallbacks(const QMap<QString, ManifestContents> &manifest, const ManifestContents &item,
                                 const std::function<bool(const ManifestContents &)> &accept)
{
    QSet<QString> seen{item.id};
    QString next = item.fallback;
    // A chain may loop or run long; each item is looked at once.
    while (!next.isEmpty() && !seen.contains(next)) {
        seen.insert(next);
        const auto found = manifest.constFind(next);
        if (found == manifest.constEnd())
            break;
        if (accept(*found))
            return *found;
        next = found->fallback;
    }
    return item;
}

QString relativeUrl(const QString &from, const QString &to)
{
    QStringList base = from.split(QLatin1Char('/'));
    base.removeLast();
    QStringList target = to.split(QLatin1Char('/'));
    const QString file = target.takeLast();
    qsizetype common = 0;
    while (common < base.size() && common < target.size() && base.at(common) == target.at(common))
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < base.size(); ++i)
        parts.append(QStringLiteral(".."));
    for (qsizetype i = common; i < target.size(); ++i)
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(target.at(i))));
    parts.append(QString::fromLatin1(QUrl::toPercentEncoding(file)));
    return parts.join(QLatin1Char('/'));
}

QByteArray picturePage(const QString &source, const QSizeF &size, bool isFixedLayout)
{
    QByteArray page = pageStart;
    if (isFixedLayout) {
        page += viewportMeta(size);
        // The page is the picture: as large as the page it declares.
        page += "<style>html, body { margin: 0; padding: 0; }";
        if (!size.isEmpty())
            page += " html, body { width: 100%; height: 100%; overflow: hidden; }"
                    " img { display: block; width: 100%; height: 100%; object-fit: contain; }";
        page += "</style>\n";
    } else {
        page += "<style>body { text-align: center; } img { margin: 0 auto; }</style>\n";
    }
    page += "</head>\n<body><img src=\"" + escaped(source) + "\" alt=\"\"/></body>\n</html>\n";
    return page;
}

namespace {

// An attribute value for the page's markup from a pseudo-attribute's value
// as written: character references stay (the page's parser reads them as the
// instruction's reader would), anything else that would end or break the
// value is escaped.
QByteArray attributeValue(const QByteArray &value)
{
    static const QRegularExpression reference(QStringLiteral("^&(#[0-9]+|#x[0-9A-Fa-f]+|amp|lt|gt|quot|apos);"));
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '&' && !reference.match(QString::fromUtf8(value.mid(i, 12))).hasMatch())
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// The CSS style sheets a drawing names before its root element
// (<?xml-stylesheet type="text/css" href="…"?>), as links of the page that
// holds it: the instructions do not come along when the drawing goes into
// the page, and its fonts and styles would be lost with them.
QByteArray styleSheetLinks(const QByteArray &prolog)
{
    QByteArray links;
    static const QByteArrayView target("<?xml-stylesheet");
    qsizetype at = prolog.indexOf(target.toByteArray());
    while (at >= 0) {
        const qsizetype dataStart = at + target.size();
        const qsizetype end = prolog.indexOf("?>", dataStart);
        if (end < 0)
            break;
        const auto attributes = dataStart < end && (prolog.at(dataStart) == ' ' || prolog.at(dataStart) == '\t'
                                                    || prolog.at(dataStart) == '\r' || prolog.at(dataStart) == '\n')
                                    ? Private::pseudoAttributes(QByteArrayView(prolog).sliced(dataStart, end - dataStart))
                                    : std::nullopt;
        if (attributes) {
            QByteArray href, media, type = "text/css", alternate;
            for (const auto &[name, value] : *attributes) {
                if (name == "href")
                    href = value;
                else if (name == "media")
                    media = value;
                else if (name == "type")
                    type = value;
                else if (name == "alternate")
                    alternate = value;
            }
            // A page's link reads its style sheet as CSS whatever it holds;
            // only what is CSS is linked.
            if (!href.isEmpty() && type.trimmed().toLower() == "text/css" && alternate != "yes") {
                links += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + attributeValue(href) + "\"";
                if (!media.isEmpty())
                    links += " media=\"" + attributeValue(media) + "\"";
                links += "/>\n";
            }
        }
        at = prolog.indexOf(target.toByteArray(), end + 2);
    }
    return links;
}

} // namespace

QByteArray svgPage(const QByteArray &svg, bool isFixedLayout)
{
    QByteArray drawing = svg;
    if (drawing.startsWith("\xFF\xFE") || drawing.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(drawing.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        drawing = QString(decoder.decode(QByteArrayView(drawing).sliced(2))).toUtf8();
    }
    const qsizetype root = rootElementStart(drawing);
    if (root < 0)
        return unshowablePage(QSizeF());
    QByteArray page = pageStart;
    page += styleSheetLinks(drawing.left(root));
    if (isFixedLayout) {
        page += viewportMeta(declaredPageSize(drawing));
        page += "<style>html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; }"
                " body > svg { display: block; width: 100%; height: 100%; }</style>\n";
    } else {
        page += "<style>body { text-align: center; }</style>\n";
    }
    page += "</head>\n<body>";
    page += drawing.mid(root);
    page += "</body>\n</html>\n";
    return page;
}

QByteArray unshowablePage(const QSizeF &size)
{
    return noticePage(QCoreApplication::translate("EpubUtils", "This part of the book can’t be shown."), size);
}

QString tooLargeChapterNotice()
{
    return QCoreApplication::translate("EpubUtils", "This chapter is too large to show.");
}

QByteArray noticePage(const QString &text, const QSizeF &size)
{
    QByteArray page = pageStart;
    page += viewportMeta(size);
    page += "<style>body { margin: 0; padding: 2em 1em; text-align: center; font-style: italic; }</style>\n";
    page += "</head>\n<body><p>" + escaped(text) + "</p></body>\n</html>\n";
    return page;
}

} // namespace EpubUtils
