#include "coreutils.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "qzip/qzip.h"
#include "readerlayers.h"
#include "utils.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QWaitCondition>

#include <cmath>

#include <algorithm>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace EpubUtils {

namespace {

QMutex budgetMutex;
QWaitCondition budgetReleased;
qint64 budgetUsed = 0;
// Readers in the foreground waiting for their share; background ones wait
// until there are none.
int foregroundWaiting = 0;
// A share past this has its freed memory handed back to the system.
constexpr qint64 TrimAfter = qint64(4) << 20;

} // namespace

MarkupShare::MarkupShare(qint64 bytes, Priority priority)
    : m_bytes(std::clamp<qint64>(bytes, 0, ChapterMarkupBudget))
{
    if (m_bytes == 0)
        return;
    QMutexLocker lock(&budgetMutex);
    const auto full = [this] { return budgetUsed > 0 && budgetUsed + m_bytes > ChapterMarkupBudget; };
    if (priority == Background) {
        while (foregroundWaiting > 0 || full())
            budgetReleased.wait(&budgetMutex);
    } else if (full()) {
        ++foregroundWaiting;
        while (full())
            budgetReleased.wait(&budgetMutex);
        --foregroundWaiting;
        // Background readers held back for this one may go on now.
        budgetReleased.wakeAll();
    }
    budgetUsed += m_bytes;
}

MarkupShare::~MarkupShare()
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
    QMutexLocker lock(&budgetMutex);
    budgetUsed -= m_bytes;
    budgetReleased.wakeAll();
}

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

QString tooLargeText(const QString &path, qint64 size)
{
    return QStringLiteral("Chapter is too large to show: %1 (%2 MB of text; chapters of up to %3 MB are shown)")
        .arg(path, megabytes(size), megabytes(MaxChapterMarkupSize));
}

// What a file of the book that is not a document may be, at most: a style
// sheet is rewritten as markup is, everything else is served as stored.
qint64 entryBound(const QString &mediaType)
{
    return bareMediaType(mediaType) == QLatin1String("text/css") ? MaxChapterMarkupSize : MaxResourceSize;
}

// Whether the engine may read an entry served under `mediaType` as a style
// sheet: a document in quirks mode takes a style sheet of its own origin
// whatever its type says, so every entry but pictures, sounds, films and
// fonts (whose bytes are no CSS to filter) is.
bool isStyleSheetAsServed(const QString &mediaType)
{
    const QString type = bareMediaType(mediaType);
    for (const char *binary : {"image/", "audio/", "video/", "font/"}) {
        if (type.startsWith(QLatin1String(binary)))
            return false;
    }
    return !type.contains(QLatin1String("font")) && !type.contains(QLatin1String("opentype"))
           && !type.contains(QLatin1String("woff"));
}

// A book's styles as they are served: without what makes the engine's
// compositor draw boxes into surfaces of their own. Empty when a document
// is made of nothing else.
QByteArray servedStyles(const QByteArray &bytes, DocumentSyntax syntax)
{
    if (!ReaderLayers::holds(ReaderLayers::SurfaceStyles))
        return bytes;
    return syntax == DocumentSyntax::None ? withoutSurfaceStyles(bytes) : withoutSurfaceStylesInDocument(bytes, syntax);
}

QString tooLargeEntryText(const QString &path, const QString &mediaType, qint64 size)
{
    const QString type = bareMediaType(mediaType);
    const QString bound = megabytes(entryBound(mediaType));
    if (type.startsWith(QLatin1String("image/")))
        return QStringLiteral("Picture is too large to show: %1 (%2 MB; pictures of up to %3 MB are shown)")
            .arg(path, megabytes(size), bound);
    if (type.startsWith(QLatin1String("audio/")))
        return QStringLiteral("Sound is too large to play: %1 (%2 MB; sounds of up to %3 MB are played)")
            .arg(path, megabytes(size), bound);
    if (type.startsWith(QLatin1String("video/")))
        return QStringLiteral("Video is too large to play: %1 (%2 MB; videos of up to %3 MB are played)")
            .arg(path, megabytes(size), bound);
    return QStringLiteral("File is too large to serve: %1 (%2 MB; files of up to %3 MB are served)")
        .arg(path, megabytes(size), bound);
}

