#include "coreutils.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "qzip/qzip.h"
#include "utils.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QWaitCondition>
#include <QtGui/QImageReader>

#include <cmath>

#include <algorithm>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace EpubUtils {

namespace {

// The share of ChapterMarkupBudget that one chapter holds while it is
// prepared or counted.
class MarkupShare
{
public:
    explicit MarkupShare(qint64 bytes)
        : m_bytes(std::clamp<qint64>(bytes, 0, ChapterMarkupBudget))
    {
        if (m_bytes == 0)
            return;
        QMutexLocker lock(&s_mutex);
        while (s_used > 0 && s_used + m_bytes > ChapterMarkupBudget)
            s_released.wait(&s_mutex);
        s_used += m_bytes;
    }
    ~MarkupShare()
    {
        if (m_bytes == 0)
            return;
#ifdef __GLIBC__
        // A large chapter leaves hundreds of megabytes free in the heap of
        // the thread that prepared it, which the C library keeps for that
        // thread: hand them back, or every reader thread holds its own.
        if (m_bytes >= TrimAfter)
            malloc_trim(0);
#endif
        QMutexLocker lock(&s_mutex);
        s_used -= m_bytes;
        s_released.wakeAll();
    }
    MarkupShare(const MarkupShare &) = delete;
    MarkupShare &operator=(const MarkupShare &) = delete;

private:
    static constexpr qint64 TrimAfter = qint64(4) << 20;
    const qint64 m_bytes;
    static inline QMutex s_mutex;
    static inline QWaitCondition s_released;
    static inline qint64 s_used = 0;
};

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

QString tooLargeText(const QString &path, qint64 size)
{
    return QStringLiteral("Chapter is too large to show: %1 (%2 MB of text; chapters of up to %3 MB are shown)")
        .arg(path, megabytes(size), megabytes(MaxChapterMarkupSize));
}

const QString resourcePrefix = QStringLiteral("qrc:/qt/qml/EpubReader/resources/");

QByteArray styleLink(const QString &file)
{
    return QStringLiteral("\n<link xmlns=\"http://www.w3.org/1999/xhtml\" rel=\"stylesheet\" type=\"text/css\" "
                          "href=\"%1%2\"/>")
        .arg(resourcePrefix, file)
        .toUtf8();
}

QByteArray styleBlock(bool isFixedLayout)
{
    QByteArray block;
    if (!isFixedLayout)
        block += styleLink(QStringLiteral("Paperloom-before.css"));
    block += styleLink(QStringLiteral("Paperloom-common.css"));
    return block;
}

// The reader's scripts reach a chapter as one file, joined by the build from
// the files of the reader's resources in the order they build on one another
// (ui/EpubReader/readerscripts.cmake): a chapter's loading waits on each script
// it asks for, and one request is answered sooner than sixteen in turn. Chapters
// of fixed layout get the join that holds fixed.js as well. The script carries
// the book's nonce, the one script the chapter's policy lets run.
QByteArray buildScriptBlock(bool isFixedLayout, const QString &nonce)
{
    const QString nonceAttribute = nonce.isEmpty() ? QString() : QStringLiteral(" nonce=\"%1\"").arg(nonce);
    const QLatin1StringView joined = isFixedLayout ? QLatin1StringView("reader-scripts-fixed.js")
                                                   : QLatin1StringView("reader-scripts.js");
    QByteArray block = QStringLiteral("<script src=\"%1%2\"%3></script>\n").arg(resourcePrefix, joined, nonceAttribute).toUtf8();
    if (!isFixedLayout)
        block += styleLink(QStringLiteral("Paperloom-after.css"));
    return block;
}

// The same block serves every chapter of a book: the last one built on this
// thread is kept.
QByteArray scriptBlock(bool isFixedLayout, const QString &nonce)
{
    struct Last
    {
        bool isFixedLayout = false;
        QString nonce;
        QByteArray block;
        bool valid = false;
    };
    thread_local Last last;
    if (!last.valid || last.isFixedLayout != isFixedLayout || last.nonce != nonce) {
        last.block = buildScriptBlock(isFixedLayout, nonce);
        last.isFixedLayout = isFixedLayout;
        last.nonce = nonce;
        last.valid = true;
    }
    return last.block;
}

QSizeF viewBoxSize(const QString &viewBox)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = viewBox.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    const double width = parts[2].toDouble();
    const double height = parts[3].toDouble();
    return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

QHash<QString, QString> parseTagAttributes(const QString &tag)
{
    static const QRegularExpression pattern(QStringLiteral("([\\w:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    QHash<QString, QString> attributes;
    auto it = pattern.globalMatch(tag);
    while (it.hasNext()) {
        const auto match = it.next();
        const bool doubleQuoted = match.capturedStart(2) >= 0;
        attributes.insert(match.captured(1).toLower(), doubleQuoted ? match.captured(2) : match.captured(3));
    }
    return attributes;
}

QMap<int, QString> chapterParagraphs(const QByteArray &bytes, bool isXhtml)
{
    if (isXhtml) {
        QString error;
        auto paragraphs = Private::extractParagraphsFromXhtml(bytes, &error);
        if (error.isEmpty())
            return paragraphs;
        // What follows an XML error would be lost: read the chapter as HTML.
        qCWarning(lcEpub) << "Chapter is not well-formed XHTML, reading its paragraphs as HTML:" << error;
    }
    return extractParagraphsFromHtml(bytes);
}

QString chapterPlainText(const QByteArray &bytes, bool isXhtml)
{
    if (isXhtml) {
        QString error;
        QString text = Private::extractPlainTextFromXhtml(bytes, &error);
        if (error.isEmpty())
            return text;
    }
    return extractPlainTextFromHtml(bytes);
}

} // namespace

QString mediaTypeForPath(const QString &path)
{
    static const QHash<QString, QString> known{
        {"xhtml", "application/xhtml+xml"}, {"html", "text/html"},        {"htm", "text/html"},
        {"css", "text/css"},                {"js", "text/javascript"},    {"png", "image/png"},
        {"jpg", "image/jpeg"},              {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
        {"svg", "image/svg+xml"},           {"webp", "image/webp"},       {"ttf", "font/ttf"},
        {"otf", "font/otf"},                {"woff", "font/woff"},        {"woff2", "font/woff2"},
        {"mp3", "audio/mpeg"},              {"m4a", "audio/mp4"},         {"mp4", "video/mp4"},
        {"ogg", "audio/ogg"},               {"opus", "audio/ogg"},        {"smil", "application/smil+xml"},
        {"ncx", "application/x-dtbncx+xml"}, {"xml", "application/xml"},  {"txt", "text/plain"}};
    const QString file = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    const QString suffix = file.mid(dot + 1).toLower();
    const auto found = known.constFind(suffix);
    if (found != known.constEnd())
        return *found;
    static const QMimeDatabase database;
    return database.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
}

QByteArray injectScriptsIntoHead(const QByteArray &chapter, bool isFixedLayout, const QString &nonce)
{
    return Private::prepareDocument(chapter, guessDocumentSyntax(chapter), nonce, styleBlock(isFixedLayout),
                                    scriptBlock(isFixedLayout, nonce));
}

EpubArchive::EpubArchive(const QUrl &bookUrl)
    : m_bookUrl(bookUrl)
{
}

EpubArchive::~EpubArchive() = default;

void EpubArchive::openLocked()
{
    if (m_opened)
        return;
    m_opened = true;
    const QString localPath = m_bookUrl.isLocalFile() ? m_bookUrl.toLocalFile() : QString();
    if (localPath.isEmpty())
        return;
    m_zip = std::make_unique<Helpers::QZipReader>(localPath, QIODevice::ReadOnly);
    if (!m_zip->isReadable())
        return;
    const auto entries = m_zip->fileInfoList();
    m_paths.reserve(entries.size());
    m_sizes.reserve(entries.size());
    for (const auto &info : entries) {
        m_paths.insert(info.path);
        m_sizes.insert(info.path, info.size);
    }
}

qint64 EpubArchive::entrySize(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_sizes.value(path, -1);
}

bool EpubArchive::isReadable()
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_zip && m_zip->isReadable();
}

bool EpubArchive::contains(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_paths.contains(path);
}

QByteArray EpubArchive::fileData(const QString &path)
{
    return fileData(path, Helpers::QZipReader::MaxInflatedSize);
}

QByteArray EpubArchive::fileData(const QString &path, qint64 maxSize)
{
    Helpers::QZipReader::PackedEntry packed;
    {
        QMutexLocker lock(&m_mutex);
        openLocked();
        if (!m_zip || !m_zip->isReadable())
            return QByteArray();
        packed = m_zip->packedData(path, maxSize);
    }
    // Inflating and checking need no device: readers on other threads go on
    // meanwhile.
    return Helpers::QZipReader::unpack(packed);
}

namespace {

const QByteArray xhtmlMeta = QByteArrayLiteral("\n<meta xmlns=\"http://www.w3.org/1999/xhtml\" ");

// What the reader adds to a spine entry's head besides its style sheets:
// a base where the page shown is another entry's (a fallback, elsewhere in
// the book), and the entry's own layout where it is not the book's.
QByteArray pageMarks(const ReadEpubArchiveOptions &options, const QString &shownPath)
{
    QByteArray marks;
    const QString chapterFolder = options.chapterPath.section(QLatin1Char('/'), 0, -2);
    if (shownPath.section(QLatin1Char('/'), 0, -2) != chapterFolder)
        marks += "\n<base xmlns=\"http://www.w3.org/1999/xhtml\" href=\""
                 + relativeUrl(options.chapterPath, shownPath).toHtmlEscaped().toUtf8() + "\"/>";
    const bool itemFixed = options.itemLayout == QLatin1String("pre-paginated");
    const bool itemFlowing = options.itemLayout == QLatin1String("reflowable");
    if (itemFixed && !options.isFixedLayout)
        marks += xhtmlMeta + "name=\"paperloom-layout\" content=\"pre-paginated\"/>";
    // A flowing part of a book of pages: a page of the view's size whose text
    // the page's scripts lay out in screens to turn through (fixed.js).
    if (itemFlowing && options.isFixedLayout)
        marks += xhtmlMeta + "name=\"paperloom-layout\" content=\"reflowable\"/>";
    return marks;
}

QSizeF pictureSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() && !size.isEmpty() ? QSizeF(size) : QSizeF();
}

// A spine entry as the reader shows it: a document with the reader's
// scripts, or a page of the reader's own for a picture, a drawing, or a
// part that cannot be shown.
EpubChapterParseNode readSpineItem(const ReadEpubArchiveOptions &options, EpubArchive &archive)
{
    EpubChapterParseNode node;
    ManifestContents item = options.manifestContents;
    if (item.href.isEmpty())
        item.href = options.chapterPath;
    const auto [shown, shownKind] = shownSpineItem(options.manifest, item, [&archive](const QString &path) {
        const qint64 size = archive.contains(path) ? archive.entrySize(path) : 0;
        if (size <= 0 || size > MaxChapterMarkupSize)
            return QByteArray();
        const MarkupShare share(size);
        return archive.fileData(path, MaxChapterMarkupSize);
    });
    SpineItemKind kind = shownKind;
    QByteArray source;
    // Documents and drawings are bounded and take their share of the budget
    // before they are inflated, as every document the book serves.
    const bool markup = kind == SpineItemKind::Document || kind == SpineItemKind::Svg;
    const qint64 size = markup && archive.contains(shown.href) ? archive.entrySize(shown.href) : 0;
    if (size > MaxChapterMarkupSize) {
        node.error = tooLargeText(shown.href, size);
        node.statusCode = 413;
        return node;
    }
    const MarkupShare share(size);
    if (kind != SpineItemKind::Unshowable) {
        if (archive.contains(shown.href))
            source = markup ? archive.fileData(shown.href, MaxChapterMarkupSize) : archive.fileData(shown.href);
        if (source.isEmpty()) {
            qCWarning(lcEpub) << "Spine entry missing or empty, shown as a part that cannot be shown:" << shown.href;
            kind = SpineItemKind::Unshowable;
        }
    } else {
        qCWarning(lcEpub) << "Spine entry of a type that cannot be shown:" << item.href << item.mediaType;
    }
    if (!options.smilPath.isEmpty()) {
        const QByteArray smil = archive.fileData(options.smilPath, MaxChapterMarkupSize);
        if (!smil.isEmpty())
            node.smilEntries = parseSmilContent(options.smilPath, smil);
    }
    const bool fixedPage = options.itemLayout.isEmpty() ? options.isFixedLayout
                                                        : options.itemLayout == QLatin1String("pre-paginated");
    // Fixed-layout pages carry the fixed form of the reader's blocks, and so
    // does every page of a fixed-layout book (the view sizes them alike).
    const bool fixedForm = fixedPage || options.isFixedLayout;
    QByteArray page;
    QString mediaType = QStringLiteral("application/xhtml+xml");
    QMap<int, QString> paragraphs;
    switch (kind) {
    case SpineItemKind::Document: {
        const QString declared = bareMediaType(shown.mediaType);
        mediaType = servedMediaType(spineItemKind(declared, QString()) == SpineItemKind::Document
                                        ? declared : mediaTypeForPath(shown.href));
        paragraphs = chapterParagraphs(source, Utils::isXhtmlMimeType(mediaType));
        page = withEngineCssNamesInDocument(source);
        break;
    }
    case SpineItemKind::Svg:
        page = svgPage(withEngineCssNamesInDocument(source), fixedPage);
        paragraphs = chapterParagraphs(page, true);
        break;
    case SpineItemKind::Picture:
        page = picturePage(relativeUrl(options.chapterPath, shown.href) + QLatin1Char('?') + pictureQuery(),
                           pictureSize(source), fixedPage);
        break;
    case SpineItemKind::Unshowable:
        page = unshowablePage(options.viewportSize);
        break;
    }
    DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
    if (syntax == DocumentSyntax::None)
        syntax = guessDocumentSyntax(page);
    page = Private::prepareDocument(page, syntax, options.scriptNonce,
                                    styleBlock(fixedForm) + pageMarks(options, shown.href),
                                    scriptBlock(fixedForm, options.scriptNonce));
    node.paragraphData = CoreUtils::calculateSentenceOffsetsAndPlainText(paragraphs, options.languageCode);
    node.content = page;
    node.mimeType = mediaType;
    node.statusCode = 200;
    return node;
}

} // namespace

QString pictureQuery()
{
    return QStringLiteral("paperloom-picture");
}

EpubChapterParseNode readEpubArchive(const ReadEpubArchiveOptions &options)
{
    EpubChapterParseNode node;
    const std::shared_ptr<EpubArchive> archive =
        options.archive ? options.archive : std::make_shared<EpubArchive>(options.bookUrl);
    if (!archive->isReadable()) {
        node.error = QStringLiteral("Cannot read EPUB file: ") + options.bookUrl.toString();
        node.statusCode = 500;
        return node;
    }
    if (options.isSpineItem)
        return readSpineItem(options, *archive);
    if (!archive->contains(options.chapterPath)) {
        node.error = QStringLiteral("Chapter path not found in EPUB file: ") + options.chapterPath;
        node.statusCode = 404;
        return node;
    }
    // The manifest lists what the book may use: a file that is only in the
    // archive (left over, or put there by something else) is not the book's.
    // (Asked before the package is read, nothing is known to refuse.)
    if (!options.manifest.isEmpty() && options.manifestContents.href.isEmpty()) {
        node.error = QStringLiteral("Not in the book's manifest: ") + options.chapterPath;
        node.statusCode = 404;
        return node;
    }
    ManifestContents item = options.manifestContents;
    QString path = options.chapterPath;
    // A picture of a type the engine cannot show: the first of its
    // fallbacks that it can, in its place.
    const QString declared = bareMediaType(item.mediaType);
    if (declared.startsWith(QLatin1String("image/")) && !isEngineImageType(declared) && !item.fallback.isEmpty()) {
        const ManifestContents shown = followFallbacks(options.manifest, item, [](const ManifestContents &candidate) {
            return isEngineImageType(candidate.mediaType);
        });
        if (shown.href != item.href && archive->contains(shown.href)) {
            item = shown;
            path = shown.href;
        }
    }
    const QString mediaType = servedMediaType(bareMediaType(item.mediaType.isEmpty() ? mediaTypeForPath(path)
                                                                                     : item.mediaType));
    // Every document of the book, in the spine or not, carries the policy:
    // any of them can be shown in a frame beside the reader.
    const DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
    // Documents are bounded and take their share of the budget before they
    // are inflated; pictures and sounds are served as the archive holds them.
    const bool document = syntax != DocumentSyntax::None;
    const qint64 size = document ? archive->entrySize(path) : 0;
    if (size > MaxChapterMarkupSize) {
        node.error = tooLargeText(path, size);
        node.statusCode = 413;
        return node;
    }
    const MarkupShare share(size);
    QByteArray bytes = document ? archive->fileData(path, MaxChapterMarkupSize) : archive->fileData(path);
    if (bytes.isEmpty()) {
        node.error = QStringLiteral("Chapter content is empty for path: ") + options.chapterPath;
        node.statusCode = 500;
        return node;
    }
    const auto obfuscated = options.obfuscatedFonts.constFind(path);
    if (obfuscated != options.obfuscatedFonts.constEnd()) {
        bytes = deobfuscatedFont(bytes, *obfuscated,
                                 fontObfuscationKey(*obfuscated, options.uniqueIdentifier, options.identifiers));
    }
    if (mediaType == QLatin1String("text/css"))
        bytes = withEngineCssNames(bytes);
    if (document)
        bytes = withEngineCssNamesInDocument(bytes);
    node.content = withScriptPolicy(bytes, syntax, options.scriptNonce);
    node.mimeType = mediaType;
    node.statusCode = 200;
    return node;
}

namespace {

double pixelsPerUnit(const QString &unit)
{
    const QString u = unit.toLower();
    if (u == QLatin1String("in"))
        return 96;
    if (u == QLatin1String("cm"))
        return 96 / 2.54;
    if (u == QLatin1String("mm"))
        return 96 / 25.4;
    if (u == QLatin1String("q"))
        return 96 / 101.6;
    if (u == QLatin1String("pt"))
        return 96.0 / 72;
    if (u == QLatin1String("pc"))
        return 16;
    return 1;
}

} // namespace

QSizeF viewportContentSize(const QString &content)
{
    double width = 0;
    double height = 0;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // A length in pixels, or in one of CSS's absolute units, which are
    // pixels at a fixed ratio; relative units mean nothing for a page.
    static const QRegularExpression lengths(QStringLiteral("^([0-9]*\\.?[0-9]+)\\s*(px|mm|cm|in|pt|pc|q)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QStringList entries = content.split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = entry.left(eq).trimmed().toLower();
        double &slot = key == QLatin1String("width") ? width : key == QLatin1String("height") ? height : width;
        if ((key != QLatin1String("width") && key != QLatin1String("height")) || slot > 0)
            continue;
        const auto match = lengths.match(entry.mid(eq + 1).trimmed());
        if (!match.hasMatch())
            continue;
        const double number = match.captured(1).toDouble() * pixelsPerUnit(match.captured(2));
        if (std::isfinite(number) && number > 0)
            slot = number;
    }
    return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

QSizeF declaredPageSize(const QByteArray &chapter)
{
    static const QRegularExpression metaTag(QStringLiteral("<meta\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression graphicTag(QStringLiteral("<(svg|img)\\b[^>]*>"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(chapter);
    auto metas = metaTag.globalMatch(text);
    while (metas.hasNext()) {
        const auto attributes = parseTagAttributes(metas.next().captured(0));
        if (attributes.value(QStringLiteral("name")).compare(QLatin1String("viewport"), Qt::CaseInsensitive) != 0)
            continue;
        const QSizeF size = viewportContentSize(attributes.value(QStringLiteral("content")));
        if (!size.isEmpty())
            return size;
    }
    const auto graphic = graphicTag.match(text);
    if (graphic.hasMatch() && graphic.captured(1).compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return viewBoxSize(parseTagAttributes(graphic.captured(0)).value(QStringLiteral("viewbox")));
    return {};
}

BookStatisticsData getBookStatistics(QUrl source, QMap<QString, ManifestContents> manifest,
                                     const QList<QString> &chapterPaths, const std::function<bool()> &shouldStop)
{
    qCDebug(lcEpub) << "Calculating book statistics for source:" << source.toString();
    QElapsedTimer timer;
    timer.start();
    BookStatisticsData data;
    Helpers::QZipReader zip(source.toLocalFile(), QIODevice::ReadOnly);
    if (!zip.isReadable()) {
        qCWarning(lcEpub) << "Error: Cannot read EPUB file:" << source;
        return data;
    }
    // The first manifest item of each path, looked up once rather than by
    // walking the manifest for every chapter.
    QHash<QString, ManifestContents> items;
    items.reserve(manifest.size());
    for (const ManifestContents &item : std::as_const(manifest)) {
        if (!items.contains(item.href))
            items.insert(item.href, item);
    }
    QHash<QString, qint64> sizes;
    for (const Helpers::QZipReader::FileInfo &info : zip.fileInfoList())
        sizes.insert(info.path, info.size);
    for (const QString &chapterPath : chapterPaths) {
        if (shouldStop && shouldStop())
            break;
        // The figures are those of what the reader shows: a fallback where
        // the entry gives way to one.
        ManifestContents item = items.value(chapterPath);
        if (item.href.isEmpty())
            item.href = chapterPath;
        const auto [shown, kind] = shownSpineItem(manifest, item, [&zip, &sizes](const QString &path) {
            const qint64 size = sizes.value(path, 0);
            if (size <= 0 || size > MaxChapterMarkupSize)
                return QByteArray();
            const MarkupShare share(size);
            return zip.fileData(path, MaxChapterMarkupSize);
        });
        const QString &path = shown.href;
        // One chapter at a time, within the bound and the budget that the
        // reading of chapters keeps too: an oversized one counts nothing.
        const qint64 size = sizes.value(path, 0);
        if (size > MaxChapterMarkupSize) {
            qCWarning(lcEpub).noquote() << tooLargeText(path, size);
            data.characterCounts.append(0);
            data.declaredSizes.append(QSizeF());
            continue;
        }
        const MarkupShare share(size);
        const QByteArray bytes = zip.fileData(path, MaxChapterMarkupSize);
        const QString &mediaType = shown.mediaType;
        // A picture in the spine has no text; its page is the picture's size.
        if (kind == SpineItemKind::Picture || kind == SpineItemKind::Unshowable) {
            data.characterCounts.append(0);
            data.declaredSizes.append(kind == SpineItemKind::Picture ? pictureSize(bytes) : QSizeF());
            continue;
        }
        const bool isXhtml = Utils::isXhtmlMimeType(mediaType);
        const quint64 count = quint64(chapterPlainText(bytes, isXhtml).size());
        data.characterCounts.append(count);
        data.totalCharacters += count;
        data.declaredSizes.append(declaredPageSize(bytes));
    }
    zip.close();
    qCDebug(lcEpub) << "Finished counting characters in: " << timer.elapsed() << " ms" << "\n character counts: "
                    << data.characterCounts << "\n total: " << data.totalCharacters;
    return data;
}

} // namespace EpubUtils
