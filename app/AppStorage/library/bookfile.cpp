#include "bookfile.h"

#include "epubutils.h"
#include "pdfstore.h"

#include <utils/comicarchive.h>
#include <utils/qzip/qzip.h>

#include <QtCore/QBuffer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QImageReader>

#include <atomic>
#include <memory>

#include <openssl/evp.h>

Q_LOGGING_CATEGORY(lcBookFile, "paperloom.bookfile")

namespace BookFile {

// What the import reads of a book is what the reader reads of it.
static_assert(maxContainerSize == EpubUtils::MaxContainerSize && maxPackageSize == EpubUtils::MaxBookDocumentSize);

namespace {

constexpr qsizetype detectionBytes = 1024;
constexpr qsizetype maxSubjectLength = 150;
// Small enough that a chunk read is still in the processor's cache when it
// is hashed and written: copying the sample books went a fifth faster with
// 64 KiB than with 1 MiB.
constexpr int digestChunk = 64 << 10;
const QLatin1StringView dublinCore("http://purl.org/dc/elements/1.1/");

std::atomic<int> pdfTimeout{20000};

// Writes all of data, as many times as the file takes part of it: a disk
// that fills takes what fits and refuses the rest, which leaves the file's
// error saying so (ResourceError for a full disk).
bool writeWhole(QFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The digest by which a file added twice is known: SHA-256 over the file's
// size in decimal, a NUL and then its bytes. Through libcrypto, which uses
// the processor's SHA instructions: Qt's own SHA-256 is several times slower
// and was a third of an import's time. The digest is the same.
class FileDigest
{
public:
    bool start(qint64 fileSize)
    {
        if (!m_hash || EVP_DigestInit_ex(m_hash.get(), EVP_sha256(), nullptr) != 1)
            return false;
        const QByteArray size = QByteArray::number(fileSize);
        return add(size.constData(), size.size()) && add("\0", 1);
    }
    bool add(const char *bytes, qint64 count)
    {
        return EVP_DigestUpdate(m_hash.get(), bytes, size_t(count)) == 1;
    }
    // Adds what is left of `source`, writing it to `copy` as well when one
    // is given: the number of bytes read, or -1 when reading, writing or
    // hashing failed.
    qint64 addFile(QFile &source, QFile *copy = nullptr)
    {
        qint64 total = 0;
        QByteArray chunk(digestChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = source.read(chunk.data(), chunk.size());
            if (got < 0)
                return -1;
            if (got == 0)
                return total;
            if ((copy && !writeWhole(*copy, chunk.constData(), got)) || !add(chunk.constData(), got))
                return -1;
            total += got;
        }
    }
    QString finish()
    {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_hash.get(), out, &length) != 1)
            return QString();
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), int(length)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_hash{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(QString(), name).toString();
}

bool equalsIgnoringCase(const QString &text, QLatin1StringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

QString rootfilePath(const Helpers::QZipReader &zip)
{
    QXmlStreamReader xml(zip.fileData(QStringLiteral("META-INF/container.xml"), maxContainerSize));
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1StringView("rootfile"))
            return attribute(xml, QLatin1StringView("full-path"));
    }
    return QString();
}

// The entry a manifest item names, found as the reader finds it (from the
// container's root after a leading "/", never above that root), with its
// percent escapes decoded: the zip names its entries unescaped.
QString resolveHref(const QString &packagePath, const QString &href)
{
    return EpubUtils::resolveHrefAsUrl(packagePath, QUrl::fromPercentEncoding(href.toUtf8()));
}

// Read token by token to its end, no element's text asked for: only what
// breaks the XML itself stops it, not a book's odd markup inside an element.
bool isWellFormedXml(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QXmlStreamReader xml(bytes);
    bool rooted = false;
    while (!xml.atEnd())
        rooted = xml.readNext() == QXmlStreamReader::StartElement || rooted;
    return rooted && !xml.hasError();
}

// Whether the document's first element is a package's: well-formed XML of
// another kind (a page where the package should be) names no spine.
bool isPackage(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1StringView("package");
    }
    return false;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isValidIsbn(QString text)
{
    text.remove(QLatin1Char('-'));
    text.remove(QLatin1Char(' '));
    if (text.size() == 10) {
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
            if (!isAsciiDigit(text.at(i)))
                return false;
            sum += (10 - i) * text.at(i).digitValue();
        }
        const QChar check = text.at(9);
        if (isAsciiDigit(check))
            sum += check.digitValue();
        else if (check == QLatin1Char('X') || check == QLatin1Char('x'))
            sum += 10;
        else
            return false;
        return sum % 11 == 0;
    }
    if (text.size() == 13) {
        int sum = 0;
        for (int i = 0; i < 13; ++i) {
            if (!isAsciiDigit(text.at(i)))
                return false;
            sum += (i % 2 == 0 ? 1 : 3) * text.at(i).digitValue();
        }
        return sum % 10 == 0;
    }
    return false;
}