// A document nested past the reader's bound is neither parsed nor shown.
// End tags of names no element of the document opens are dropped by every
// HTML parser, but the engine's walks all its open elements for each one
// first: three million of them under 250 levels held a renderer for half a
// minute on an idle machine. The engine is served the document without them.
QByteArray withoutEndTagsNothingOpened(const QByteArray &document, DocumentSyntax syntax)
{
    return syntax == DocumentSyntax::Html ? Private::withoutIgnoredEndTags(document) : document;
}

bool nestedTooDeeply(const QByteArray &document, DocumentSyntax syntax, const QString &path)
{
    if (nestingDepth(document, syntax) <= MaxNestingDepth)
        return false;
    qCWarning(lcEpub).noquote() << "Document nests its elements more than" << MaxNestingDepth
                                << "levels deep, not shown:" << path;
    return true;
}

// How much of a picture is read to find the size it declares: most headers
// lie in its first bytes, a JPEG's behind its other segments (a camera's
// thumbnail, a colour profile), which real pictures keep well inside the
// larger bound.
constexpr qint64 PictureHeadBytes = qint64(64) << 10;
constexpr qint64 MaxPictureHeadBytes = qint64(1) << 20;

// The size the picture at `path` (of `size` bytes) declares, read from its
// first bytes; `sized` tells whether those are a picture's of a kind whose
// header declares its size, found or not.
QSize headerPictureSize(EpubArchive &archive, const QString &path, qint64 size, bool *sized = nullptr)
{
    QByteArray head = archive.fileHead(path, PictureHeadBytes);
    QSize declared = declaredPictureSize(head);
    if (declared.isEmpty() && startsAsSizedPicture(head) && size > head.size())
        declared = declaredPictureSize(head = archive.fileHead(path, MaxPictureHeadBytes));
    if (sized)
        *sized = startsAsSizedPicture(head);
    return declared;
}

QString refusedUnreadText(const QString &path, const ReadCost &cost)
{
    QString text = QStringLiteral("Not read, past what its chapter may pull in: %1 (%2 MB")
                       .arg(path, megabytes(cost.bytes));
    if (cost.pixels > 0)
        text += QStringLiteral(", %1 million pixels").arg(QString::number(double(cost.pixels) / 1e6, 'f', 1));
    return text + QLatin1Char(')');
}

// Asks the read's admission whether the entry at `path` may be read to be
// served, before it is inflated: by its declared size, and for what is not a
// document or a style sheet, by the pixels it declares where it is a
// picture. A picture of a kind that declares its size, whose first bytes do
// not tell it, is refused: the engine would find out only by decoding it.
// Empty when the read goes on, else the error it answers.
QString refusedBeforeReading(const ReadEpubArchiveOptions &options, EpubArchive &archive, const QString &path,
                             qint64 size, bool document, bool styleSheet)
{
    if (!options.admission.admit)
        return QString();
    ReadCost cost{qMax<qint64>(size, 0), 0, styleSheet};
    if (!document && !styleSheet) {
        bool sized = false;
        const QSize declared = headerPictureSize(archive, path, size, &sized);
        if (sized && declared.isEmpty())
            return QStringLiteral("Picture whose header does not tell its size, not read: %1").arg(path);
        cost.pixels = qint64(declared.width()) * declared.height();
    }
    if (options.admission.admit(cost))
        return QString();
    qCWarning(lcEpub).noquote() << refusedUnreadText(path, cost);
    return refusedUnreadText(path, cost);
}

const QString resourcePrefix = QStringLiteral("qrc:/qt/qml/EpubReader/resources/");

QByteArray styleLink(const QString &file)
{
    return QStringLiteral("\n<link xmlns=\"http://www.w3.org/1999/xhtml\" rel=\"stylesheet\" type=\"text/css\" "
                          "href=\"%1%2\"/>")
        .arg(resourcePrefix, file)
        .toUtf8();
}

