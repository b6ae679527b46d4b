#include "epubutils.h"

#include "epubutils_p.h"
#include "qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcEpub, "paperloom.epub")

namespace EpubUtils {

namespace {

QString localName(const QXmlStreamReader &xml)
{
    return xml.name().toString();
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(name).toString();
}

// A title as the book's page shows it: the markup's line breaks and
// indentation are white space that collapses to single spaces, and none is
// kept at either end. Only the markup's own white space collapses (a
// no-break space stays, as a browser keeps it).
QString collapsedTitle(const QString &text)
{
    QString title;
    title.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f') {
            pendingSpace = !title.isEmpty();
            continue;
        }
        if (pendingSpace)
            title += QLatin1Char(' ');
        pendingSpace = false;
        title += c;
    }
    return title;
}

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

// The node a new entry hangs under: its list's owner, or that owner's parent
// once the tree is as deep as it may grow.
QSharedPointer<PdfBookmarkNode> boundedParent(const QSharedPointer<PdfBookmarkNode> &parent)
{
    if (parent->level < MaxTocDepth)
        return parent;
    QSharedPointer<PdfBookmarkNode> up = parent->parent.toStrongRef();
    return up ? up : parent;
}

// A contents entry's title: its link's text, or where the link holds only
// a picture, the picture's alternative text.
QString linkTitle(QXmlStreamReader &xml)
{
    QString alt;
    const QString text = Private::readTextIncludingChildren(xml, &alt);
    const QString title = collapsedTitle(text);
    return title.isEmpty() ? collapsedTitle(alt) : title;
}

// A contents past its bound is left out whole: a cut-off one would look
// complete.
QSharedPointer<PdfBookmarkNode> tooManyEntries(const QString &tocPath)
{
    qCWarning(lcEpub).noquote() << "The book's table of contents has more than" << MaxContentsEntries
                                << "entries, the book is read without it:" << tocPath;
    return QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
}

QSharedPointer<PdfBookmarkNode> newEntry(const QSharedPointer<PdfBookmarkNode> &owner)
{
    auto node = QSharedPointer<PdfBookmarkNode>::create(owner.toWeakRef());
    node->level = owner->level + 1;
    node->pageIndex = -1;
    return node;
}

} // namespace

QString resolveHref(const QString &basePath, const QString &href)
{
    const qsizetype slash = basePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? basePath.left(slash) : QStringLiteral(".");
    QString joined = href.startsWith(QLatin1Char('/')) ? href : folder + QLatin1Char('/') + href;
    QString cleaned = QDir::cleanPath(joined);
    while (cleaned.startsWith(QLatin1String("./")))
        cleaned.remove(0, 2);
    return cleaned;
}

QString resolveHrefAsUrl(const QString &basePath, const QString &href)
{
    // What the page asks for is the href resolved against the file's URL in
    // the book, whose path starts at the container's root: "/" names the
    // root itself, and ".." past it stays there.
    QString cleaned = resolveHref(basePath, href);
    for (;;) {
        if (cleaned.startsWith(QLatin1Char('/')))
            cleaned.remove(0, 1);
        else if (cleaned.startsWith(QLatin1String("../")))
            cleaned.remove(0, 3);
        else if (cleaned == QLatin1String(".."))
            cleaned.clear();
        else
            return cleaned;
    }
}

QString canonicalEntryName(const QString &path)
{
    return path.normalized(QString::NormalizationForm_C);
}

QByteArray readFileFromEpub(std::shared_ptr<Helpers::QZipReader> reader, const QString &path)
{
    if (!reader || !reader->isReadable()) {
        qCWarning(lcEpub) << "readFileAndAdvanceOffset: epubZipReader is not readable";
        return {};
    }
    // It reads chapters, bounded as every read of a chapter is.
    return reader->fileData(path, MaxChapterMarkupSize);
}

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

QString tooLargeToOpenText()
{
    return QStringLiteral("This book is too large to open");
}

