// The statistics of a whole book: each chapter's characters as the reader
// shows it (a fallback where the entry gives way to one) and the page size
// it declares, counted one chapter at a time within the markup budget and a
// time bound, the chapters left unread estimated from their size.
// Takes: MarkupShare and the bounds (epubchapterprepbounds.cpp), the
// chapter's text (epubchaptertext.cpp), the page size
// (epubchapterpagesize.cpp), the zip reader. Gives: getBookStatistics(), to
// the statistics thread (statisticsworker).

#include "epubchapterprep_p.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "qzip/qzip.h"
#include "utils.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>

#include <algorithm>

namespace EpubUtils {

using namespace ChapterPrep;

namespace {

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