// The reader's guard over what the compositor would draw apart, first of
// the document's styles: its layer is then the document's first.
QByteArray guardLink()
{
    return ReaderLayers::holds(ReaderLayers::StyleGuard) ? styleLink(QStringLiteral("Paperloom-guard.css"))
                                                         : QByteArray();
}

// The same guard ahead of everything an XML document holds before its root:
// the engine takes the style sheets of the prolog's instructions (and of a
// doctype's subset) before those of the head, so a book's instruction there
// would otherwise bring the document's first layer.
QByteArray guardInstruction()
{
    return ReaderLayers::holds(ReaderLayers::StyleGuard)
               ? QStringLiteral("<?xml-stylesheet type=\"text/css\" href=\"%1Paperloom-guard.css\"?>\n")
                     .arg(resourcePrefix)
                     .toUtf8()
               : QByteArray();
}

QByteArray styleBlock(bool isFixedLayout)
{
    QByteArray block = guardLink();
    if (!isFixedLayout)
        block += styleLink(QStringLiteral("Paperloom-before.css"));
    block += styleLink(QStringLiteral("Paperloom-common.css"));
    return block;
}

// What goes last in a chapter's head. The reader's scripts are not in the
// chapter: the engine injects them into the chapter's frame, in a script
// world of their own (ReaderPageScripts). A chapter of the fixed form is
// marked so, for them to add what fixed-layout pages need; a flowing one
// gets the style sheet that comes after the book's own.
QByteArray tailBlock(bool isFixedLayout)
{
    if (isFixedLayout)
        return QByteArrayLiteral("\n<meta xmlns=\"http://www.w3.org/1999/xhtml\" name=\"paperloom-form\" "
                                 "content=\"fixed\"/>\n");
    return styleLink(QStringLiteral("Paperloom-after.css")) + '\n';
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

// `refused` tells whether the HTML parser refused the chapter (see
// MaxParsedTreeBytes): the reader shows the notice in its place.
QMap<int, QString> chapterParagraphs(const QByteArray &bytes, bool isXhtml, bool *refused)
{
    *refused = false;
    if (isXhtml) {
        QString error;
        auto paragraphs = Private::extractParagraphsFromXhtml(bytes, &error);
        if (error.isEmpty())
            return paragraphs;
        // What follows an XML error would be lost: read the chapter as HTML.
        qCWarning(lcEpub) << "Chapter is not well-formed XHTML, reading its paragraphs as HTML:" << error;
    }
    return Private::extractParagraphsFromHtml(bytes, refused);
}

QString chapterPlainText(const QByteArray &bytes, bool isXhtml)
{
    if (isXhtml) {
        QString error;
        QString text = Private::extractPlainTextFromXhtml(bytes, &error);
        if (error.isEmpty())
            return text;
    }
    // A chapter the parser refuses reads as one without text: it counts
    // nothing, as the notice shown in its place holds nothing of it.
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
                                    tailBlock(isFixedLayout), guardInstruction());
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
        // The first entry of each form answers for it.
        const QString canonical = canonicalEntryName(info.path);
        if (!m_canonicalNames.contains(canonical))
            m_canonicalNames.insert(canonical, info.path);
    }
}

QString EpubArchive::entryNameLocked(const QString &path) const
{
    if (m_paths.contains(path))
        return path;
    return m_canonicalNames.value(canonicalEntryName(path));
}

qint64 EpubArchive::entrySize(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    openLocked();
    return m_sizes.value(entryNameLocked(path), -1);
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
    return !entryNameLocked(path).isEmpty();
}

QString EpubArchive::readableEntryLocked(const QString &path)
{
    openLocked();
    if (!m_zip || !m_zip->isReadable())
        return QString();
    return entryNameLocked(path);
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
        const QString name = readableEntryLocked(path);
        if (name.isEmpty())
            return QByteArray();
        packed = m_zip->packedData(name, maxSize);
    }
    // Inflating and checking need no device: readers on other threads go on
    // meanwhile.
    return Helpers::QZipReader::unpack(packed);
}