void appendSubject(QStringList &subjects, const QString &text)
{
    const QString subject = text.trimmed();
    if (!subject.isEmpty() && subject.size() <= maxSubjectLength && !subjects.contains(subject))
        subjects.append(subject);
}

QString isbnCandidate(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("urn:isbn:")))
        text.remove(0, 9);
    if (text.startsWith(QLatin1String("isbn:")))
        text.remove(0, 5);
    return text;
}

// A title or a name the book writes right to left keeps that direction
// wherever it is shown, whatever its first letters are. Its own dir says so,
// or, where it has none, the package's (`inherited`), which its metadata
// takes on.
QString inDeclaredDirection(const QXmlStreamAttributes &attributes, const QString &text, QStringView inherited)
{
    QStringView dir = attributes.value(QLatin1StringView("dir")).trimmed();
    if (dir.isEmpty())
        dir = inherited;
    if (text.isEmpty() || dir.compare(QLatin1StringView("rtl"), Qt::CaseInsensitive) != 0)
        return text;
    // A right-to-left mark first, so that the text's direction is taken as
    // right to left (alignment included); an embedding around it, so that
    // its runs are ordered so.
    return QString(QChar(0x200F)) + QChar(0x202B) + text + QChar(0x202C);
}

void readDublinCore(QXmlStreamReader &xml, Info &info, const QString &packageDir)
{
    const QStringView name = xml.name();
    if (name == QLatin1StringView("title")) {
        if (info.title.isEmpty()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            info.title = inDeclaredDirection(attributes, xml.readElementText().simplified(), packageDir);
        }
    } else if (name == QLatin1StringView("creator")) {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString author = inDeclaredDirection(attributes, xml.readElementText().simplified(), packageDir);
        if (!author.isEmpty() && !equalsIgnoringCase(author, QLatin1StringView("unknown"))
            && !info.authors.contains(author))
            info.authors.append(author);
    } else if (name == QLatin1StringView("identifier")) {
        if (info.isbn.isEmpty()) {
            const QString candidate = isbnCandidate(xml.readElementText());
            if (isValidIsbn(candidate))
                info.isbn = candidate;
        }
    } else if (name == QLatin1StringView("subject")) {
        appendSubject(info.subjects, xml.readElementText());
    } else if (name == QLatin1StringView("language")) {
        if (info.language.isEmpty())
            info.language = xml.readElementText().trimmed();
    } else if (name == QLatin1StringView("description")) {
        if (info.description.isEmpty())
            info.description = xml.readElementText().trimmed();
    } else if (name == QLatin1StringView("date")) {
        if (info.date.isEmpty())
            info.date = xml.readElementText().trimmed();
    } else if (name == QLatin1StringView("publisher")) {
        if (info.publisher.isEmpty())
            info.publisher = xml.readElementText().simplified();
    }
}

