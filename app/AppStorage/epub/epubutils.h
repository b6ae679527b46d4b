#pragma once

#include "epubchapterparsenode.h"
#include "pdfbookmarknode.h"
#include "smilchapterentry.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace Helpers {
class QZipReader;
}

// Reading EPUB books: the package, media overlays, chapter text, chapter
// preparation for the reader page, navigation documents and statistics.
// Free functions over bytes and paths; they keep no state between calls and
// report problems as warnings or as an error text in what they return.
namespace EpubUtils {

struct ManifestContents
{
    QString id;
    QString href;
    QString mediaType;
    QString mediaOverlay;
    // The id of the item to show instead where this one's type cannot be.
    QString fallback;
    // The item's properties as written (blank-separated tokens).
    QString properties;
};

enum SpreadPolicy { None = 0, Landscape = 1, Portrait = 2, Both = 3, Auto = 4 };

enum class TocFormat { None = 0, NavDocument = 1, Ncx = 2 };

// How a font of the book is obfuscated (META-INF/encryption.xml).
enum class FontObfuscation { None = 0, Idpf = 1, Adobe = 2 };

struct OpfMetadata
{
    QString error;
    QJsonObject metadata;
    QMap<QString, ManifestContents> manifest;
    QMap<QString, QString> manifestIdsByHref;
    QList<QString> chapterPaths;
    QList<QString> spineIdRefs;
    QList<QString> pageSpreads;
    // Per spine entry, what its itemref says of its own: the layout
    // ("pre-paginated", "reflowable" or empty for the book's) and the spread
    // ("none", "landscape", "portrait", "both", "auto" or empty for the
    // book's).
    QList<QString> itemLayouts;
    QList<QString> itemSpreads;
    // Per spine entry, whether its itemref asks for it to be centred across
    // the page or spread (rendition:align-x-center).
    QList<bool> itemsCentred;
    QString pageProgressionDirection = QStringLiteral("ltr");
    QString tocPath;
    QSharedPointer<PdfBookmarkNode> toc;
    SpreadPolicy spreadPolicy = Auto;
    TocFormat tocFormat = TocFormat::None;
    int spineCfiStep = -1;
    bool isFixedLayout = false;
    bool hasMediaOverlays = false;
    // The book has media overlays, but its narration has nothing to play:
    // the overlays, or every sound file the package lists, are missing.
    bool narrationSoundMissing = false;
    // The package's unique identifier, and every identifier in order.
    QString uniqueIdentifier;
    QStringList identifiers;
    // The page size the package gives fixed-layout pages (rendition:viewport).
    QSizeF viewportSize;
    // How the book asks to be read across its pages (rendition:flow):
    // "paginated", "scrolled-continuous", "scrolled-doc", "auto", or empty
    // where it says nothing.
    QString flow;
    // The classes the book styles its narration with (media:active-class,
    // media:playback-active-class): the element being narrated takes the
    // first, the document's root the second while narration plays. Empty
    // where the book names none (or none the reader may use).
    QString mediaActiveClass;
    QString mediaPlaybackActiveClass;
    // Obfuscated fonts by their path in the archive.
    QMap<QString, FontObfuscation> obfuscatedFonts;
};

// The archive of one loaded book, shared by every chapter read of it: the
// file is opened and its directory read once, on first use, instead of once
// per chapter. Reads from any thread take turns at the file and unpack the
// entries side by side.
class EpubArchive
{
public:
    explicit EpubArchive(const QUrl &bookUrl);
    ~EpubArchive();
    EpubArchive(const EpubArchive &) = delete;
    EpubArchive &operator=(const EpubArchive &) = delete;

    // Whether the book is a local file that could be opened for reading.
    bool isReadable();
    // Whether the archive's directory lists an entry with this path.
    bool contains(const QString &path);
    // An entry's bytes; empty when it is missing or cannot be read, or, with
    // maxSize, when it holds more than that.
    QByteArray fileData(const QString &path);
    QByteArray fileData(const QString &path, qint64 maxSize);
    // An entry's first bytes, at most `bytes` of them, inflating no more:
    // for telling what it is before it is read whole.
    QByteArray fileHead(const QString &path, qint64 bytes);
    // The size the archive's directory gives an entry; -1 when it has none.
    qint64 entrySize(const QString &path);

private:
    void openLocked();
    // The name of the entry `path` asks for: the entry of that exact name,
    // else the one of the same name in its canonical form; empty for none.
    QString entryNameLocked(const QString &path) const;
    // The same, once the archive is open and readable; empty otherwise.
    QString readableEntryLocked(const QString &path);