QByteArray EpubArchive::fileHead(const QString &path, qint64 bytes)
{
    Helpers::QZipReader::PackedEntry packed;
    {
        QMutexLocker lock(&m_mutex);
        const QString name = readableEntryLocked(path);
        if (name.isEmpty())
            return QByteArray();
        packed = m_zip->packedHead(name, bytes);
    }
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
    // The folders, as everything before the last "/" (none without one).
    const auto folderOf = [](const QString &path) {
        return QStringView(path).left(qMax<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
    };
    if (folderOf(shownPath) != folderOf(options.chapterPath))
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
    // Text that flows, which the book asks to be centred across the page:
    // the page's scripts and style centre it (a page of fixed layout is
    // placed by its spread instead).
    const bool flows = itemFlowing || (!itemFixed && !options.isFixedLayout);
    if (options.itemCentred && flows)
        marks += xhtmlMeta + "name=\"paperloom-align-x\" content=\"center\"/>";
    return marks;
}

// A spine entry as the reader shows it: a document with the reader's
// style sheets and marks, or a page of the reader's own for a picture, a drawing, or a
// part that cannot be shown. With textOnly, only its paragraphs, read the
// same way: nothing is made into a page.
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
    }, [&archive](const QString &path) { return archive.contains(path); });
    SpineItemKind kind = shownKind;
    QByteArray source;
    QSizeF pictureSize;
    // Documents and drawings are bounded and take their share of the budget
    // before they are inflated, as every document the book serves; so is a
    // picture, read only for its size.
    const bool markup = kind == SpineItemKind::Document || kind == SpineItemKind::Svg;
    // Looked up once: the size of an entry the archive lacks is -1.
    const qint64 stored = kind != SpineItemKind::Unshowable ? archive.entrySize(shown.href) : -1;
    qint64 size = qMax<qint64>(stored, 0);
    if (markup && size > MaxChapterMarkupSize) {
        node.error = tooLargeText(shown.href, size);
        node.statusCode = 413;
        return node;
    }
    const bool readable = markup || size <= MaxResourceSize;
    // A picture's page needs only its size: its header is read, not the
    // picture (the page asks for that, counted as every file it asks for).
    if (kind == SpineItemKind::Picture)
        size = readable ? qMin(size, MaxPictureHeadBytes) : 0;
    if (markup && !options.textOnly) {
        const QString refused = refusedBeforeReading(options, archive, shown.href, size, true, false);
        if (!refused.isEmpty()) {
            node.error = refused;
            node.statusCode = 413;
            return node;
        }
    }
    // The chapter's narration is read with it, in the same share.
    qint64 smilSize = options.smilPath.isEmpty() ? 0 : qMax<qint64>(archive.entrySize(options.smilPath), 0);
    if (smilSize > MaxBookDocumentSize) {
        qCWarning(lcEpub).noquote() << "The media overlay is too large, the chapter is read without it:"
                                    << options.smilPath << megabytes(smilSize) << "MB";
        smilSize = -1;
    }
    const MarkupShare share(size + qMax<qint64>(smilSize, 0));
    if (options.textOnly && kind == SpineItemKind::Picture) {
        // A picture has no text: it is not read.
    } else if (kind == SpineItemKind::Picture && !readable) {
        // Its page is made without its size; the picture itself is refused
        // when the page asks for it.
        qCWarning(lcEpub).noquote() << tooLargeEntryText(shown.href, shown.mediaType, archive.entrySize(shown.href));
    } else if (kind == SpineItemKind::Picture) {
        if (stored > 0)
            pictureSize = QSizeF(headerPictureSize(archive, shown.href, stored));
        if (pictureSize.isEmpty())
            pictureSize = QSizeF();
        if (pictureSize.isEmpty() && (stored <= 0 || archive.fileHead(shown.href, 1).isEmpty())) {
            qCWarning(lcEpub) << "Spine entry missing or empty, shown as a part that cannot be shown:" << shown.href;
            kind = SpineItemKind::Unshowable;
        }
    } else if (kind != SpineItemKind::Unshowable) {
        if (stored >= 0)
            source = archive.fileData(shown.href, MaxChapterMarkupSize);
        if (source.isEmpty()) {
            qCWarning(lcEpub) << "Spine entry missing or empty, shown as a part that cannot be shown:" << shown.href;
            kind = SpineItemKind::Unshowable;
        }
    } else {
        qCWarning(lcEpub) << "Spine entry of a type that cannot be shown:" << item.href << item.mediaType;
    }
    if (!options.smilPath.isEmpty() && smilSize >= 0 && !options.textOnly) {
        const QByteArray smil = archive.fileData(options.smilPath, MaxBookDocumentSize);
        if (!smil.isEmpty())
            node.smilEntries = parseSmilContent(options.smilPath, smil, item.href);
    }
    const bool fixedPage = options.itemLayout.isEmpty() ? options.isFixedLayout
                                                        : options.itemLayout == QLatin1String("pre-paginated");
    // Fixed-layout pages carry the fixed form of the reader's blocks, and so
    // does every page of a fixed-layout book (the view sizes them alike).
    const bool fixedForm = fixedPage || options.isFixedLayout;
    QByteArray page;
    QString mediaType = QStringLiteral("application/xhtml+xml");
    const bool withParagraphs = options.textOnly || options.withParagraphs;
    QMap<int, QString> paragraphs;
    switch (kind) {
    case SpineItemKind::Document: {
        const QString declared = bareMediaType(shown.mediaType);
        mediaType = servedMediaType(spineItemKind(declared, QString()) == SpineItemKind::Document
                                        ? declared : mediaTypeForPath(shown.href));
        // Decoded once, by the encoding it has: the paragraphs are read from
        // the UTF-8 the page is served as, and the policy placed in it.
        const QByteArray document = Private::documentAsUtf8(source, documentSyntaxForMediaType(mediaType));
        if (nestedTooDeeply(document, documentSyntaxForMediaType(mediaType), shown.href)) {
            mediaType = QStringLiteral("application/xhtml+xml");
            if (!options.textOnly)
                page = noticePage(tooLargeChapterNotice(), options.viewportSize);
            break;
        }
        bool refused = false;
        if (withParagraphs)
            paragraphs = chapterParagraphs(document, Utils::isXhtmlMimeType(mediaType), &refused);
        if (refused) {
            qCWarning(lcEpub).noquote() << "Chapter refused by the chapter-text parser, not shown:" << shown.href;
            mediaType = QStringLiteral("application/xhtml+xml");
            if (!options.textOnly)
                page = noticePage(tooLargeChapterNotice(), options.viewportSize);
            break;
        }
        if (!options.textOnly) {
            page = servedStyles(withEngineCssNamesInDocument(
                                    withoutEndTagsNothingOpened(document, documentSyntaxForMediaType(mediaType))),
                                documentSyntaxForMediaType(mediaType));
            if (page.isEmpty())
                page = noticePage(tooLargeChapterNotice(), options.viewportSize);
        }
        break;
    }
    case SpineItemKind::Svg: {
        // Its styles are guarded as the engine reads them: decoded first.
        const QByteArray drawing = Private::documentAsUtf8(source, DocumentSyntax::Xml);
        if (nestedTooDeeply(drawing, DocumentSyntax::Xml, shown.href)) {
            if (!options.textOnly)
                page = noticePage(tooLargeChapterNotice(), options.viewportSize);
            break;
        }
        page = servedStyles(withEngineCssNamesInDocument(drawing), DocumentSyntax::Xml);
        page = page.isEmpty() ? noticePage(tooLargeChapterNotice(), options.viewportSize) : svgPage(page, fixedPage);
        if (withParagraphs) {
            bool refused = false;
            paragraphs = chapterParagraphs(page, true, &refused);
            if (refused) {
                qCWarning(lcEpub).noquote() << "Drawing refused by the chapter-text parser, not shown:" << shown.href;
                page = options.textOnly ? QByteArray() : noticePage(tooLargeChapterNotice(), options.viewportSize);
            }
        }
        break;
    }
    case SpineItemKind::Picture:
        if (options.textOnly)
            break;
        page = picturePage(relativeUrl(options.chapterPath, shown.href) + QLatin1Char('?') + pictureQuery(),
                           pictureSize, fixedPage);
        break;
    case SpineItemKind::Unshowable:
        if (!options.textOnly)
            page = unshowablePage(options.viewportSize);
        break;
    }
    if (withParagraphs)
        node.paragraphData = CoreUtils::calculateSentenceOffsetsAndPlainText(paragraphs, options.languageCode);
    node.mimeType = mediaType;
    node.statusCode = 200;
    if (options.textOnly)
        return node;
    DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
    if (syntax == DocumentSyntax::None)
        syntax = guessDocumentSyntax(page);
    page = Private::prepareDocument(page, syntax, options.scriptNonce,
                                    styleBlock(fixedForm) + pageMarks(options, shown.href),
                                    tailBlock(fixedForm), guardInstruction());
    node.content = page;
    return node;
}

} // namespace

