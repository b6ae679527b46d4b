// What reading a book's entries may cost, and the refusals past it: the
// share of the markup budget each document or served file holds while it is
// read (MarkupShare), the bounds of a chapter, a document or another file of
// the book and their messages, the depth a document may nest to, the size a
// picture's header declares, and the read's admission asked before an entry
// is inflated.
// Takes: the archive (epubarchive.cpp), the depth scan (epubnesting.cpp),
// the pictures' headers (epubpicturesize.cpp). Gives: MarkupShare, and the
// bounds and refusals of ChapterPrep (epubchapterprep_p.h) to the chapter's
// preparation (epubchapterprep.cpp) and the book's statistics
// (epubbookstatistics.cpp).

#include "epubchapterprep_p.h"
#include "epubutils.h"
#include "epubutils_p.h"

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <algorithm>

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

namespace ChapterPrep {

namespace {

QString refusedUnreadText(const QString &path, const ReadCost &cost)
{
    QString text = QStringLiteral("Not read, past what its chapter may pull in: %1 (%2 MB")
                       .arg(path, megabytes(cost.bytes));
    if (cost.pixels > 0)
        text += QStringLiteral(", %1 million pixels").arg(QString::number(double(cost.pixels) / 1e6, 'f', 1));
    return text + QLatin1Char(')');
}

} // namespace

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

// The size the picture at `path` (of `size` bytes) declares, read from its
// first bytes; `sized` tells whether those are a picture's of a kind whose
// header declares its size, found or not.
QSize headerPictureSize(EpubArchive &archive, const QString &path, qint64 size, bool *sized)
{
    QByteArray head = archive.fileHead(path, PictureHeadBytes);
    QSize declared = declaredPictureSize(head);
    if (declared.isEmpty() && startsAsSizedPicture(head) && size > head.size())
        declared = declaredPictureSize(head = archive.fileHead(path, MaxPictureHeadBytes));
    if (sized)
        *sized = startsAsSizedPicture(head);
    return declared;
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

} // namespace ChapterPrep

} // namespace EpubUtils