Info readEpub(const QString &path)
{
    Info info;
    info.format = Epub;
    const Helpers::QZipReader zip(path, QIODevice::ReadOnly);
    const QString packagePath = rootfilePath(zip);
    // No package: not an EPUB after all (a file told as one by a caller that
    // changed since).
    if (packagePath.isEmpty())
        return Info();

    QString coverId;
    QString coverItemPath;
    QString seriesName;
    QString seriesPosition;
    QList<std::pair<QString, QString>> collections; // (id, name)
    QHash<QString, QString> positions;              // refinement target -> position
    QMap<QString, QString> manifest;                // id -> archive path

    // A package that the reader would refuse is refused here too, rather
    // than kept as a book without its details that then does not open: the
    // reader's own parse of it decides.
    const bool packageTooLarge = zip.fileDataLocation(packagePath).uncompressedSize > maxPackageSize;
    const QByteArray package = packageTooLarge ? QByteArray() : zip.fileData(packagePath, maxPackageSize);
    if (packageTooLarge
        || EpubUtils::parseOpfContents(package, packagePath).error == EpubUtils::tooLargeToOpenText()) {
        qCWarning(lcBookFile).noquote() << "BookFile: the book is too large to open:" << path;
        Info refused;
        refused.tooLarge = true;
        return refused;
    }
    // A package that is missing, empty, no well-formed XML or XML of
    // another kind holds nothing the reader could open the book by: the
    // book is damaged, and is told so now rather than kept as a blank card
    // that only Read finds out.
    if (!isWellFormedXml(package) || !isPackage(package)) {
        qCWarning(lcBookFile).noquote() << "BookFile: the book's package can't be read:" << path;
        Info refused;
        refused.damaged = true;
        return refused;
    }
    QString packageDir;
    QXmlStreamReader xml(package);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1StringView("package") && packageDir.isEmpty()) {
            packageDir = attribute(xml, QLatin1StringView("dir")).trimmed();
        } else if (xml.namespaceUri() == dublinCore) {
            readDublinCore(xml, info, packageDir);
        } else if (xml.name() == QLatin1StringView("meta")) {
            const QString metaName = attribute(xml, QLatin1StringView("name"));
            const QString property = attribute(xml, QLatin1StringView("property"));
            if (metaName == QLatin1String("cover"))
                coverId = attribute(xml, QLatin1StringView("content"));
            else if (metaName == QLatin1String("calibre:series"))
                seriesName = attribute(xml, QLatin1StringView("content")).trimmed();
            else if (metaName == QLatin1String("calibre:series_index"))
                seriesPosition = attribute(xml, QLatin1StringView("content")).trimmed();
            else if (property == QLatin1String("belongs-to-collection")) {
                const QString id = attribute(xml, QLatin1StringView("id"));
                collections.append({id, xml.readElementText().trimmed()});
            } else if (property == QLatin1String("group-position")) {
                const QString target = attribute(xml, QLatin1StringView("refines"));
                positions.insert(target, xml.readElementText().trimmed());
            }
        } else if (xml.name() == QLatin1StringView("item")) {
            const QString resolved = resolveHref(packagePath, attribute(xml, QLatin1StringView("href")));
            manifest.insert(attribute(xml, QLatin1StringView("id")), resolved);
            const QStringList properties =
                attribute(xml, QLatin1StringView("properties")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (properties.contains(QLatin1String("cover-image")))
                coverItemPath = resolved;
        }
    }

    for (const auto &[id, name] : std::as_const(collections)) {
        if (!name.isEmpty())
            info.series.append({name, positions.value(QLatin1Char('#') + id)});
    }
    if (!seriesName.isEmpty()) {
        auto match = std::find_if(info.series.begin(), info.series.end(), [&seriesName](const auto &entry) {
            return entry.first.compare(seriesName, Qt::CaseInsensitive) == 0;
        });
        if (match != info.series.end()) {
            match->first = seriesName;
            if (!seriesPosition.isEmpty())
                match->second = seriesPosition;
        } else {
            info.series.append({seriesName, seriesPosition});
        }
    }

    QString coverPath = coverItemPath;
    if (coverPath.isEmpty() && !coverId.isEmpty())
        coverPath = manifest.value(coverId);
    for (const QLatin1StringView word : {QLatin1StringView("cover-image"), QLatin1StringView("cover")}) {
        for (auto it = manifest.cbegin(); coverPath.isEmpty() && it != manifest.cend(); ++it) {
            if (equalsIgnoringCase(it.key(), word))
                coverPath = it.value();
        }
    }
    if (!coverPath.isEmpty())
        info.cover = decodeBoundedPicture(zip.fileData(coverPath, maxCoverFileSize));
    return info;
}