QString pictureQuery()
{
    return QStringLiteral("paperloom-picture");
}

QString styleSheetQuery()
{
    return QStringLiteral("paperloom-style");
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
    if (options.isSpineItem && !options.asStyleSheet)
        return readSpineItem(options, *archive);
    if (options.textOnly) {
        // Only chapters of the spine have paragraphs.
        node.error = QStringLiteral("Not a chapter of the book: ") + options.chapterPath;
        node.statusCode = 404;
        return node;
    }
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
    if (!options.asStyleSheet && declared.startsWith(QLatin1String("image/")) && !isEngineImageType(declared)
        && !item.fallback.isEmpty()) {
        const ManifestContents shown = followFallbacks(options.manifest, item, [](const ManifestContents &candidate) {
            return isEngineImageType(candidate.mediaType);
        });
        if (shown.href != item.href && archive->contains(shown.href)) {
            item = shown;
            path = shown.href;
        }
    }
    // What the engine asked for as a style sheet is read as one: in a
    // document of quirks mode it takes one whatever its type says.
    const QString mediaType =
        options.asStyleSheet ? QStringLiteral("text/css")
                             : servedMediaType(bareMediaType(item.mediaType.isEmpty() ? mediaTypeForPath(path)
                                                                                      : item.mediaType));
    // Every document of the book, in the spine or not, carries the policy:
    // any of them can be shown in a frame beside the reader.
    const DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
    // Every file is bounded and takes its share of the budget before it is
    // inflated: documents as chapters are, pictures, sounds and the rest by
    // what real books hold.
    const bool document = syntax != DocumentSyntax::None;
    const qint64 bound = document ? MaxChapterMarkupSize : entryBound(mediaType);
    const qint64 size = archive->entrySize(path);
    if (size > bound) {
        node.error = document ? tooLargeText(path, size) : tooLargeEntryText(path, mediaType, size);
        node.statusCode = 413;
        return node;
    }
    const QString refused = refusedBeforeReading(options, *archive, path, size, document,
                                                 mediaType == QLatin1String("text/css"));
    if (!refused.isEmpty()) {
        node.error = refused;
        node.statusCode = 413;
        return node;
    }
    const MarkupShare share(size);
    QByteArray bytes = archive->fileData(path, bound);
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
    // Guarded as the engine reads it: decoded by the encoding it has and
    // served as the UTF-8 it was made into.
    if (document)
        bytes = Private::documentAsUtf8(bytes, syntax);
    else if (mediaType == QLatin1String("text/css"))
        bytes = Private::styleSheetAsUtf8(bytes);
    if (document && nestedTooDeeply(bytes, syntax, path)) {
        node.error = QStringLiteral("Document nested too deeply to show: ") + path;
        node.statusCode = 413;
        return node;
    }
    if (mediaType == QLatin1String("text/css"))
        bytes = withEngineCssNames(bytes);
    if (document)
        bytes = servedStyles(withEngineCssNamesInDocument(withoutEndTagsNothingOpened(bytes, syntax)), syntax);
    else if (isStyleSheetAsServed(mediaType))
        bytes = servedStyles(bytes, DocumentSyntax::None);
    if (document && bytes.isEmpty()) {
        node.error = QStringLiteral("Document whose styles are past what the reader reads: ") + path;
        node.statusCode = 413;
        return node;
    }
    // A document shown in a frame of a chapter (or an object) comes with the
    // reader's guard over what the compositor would draw apart, as chapters
    // do: first in its head, and ahead of its prolog.
    node.content = document ? Private::prepareDocument(bytes, syntax, options.scriptNonce,
                                                       guardLink(), QByteArray(), guardInstruction())
                            : bytes;
    node.mimeType = mediaType;
    node.statusCode = 200;
    return node;
}

