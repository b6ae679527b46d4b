// A book's package (its OPF file): the metadata, the manifest, the spine
// and where its table of contents is, each list bounded. Takes the
// package's bytes and its path in the book; gives its OpfMetadata, or the
// error that makes the book one that does not open (epubutils.cpp reads the
// package from the book's archive).

#include "epubutils.h"

#include "epubutils_p.h"
#include "epubxml_p.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace EpubUtils {

namespace {

using Private::attribute;
using Private::localName;

// A class a book names for its narration: one class name, and none of the
// reader's own (theirs begin "plm-" or "paperloom-").
QString narrationClass(const QString &text)
{
    const QString name = text.trimmed();
    static const QRegularExpression className(QStringLiteral("^-?[_a-zA-Z\\x{00A0}-\\x{FFFF}][-_a-zA-Z0-9\\x{00A0}-\\x{FFFF}]*$"));
    if (!className.match(name).hasMatch() || name.startsWith(QLatin1String("plm-"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("paperloom-"), Qt::CaseInsensitive))
        return QString();
    return name;
}

// A package past its bounds: nothing of it is kept.
void refuseAsTooLarge(OpfMetadata &result, const char *what)
{
    qCWarning(lcEpub).noquote() << "The book's package lists more" << what << "than a book has; it is not opened";
    result = OpfMetadata();
    result.error = tooLargeToOpenText();
}

void readMetadata(QXmlStreamReader &xml, const QString &uniqueIdentifierId, OpfMetadata &result)
{
    int entries = 0;
    while (xml.readNextStartElement()) {
        if (++entries > MaxMetadataEntries) {
            refuseAsTooLarge(result, "metadata entries");
            return;
        }
        const QString name = localName(xml);
        if (name == QLatin1String("meta")) {
            const QString metaName = attribute(xml, QLatin1String("name"));
            const QString content = attribute(xml, QLatin1String("content"));
            const QString property = attribute(xml, QLatin1String("property"));
            if (!metaName.isEmpty() && !content.isEmpty())
                result.metadata[metaName] = content;
            const QString text = xml.readElementText();
            if (property.compare(QLatin1String("rendition:layout"), Qt::CaseInsensitive) == 0
                && text.compare(QLatin1String("pre-paginated"), Qt::CaseInsensitive) == 0) {
                result.isFixedLayout = true;
            }
            if (property.compare(QLatin1String("rendition:flow"), Qt::CaseInsensitive) == 0 && result.flow.isEmpty())
                result.flow = text.trimmed().toLower();
            if (property == QLatin1String("media:active-class") && result.mediaActiveClass.isEmpty())
                result.mediaActiveClass = narrationClass(text);
            if (property == QLatin1String("media:playback-active-class") && result.mediaPlaybackActiveClass.isEmpty())
                result.mediaPlaybackActiveClass = narrationClass(text);
            if (property.compare(QLatin1String("rendition:viewport"), Qt::CaseInsensitive) == 0
                && result.viewportSize.isEmpty()) {
                result.viewportSize = viewportContentSize(text);
            }
            if (property.compare(QLatin1String("rendition:spread"), Qt::CaseInsensitive) == 0) {
                const QString value = text.toLower();
                if (value == QLatin1String("none"))
                    result.spreadPolicy = None;
                else if (value == QLatin1String("landscape"))
                    result.spreadPolicy = Landscape;
                else if (value == QLatin1String("portrait"))
                    result.spreadPolicy = Portrait;
                else if (value == QLatin1String("both"))
                    result.spreadPolicy = Both;
                else
                    result.spreadPolicy = Auto;
            }
        } else if (name == QLatin1String("identifier")) {
            const QString id = attribute(xml, QLatin1String("id"));
            const QString text = xml.readElementText();
            result.metadata[name] = text;
            result.identifiers.append(text);
            if (!id.isEmpty() && id == uniqueIdentifierId && result.uniqueIdentifier.isEmpty())
                result.uniqueIdentifier = text;
        } else {
            result.metadata[name] = xml.readElementText();
        }
        if (xml.hasError())
            return;
    }
}

// Whether an item's properties, a list of words, hold "nav".
bool hasNavProperty(const QString &properties)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList tokens = properties.split(blanks, Qt::SkipEmptyParts);
    return std::any_of(tokens.cbegin(), tokens.cend(), [](const QString &token) {
        return token.compare(QLatin1String("nav"), Qt::CaseInsensitive) == 0;
    });
}

void readManifest(QXmlStreamReader &xml, const QString &opfPath, OpfMetadata &result, QString &navigationCandidate,
                  QString &ncxCandidate)
{
    int items = 0;
    while (xml.readNextStartElement()) {
        if (localName(xml) != QLatin1String("item")) {
            xml.skipCurrentElement();
            continue;
        }
        if (++items > MaxManifestItems) {
            refuseAsTooLarge(result, "manifest items");
            return;
        }
        const QString id = attribute(xml, QLatin1String("id"));
        const QString href = attribute(xml, QLatin1String("href"));
        const QString mediaType = attribute(xml, QLatin1String("media-type"));
        const QString mediaOverlay = attribute(xml, QLatin1String("media-overlay"));
        const QString properties = attribute(xml, QLatin1String("properties"));
        const QString fallback = attribute(xml, QLatin1String("fallback"));
        const QString resolved = resolveHrefAsUrl(opfPath, href);
        if (properties.compare(QLatin1String("nav"), Qt::CaseInsensitive) == 0) {
            result.tocPath = resolved;
            result.tocFormat = TocFormat::NavDocument;
        } else if (navigationCandidate.isEmpty() && hasNavProperty(properties)) {
            // "nav scripted", "nav svg": a navigation document too, taken
            // when the package names nothing else.
            navigationCandidate = resolved;
        }
        if (ncxCandidate.isEmpty() && mediaType.trimmed().compare(QLatin1String("application/x-dtbncx+xml"),
                                                                  Qt::CaseInsensitive) == 0)
            ncxCandidate = resolved;
        // Ids are unique in a package; of a repeated one the first item
        // counts, so that the index by address never names another item.
        if (!id.isEmpty() && !href.isEmpty() && !result.manifest.contains(id)) {
            result.manifest[id] = ManifestContents{id, resolved, mediaType, mediaOverlay, fallback, properties};
            result.manifestIdsByHref[resolved] = id;
            // The page asks for entries by their decoded names: an href
            // written with percent escapes names the same entry.
            const QString decoded = QUrl::fromPercentEncoding(resolved.toUtf8());
            if (decoded != resolved && !result.manifestIdsByHref.contains(decoded))
                result.manifestIdsByHref[decoded] = id;
            // ... in any Unicode form.
            const QString canonical = canonicalEntryName(decoded);
            if (canonical != decoded && !result.manifestIdsByHref.contains(canonical))
                result.manifestIdsByHref[canonical] = id;
            if (!mediaOverlay.isEmpty())
                result.hasMediaOverlays = true;
        }
        xml.readElementText();
        if (xml.hasError())
            return;
    }
}

// Languages written right to left, by their primary subtag.
bool isRightToLeftLanguage(const QString &language)
{
    const QString primary = language.trimmed().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    return primary == QLatin1String("ar") || primary == QLatin1String("he") || primary == QLatin1String("fa")
        || primary == QLatin1String("ur");
}

void readSpine(QXmlStreamReader &xml, int counter, OpfMetadata &result, bool *directionGiven)
{
    result.spineCfiStep = 2 * counter;
    const QString direction = attribute(xml, QLatin1String("page-progression-direction")).trimmed();
    if (direction.compare(QLatin1String("rtl"), Qt::CaseInsensitive) == 0)
        result.pageProgressionDirection = QStringLiteral("rtl");
    *directionGiven = direction.compare(QLatin1String("rtl"), Qt::CaseInsensitive) == 0
                      || direction.compare(QLatin1String("ltr"), Qt::CaseInsensitive) == 0;
    const QString toc = attribute(xml, QLatin1String("toc"));
    if (result.tocPath.isEmpty() && !toc.isEmpty()) {
        result.tocFormat = TocFormat::Ncx;
        result.tocPath = result.manifest.value(toc).href;
    }
    int itemrefs = 0;
    while (xml.readNextStartElement()) {
        if (localName(xml) != QLatin1String("itemref")) {
            xml.skipCurrentElement();
            continue;
        }
        if (++itemrefs > MaxSpineItems) {
            refuseAsTooLarge(result, "spine items");
            return;
        }
        const QString idref = attribute(xml, QLatin1String("idref"));
        const auto item = result.manifest.constFind(idref);
        if (!idref.isEmpty() && item != result.manifest.constEnd()) {
            QString spread = QStringLiteral("auto");
            QString layout;
            QString itemSpread;
            bool centred = false;
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            const QStringList tokens = attribute(xml, QLatin1String("properties")).split(blanks, Qt::SkipEmptyParts);
            for (const QString &token : tokens) {
                if (token == QLatin1String("rendition:layout-pre-paginated"))
                    layout = QStringLiteral("pre-paginated");
                else if (token == QLatin1String("rendition:layout-reflowable"))
                    layout = QStringLiteral("reflowable");
                else if (token == QLatin1String("rendition:align-x-center"))
                    centred = true;
                else if (token.startsWith(QLatin1String("rendition:spread-"))) {
                    const QString value = token.mid(17);
                    if (value == QLatin1String("none") || value == QLatin1String("landscape")
                        || value == QLatin1String("portrait") || value == QLatin1String("both")
                        || value == QLatin1String("auto"))
                        itemSpread = value;
                }
                if (token == QLatin1String("page-spread-left") || token == QLatin1String("rendition:page-spread-left"))
                    spread = QStringLiteral("left");
                else if (token == QLatin1String("page-spread-right") || token == QLatin1String("rendition:page-spread-right"))
                    spread = QStringLiteral("right");
                else if (token == QLatin1String("page-spread-center")
                         || token == QLatin1String("rendition:page-spread-center"))
                    spread = QStringLiteral("center");
            }
            result.chapterPaths.append(item->href);
            result.spineIdRefs.append(idref);
            result.pageSpreads.append(spread);
            result.itemLayouts.append(layout);
            result.itemSpreads.append(itemSpread);
            result.itemsCentred.append(centred);
        }
        xml.readElementText();
        if (xml.hasError())
            return;
    }
}

} // namespace