namespace {

// A narrated book with nothing to play: none of its media overlays, or none
// of the sound files its package lists, is in the book (copies are passed on
// with the sound taken out). A book that lists no sound file may still name
// one in its overlays: that is found out when it plays.
template<typename Entries>
bool narrationSoundMissing(const OpfMetadata &result, const Entries &entries)
{
    if (!result.hasMediaOverlays)
        return false;
    QSet<QString> stored;
    for (const auto &info : entries)
        stored.insert(info.path);
    const auto inBook = [&stored](const QString &href) {
        return stored.contains(href) || stored.contains(QUrl::fromPercentEncoding(href.toUtf8()));
    };
    QSet<QString> overlays;
    bool listsSound = false;
    bool soundInBook = false;
    for (const ManifestContents &item : result.manifest) {
        if (!item.mediaOverlay.isEmpty())
            overlays.insert(item.mediaOverlay);
        if (item.mediaType.trimmed().startsWith(QLatin1String("audio/"), Qt::CaseInsensitive)) {
            listsSound = true;
            soundInBook = soundInBook || inBook(item.href);
        }
    }
    const bool overlayInBook = std::any_of(overlays.cbegin(), overlays.cend(), [&](const QString &id) {
        const auto item = result.manifest.constFind(id);
        return item != result.manifest.cend() && inBook(item->href);
    });
    const bool missing = !overlayInBook || (listsSound && !soundInBook);
    if (missing)
        qCWarning(lcEpub) << "The book's narration has nothing to play: its"
                          << (overlayInBook ? "sound files are" : "media overlays are") << "missing from the book";
    return missing;
}

} // namespace

OpfMetadata parseEpubArchive(QUrl bookUrl)
{
    Helpers::QZipReader zip(bookUrl.toLocalFile(), QIODevice::ReadOnly);
    if (!zip.isReadable()) {
        qCWarning(lcEpub) << "Error: Cannot read EPUB file:" << bookUrl;
        OpfMetadata failed;
        failed.error = QStringLiteral("Cannot read EPUB file: %1").arg(bookUrl.toString());
        return failed;
    }
    const auto entries = zip.fileInfoList();
    const bool hasContainer = std::any_of(entries.cbegin(), entries.cend(), [](const auto &info) {
        return info.path.endsWith(QLatin1String("META-INF/container.xml"));
    });
    OpfMetadata result;
    if (!hasContainer) {
        result.error = QStringLiteral("No container file found in EPUB.");
        return result;
    }
    const auto sizeOf = [&entries](const QString &path) {
        const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                        [&path](const auto &info) { return info.path == path; });
        return found != entries.cend() ? found->size : qint64(0);
    };
    // Each document is bounded, and while it is parsed it holds its share of
    // the budget of what all books' documents hold at the same time; what
    // is made of it is bounded by its parser.
    const QString containerPath = QStringLiteral("META-INF/container.xml");
    const qint64 containerSize = sizeOf(containerPath);
    if (containerSize > MaxContainerSize) {
        qCWarning(lcEpub) << "The book's container is too large:" << containerSize << "bytes";
        result.error = tooLargeToOpenText();
        return result;
    }
    QString opfPath;
    {
        QXmlStreamReader xml(zip.fileData(containerPath, MaxContainerSize));
        while (!xml.atEnd() && !xml.hasError()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rootfile")) {
                opfPath = attribute(xml, QLatin1String("full-path"));
                break;
            }
        }
    }
    if (opfPath.isEmpty()) {
        result.error = QStringLiteral("No OPF file found in container.");
        return result;
    }
    const qint64 opfSize = sizeOf(opfPath);
    if (opfSize > MaxBookDocumentSize) {
        qCWarning(lcEpub) << "The book's package is too large:" << opfPath << opfSize << "bytes";
        result.error = tooLargeToOpenText();
        return result;
    }
    {
        const MarkupShare share(opfSize);
        result = parseOpfContents(zip.fileData(opfPath, MaxBookDocumentSize), opfPath);
    }
    if (!result.error.isEmpty())
        return result;
    const QString encryptionPath = QStringLiteral("META-INF/encryption.xml");
    const qint64 encryptionSize = sizeOf(encryptionPath);
    if (encryptionSize > MaxBookDocumentSize) {
        qCWarning(lcEpub) << "The book's list of encrypted files is too large; its fonts are served as stored:"
                          << encryptionSize << "bytes";
    } else if (encryptionSize > 0) {
        const MarkupShare share(encryptionSize);
        result.obfuscatedFonts = parseEncryption(zip.fileData(encryptionPath, MaxBookDocumentSize));
    }
    result.narrationSoundMissing = narrationSoundMissing(result, entries);
    if (result.tocFormat == TocFormat::None) {
        qCWarning(lcEpub) << "Invalid toc format";
        return result;
    }
    const qint64 tocSize = sizeOf(result.tocPath);
    if (tocSize > MaxBookDocumentSize) {
        qCWarning(lcEpub) << "The book's table of contents is too large to show, the book is read without it:"
                          << result.tocPath << tocSize << "bytes";
        result.toc = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
        return result;
    }
    const MarkupShare share(tocSize);
    const QByteArray toc = zip.fileData(result.tocPath, MaxBookDocumentSize);
    result.toc = result.tocFormat == TocFormat::NavDocument ? parseEpub3TableOfContents(result.tocPath, toc)
                                                            : parseNcxFile(result.tocPath, toc);
    return result;
}