    QMutex m_mutex;
    const QUrl m_bookUrl;
    bool m_opened = false;
    std::unique_ptr<Helpers::QZipReader> m_zip;
    QSet<QString> m_paths;
    QHash<QString, qint64> m_sizes;
    // Entry names by their canonical form (the first entry of each form).
    QHash<QString, QString> m_canonicalNames;
};

// The markup of one chapter, at most. Real chapters hold well under a few
// megabytes (a whole long novel is about 2 to 5 MB of text), so no book
// reaches this; preparing a chapter costs many times its size (its text,
// paragraphs and sentence offsets), and past this bound it would cost the
// program gigabytes. Larger chapters are refused with a message.
inline constexpr qint64 MaxChapterMarkupSize = qint64(32) << 20;
// What all books' documents (chapters, packages, contents, media overlays)
// and served files hold at the same time while they are read and prepared
// or counted: a reader waits for its share instead of adding to the others.
// Any one entry gets it, alone if it must, and real ones are far too small
// to ever wait.
inline constexpr qint64 ChapterMarkupBudget = qint64(32) << 20;

// What the other documents of a book, and what it serves besides documents,
// may make the program hold. Real books stay far below each bound: the
// package of a book of a few thousand parts is some hundreds of kilobytes,
// a long reference work's contents some thousands of entries, a chapter's
// narration some thousands of clips. Past a bound the part is refused with
// a message, never read: a book whose package is past its bounds cannot
// open at all ("This book is too large to open"); a contents, a list of
// obfuscated fonts or a narration past theirs is left out and the book
// reads without it; a picture, sound or font past its bound is refused as
// a chapter past its own is.
inline constexpr qint64 MaxContainerSize = qint64(1) << 20;
// Each of the package, the navigation document or NCX, the list of
// encrypted files and a media overlay.
inline constexpr qint64 MaxBookDocumentSize = qint64(16) << 20;
// Elements of the package's metadata (a book has tens, a few hundred at most).
inline constexpr int MaxMetadataEntries = 10000;
inline constexpr int MaxManifestItems = 50000;
inline constexpr int MaxSpineItems = 50000;
inline constexpr int MaxContentsEntries = 50000;
// Clips of one media overlay.
inline constexpr int MaxMediaOverlayClips = 50000;
// A picture, sound, video, font or any other file of the book that is not
// a document or a style sheet.
inline constexpr qint64 MaxResourceSize = qint64(64) << 20;

// The error of a book whose package is past its bounds.
QString tooLargeToOpenText();

// The share of ChapterMarkupBudget that one document of a book, or one file
// it serves, holds while it is read and prepared or counted: readers of all
// books wait for their share instead of adding to the others'. A share is
// never more than the whole budget, so that any one entry is read.
// A share taken in the background (the book's statistics, which read every
// chapter) gives way to any reader waiting for a share of its own, so that
// a chapter being opened is never held up by the whole book being counted.
class MarkupShare
{
public:
    enum Priority { Foreground, Background };