OpfMetadata parseOpfContents(const QByteArray &opfContents, const QString &opfPath)
{
    OpfMetadata result;
    if (opfContents.isEmpty()) {
        result.error = QStringLiteral("OPF contents is empty");
        return result;
    }
    QXmlStreamReader xml(opfContents);
    QStringList stack;
    int counter = 0;
    QString uniqueIdentifierId;
    bool directionGiven = false;
    // Contents the package gives in other valid ways than "nav" alone or the
    // spine's "toc": used only when it names neither.
    QString navigationCandidate;
    QString ncxCandidate;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (xml.hasError())
            break;
        if (token == QXmlStreamReader::StartElement) {
            const QString name = localName(xml);
            stack.append(name);
            if (name == QLatin1String("package")) {
                counter = 0;
                uniqueIdentifierId = attribute(xml, QLatin1String("unique-identifier"));
            }
            else if (stack.size() == 2 && stack.first() == QLatin1String("package"))
                ++counter;
            bool walked = true;
            if (name == QLatin1String("metadata"))
                readMetadata(xml, uniqueIdentifierId, result);
            else if (name == QLatin1String("manifest"))
                readManifest(xml, opfPath, result, navigationCandidate, ncxCandidate);
            else if (name == QLatin1String("spine"))
                readSpine(xml, counter, result, &directionGiven);
            else
                walked = false;
            if (xml.hasError() || !result.error.isEmpty())
                break;
            // The walk ended on the element's own end tag.
            if (walked)
                stack.removeLast();
        } else if (token == QXmlStreamReader::EndElement) {
            if (!stack.isEmpty() && stack.last() == xml.name())
                stack.removeLast();
        }
    }
    if (!result.error.isEmpty())
        return result;
    if (xml.hasError())
        result.error = QStringLiteral("Error parsing OPF file: %1").arg(xml.errorString());
    // A book that says nothing of its direction is turned the way its
    // language is written.
    if (!directionGiven && isRightToLeftLanguage(result.metadata.value(QStringLiteral("language")).toString()))
        result.pageProgressionDirection = QStringLiteral("rtl");
    if (result.uniqueIdentifier.isEmpty() && !result.identifiers.isEmpty())
        result.uniqueIdentifier = result.identifiers.constFirst();
    if (result.tocFormat == TocFormat::None && !navigationCandidate.isEmpty()) {
        result.tocPath = navigationCandidate;
        result.tocFormat = TocFormat::NavDocument;
    } else if (result.tocFormat == TocFormat::None && !ncxCandidate.isEmpty()) {
        // An NCX that the spine does not name (EPUB 3 leaves "toc" out).
        result.tocPath = ncxCandidate;
        result.tocFormat = TocFormat::Ncx;
    }
    return result;
}

} // namespace EpubUtils