// Waits for the PDF service without an event loop of the caller's own being
// needed: the watcher and the timer live on this thread's temporary loop.
bool waitForFinished(const QFuture<PdfFileInfo> &future, int timeoutMs)
{
    if (future.isFinished())
        return true;
    QEventLoop loop;
    QFutureWatcher<PdfFileInfo> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    timer.start(timeoutMs);
    if (!future.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return future.isFinished();
}

} // namespace

QFuture<PdfFileInfo> askPdfDetails(const QString &path)
{
    return PdfStore::instance()->readFileInfo(path, QSize(coverMaxWidth, coverMaxHeight));
}

Info readPdf(const QString &path, const QFuture<PdfFileInfo> &future)
{
    Info info;
    info.format = Pdf;
    if (!waitForFinished(future, pdfInfoTimeoutMs())) {
        qCWarning(lcBookFile).noquote() << "BookFile: the PDF service did not answer in time for" << path;
        return info;
    }
    if (future.isCanceled() || future.resultCount() == 0)
        return info;
    const PdfFileInfo pdf = future.resultAt(0);
    if (pdf.unopenable) {
        // It would be taken in and could never be read: refused as the
        // other damaged books are.
        qCWarning(lcBookFile).noquote() << "BookFile: the PDF can't be opened" << path
                                        << (pdf.locked       ? "(locked with a password)"
                                            : pdf.tooComplex ? "(too large or too complex to check)"
                                                             : "(damaged)");
        Info refused;
        refused.damaged = !pdf.locked && !pdf.tooComplex;
        refused.locked = pdf.locked;
        refused.tooComplex = pdf.tooComplex;
        return refused;
    }
    info.title = pdf.title.simplified();
    const QStringList pieces = pdf.author.split(QLatin1Char(';'));
    for (const QString &piece : pieces) {
        const QString author = piece.simplified();
        if (!author.isEmpty())
            info.authors.append(author);
    }
    info.cover = pdf.cover;
    return info;
}

