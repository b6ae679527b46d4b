/*
 * Lists the pages of a comic in a ZIP or RAR file, with their sizes, the reading direction and the
 * metadata. read() looks at the first bytes and goes to readZip() or readRar(); both gather entry
 * names and wrap access to their archive in callbacks for buildContents(), which sorts the names,
 * picks out the pages and calls applyMetadata(). Metadata comes from a ComicInfo.xml entry or,
 * when there is none, from JSON in the archive's comment. A RAR is read in one forward pass, so
 * readRar() collects sizes and data before it builds.
 */
#include "comicarchive.h"
#include "comicarchive_p.h"

#include "utils/epubfiledevice.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QImageIOHandler>
#include <QtGui/QImageReader>

#include <archive.h>
#include <archive_entry.h>
#include <avif/avif.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace ComicArchive {

namespace {

// Lower case, as isPagePath() lowers the suffix before it looks here.
const QStringList imageSuffixes = {QStringLiteral("png"),  QStringLiteral("gif"), QStringLiteral("jpg"),
                                   QStringLiteral("jpeg"), QStringLiteral("webp"), QStringLiteral("tif"),
                                   QStringLiteral("tiff"), QStringLiteral("avif")};

const QStringList comicInfoFieldNames = {
    QStringLiteral("Series"),          QStringLiteral("Number"),  QStringLiteral("Title"),
    QStringLiteral("AlternateSeries"), QStringLiteral("AlternateNumber"), QStringLiteral("Summary"),
    QStringLiteral("Publisher"),       QStringLiteral("Genre"),   QStringLiteral("LanguageISO")};

constexpr qint64 ReadBlockSize = 65536;
// The ZIP end record is 22 bytes, followed by a comment whose length is a 16-bit number, so the
// record must start within this many bytes of the file's end.
constexpr qint64 MaxZipCommentTail = 22 + 65535;

using PageSizeFunction = std::function<QSize(const QString &)>;
using EntryDataFunction = std::function<std::optional<QByteArray>(const QString &)>;
using ComicBookInfoFunction = std::function<std::optional<Metadata>()>;

// ---------------------------------------------------------------------------
// Metadata

struct ComicInfo
{
    struct Page
    {
        std::optional<int> image;
        bool doublePage = false;
        QString bookmark;
    };

    bool rightToLeft = false;
    QList<Page> pages;
    QHash<QString, QString> fields;
};

// Accepts the file in whichever folder it lies and in upper or lower case, unless a part of the
// path is hidden, as in .trash/ComicInfo.xml.
bool isComicInfoPath(const QString &path)
{
    if (hasHiddenComponent(path))
        return false;
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name.compare(QLatin1String("ComicInfo.xml"), Qt::CaseInsensitive) == 0;
}

// Walks the children of the root element, whatever the root is called. Each branch has to consume
// its element up to the end tag, since readNextStartElement() would otherwise step into that
// element's own children and return early at its end.
std::optional<ComicInfo> parseComicInfo(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement())
        return std::nullopt;
    ComicInfo info;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (comicInfoFieldNames.contains(name)) {
            const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (!info.fields.contains(name))
                info.fields.insert(name, text);
        } else if (name == QLatin1String("Manga")) {
            // A child element inside this one raises a reader error, and the check at the end then
            // discards the whole document.
            const QString text =
                reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed().toLower();
            info.rightToLeft = text == QLatin1String("yes") || text == QLatin1String("yesandrighttoleft");
        } else if (name == QLatin1String("Pages")) {
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("Page")) {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    ComicInfo::Page page;
                    bool ok = false;
                    const int image = attributes.value(QLatin1String("Image")).toInt(&ok, 10);
                    if (ok)
                        page.image = image;
                    const QString doublePage = attributes.value(QLatin1String("DoublePage")).toString().trimmed();
                    page.doublePage = doublePage == QLatin1String("1")
                        || doublePage.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0
                        || doublePage.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                    page.bookmark = attributes.value(QLatin1String("Bookmark")).toString();
                    info.pages.append(page);
                }
                reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    // Broken XML voids what was read before the break too, so the metadata is taken whole or not
    // at all.
    if (reader.hasError())
        return std::nullopt;
    return info;
}