QSizeF viewportContentSize(const QString &content)
{
    double width = 0;
    double height = 0;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // A viewport's sizes are numbers of pixels, not CSS lengths: whatever
    // follows the number ("px", "mm", "em") is ignored, as the engine
    // ignores it, so that a page reads as large as the engine draws it.
    static const QRegularExpression lengths(QStringLiteral("^([0-9]*\\.?[0-9]+)"));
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
        const double number = match.captured(1).toDouble();
        if (std::isfinite(number) && number > 0)
            slot = number;
    }
    return width > 0 && height > 0 ? QSizeF(width, height) : QSizeF();
}

namespace {

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The length of the tag name `name` (ASCII, lower case) at `at`, followed by
// no word character, ignoring case as a case-insensitive regular expression
// over the decoded text would (where an "s" also matches U+017F); -1 when
// another name stands there.
qsizetype tagNameAt(const QByteArray &d, qsizetype at, QByteArrayView name)
{
    qsizetype i = at;
    for (const char c : name) {
        if (i < d.size() && (d.at(i) == c || d.at(i) == c - ('a' - 'A'))) {
            ++i;
        } else if (c == 's' && i + 1 < d.size() && d.at(i) == '\xC5' && d.at(i + 1) == '\xBF') {
            i += 2;
        } else {
            return -1;
        }
    }
    return i < d.size() && isWordByte(d.at(i)) ? -1 : i - at;
}

// The next tag from `from` on whose name is one of `names`, to its ">", as
// "<(name|...)\b[^>]*>" finds it ignoring case: its text, and which name.
// Read in the document's UTF-8, with no copy of it as text; `from` moves past
// the tag.
std::optional<std::pair<QString, int>> nextTag(const QByteArray &d, qsizetype &from,
                                               std::initializer_list<QByteArrayView> names)
{
    for (qsizetype p = d.indexOf('<', from); p >= 0; p = d.indexOf('<', p + 1)) {
        int which = 0;
        for (const QByteArrayView name : names) {
            const qsizetype length = tagNameAt(d, p + 1, name);
            if (length >= 0) {
                const qsizetype close = d.indexOf('>', p + 1 + length);
                if (close < 0)
                    return std::nullopt; // no tag can end further on either
                from = close + 1;
                return std::make_pair(QString::fromUtf8(d.constData() + p, close + 1 - p), which);
            }
            ++which;
        }
    }
    return std::nullopt;
}

} // namespace