    explicit MarkupShare(qint64 bytes, Priority priority = Foreground);
    ~MarkupShare();
    MarkupShare(const MarkupShare &) = delete;
    MarkupShare &operator=(const MarkupShare &) = delete;

private:
    const qint64 m_bytes;
};

// What reading an entry to serve it will make the program and the web
// engine hold, known before anything of it is inflated: the size the
// archive's directory declares, and for a picture the pixels its header
// declares (the engine decodes each to four bytes, whatever the picture is
// packed to).
struct ReadCost
{
    qint64 bytes = 0;
    qint64 pixels = 0;
    bool styleSheet = false;
};

// Whether a read may go on, asked by the read (on its own thread) before it
// inflates the entry, by whoever serves what is read: the book scheme counts
// the cost against the budget of the chapter that asked, and refuses past
// it. Without `admit` every read goes on.
struct ReadAdmission
{
    std::function<bool(const ReadCost &)> admit;
};

struct ReadEpubArchiveOptions
{
    QUrl bookUrl;
    QString chapterPath;
    QString smilPath;
    QString languageCode;
    ManifestContents manifestContents;
    bool isFixedLayout = false;
    // What the entry's itemref says of its layout: "pre-paginated",
    // "reflowable", or empty for the book's.
    QString itemLayout;
    // Whether the entry's itemref asks for it to be centred across the page
    // (rendition:align-x-center).
    bool itemCentred = false;
    bool isSpineItem = false;
    // The entry as a style sheet, whatever the manifest or its name says it
    // is: the engine asked for it as one (styleSheetQuery()).
    bool asStyleSheet = false;
    // Only the paragraphs of a spine entry and their sentences (read-aloud
    // of a chapter not shown): nothing is made into a page, and no media
    // overlay or picture is read.
    bool textOnly = false;
    // Whether a page of the spine comes with its paragraphs and sentences.
    // Reading them is most of the cost of a page, and only read-aloud uses
    // them: a reader that asks for them alone when it needs them
    // (textOnly) serves its pages without.
    bool withParagraphs = true;
    // The manifest, for the fallbacks of what cannot be shown as it is.
    QMap<QString, ManifestContents> manifest;
    // Fonts to de-obfuscate as they are served, and the key they were
    // obfuscated with.
    QMap<QString, FontObfuscation> obfuscatedFonts;
    QString uniqueIdentifier;
    QStringList identifiers;
    // The page size of the package, for pages that declare none.
    QSizeF viewportSize;
    // Random token of the chapters' content security policy, which refuses
    // the book's own scripts (no script of the book knows it).
    QString scriptNonce;
    // The loaded book's open archive; without one the read opens the file.
    std::shared_ptr<EpubArchive> archive;
    // Asked before the entry read to be served is inflated (not for textOnly
    // reads, which serve nothing); a read it refuses answers an error.
    ReadAdmission admission;
};

struct BookStatisticsData
{
    QList<quint64> characterCounts;
    quint64 totalCharacters = 0;
    QList<QSizeF> declaredSizes;
    // Which load of the model the figures belong to.
    quint64 generation = 0;
};

// Deepest level of a table of contents; deeper entries hang at this level.
inline constexpr int MaxTocDepth = 64;

// Package
OpfMetadata parseEpubArchive(QUrl bookUrl);
OpfMetadata parseOpfContents(const QByteArray &opfContents, const QString &opfPath);
QString resolveHref(const QString &basePath, const QString &href);
// The entry an href written in the file at `basePath` names as a URL
// reference does, which is how the page asks for it: from the container's
// root after a leading "/", never climbing above that root.
QString resolveHrefAsUrl(const QString &basePath, const QString &href);
// The form in which two names of one file of the book compare equal: its
// letters in Unicode's composed form (NFC). A name beyond ASCII reaches the
// reader in whichever form its writer chose, and not always the same in the
// zip, the manifest and the chapter. (Percent escapes are not decoded: an
// entry is named as the zip names it.)
QString canonicalEntryName(const QString &path);
QByteArray readFileFromEpub(std::shared_ptr<Helpers::QZipReader> reader, const QString &path);

// Media overlays. With a document's path, only the clips that narrate that
// document: one overlay may narrate several documents of the spine (the
// pages of a spread), each of which keeps its own clips. A clip whose text
// names no document (a bare "#id") is kept.
QList<SmilChapterEntry> parseSmilContent(const QString &smilPath, const QByteArray &smilData,
                                         const QString &documentPath = QString());
qint64 parseClockValue(const QString &value);

// Navigation
QSharedPointer<PdfBookmarkNode> parseEpub3TableOfContents(const QString &tocPath, const QByteArray &contents);
QSharedPointer<PdfBookmarkNode> parseNcxFile(const QString &tocPath, const QByteArray &contents);

// Chapter text
QMap<int, QString> extractParagraphsFromHtml(const QByteArray &chapter);
QMap<int, QString> extractParagraphsFromXhtml(const QByteArray &chapter);
QString extractPlainTextFromXhtml(const QByteArray &chapter);
QString extractPlainTextFromHtml(const QByteArray &chapter);
// A chapter's text as the reader page counts its offsets: every text node
// of the body joined as it stands, with nothing between one block and the
// next. With `blockBreaks`, also the offsets (ascending, each once) where a
// block element or a line break separates the text before from the text
// after, which a reader sees as a space that the joined text does not hold.
QString searchableText(const QByteArray &chapter, bool isXhtml, QList<int> *blockBreaks = nullptr);
QString searchableTextFromXhtml(const QByteArray &chapter, bool &ok, QList<int> *blockBreaks = nullptr);
QString searchableTextFromHtml(const QByteArray &chapter, QList<int> *blockBreaks = nullptr);

// Chapter preparation
EpubChapterParseNode readEpubArchive(const ReadEpubArchiveOptions &options);
// The chapter with the policy and the reader's style sheets and marks (the
// reader's scripts reach the chapter's frame from the engine, not from here).
QByteArray injectScriptsIntoHead(const QByteArray &chapter, bool isFixedLayout, const QString &nonce = QString());
QString mediaTypeForPath(const QString &path);

// Spine entries that are not documents, and fallbacks (epubspineitems.cpp).
enum class SpineItemKind { Document, Svg, Picture, Unshowable };
SpineItemKind spineItemKind(const QString &mediaType, const QString &path);
bool isEngineImageType(const QString &mediaType);
// The query by which the page of a picture in the spine asks for the
// picture itself, not for the page again.
QString pictureQuery();
// The query under which a request the engine made for a style sheet is
// served: as a style sheet, whatever the entry is.
QString styleSheetQuery();
// The media type without its parameters, lower-cased.
QString bareMediaType(const QString &mediaType);
// Whether a media type (or, without a telling one, the path) says plain XML
// (application/xml, text/xml), which may be XHTML or another vocabulary.
bool isPlainXmlType(const QString &mediaType, const QString &path);
// Whether a document's root element is html (XHTML served as plain XML).
bool hasXhtmlRoot(const QByteArray &document);
// Whether a manifest item is marked as needing its own scripts.
bool isScripted(const ManifestContents &item);
// What the reader shows for a spine entry: the item itself, or the first of
// its fallbacks that it can show without the book's scripts, else the first
// it can show at all, and what kind of page that is. An item whose file the
// book lacks cannot be shown, so its fallback stands in for it. `read` gives
// an entry's bytes (empty when it has none), for telling XHTML served as
// plain XML from another vocabulary; `present` whether the book holds an
// entry.
struct ShownSpineItem
{
    ManifestContents item;
    SpineItemKind kind;
};
ShownSpineItem shownSpineItem(const QMap<QString, ManifestContents> &manifest, const ManifestContents &item,
                              const std::function<QByteArray(const QString &)> &read,
                              const std::function<bool(const QString &)> &present);
// The first item of the fallback chain from `item` that `accept` takes, or
// `item` itself when none does.
ManifestContents followFallbacks(const QMap<QString, ManifestContents> &manifest, const ManifestContents &item,
                                 const std::function<bool(const ManifestContents &)> &accept);
// The path `to` relative to the folder of `from`, percent-encoded for a URL.
QString relativeUrl(const QString &from, const QString &to);
// Pages the reader makes for spine entries: a picture, an SVG drawing, a
// part that cannot be shown.
QByteArray picturePage(const QString &source, const QSizeF &size, bool isFixedLayout);
QByteArray svgPage(const QByteArray &svg, bool isFixedLayout);
QByteArray unshowablePage(const QSizeF &size);
// A page of the reader's own that says `text` in place of a part of the
// book; what it says of a chapter past the reader's bounds.
QByteArray noticePage(const QString &text, const QSizeF &size);
QString tooLargeChapterNotice();

// EPUB's own CSS property names given to the engine under names it knows,
// in a style sheet, and in the style elements and attributes of a document
// (its text stays as it is) (epubcssnames.cpp).
QByteArray withEngineCssNames(const QByteArray &css);
QByteArray withEngineCssNamesInDocument(const QByteArray &document);

// What makes the engine draw a box into a surface of its own (filters,
// blending, isolation, will-change, 3D transforms, masks and clip paths)
// left out of a style sheet, a style attribute's declarations, and the style
// elements and attributes of a document, with its declarative shadow roots
// and the style sheets of data: addresses (epubcsssurfaces.cpp). CSS that
// names none of it comes back as it is. A document that keeps making such
// declarations out of what was left, or whose style elements would take
// reading many times over, comes back empty.
QByteArray withoutSurfaceStyles(const QByteArray &css);
QByteArray withoutSurfaceStylesInDeclarations(const QByteArray &declarations);
enum class DocumentSyntax { None, Html, Xml };
QByteArray withoutSurfaceStylesInDocument(const QByteArray &document, DocumentSyntax syntax);
// The document without the elements the engine moves by itself: every tag
// that names a marquee, wherever the bytes spell one, renamed to an element
// the parser builds the same tree for and the engine holds still, and (XML)
// without internal entities whose literal holds references
// (epubenginemotion.cpp). The document itself when it has none.
QByteArray withStillMarquees(const QByteArray &document, DocumentSyntax syntax);

// Font obfuscation (epubfontobfuscation.cpp).
QMap<QString, FontObfuscation> parseEncryption(const QByteArray &encryptionXml);
QByteArray fontObfuscationKey(FontObfuscation method, const QString &uniqueIdentifier, const QStringList &identifiers);
QByteArray deobfuscatedFont(const QByteArray &font, FontObfuscation method, const QByteArray &key);

// Script policy of the documents a book serves: how the web engine parses a
// media type, the type a document is served under, and the document with the
// policy placed before anything of the book that could run.
DocumentSyntax documentSyntaxForMediaType(const QString &mediaType);
DocumentSyntax guessDocumentSyntax(const QByteArray &document);
QString servedMediaType(const QString &mediaType);
QByteArray withScriptPolicy(const QByteArray &document, DocumentSyntax syntax, const QString &nonce);
// The content type a prepared entry is served under: a document's names the
// UTF-8 it was made into.
QByteArray servedContentType(const QString &mediaType);

// How many levels deep the tree of a document's elements goes, as a parser
// of `syntax` builds it (in XML, an element is a level until its own end
// tag; in HTML, by HTML's tree building, in both versions of it that the
// program's parsers follow, with the html, head and body elements HTML
// makes itself; HTML's comments, bogus comments, CDATA sections, attribute
// names and text elements read as its tokenizer reads them), never fewer than the parser
// makes, counted up to `limit` + 1 at most (epubnesting.cpp). The HTML parser's work grows with the square of the
// depth and the engine's layout with it: 200,000 levels packed into a few
// kilobytes kept the chapter-text parser busy for minutes. Real chapters
// nest some tens of levels (the sample books 12 at most; the engine's own
// HTML parser stops nesting at 512), so documents deeper than
// MaxNestingDepth are refused before any parser sees them.
inline constexpr int MaxNestingDepth = 256;
int nestingDepth(QByteArrayView document, DocumentSyntax syntax, int limit = MaxNestingDepth);

// What one parse of a chapter by the chapter-text parser may build, checked
// on what it builds whatever the scan above said (a scan fooled by a form it
// did not read as HTML does has let 300,000 levels through): the parser
// allocates through an arena that counts the bytes and the processor time
// of the parse and abandons it past either, and the tree it built is walked
// for its depth (MaxNestingDepth) and its nodes before anything reads it. A
// chapter past any of them reads as one without text and is shown as the
// reader's notice that it is too large to show. The parser's tree costs
// about twice the markup of real text (the sample books: 2.1 times) and many
// times that of soups of tags (31 MiB of links under 240 levels made 2.6
// GB), so real chapters of some 15 MB of markup still parse within this, and
// no chapter makes any path that parses one (the statistics, a chapter's
// preparation, its sentences, the search) hold more than this beside it.
inline constexpr qint64 MaxParsedTreeBytes = qint64(32) << 20;
inline constexpr qint64 MaxParsedNodes = qint64(1) << 20;
inline constexpr long MaxParseProcessorMs = 5000;

// The size a picture declares in its header (PNG, JPEG, GIF, WebP, BMP,
// AVIF, icons), read from its first bytes alone; empty where they do not
// tell it (epubpicturesize.cpp). For an icon, the largest of its pictures.
QSize declaredPictureSize(QByteArrayView head);
// Whether the first bytes are those of a picture of one of these kinds
// (whose size its header declares).
bool startsAsSizedPicture(QByteArrayView head);

// Statistics
// How long the pass over a whole book may read its chapters. It runs beside
// the reading (nothing waits for it but the figures), one chapter at a time
// within the markup budget; real books are counted in well under a second,
// and one of tens of chapters of megabytes each in some seconds. Chapters
// not reached by then are not read: each counts as many characters as its
// size holds at the rate of the chapters counted (as many as its bytes when
// none was), and declares no page size.
inline constexpr qint64 BookStatisticsTimeBudgetMs = 20000;
// shouldStop, when given, is asked before each chapter; a pass told to stop
// returns what it has counted so far.
BookStatisticsData getBookStatistics(QUrl source, QMap<QString, ManifestContents> manifest,
                                     const QList<QString> &chapterPaths,
                                     const std::function<bool()> &shouldStop = {},
                                     qint64 timeBudgetMs = BookStatisticsTimeBudgetMs);
QSizeF declaredPageSize(const QByteArray &chapter);
// The size a viewport's content gives ("width=600, height=800"): entries
// that cannot be read are left out, the first width and height count, a
// length in CSS's absolute units (mm, cm, in, pt, pc, q) is taken in pixels
// as CSS has them, and one in other units is unreadable. Empty without both.
QSizeF viewportContentSize(const QString &content);

} // namespace EpubUtils

Q_DECLARE_METATYPE(EpubUtils::BookStatisticsData)
Q_DECLARE_METATYPE(EpubUtils::ReadAdmission)
Q_DECLARE_METATYPE(EpubUtils::OpfMetadata)