QString joinNonBlank(const QStringList &parts)
{
    QStringList taken;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            taken.append(part);
    return taken.join(QLatin1Char(' '));
}

Metadata metadataFromComicInfo(const ComicInfo &info)
{
    const auto value = [&info](const char *name) { return info.fields.value(QLatin1String(name)); };
    Metadata metadata;
    metadata.title = joinNonBlank({value("Series"), value("Number"), value("Title")});
    // A number without its series name is dropped, while a series without a number is kept with an
    // empty one.
    for (const auto &[first, second] : {std::pair{"Series", "Number"}, std::pair{"AlternateSeries", "AlternateNumber"}})
        if (!value(first).isEmpty())
            metadata.series.append({value(first), value(second)});
    metadata.summary = value("Summary");
    metadata.publisher = value("Publisher");
    if (!value("Genre").isEmpty())
        metadata.genres = QStringList{value("Genre")};
    metadata.language = value("LanguageISO");
    return metadata;
}

// Finds the end record by searching backwards through the file's tail. The same four bytes may
// also occur within the comment, so a find counts only if its comment length reaches exactly to
// the end of the file.
QByteArray readZipComment(const QString &archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const qint64 n = std::min(file.size(), MaxZipCommentTail);
    if (!file.seek(file.size() - n))
        return QByteArray();
    const QByteArray tail = file.read(n);
    if (tail.size() < 22)
        return QByteArray();
    const QByteArray signature("PK\x05\x06", 4);
    // Starts where 22 bytes still fit behind the signature, which keeps the length read below
    // inside the buffer. At c = 0 the search is ended by hand, because lastIndexOf() takes a start
    // of -1 as the last byte and would begin again.
    for (qsizetype c = tail.lastIndexOf(signature, tail.size() - 22); c >= 0;
         c = c > 0 ? tail.lastIndexOf(signature, c - 1) : -1) {
        const auto *p = reinterpret_cast<const uchar *>(tail.constData() + c + 20);
        const int length = p[0] | (p[1] << 8);
        if (c + 22 + length == tail.size())
            return tail.mid(c + 22, length);
    }
    return QByteArray();
}

// The archive comment of a RAR archive, where a ComicBookInfo object is
// kept as in a ZIP's; libarchive does not hand it out. Only a stored
// comment is read (comic tools store it): RAR 5 keeps it in a service
// header named "CMT", RAR 3 and 4 in a sub-block of the same name, RAR 2 in
// a block inside the main header. It comes before the first file, so the
// walk stops there, at encrypted headers, or at anything that does not add
// up; empty when there is none.
class RarHeaders
{
public:
    explicit RarHeaders(const QString &path)
        : m_file(path)
    {
    }

    // Chooses the walk by the signature and starts it right behind, at byte 8 for RAR 5 and byte 7
    // for the older form. An object serves one call: the file stays open, and opening it again
    // would fail.
    QByteArray comment()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray head = m_file.read(8);
        if (head.startsWith(QByteArray("Rar!\x1A\x07\x01\x00", 8)))
            return rar5Comment(8);
        if (head.startsWith(QByteArray("Rar!\x1A\x07\x00", 7)))
            return rar4Comment(7);
        return {};
    }

