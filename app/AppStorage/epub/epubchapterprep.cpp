#include "coreutils.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "qzip/qzip.h"
#include "utils.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRegularExpression>

#include <optional>

namespace EpubUtils {

namespace {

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

QByteArray buildScriptBlock(bool isFixedLayout, const QString &nonce)
{
    static const char *const scripts[] = {"common.js",    "futurepress/epub.js", "futurepress/epubcfi.js",
                                          "audio.js",     "bookmarks.js",        "cfi.js",
                                          "fixed.js",     "font.js",             "highlights.js",
                                          "links.js",     "media-overlay.js",    "navigation.js",
                                          "range-offset-utils.js", "search.js",  "tap-handler.js"};
    const QString nonceAttribute = nonce.isEmpty() ? QString() : QStringLiteral(" nonce=\"%1\"").arg(nonce);
    QByteArray block;
    for (const char *script : scripts) {
        const QLatin1StringView name(script);
        if (!isFixedLayout && name == QLatin1String("fixed.js"))
            continue;
        block += QStringLiteral("<script src=\"%1%2\"%3></script>\n").arg(resourcePrefix, name, nonceAttribute).toUtf8();
    }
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
    for (const auto &info : entries)
        m_paths.insert(info.path);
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
    Helpers::QZipReader::PackedEntry packed;
    {
        QMutexLocker lock(&m_mutex);
        openLocked();
        if (!m_zip || !m_zip->isReadable())
            return QByteArray();
        packed = m_zip->packedData(path);
    }
    // Inflating and checking need no device: readers on other threads go on
    // meanwhile.
    return Helpers::QZipReader::unpack(packed);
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
    if (!archive->contains(options.chapterPath)) {
        node.error = QStringLiteral("Chapter path not found in EPUB file: ") + options.chapterPath;
        node.statusCode = 404;
        return node;
    }
    QByteArray bytes = archive->fileData(options.chapterPath);
    if (bytes.isEmpty()) {
        node.error = QStringLiteral("Chapter content is empty for path: ") + options.chapterPath;
        node.statusCode = 500;
        return node;
    }
    const QString mediaType = servedMediaType(options.manifestContents.mediaType.isEmpty()
                                                  ? mediaTypeForPath(options.chapterPath)
                                                  : options.manifestContents.mediaType);
    // Every document of the book, in the spine or not, carries the policy:
    // any of them can be shown in a frame beside the reader.
    const DocumentSyntax syntax = documentSyntaxForMediaType(mediaType);
    bool prepared = false;
    if (options.isSpineItem) {
        if (!options.smilPath.isEmpty()) {
            const QByteArray smil = archive->fileData(options.smilPath);
            if (!smil.isEmpty())
                node.smilEntries = parseSmilContent(options.smilPath, smil);
        }
        const QMap<int, QString> paragraphs = chapterParagraphs(bytes, Utils::isXhtmlMimeType(mediaType));
        if (options.chapterPath.endsWith(QLatin1String("html")) || options.chapterPath.endsWith(QLatin1String("htm"))) {
            bytes = Private::prepareDocument(bytes, syntax == DocumentSyntax::None ? guessDocumentSyntax(bytes) : syntax,
                                             options.scriptNonce, styleBlock(options.isFixedLayout),
                                             scriptBlock(options.isFixedLayout, options.scriptNonce));
            prepared = true;
        }
        node.paragraphData = CoreUtils::calculateSentenceOffsetsAndPlainText(paragraphs, options.languageCode);
    }
    if (!prepared)
        bytes = withScriptPolicy(bytes, syntax, options.scriptNonce);
    node.content = bytes;
    node.mimeType = mediaType;
    node.statusCode = 200;
    return node;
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
        double width = 0;
        double height = 0;
        const QStringList parts = attributes.value(QStringLiteral("content")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            const QString key = (eq >= 0 ? part.left(eq) : part).trimmed().toLower();
            QString value = eq >= 0 ? part.mid(eq + 1).trimmed() : QString();
            value.remove(QLatin1Char(';'));
            value.remove(QLatin1String("px"));
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                continue;
            if (key == QLatin1String("width"))
                width = number;
            else if (key == QLatin1String("height"))
                height = number;
        }
        if (width > 0 && height > 0)
            return QSizeF(width, height);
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
    // The media type of the first manifest item of each path, looked up once
    // rather than by walking the manifest for every chapter.
    QHash<QString, QString> mediaTypes;
    mediaTypes.reserve(manifest.size());
    for (const ManifestContents &item : std::as_const(manifest)) {
        if (!mediaTypes.contains(item.href))
            mediaTypes.insert(item.href, item.mediaType);
    }
    for (const QString &path : chapterPaths) {
        if (shouldStop && shouldStop())
            break;
        const QByteArray bytes = zip.fileData(path);
        const auto type = mediaTypes.constFind(path);
        const bool isXhtml = type != mediaTypes.cend() && Utils::isXhtmlMimeType(*type);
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
