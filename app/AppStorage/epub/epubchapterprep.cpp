// A chapter's preparation: a spine entry as the reader shows it (a document
// with the reader's style sheets and marks, a page of its own for a picture,
// a drawing or a part that cannot be shown, or only its paragraphs), and any
// other file of the book served as it is, bounded, decoded and guarded as
// the engine reads it; the media type a file's name gives.
// Takes: the archive (epubarchive.cpp), the bounds and refusals
// (epubchapterprepbounds.cpp), the reader's style sheets
// (epubchapterprepstyles.cpp), what a spine entry shows and the reader's own
// pages (epubspineitems.cpp), the chapter's text (epubchaptertext.cpp), the
// decoding and the placing of the policy (epubdocument*.cpp). Gives:
// readEpubArchive(), mediaTypeForPath(), pictureQuery(), styleSheetQuery(),
// to the book scheme and the reader.

#include "coreutils.h"
#include "epubchapterprep_p.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "utils.h"

#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>

namespace EpubUtils {

using namespace ChapterPrep;

namespace {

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
        // Without what the engine would move by itself, before anything
        // reads it: what is counted is what is served.
        const DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
        const QByteArray document = withStillMarquees(Private::documentAsUtf8(source, syntax), syntax);
        if (nestedTooDeeply(document, syntax, shown.href)) {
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
            page = servedStyles(withEngineCssNamesInDocument(withoutEndTagsNothingOpened(document, syntax)), syntax);
            if (page.isEmpty())
                page = noticePage(tooLargeChapterNotice(), options.viewportSize);
        }
        break;
    }
    case SpineItemKind::Svg: {
        // Its styles are guarded as the engine reads them: decoded first.
        const QByteArray drawing = withStillMarquees(Private::documentAsUtf8(source, DocumentSyntax::Xml),
                                                     DocumentSyntax::Xml);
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
                                    styleBlock(fixedForm) + pageMarks(options, shown.href), tailBlock(fixedForm));
    // A page the reader's guard cannot lead is not shown as the book wrote
    // it, but as the notice.
    if (page.isEmpty()) {
        node.mimeType = QStringLiteral("application/xhtml+xml");
        page = Private::prepareDocument(noticePage(tooLargeChapterNotice(), options.viewportSize),
                                        DocumentSyntax::Xml, options.scriptNonce, styleBlock(fixedForm),
                                        tailBlock(fixedForm));
    }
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
        bytes = withStillMarquees(Private::documentAsUtf8(bytes, syntax), syntax);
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
    node.content = document ? Private::prepareDocument(bytes, syntax, options.scriptNonce, QByteArray(), QByteArray())
                            : bytes;
    if (document && node.content.isEmpty()) {
        node.error = QStringLiteral("Document the reader's guard cannot lead: ") + path;
        node.statusCode = 413;
        return node;
    }
    node.mimeType = mediaType;
    node.statusCode = 200;
    return node;
}

} // namespace EpubUtils