private:
    // Headers looked at before the first file, at most: a comment comes
    // right after the main header.
    static constexpr int MaxHeaders = 64;
    // Bounds what one damaged size field can make the RAR 5 walk read. The older form needs no
    // such limit, as its size field has only 16 bits.
    static constexpr qint64 MaxHeaderSize = 65536;

    // Returns exactly count bytes or nothing, so callers test for an empty result instead of a
    // short one. A request for 0 bytes is empty as well.
    QByteArray bytesAt(qint64 at, qint64 count)
    {
        if (at < 0 || count < 0 || count > MaxMetadataSize || at + count > m_file.size() || !m_file.seek(at))
            return {};
        QByteArray bytes = m_file.read(count);
        return bytes.size() == count ? bytes : QByteArray();
    }

    // A little-endian number of up to four bytes: 2C 01 is 0x012C = 300. The caller has to make
    // sure that the bytes are there.
    static quint32 le(const QByteArray &b, qsizetype at, int width)
    {
        quint32 value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | quint8(b.at(at + i));
        return value;
    }

    static quint32 crcOf(const QByteArray &bytes)
    {
        return quint32(crc32_z(crc32_z(0L, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                               size_t(bytes.size())));
    }

    // Steps from block to block. The seven bytes at the start of each hold a 16-bit check, the
    // type, the flags and the block's size, which counts those seven as well.
    QByteArray rar4Comment(qint64 at)
    {
        for (int n = 0; n < MaxHeaders; ++n) {
            const QByteArray base = bytesAt(at, 7);
            if (base.isEmpty())
                return {};
            const int type = quint8(base.at(2));
            const quint32 flags = le(base, 3, 2);
            const qint64 size = le(base, 5, 2);
            // A size of 0 would leave the walk on the same spot; 7 is the least that covers the
            // fixed part.
            if (size < 7)
                return {};
            const QByteArray header = bytesAt(at, size);
            if (header.isEmpty())
                return {};
            // Bytes of data that follow the block and are not part of its size. Without them the
            // next block would be looked for in the middle of this one's data.
            qint64 added = 0;
            if ((flags & 0x8000) && size >= 11)
                added = le(header, 7, 4);
            if (type == 0x73) {
                if (flags & 0x0080)  // the headers are encrypted
                    return {};
                // A RAR 2 comment block inside the main header.
                if ((flags & 0x0002) && size >= 13 + 13) {
                    // The main header's own fields take 13 bytes. The comment block, which has 13
                    // bytes of header itself, comes right after them and is counted in the main
                    // header's size.
                    const QByteArray block = header.mid(13);
                    const qint64 blockSize = le(block, 5, 2);
                    const qint64 length = le(block, 7, 2);
                    const int method = quint8(block.at(10));
                    if (quint8(block.at(2)) == 0x75 && method == 0x30 && blockSize == 13 + length
                        && block.size() >= blockSize
                        && (crcOf(block.mid(13, length)) & 0xFFFF) == le(block, 11, 2))
                        return block.mid(13, length);
                }
            } else if (type == 0x7A && size >= 32) {
                const qint64 packed = le(header, 7, 4);
                const qint64 unpacked = le(header, 11, 4);
                const quint32 crc = le(header, 16, 4);
                const int method = quint8(header.at(25));
                // With flag 0x0100 two more 4-byte size fields stand before the name and move it
                // from 32 to 40.
                const qsizetype nameAt = (flags & 0x0100) ? 40 : 32;
                const qint64 nameSize = le(header, 26, 2);
                if (nameAt + nameSize <= size && header.mid(nameAt, nameSize) == "CMT") {
                    // A compressed comment is given up, since nothing here can unpack it.
                    if (method != 0x30 || packed != unpacked)
                        return {};
                    const QByteArray data = bytesAt(at + size, packed);
                    return crcOf(data) == crc ? data : QByteArray();
                }
            } else if (type == 0x74 || type == 0x7B) {
                return {};  // files begin, or the archive ends
            }
            at += size + added;
        }
        return {};
    }

    // A RAR 5 variable-length number at `at` of `b`, moving `at` past it.
    static std::optional<quint64> vint(const QByteArray &b, qsizetype &at)
    {
        // Seven bits per byte, lowest first, with the top bit set while more follow: AC 02 is 44 +
        // 2 * 128 = 300. Running out of bytes, or ten bytes without an end, gives nullopt.
        quint64 value = 0;
        for (int shift = 0; shift < 64 && at < b.size(); shift += 7) {
            const quint8 byte = quint8(b.at(at++));
            value |= quint64(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
        return std::nullopt;
    }

    // Each header begins with a CRC-32 and its size. The CRC covers everything from the size on
    // and is checked before the type and the fields after it are read.
    QByteArray rar5Comment(qint64 at)
    {
        for (int n = 0; n < MaxHeaders; ++n) {
            // The check, then the header's size, in at most three bytes.
            const QByteArray start = bytesAt(at, std::min<qint64>(7, m_file.size() - at));
            if (start.size() < 5)
                return {};
            qsizetype p = 4;
            const std::optional<quint64> size = vint(start, p);
            if (!size || *size == 0 || *size > quint64(MaxHeaderSize))
                return {};
            // Takes in the size field again, because the CRC covers it; header therefore begins at
            // the size, not at the type.
            const QByteArray header = bytesAt(at + 4, p - 4 + qint64(*size));
            if (header.isEmpty() || crcOf(header) != le(start, 0, 4))
                return {};
            // Just past the size field: p was counted from the CRC, while header starts four bytes
            // later. A one-byte size gives p = 5 and q = 1.
            qsizetype q = p - 4;
            // The vint() calls from here on must keep the order of the fields in the file, since
            // each one moves q; some values are read only to get past them.
            const auto type = vint(header, q);
            const auto flags = vint(header, q);
            if (!type || !flags)
                return {};
            if (*flags & 0x0001 && !vint(header, q))
                return {};
            std::optional<quint64> dataSize = quint64(0);
            if (*flags & 0x0002)
                dataSize = vint(header, q);
            // A data size beyond the file cannot be true. The test also keeps the conversions to
            // qint64 below in range.
            if (!dataSize || *dataSize > quint64(m_file.size()))
                return {};
            const qint64 dataAt = at + 4 + header.size();
            if (*type == 3) {
                const auto fileFlags = vint(header, q);
                const auto unpacked = vint(header, q);
                const bool attributes = vint(header, q).has_value();
                if (!fileFlags || !unpacked || !attributes)
                    return {};
                if (*fileFlags & 0x0002)
                    q += 4;
                std::optional<quint32> crc;
                if (*fileFlags & 0x0004) {
                    if (q + 4 > header.size())
                        return {};
                    crc = le(header, q, 4);
                    q += 4;
                }
                const auto compression = vint(header, q);
                const bool host = vint(header, q).has_value();
                const auto nameSize = vint(header, q);
                if (!compression || !host || !nameSize || q + qint64(*nameSize) > header.size())
                    return {};
                if (header.mid(q, qsizetype(*nameSize)) == "CMT") {
                    // Stored: the method, bits 7 to 9, is 0.
                    if (((*compression >> 7) & 7) != 0 || *unpacked != *dataSize)
                        return {};
                    const QByteArray data = bytesAt(dataAt, qint64(*dataSize));
                    // The CRC is optional in the header; a comment without one is returned as
                    // read.
                    return !crc || crcOf(data) == *crc ? data : QByteArray();
                }
            } else if (*type != 1) {
                return {};  // files begin, the headers are encrypted, or the archive ends
            }
            at = dataAt + qint64(*dataSize);
        }
        return {};
    }

    QFile m_file;
};

QByteArray readRarComment(const QString &archivePath)
{
    return RarHeaders(archivePath).comment();
}

// Gives the issue as a whole number for the title: 12.7 gives "12", the string "12a" gives "12",
// and text without a leading number gives "0".
QString issueText(const QJsonValue &issue)
{
    if (issue.isDouble()) {
        const double truncated = std::trunc(issue.toDouble());
        // Out-of-range numbers saturate rather than overflow.
        const double limit = 9.2e18;
        return QString::number(qint64(std::clamp(truncated, -limit, limit)));
    }
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(issue.toString());
    if (!match.hasMatch())
        return QStringLiteral("0");
    return QString::number(match.captured(1).toLongLong());
}

// Each step yields an empty object when the JSON is broken or the key is missing, so callers need
// only one isEmpty() test.
QJsonObject comicBookInfoObject(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().value(QLatin1String("ComicBookInfo/1.0")).toObject();
}

std::optional<Metadata> parseComicBookInfo(const QByteArray &comment)
{
    // The object stands on the comment's last line, after whatever text the
    // comment held before it. Some taggers write it pretty-printed over
    // several lines instead, as the whole comment: that is read as one
    // document. An object over several lines after other text is neither,
    // and gives nothing: where such an object would begin is a guess.
    QByteArray lastLine = comment;
    if (lastLine.endsWith('\n'))
        lastLine.chop(1);
    lastLine = lastLine.mid(lastLine.lastIndexOf('\n') + 1);
    QJsonObject info = comicBookInfoObject(lastLine);
    if (info.isEmpty() && lastLine.size() != comment.size())
        info = comicBookInfoObject(comment);
    if (info.isEmpty())
        return std::nullopt;

    const QJsonValue issue = info.value(QLatin1String("issue"));
    const bool blank = issue.isUndefined() || issue.isNull() || (issue.isString() && issue.toString().trimmed().isEmpty());
    const QString series = info.value(QLatin1String("series")).toString();

    Metadata metadata;
    metadata.title = joinNonBlank({series, blank ? QString() : issueText(issue), info.value(QLatin1String("title")).toString()});
    const QJsonValue seriesValue = info.value(QLatin1String("series"));
    if (!seriesValue.isUndefined() && !seriesValue.isNull()) {
        // The series entry keeps the fraction that the title drops: 12.5 stands as "12.5" here and
        // as "12" in the title. The shortest format writes 3 as "3".
        const QString number = issue.isDouble()
            ? QString::number(issue.toDouble(), 'g', QLocale::FloatingPointShortest)
            : issue.toString();
        metadata.series.append({series, number});
    }
    metadata.summary = info.value(QLatin1String("comments")).toString();
    metadata.publisher = info.value(QLatin1String("publisher")).toString();
    const QJsonValue tagsValue = info.value(QLatin1String("tags"));
    QJsonArray tags = tagsValue.isArray() ? tagsValue.toArray() : QJsonArray();
    // The genre joins the tags at the end, so one loop filters both; a missing genre is no string
    // and falls out there.
    tags.append(info.value(QLatin1String("genre")));
    for (const QJsonValue &tag : std::as_const(tags))
        if (tag.isString() && !tag.toString().trimmed().isEmpty())
            metadata.genres.append(tag.toString());
    metadata.language = info.value(QLatin1String("language")).toString();
    return metadata;
}

// ComicInfo.xml takes precedence by its presence alone: if it exists but cannot be read or parsed,
// the archive comment is not consulted and the metadata keeps its defaults.
void applyMetadata(const QString &comicInfoPath, const EntryDataFunction &entryData,
                   const ComicBookInfoFunction &comicBookInfo, Contents &contents)
{
    if (comicInfoPath.isEmpty()) {
        if (comicBookInfo)
            if (std::optional<Metadata> metadata = comicBookInfo())
                contents.metadata = *metadata;
        return;
    }
    const std::optional<QByteArray> bytes = entryData(comicInfoPath);
    if (!bytes)
        return;
    const std::optional<ComicInfo> info = parseComicInfo(*bytes);
    if (!info)
        return;
    contents.rightToLeft = info->rightToLeft;
    contents.metadata = metadataFromComicInfo(*info);
    for (qsizetype i = 0; i < info->pages.size(); ++i) {
        const ComicInfo::Page &page = info->pages.at(i);
        // The index refers to contents.pages, so the pages must be complete and sorted before this
        // runs. A Page with Image 4 goes to the fifth page; one without it goes by its place in
        // the list.
        const qsizetype index = page.image ? *page.image : i;
        if (index < 0 || index >= contents.pages.size())
            continue;
        contents.pages[index].doublePage = page.doublePage;
        contents.pages[index].bookmark = page.bookmark;
    }
}

// ---------------------------------------------------------------------------
// Page list

Contents buildContents(QList<QByteArray> names, const PageSizeFunction &pageSize, const EntryDataFunction &entryData,
                       const ComicBookInfoFunction &comicBookInfo)
{
    Contents contents;
    // Plain byte order, so page10.jpg comes before page2.jpg and capitals before small letters.
    // This order is the page order of the result.
    std::sort(names.begin(), names.end());
    QString comicInfoPath;
    for (const QByteArray &name : std::as_const(names)) {
        const QString n = QString::fromUtf8(name);
        if (comicInfoPath.isEmpty() && isComicInfoPath(n)) {
            comicInfoPath = n;
            continue;
        }
        if (!isPagePath(n))
            continue;
        Page page;
        page.path = n;
        // A page whose size cannot be found stays in the list with an invalid size.
        page.size = pageSize(n);
        contents.pages.append(page);
    }
    applyMetadata(comicInfoPath, entryData, comicBookInfo, contents);
    return contents;
}

QSize avifImageSize(const QByteArray &data);

Contents readZip(const QString &path)
{
    Helpers::QZipReader zip(path, QIODevice::ReadOnly);
    QList<QByteArray> names;
    for (const Helpers::QZipReader::FileInfo &info : zip.fileInfoList())
        if (info.isFile)
            names.append(info.path.toUtf8());

    // Each page is located through the directory read above (its names are
    // indexed once): a device that read the directory anew for every page
    // made listing a comic of many pages quadratic in its pages.
    const PageSizeFunction pageSize = [&](const QString &pagePath) {
        EpubFileDevice device(path, zip.fileDataLocation(pagePath));
        if (!device.open(QIODevice::ReadOnly))
            return QSize();
        QImageReader reader(&device);
        QSize size = orientedImageSize(reader);
        // The fallback for AVIF pages that QImageReader gave no size for. The seek goes back over
        // what that reader consumed, and the first 256 bytes decide whether the page is unpacked
        // in full.
        if (!size.isValid() && device.seek(0)) {
            const QByteArray head = device.read(256);
            if (isAvif(head)) {
                const QByteArray data = zip.fileData(pagePath);
                size = avifImageSize(data);
            }
        }
        return size;
    };
    const EntryDataFunction entryData = [&](const QString &entryPath) -> std::optional<QByteArray> {
        // The stated size is checked first, so an entry over the limit is not unpacked.
        if (zip.fileDataLocation(entryPath).uncompressedSize > MaxMetadataSize)
            return std::nullopt;
        return zip.fileData(entryPath);
    };
    // Called by applyMetadata() only when no ComicInfo.xml was found, so the file's tail is not
    // read otherwise.
    const ComicBookInfoFunction comicBookInfo = [&]() { return parseComicBookInfo(readZipComment(path)); };
    return buildContents(names, pageSize, entryData, comicBookInfo);
}

// Reads the entry the handle stands on until its size is known. probe runs after each block and
// stops the reading as soon as the image header can be understood, so a large page need not be
// unpacked whole.
QSize rarPageSize(archive *handle)
{
    QSize size;
    qint64 lastAttempt = 0;
    const auto probe = [&](const QByteArray &bytes) {
        const qint64 count = bytes.size();
        if (count > MaxPageBytes)
            return true;
        // Waits until the data has doubled since the last try, which keeps the repeated parsing in
        // proportion: with full blocks the tries fall at 64, 128 and 256 KiB.
        if (count < 2 * lastAttempt)
            return false;
        if (isAvif(bytes.left(256)))
            return false;
        lastAttempt = count;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        size = orientedImageSize(reader);
        return size.isValid();
    };
    const std::optional<QByteArray> data = readEntryData(handle, probe);
    // Covers AVIF, which probe leaves alone, and an entry that ended between two tries, whose last
    // bytes have not been looked at yet.
    if (!size.isValid() && data) {
        if (isAvif(*data))
            size = avifImageSize(*data);
        if (!size.isValid()) {
            QBuffer buffer;
            buffer.setData(*data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            size = orientedImageSize(reader);
        }
    }
    return size;
}

Contents errorContents(const QString &error)
{
    Contents contents;
    contents.error = error;
    return contents;
}

// Entries come strictly in order, and their data can be read only while their header is current,
// so page sizes and ComicInfo.xml are gathered in one pass and handed to buildContents() as
// lookups.
Contents readRar(const QString &path)
{
    QString error;
    const ArchiveHandle handle = openRar(path, error);
    if (!handle)
        return errorContents(error);

    QList<QByteArray> names;
    QHash<QString, QSize> sizes;
    QHash<QString, QByteArray> data;
    for (;;) {
        archive_entry *entry = nullptr;
        const int result = archive_read_next_header(handle.get(), &entry);
        if (result == ARCHIVE_EOF)
            break;
        // A bad header fails the whole comic: the names collected so far are dropped and only the
        // error is returned.
        if (result != ARCHIVE_OK)
            return errorContents(archiveErrorString(handle.get()));
        const QString name = rarEntryPath(entry);
        // Folders and repeated names are passed over; for a page or a kept ComicInfo.xml the first
        // entry of a name wins.
        if (name.isEmpty() || sizes.contains(name) || data.contains(name))
            continue;
        names.append(name.toUtf8());
        if (isPagePath(name)) {
            if (archive_entry_is_data_encrypted(entry))
                return errorContents(QStringLiteral("Its pages are encrypted"));
            sizes.insert(name, rarPageSize(handle.get()));
        } else if (isComicInfoPath(name)) {
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxMetadataSize)
                continue;
            // An entry without a stated size is still held to the limit while it is read.
            bool tooLarge = false;
            // The stop function ends the reading just past the limit, but readEntryData() still
            // returns the bytes it has, so the flag is needed to tell a cut-off file from a whole
            // one.
            std::optional<QByteArray> bytes = readEntryData(handle.get(), [&tooLarge](const QByteArray &so) {
                tooLarge = so.size() > MaxMetadataSize;
                return tooLarge;
            });
            if (bytes && !tooLarge)
                data.insert(name, *bytes);
        }
    }
    return buildContents(
        names, [&sizes](const QString &p) { return sizes.value(p, QSize()); },
        [&data](const QString &p) -> std::optional<QByteArray> {
            const auto it = data.constFind(p);
            if (it == data.constEnd())
                return std::nullopt;
            return *it;
        },
        [&path]() { return parseComicBookInfo(readRarComment(path)); });
}

QSize avifImageSize(const QByteArray &data)
{
    const AvifDecoderHandle decoder = createAvifDecoder(data);
    if (!decoder)
        return QSize();
    const avifImage *image = decoder->image;
    QSize size(int(image->width), int(image->height));
    // irot counts quarter turns and the stored width and height are those before the turn, so an
    // odd angle swaps the sides: 4000 by 3000 is shown as 3000 by 4000.
    if ((image->transformFlags & AVIF_TRANSFORM_IROT) && (image->irot.angle & 1))
        size.transpose();
    return size;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared with the page reader

void ArchiveDeleter::operator()(archive *handle) const
{
    archive_read_free(handle);
}

void AvifDecoderDeleter::operator()(avifDecoder *decoder) const
{
    avifDecoderDestroy(decoder);
}

QString archiveErrorString(archive *handle)
{
    const char *text = archive_error_string(handle);
    return text ? QString::fromUtf8(text) : QStringLiteral("Unknown error");
}

// Only the RAR formats are enabled, so another kind of archive fails to open. On failure the
// returned handle is empty and error is filled.
ArchiveHandle openRar(const QString &path, QString &error)
{
    ArchiveHandle handle(archive_read_new());
    if (!handle) {
        error = QStringLiteral("Unknown error");
        return ArchiveHandle();
    }
    archive_read_support_format_rar(handle.get());
    archive_read_support_format_rar5(handle.get());
    if (archive_read_open_filename_w(handle.get(), path.toStdWString().c_str(), ReadBlockSize) != ARCHIVE_OK) {
        // Taken before the return destroys the handle, to which the text belongs.
        error = archiveErrorString(handle.get());
        return ArchiveHandle();
    }
    return handle;
}

QString rarEntryPath(archive_entry *entry)
{
    if (archive_entry_filetype(entry) != AE_IFREG)
        return QString();
    const char *name = archive_entry_pathname_utf8(entry);
    if (!name)
        return QString();
    QString path = QString::fromUtf8(name);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Leading slashes and dots are peeled off one at a time: ../../a/1.png becomes a/1.png. A ..
    // further in stays, and hasHiddenComponent() then counts the path as hidden, as that part
    // starts with a dot.
    while (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("./"))
           || path.startsWith(QLatin1String("../")))
        path.remove(0, path.indexOf(QLatin1Char('/')) + 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Collects the data of the current entry. A read error gives nullopt even if some data had
// arrived, while a stop by the caller returns the data so far as a normal result. stop sees
// everything read up to then, not just the new block.
std::optional<QByteArray> readEntryData(archive *handle, const std::function<bool(const QByteArray &)> &stop)
{
    QByteArray data;
    char buffer[ReadBlockSize];
    for (;;) {
        const la_ssize_t n = archive_read_data(handle, buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(buffer, n);
        if (stop && stop(data))
            return data;
    }
}

bool hasHiddenComponent(const QString &path)
{
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

QSize orientedImageSize(QImageReader &reader)
{
    QSize size = reader.size();
    // The bit is set for 90 and for 270 degrees, mirrored or not; a half turn leaves the sides as
    // they are.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

bool isAvif(const QByteArray &data)
{
    const avifROData input{reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())};
    return avifPeekCompatibleFileType(&input) == AVIF_TRUE;
}

// Returns a decoder that has parsed the container but decoded no image, or null. The decoder reads
// from data without copying it, so data must outlive it.
AvifDecoderHandle createAvifDecoder(const QByteArray &data)
{
    AvifDecoderHandle decoder(avifDecoderCreate());
    if (!decoder)
        return AvifDecoderHandle();
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    decoder->maxThreads = std::max(1, QThread::idealThreadCount() / 2);
    // A page may not claim more pixels than Qt would allocate for it as
    // 32-bit pixels; libavif refuses larger images before decoding them.
    const qint64 allowedPixels = qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4;
    // With a limit of 256 MiB this is 256 * 1024 * 1024 / 4 = 67108864 pixels; the clamp keeps it
    // from exceeding libavif's own default.
    decoder->imageSizeLimit = uint32_t(std::clamp<qint64>(allowedPixels, 1, AVIF_DEFAULT_IMAGE_SIZE_LIMIT));
    if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()))
            != AVIF_RESULT_OK
        || avifDecoderParse(decoder.get()) != AVIF_RESULT_OK)
        return AvifDecoderHandle();
    return decoder;
}

// ---------------------------------------------------------------------------
// Exported

Format format(const QString &path)
{
    // Goes by the first bytes, not by the suffix, so a ZIP named .cbr is still read as a ZIP. PK
    // 05 06 opens a ZIP without entries. A file that cannot be opened is Unknown.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unknown;
    const QByteArray head = file.read(8);
    if (head.startsWith(QByteArray("PK\x03\x04", 4)) || head.startsWith(QByteArray("PK\x05\x06", 4)))
        return Zip;
    if (head.startsWith(QByteArray("Rar!\x1A\x07\x00", 7)) || head.startsWith(QByteArray("Rar!\x1A\x07\x01\x00", 8)))
        return Rar;
    return Unknown;
}

Contents read(const QString &path)
{
    switch (format(path)) {
    case Zip:
        return readZip(path);
    case Rar:
        return readRar(path);
    case Unknown:
        break;
    }
    return errorContents(QStringLiteral("Neither a ZIP nor a RAR"));
}

bool isPagePath(const QString &path)
{
    if (hasHiddenComponent(path))
        return false;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder: vol.1/cover has no suffix. With neither
    // present both are -1, which is refused too.
    if (dot <= slash)
        return false;
    return imageSuffixes.contains(path.mid(dot + 1).toLower());
}

} // namespace ComicArchive