QSizeF declaredPageSize(const QByteArray &chapter)
{
    qsizetype from = 0;
    while (const auto meta = nextTag(chapter, from, {"meta"})) {
        const auto attributes = parseTagAttributes(meta->first);
        if (attributes.value(QStringLiteral("name")).compare(QLatin1String("viewport"), Qt::CaseInsensitive) != 0)
            continue;
        const QSizeF size = viewportContentSize(attributes.value(QStringLiteral("content")));
        if (!size.isEmpty())
            return size;
    }
    from = 0;
    const auto graphic = nextTag(chapter, from, {"svg", "img"});
    if (graphic && graphic->second == 0)
        return viewBoxSize(parseTagAttributes(graphic->first).value(QStringLiteral("viewbox")));
    return {};
}

BookStatisticsData getBookStatistics(QUrl source, QMap<QString, ManifestContents> manifest,
                                     const QList<QString> &chapterPaths, const std::function<bool()> &shouldStop,
                                     qint64 timeBudgetMs)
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
    // The rate of characters to bytes of the chapters counted, for those
    // the time bound leaves unread.
    quint64 countedBytes = 0;
    quint64 countedCharacters = 0;
    QList<qsizetype> estimated;
    QList<qint64> estimatedSizes;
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
            const MarkupShare share(size, MarkupShare::Background);
            return zip.fileData(path, MaxChapterMarkupSize);
        }, [&sizes](const QString &path) { return sizes.contains(path); });
        const QString &path = shown.href;
        // One chapter at a time, within the bound and the budget that the
        // reading of chapters keeps too: an oversized one counts nothing.
        const qint64 size = sizes.value(path, 0);
        // A picture in the spine has no text; its page is the size its
        // header declares (the picture is not read).
        if (kind == SpineItemKind::Picture || kind == SpineItemKind::Unshowable) {
            QSize declared;
            if (kind == SpineItemKind::Picture) {
                const auto head = [&zip, &path](qint64 bytes) {
                    return Helpers::QZipReader::unpack(zip.packedHead(path, bytes));
                };
                const QByteArray first = head(PictureHeadBytes);
                declared = declaredPictureSize(first);
                if (declared.isEmpty() && startsAsSizedPicture(first) && size > first.size())
                    declared = declaredPictureSize(head(MaxPictureHeadBytes));
            }
            data.characterCounts.append(0);
            data.declaredSizes.append(declared.isEmpty() ? QSizeF() : QSizeF(declared));
            continue;
        }
        if (size > MaxChapterMarkupSize) {
            qCWarning(lcEpub).noquote() << tooLargeText(path, size);
            data.characterCounts.append(0);
            data.declaredSizes.append(QSizeF());
            continue;
        }
        if (timer.elapsed() >= timeBudgetMs) {
            if (estimated.isEmpty()) {
                qCWarning(lcEpub).noquote() << "Book statistics out of time after" << timer.elapsed() << "ms:"
                                            << data.characterCounts.size() << "of" << chapterPaths.size()
                                            << "chapters counted, the rest estimated from their size";
            }
            estimated.append(data.characterCounts.size());
            estimatedSizes.append(size);
            data.characterCounts.append(0);
            data.declaredSizes.append(QSizeF());
            continue;
        }
        const MarkupShare share(size, MarkupShare::Background);
        const QByteArray bytes = zip.fileData(path, MaxChapterMarkupSize);
        const QString &mediaType = shown.mediaType;
        const bool isXhtml = Utils::isXhtmlMimeType(mediaType);
        // Counted in the text the reader page shows: decoded once, by the
        // encoding the chapter has.
        const DocumentSyntax syntax = isXhtml ? DocumentSyntax::Xml : DocumentSyntax::Html;
        const QByteArray document = Private::documentAsUtf8(bytes, syntax);
        // What the reader shows of a chapter nested too deeply is a notice.
        // (The HTML parser scans what it reads itself, and refuses it so.)
        const quint64 count = syntax == DocumentSyntax::Xml && nestingDepth(document, syntax) > MaxNestingDepth
                                  ? 0 : quint64(chapterPlainText(document, isXhtml).size());
        data.characterCounts.append(count);
        data.totalCharacters += count;
        data.declaredSizes.append(declaredPageSize(document));
        if (count > 0) {
            countedBytes += quint64(size);
            countedCharacters += count;
        }
    }
    zip.close();
    for (qsizetype i = 0; i < estimated.size(); ++i) {
        const quint64 size = quint64(std::max<qint64>(estimatedSizes.at(i), 0));
        const quint64 count = countedBytes > 0 ? quint64(double(size) * double(countedCharacters) / double(countedBytes))
                                               : size;
        data.characterCounts[estimated.at(i)] = count;
        data.totalCharacters += count;
    }
    qCDebug(lcEpub) << "Finished counting characters in: " << timer.elapsed() << " ms" << "\n character counts: "
                    << data.characterCounts << "\n total: " << data.totalCharacters;
    return data;
}

} // namespace EpubUtils