qint64 parseClockValue(const QString &value)
{
    if (value.isEmpty())
        return -1;
    auto warn = [&value] {
        qCWarning(lcEpub) << "could not parse time value: " << value;
        return qint64(-1);
    };
    // A clock value is a time from the start of the audio: negative or
    // endless numbers (and ones past any audio file) are no clock values.
    auto milliseconds = [&warn](double ms) {
        constexpr double longest = 1e15; // some 30,000 years
        return std::isfinite(ms) && ms >= 0 && ms <= longest ? qint64(ms) : warn();
    };
    bool ok = false;
    const double plain = value.toDouble(&ok);
    if (ok)
        return milliseconds(plain * 1000);
    struct Suffix
    {
        QLatin1StringView text;
        double factor;
    };
    static const Suffix suffixes[] = {{QLatin1StringView("ms"), 1},
                                      {QLatin1StringView("s"), 1000},
                                      {QLatin1StringView("min"), 60000},
                                      {QLatin1StringView("h"), 3600000}};
    for (const Suffix &suffix : suffixes) {
        if (value.endsWith(suffix.text)) {
            const double number = value.chopped(suffix.text.size()).toDouble(&ok);
            return ok ? milliseconds(number * suffix.factor) : warn();
        }
    }
    if (!value.contains(QLatin1Char(':')))
        return -1;
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3)
        return warn();
    double total = 0;
    int next = 0;
    if (parts.size() == 3) {
        const int hours = parts[0].toInt(&ok);
        if (!ok) {
            qCWarning(lcEpub) << "Could not parse hour: " << parts[0];
            return -1;
        }
        total += double(hours) * 3600000;
        next = 1;
    }
    const int minutes = parts[next].toInt(&ok);
    if (!ok) {
        qCWarning(lcEpub) << "Could not parse minutes: " << parts[next];
        return -1;
    }
    const double seconds = parts[next + 1].toDouble(&ok);
    if (!ok)
        return warn();
    if (minutes < 0 || seconds < 0 || total < 0)
        return warn();
    total += double(minutes) * 60000 + seconds * 1000;
    return milliseconds(total);
}