namespace {

Info readComic(const QString &path, Format format)
{
    const ComicArchive::Contents contents = ComicArchive::read(path);
    if (!contents.error.isEmpty() || contents.pages.isEmpty()) {
        qCWarning(lcBookFile).noquote() << "BookFile: can't read the comic" << path << contents.error;
        Info refused;
        refused.noPages = contents.error.isEmpty();
        return refused;
    }
    Info info;
    info.format = format;
    const ComicArchive::Metadata &metadata = contents.metadata;
    info.title = metadata.title.simplified();
    const QString publisher = metadata.publisher.simplified();
    if (!publisher.isEmpty() && !equalsIgnoringCase(publisher, QLatin1StringView("unknown")))
        info.authors.append(publisher);
    info.language = metadata.language.trimmed();
    info.description = metadata.summary.trimmed();
    for (const QString &genre : metadata.genres)
        appendSubject(info.subjects, genre);
    for (const auto &[name, number] : metadata.series) {
        if (!name.trimmed().isEmpty())
            info.series.append({name.trimmed(), number.trimmed()});
    }
    info.cover = ComicArchive::readPage(path, contents.pages.constFirst().path, QSize(coverMaxWidth, coverMaxHeight),
                                        nullptr);
    return info;
}

QImage decodeBounded(QImageReader &reader)
{
    const QSize size = reader.size();
    if (size.isValid()) {
        // The header's size is known before any pixel is decoded: refuse a
        // picture whose full frame would not fit the allowance.
        if (qint64(size.width()) * size.height() * 4 > qint64(coverAllocationLimitMb) << 20)
            return QImage();
        // libjpeg shrinks by eighths while it decodes, which saves work once
        // the picture is twice the bound; below that, and for every other
        // format, decoding whole and scaling after is the faster way: Qt's
        // own shrinking while reading a PNG takes two to three times as long
        // as the two steps.
        const QSize bounded = boundedCoverSize(size);
        if (bounded != size && reader.format() == QByteArrayView("jpeg")
            && size.width() >= 2 * qint64(bounded.width()) && size.height() >= 2 * qint64(bounded.height()))
            reader.setScaledSize(bounded);
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    const QSize bounded = boundedCoverSize(image.size());
    if (bounded != image.size())
        image = image.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QSize boundedCoverSize(const QSize &size)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width <= 0 || height <= 0 || (width <= coverMaxWidth && height <= coverMaxHeight))
        return size;
    // Compare the aspect ratios exactly, in whole numbers, to know which side
    // touches the bound.
    if (width * coverMaxHeight >= height * coverMaxWidth)
        return QSize(coverMaxWidth, int(std::max<qint64>(1, height * coverMaxWidth / width)));
    return QSize(int(std::max<qint64>(1, width * coverMaxHeight / height)), coverMaxHeight);
}

QImage decodeBoundedPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeBounded(reader);
}

QImage decodeBoundedPicture(const QString &path)
{
    if (!isRegularFile(path))
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return decodeBounded(reader);
}

bool isRegularFile(const QString &path)
{
    // QFileInfo::isFile() holds only for regular files (and links to them).
    return !path.isEmpty() && QFileInfo(path).isFile();
}

Format detectFormat(const QString &path)
{
    if (!isRegularFile(path))
        return Unknown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unknown;
    const QByteArray head = file.peek(detectionBytes);
    file.close();

    if (head.startsWith(QByteArrayView("PK\x03\x04", 4))) {
        const Helpers::QZipReader zip(path, QIODevice::ReadOnly);
        if (!zip.isReadable())
            return Unknown;
        if (!rootfilePath(zip).isEmpty())
            return Epub;
        const QList<Helpers::QZipReader::FileInfo> entries = zip.fileInfoList();
        const bool hasPage = std::any_of(entries.cbegin(), entries.cend(), [](const auto &entry) {
            return entry.isFile && ComicArchive::isPagePath(entry.path);
        });
        return hasPage ? ComicZip : Unknown;
    }
    if (ComicArchive::format(path) == ComicArchive::Rar)
        return ComicRar;
    if (head.contains("%PDF-"))
        return Pdf;
    return Unknown;
}

