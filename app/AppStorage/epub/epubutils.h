#pragma once

#include "epubchapterparsenode.h"
#include "pdfbookmarknode.h"
#include "smilchapterentry.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>
#include <QtCore/QSizeF>
#include <QtCore/QString>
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
};

enum SpreadPolicy { None = 0, Landscape = 1, Portrait = 2, Both = 3, Auto = 4 };

enum class TocFormat { None = 0, NavDocument = 1, Ncx = 2 };

struct OpfMetadata
{
    QString error;
    QJsonObject metadata;
    QMap<QString, ManifestContents> manifest;
    QMap<QString, QString> manifestIdsByHref;
    QList<QString> chapterPaths;
    QList<QString> spineIdRefs;
    QList<QString> pageSpreads;
    QString pageProgressionDirection = QStringLiteral("ltr");
    QString tocPath;
    QSharedPointer<PdfBookmarkNode> toc;
    SpreadPolicy spreadPolicy = Auto;
    TocFormat tocFormat = TocFormat::None;
    int spineCfiStep = -1;
    bool isFixedLayout = false;
    bool hasMediaOverlays = false;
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
    // An entry's bytes; empty when it is missing or cannot be read.
    QByteArray fileData(const QString &path);

private:
    void openLocked();

    QMutex m_mutex;
    const QUrl m_bookUrl;
    bool m_opened = false;
    std::unique_ptr<Helpers::QZipReader> m_zip;
    QSet<QString> m_paths;
};

struct ReadEpubArchiveOptions
{
    QUrl bookUrl;
    QString chapterPath;
    QString smilPath;
    QString languageCode;
    ManifestContents manifestContents;
    bool isFixedLayout = false;
    bool isSpineItem = false;
    // Random token that only the reader's injected scripts carry; the book's
    // own scripts are refused by the chapter's content security policy.
    QString scriptNonce;
    // The loaded book's open archive; without one the read opens the file.
    std::shared_ptr<EpubArchive> archive;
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
QByteArray readFileFromEpub(std::shared_ptr<Helpers::QZipReader> reader, const QString &path);

// Media overlays
QList<SmilChapterEntry> parseSmilContent(const QString &smilPath, const QByteArray &smilData);
qint64 parseClockValue(const QString &value);

// Navigation
QSharedPointer<PdfBookmarkNode> parseEpub3TableOfContents(const QString &tocPath, const QByteArray &contents);
QSharedPointer<PdfBookmarkNode> parseNcxFile(const QString &tocPath, const QByteArray &contents);

// Chapter text
QMap<int, QString> extractParagraphsFromHtml(const QByteArray &chapter);
QMap<int, QString> extractParagraphsFromXhtml(const QByteArray &chapter);
QString extractPlainTextFromXhtml(const QByteArray &chapter);
QString extractPlainTextFromHtml(const QByteArray &chapter);
QString searchableText(const QByteArray &chapter, bool isXhtml);
QString searchableTextFromXhtml(const QByteArray &chapter, bool &ok);
QString searchableTextFromHtml(const QByteArray &chapter);

// Chapter preparation
EpubChapterParseNode readEpubArchive(const ReadEpubArchiveOptions &options);
QByteArray injectScriptsIntoHead(const QByteArray &chapter, bool isFixedLayout, const QString &nonce = QString());
QString mediaTypeForPath(const QString &path);

// Script policy of the documents a book serves: how the web engine parses a
// media type, the type a document is served under, and the document with the
// policy placed before anything of the book that could run.
enum class DocumentSyntax { None, Html, Xml };
DocumentSyntax documentSyntaxForMediaType(const QString &mediaType);
DocumentSyntax guessDocumentSyntax(const QByteArray &document);
QString servedMediaType(const QString &mediaType);
QByteArray withScriptPolicy(const QByteArray &document, DocumentSyntax syntax, const QString &nonce);

// Statistics
// shouldStop, when given, is asked before each chapter; a pass told to stop
// returns what it has counted so far.
BookStatisticsData getBookStatistics(QUrl source, QMap<QString, ManifestContents> manifest,
                                     const QList<QString> &chapterPaths,
                                     const std::function<bool()> &shouldStop = {});
QSizeF declaredPageSize(const QByteArray &chapter);

} // namespace EpubUtils

Q_DECLARE_METATYPE(EpubUtils::BookStatisticsData)
Q_DECLARE_METATYPE(EpubUtils::OpfMetadata)