QList<SmilChapterEntry> parseSmilContent(const QString &smilPath, const QByteArray &smilData,
                                         const QString &documentPath)
{
    QList<SmilChapterEntry> entries;
    if (smilData.isEmpty()) {
        qCWarning(lcEpub) << "smil content is empty";
        return entries;
    }
    // Paths compared as the files they name, escaped or not.
    const auto plain = [](const QString &path) { return QUrl::fromPercentEncoding(path.toUtf8()); };
    const QString ownDocument = plain(documentPath);
    QXmlStreamReader xml(smilData);
    auto readPar = [&] {
        SmilChapterEntry entry;
        bool otherDocument = false;
        while (xml.readNextStartElement()) {
            const QString name = localName(xml);
            if (name == QLatin1String("text")) {
                const QStringList parts = attribute(xml, QLatin1String("src")).split(QLatin1Char('#'));
                entry.fragmentId = parts.size() > 1 ? parts[1] : QString();
                const QString document = parts.value(0);
                otherDocument = !ownDocument.isEmpty() && !document.isEmpty()
                                && plain(resolveHref(smilPath, document)) != ownDocument;
            } else if (name == QLatin1String("audio")) {
                entry.audioSrc = resolveHref(smilPath, attribute(xml, QLatin1String("src")));
                entry.clipBegin = parseClockValue(attribute(xml, QLatin1String("clipBegin")));
                entry.clipEnd = parseClockValue(attribute(xml, QLatin1String("clipEnd")));
                if (entry.clipBegin == -1)
                    entry.clipBegin = 0;
            }
            xml.skipCurrentElement();
        }
        if (!entry.fragmentId.isEmpty() && !otherDocument)
            entries.append(entry);
    };
    // A narration past its bound is left out whole, as a cut-off one would
    // stop in the middle of the chapter.
    const auto tooManyClips = [&smilPath] {
        qCWarning(lcEpub).noquote() << "The media overlay has more than" << MaxMediaOverlayClips
                                    << "clips, the chapter is read without it:" << smilPath;
        return QList<SmilChapterEntry>();
    };
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("body"))
            continue;
        // Walk body and nested seq elements without recursion: the depth
        // counts the seq elements (and the body) still open.
        int depth = 1;
        while (depth > 0 && !xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::StartElement) {
                const QString name = localName(xml);
                if (name == QLatin1String("seq")) {
                    ++depth;
                } else if (name == QLatin1String("par")) {
                    readPar();
                    if (entries.size() > MaxMediaOverlayClips)
                        return tooManyClips();
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    if (xml.hasError())
        qCWarning(lcEpub) << "XML Error:" << xml.errorString();
    return entries;
}

QSharedPointer<PdfBookmarkNode> parseEpub3TableOfContents(const QString &tocPath, const QByteArray &contents)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    if (contents.isEmpty()) {
        qCWarning(lcEpub) << "toc file is empty";
        return root;
    }
    enum Kind { Nav, List, Entry };
    struct Frame
    {
        Kind kind;
        QSharedPointer<PdfBookmarkNode> node;   // the list's owner, or the entry
        QSharedPointer<PdfBookmarkNode> parent; // for an entry: where it goes
    };
    QXmlStreamReader xml(contents);
    QList<Frame> frames;
    int entries = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (frames.isEmpty())
                continue;
            const Frame frame = frames.takeLast();
            if (frame.kind == Entry)
                frame.parent->children.append(frame.node);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(xml);
        if (frames.isEmpty()) {
            if (name == QLatin1String("nav")
                && xml.attributes().value(QLatin1String("epub:type")) == QLatin1String("toc"))
                frames.append({Nav, root, {}});
            continue;
        }
        const Frame &top = frames.last();
        if (top.kind == Nav) {
            if (name == QLatin1String("ol"))
                frames.append({List, root, {}});
            else
                xml.skipCurrentElement();
        } else if (top.kind == List) {
            if (name == QLatin1String("li")) {
                if (++entries > MaxContentsEntries)
                    return tooManyEntries(tocPath);
                const auto parent = boundedParent(top.node);
                frames.append({Entry, newEntry(parent), parent});
            } else {
                xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("a")) {
            const QString href = attribute(xml, QLatin1String("href"));
            if (!href.isEmpty())
                top.node->href = resolveHref(tocPath, href);
            top.node->title = linkTitle(xml);
        } else if (name == QLatin1String("ol")) {
            frames.append({List, top.node, {}});
        } else {
            xml.skipCurrentElement();
        }
    }
    return root;
}

QSharedPointer<PdfBookmarkNode> parseNcxFile(const QString &tocPath, const QByteArray &contents)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    if (contents.isEmpty()) {
        qCWarning(lcEpub) << "toc file is empty";
        return root;
    }
    enum Kind { Map, Point, Label };
    struct Frame
    {
        Kind kind;
        QSharedPointer<PdfBookmarkNode> node;
    };
    QXmlStreamReader xml(contents);
    QList<Frame> frames;
    int entries = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!frames.isEmpty())
                frames.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = localName(xml);
        if (frames.isEmpty()) {
            if (name == QLatin1String("navMap"))
                frames.append({Map, root});
            continue;
        }
        const Frame top = frames.last();
        if (top.kind == Label) {
            if (name == QLatin1String("text"))
                top.node->title = collapsedTitle(xml.readElementText());
            else
                xml.skipCurrentElement();
        } else if (name == QLatin1String("navPoint")) {
            if (++entries > MaxContentsEntries)
                return tooManyEntries(tocPath);
            const auto parent = boundedParent(top.node);
            auto node = newEntry(parent);
            parent->children.append(node);
            frames.append({Point, node});
        } else if (top.kind == Point && name == QLatin1String("navLabel")) {
            frames.append({Label, top.node});
        } else if (top.kind == Point && name == QLatin1String("content")) {
            const QString src = attribute(xml, QLatin1String("src"));
            if (!src.isEmpty())
                top.node->href = resolveHref(tocPath, src);
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError())
        qCWarning(lcEpub) << "XML Error:" << xml.errorString();
    return root;
}

} // namespace EpubUtils
