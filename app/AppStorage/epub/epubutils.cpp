// A book's archive opened: where its files are (an href resolved against
// the file that names it, the form in which two names of one entry compare
// equal), the container read for its package, and the package, the list of
// encrypted fonts and the table of contents read from the zip, each bounded
// before it is read. Takes the book's file; gives its OpfMetadata, or the
// error that kept it from opening. The package is read by epubpackage.cpp,
// the table of contents by epubtableofcontents.cpp.

#include "epubutils.h"

#include "epubutils_p.h"
#include "epubxml_p.h"
#include "qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

#include <algorithm>

Q_LOGGING_CATEGORY(lcEpub, "paperloom.epub")

namespace EpubUtils {

namespace {

using Private::attribute;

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

} // namespace EpubUtils