bool isComicZipWithoutPages(const QString &path)
{
    if (!isRegularFile(path) || QFileInfo(path).suffix().compare(QLatin1StringView("cbz"), Qt::CaseInsensitive) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.peek(4);
    file.close();
    // An archive of no entries is its end record alone.
    if (head == QByteArrayView("PK\x05\x06", 4))
        return true;
    if (head != QByteArrayView("PK\x03\x04", 4))
        return false;
    const Helpers::QZipReader zip(path, QIODevice::ReadOnly);
    if (!zip.isReadable() || !rootfilePath(zip).isEmpty())
        return false;
    const QList<Helpers::QZipReader::FileInfo> entries = zip.fileInfoList();
    return std::none_of(entries.cbegin(), entries.cend(), [](const auto &entry) {
        return entry.isFile && ComicArchive::isPagePath(entry.path);
    });
}

bool isDamagedEpub(const QString &path)
{
    if (!isRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The local header of the first entry: its signature, its method at 8,
    // its name's and extra field's lengths at 26 and 28, the name at 30.
    static constexpr QByteArrayView name("mimetype");
    static constexpr QByteArrayView type("application/epub+zip");
    const QByteArray head = file.peek(30 + name.size() + 0xffff + type.size());
    file.close();
    if (head.size() < 30 || !head.startsWith(QByteArrayView("PK\x03\x04", 4)))
        return false;
    const auto word = [&head](int at) {
        return quint16(quint8(head[at])) | quint16(quint16(quint8(head[at + 1])) << 8);
    };
    if (word(8) != 0 || word(26) != name.size())
        return false;
    const qsizetype data = 30 + name.size() + word(28);
    return QByteArrayView(head).sliced(30).startsWith(name)
        && QByteArrayView(head).sliced(std::min(data, head.size())).startsWith(type)
        && detectFormat(path) == Unknown;
}

Info read(const QString &path)
{
    return read(path, detectFormat(path));
}

Info read(const QString &path, Format format)
{
    switch (format) {
    case Epub:
        return readEpub(path);
    case Pdf:
        return readPdf(path, askPdfDetails(path));
    case ComicZip:
    case ComicRar:
        return readComic(path, format);
    case Unknown:
        break;
    }
    return Info();
}

QString digest(const QString &path)
{
    if (!isRegularFile(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    FileDigest hash;
    if (!hash.start(file.size()) || hash.addFile(file) < 0)
        return QString();
    return hash.finish();
}

QString copyWithDigest(const QString &from, const QString &to, QFileDevice::FileError *writeError)
{
    if (!isRegularFile(from))
        return QString();
    // Unbuffered: whole chunks go straight between the files and the hash,
    // with no copy through QFile's own buffers.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    // Readable and writable by the owner alone from the start.
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QString();
    // Removed by its name once closed: QFile::remove() keeps a file whose
    // closing fails, as it can on a full disk.
    // The error is the file's until it is closed, which clears it.
    const auto fail = [&copy, &to, writeError](QFileDevice::FileError error = QFileDevice::NoError) {
        if (writeError)
            *writeError = error != QFileDevice::NoError ? error : copy.error();
        copy.close();
        QFile::remove(to);
        return QString();
    };
    const qint64 size = source.size();
    FileDigest hash;
    if (!hash.start(size))
        return fail();
    const qint64 copied = hash.addFile(source, &copy);
    if (copied < 0 || !copy.flush())
        return fail();
    copy.close();
    if (copy.error() != QFileDevice::NoError)
        return fail(copy.error());
    // A source that grew or shrank while it was read: the size the digest
    // started with is not the copy's, so the copy is read again.
    if (copied != size)
        return digest(to);
    return hash.finish();
}

std::pair<QString, QString> formatNames(Format format)
{
    switch (format) {
    case Epub:
        return {QStringLiteral("EPUB"), QStringLiteral("application/epub+zip")};
    case Pdf:
        return {QStringLiteral("PDF"), QStringLiteral("application/pdf")};
    case ComicZip:
        return {QStringLiteral("Comic Book Archive"), QStringLiteral("application/vnd.comicbook+zip")};
    case ComicRar:
        return {QStringLiteral("Comic Book Archive"), QStringLiteral("application/vnd.comicbook-rar")};
    case Unknown:
        break;
    }
    return {};
}

QString formatKey(Format format)
{
    switch (format) {
    case Epub:
        return QStringLiteral("epub");
    case Pdf:
        return QStringLiteral("pdf");
    case ComicZip:
    case ComicRar:
        return QStringLiteral("unknown");
    case Unknown:
        break;
    }
    return QString();
}

int pdfInfoTimeoutMs()
{
    return pdfTimeout.load();
}

void setPdfInfoTimeoutMs(int milliseconds)
{
    pdfTimeout.store(milliseconds);
}

} // namespace BookFile
