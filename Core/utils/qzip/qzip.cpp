/*
 * Reads and writes zip archives over a QIODevice, with zlib doing the raw deflate work. Reading
 * starts from the end record, which leads to the central directory; its headers are kept in
 * memory, and an entry's data is read from the device only when asked for. Extraction has two
 * steps: packedData() or packedHead() takes the stored bytes off the device, and unpack() works on
 * those bytes alone. Writing appends each entry at directoryStart as it is added and holds its
 * central header back until close(), which writes the directory and the end record. An archive
 * being written is therefore incomplete until the writer is closed or destroyed.
 */
#include "qzip.h"
#include "qzip_p.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Helpers {

namespace {

// The comment's length is a 16-bit field, so this is the furthest the end record can lie from the
// end of the file, besides its own size.
constexpr int MaxCommentLength = 0xFFFF;
// An archive without ZIP64 records addresses at most 4 GiB.
constexpr qint64 MaxZipOffset = 0xFFFFFFFFLL;

// Zip numbers are stored lowest byte first and may sit at odd offsets. Putting them together byte
// by byte makes neither the host's byte order nor its alignment rules matter: the bytes 50 4B give
// 0x4B50.
quint16 readUShort(const uchar *data) { return quint16(data[0] | (data[1] << 8)); }
quint32 readUInt(const uchar *data)
{
    // Each byte is widened before it is shifted. A plain uchar would be promoted to int, and a top
    // byte of 0x80 or more would then be shifted into the sign bit.
    return quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
}
void writeUShort(uchar *data, quint16 value)
{
    // The cast keeps the low eight bits, so 0x0800 is stored as 00 08.
    data[0] = uchar(value);
    data[1] = uchar(value >> 8);
}
void writeUInt(uchar *data, quint32 value)
{
    data[0] = uchar(value);
    data[1] = uchar(value >> 8);
    data[2] = uchar(value >> 16);
    data[3] = uchar(value >> 24);
}

// The low 16 bits hold the time, the high 16 bits the date. A time of 0x6C32 splits into hour 13,
// minute 33 and 18 two-second steps, which is 13:33:36. The year field has seven bits and counts
// from 1980.
QDateTime decodeDosTimestamp(const uchar *data)
{
    const quint32 v = readUInt(data);
    const quint32 time = v & 0xFFFF;
    const quint32 date = v >> 16;
    const QTime t(int((time >> 11) & 0x1F), int((time >> 5) & 0x3F), int((time & 0x1F) * 2));
    const QDate d(int(1980 + ((date >> 9) & 0x7F)), int((date >> 5) & 0xF), int(date & 0x1F));
    // An all-zero stamp has month 0 and day 0, which is no valid date. The zero that
    // encodeDosTimestamp() writes for an invalid time thus comes back as an invalid QDateTime.
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    // The format records no time zone; the value is taken as local time, which is also how
    // addEntry() writes it.
    return QDateTime(d, t);
}

void encodeDosTimestamp(const QDateTime &dateTime, uchar *data)
{
    if (!dateTime.isValid()) {
        writeUInt(data, 0);
        return;
    }
    const QTime t = dateTime.time();
    const QDate d = dateTime.date();
    // Seconds are halved to fit five bits, so an odd second is lost: 37 is stored as 18 and read
    // back as 36.
    writeUShort(data, quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() >> 1)));
    writeUShort(data + 2, quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day()));
}

// Looks at the nine permission bits only, so the file type above them may stay in the mode. 0x81A4
// has 0x100, 0x080, 0x020 and 0x004 set: the owner may read and write, group and others may read.
// Qt has separate owner and user flags; both are set so that a test for either one works.
QFile::Permissions unixModeToPermissions(quint32 mode)
{
    QFile::Permissions ret;
    if (mode & 0x100)
        ret |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0x080)
        ret |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0x040)
        ret |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0x020)
        ret |= QFileDevice::ReadGroup;
    if (mode & 0x010)
        ret |= QFileDevice::WriteGroup;
    if (mode & 0x008)
        ret |= QFileDevice::ExeGroup;
    if (mode & 0x004)
        ret |= QFileDevice::ReadOther;
    if (mode & 0x002)
        ret |= QFileDevice::WriteOther;
    if (mode & 0x001)
        ret |= QFileDevice::ExeOther;
    return ret;
}

// The inverse of unixModeToPermissions(). Either of Qt's owner and user flags is enough to set the
// owner bit. The result has no file type; addEntry() adds that.
quint32 permissionsToUnixMode(QFile::Permissions perms)
{
    quint32 mode = 0;
    if (perms & (QFileDevice::ReadOwner | QFileDevice::ReadUser))
        mode |= 0x100;
    if (perms & (QFileDevice::WriteOwner | QFileDevice::WriteUser))
        mode |= 0x080;
    if (perms & (QFileDevice::ExeOwner | QFileDevice::ExeUser))
        mode |= 0x040;
    if (perms & QFileDevice::ReadGroup)
        mode |= 0x020;
    if (perms & QFileDevice::WriteGroup)
        mode |= 0x010;
    if (perms & QFileDevice::ExeGroup)
        mode |= 0x008;
    if (perms & QFileDevice::ReadOther)
        mode |= 0x004;
    if (perms & QFileDevice::WriteOther)
        mode |= 0x002;
    if (perms & QFileDevice::ExeOther)
        mode |= 0x001;
    return mode;
}

// Values of the high byte of the "version made by" field. They decide how the external attributes
// are to be read, since Unix modes and DOS attributes are laid out differently.
enum HostOS { HostFAT = 0, HostUnix = 3, HostHPFS = 6, HostNTFS = 11, HostVFAT = 14 };

// Gives entry names one spelling for the listing and for lookups. "/../a/b/" becomes "../a/b/",
// then "a/b/", then "a/b". Only the two ends are cleaned: "a/../../b" keeps its inner dots, which
// is why extractAll() still has to check where a path leads. A name made of slashes alone ends up
// empty.
QString normalisedEntryPath(QString path)
{
    path = QDir::fromNativeSeparators(path);
    for (;;) {
        if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("./"))
            || path.startsWith(QLatin1String("../"))) {
            // Removes everything up to and including the first slash. At least one character goes
            // in each round, so the loop ends.
            path.remove(0, path.indexOf(QLatin1Char('/')) + 1);
            continue;
        }
        break;
    }
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Inflates raw deflate data into a buffer that starts at the declared size
// and may grow up to the hard cap; a stream that wants more is refused rather
// than allowed to exhaust memory. Deflate packs at most 1032 bytes into one:
// a declared size past what the data could give is not allocated for.
enum class InflateResult { Ok, DataError, MemoryError, TooLarge };
constexpr qint64 MaxDeflateRatio = 1032;

// Sets out only on Ok and leaves it alone otherwise. An entry that declares 1000 bytes gets a cap
// of 1001 if the caller's cap is higher. One that declares a million bytes but has 100 bytes of
// input starts with 100 * 1032 + 64 = 103264 bytes and grows only if the stream really fills them.
InflateResult inflateBounded(const QByteArray &input, qint64 declaredSize, qint64 cap, QByteArray *out)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // Negative window bits tell zlib to expect bare deflate data, without the zlib header and
    // checksum, which is how zip stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return InflateResult::MemoryError;

    // Never more than the entry declares (and one byte to tell that it holds
    // more): a lying entry is cut off there, not inflated to the cap first.
    cap = std::clamp<qint64>(declaredSize + 1, 1, cap);
    qint64 capacity = std::clamp<qint64>(std::min(declaredSize, qint64(input.size()) * MaxDeflateRatio + 64), 1, cap);
    QByteArray buffer;
    buffer.resize(capacity);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
    stream.avail_out = uInt(capacity);

    InflateResult result = InflateResult::Ok;
    for (;;) {
        // Z_FINISH says that all input is present, so inflate() runs until the stream ends or the
        // output is full. Z_BUF_ERROR is not fatal here: the call can be repeated once there is
        // more room.
        const int ret = inflate(&stream, Z_FINISH);
        if (ret == Z_STREAM_END)
            break;
        if (ret == Z_BUF_ERROR || ret == Z_OK) {
            if (stream.avail_out != 0) {
                // All input used up and the stream did not end: the data is cut short.
                result = InflateResult::DataError;
                break;
            }
            if (capacity >= cap) {
                result = InflateResult::TooLarge;
                break;
            }
            // The output is full at this point, so the old capacity is exactly what has been
            // produced. resize() may move the buffer, so next_out has to be worked out anew from
            // data(); the old pointer could point into freed memory.
            const qint64 produced = capacity;
            capacity = std::min(capacity * 2, cap);
            buffer.resize(capacity);
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data() + produced);
            stream.avail_out = uInt(capacity - produced);
            continue;
        }
        result = ret == Z_MEM_ERROR ? InflateResult::MemoryError : InflateResult::DataError;
        break;
    }
    const qint64 total = qint64(stream.total_out);
    // Runs for each outcome of the loop, which is why the loop leaves with break and not with
    // return: zlib's internal state would leak otherwise.
    inflateEnd(&stream);
    if (result == InflateResult::Ok) {
        buffer.resize(total);
        *out = std::move(buffer);
    }
    return result;
}

// The first `bytes` that raw deflate data inflates to, or fewer where it
// ends or breaks off before (what came before a fault is still the entry's
// start).
QByteArray inflateHead(const QByteArray &input, qint64 bytes)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // The size is tested first, so a request for nothing returns before zlib has allocated
    // anything that would need inflateEnd().
    if (bytes <= 0 || inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return QByteArray();
    // The bytes may stay uninitialised because the buffer is cut to total_out at the end, and what
    // inflate() did not write is never handed out.
    QByteArray buffer(bytes, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
    stream.avail_out = uInt(bytes);
    while (stream.avail_out > 0) {
        // The input is often just the front part of a stream, so this asks for as much output as
        // possible and not for the stream's end. Both the end of the stream and an error leave the
        // loop, and what was written up to then is kept.
        const int ret = inflate(&stream, Z_SYNC_FLUSH);
        if (ret != Z_OK)
            break;
        if (stream.avail_in == 0)
            break;
    }
    buffer.resize(qint64(stream.total_out));
    inflateEnd(&stream);
    return buffer;
}

} // namespace

// Bit 11 of the flags marks the name as UTF-8; names without it are read in the local 8-bit
// encoding. The listing and the name index both get their paths here, so a path from
// fileInfoList() can be passed back to fileData() unchanged.
QString entryPathFromHeader(const CentralEntry &entry)
{
    const bool utf8 = entry.read16(CentralField::GeneralPurposeBits) & 0x0800;
    return normalisedEntryPath(utf8 ? QString::fromUtf8(entry.fileName) : QString::fromLocal8Bit(entry.fileName));
}

// ---------------------------------------------------------------------------
// QZipPrivate

QZipPrivate::QZipPrivate(QIODevice *device, bool ownsDevice) : device(device), ownsDevice(ownsDevice) {}

// The device is owned when it was made from a file name; a device handed in by the caller stays
// the caller's to delete.
QZipPrivate::~QZipPrivate()
{
    if (ownsDevice)
        delete device;
}

// The index must be valid; callers check it or loop over the entries. For a host system that is
// not handled nothing is filled in, so the path stays empty and extractAll() passes the entry
// over.
void QZipPrivate::fillFileInfo(int index, QZipReader::FileInfo &fileInfo) const
{
    const CentralEntry &entry = entries.at(index);
    // The low byte of this field is a format version, the high byte the host system. addEntry()
    // writes 0x0300, which is read here as HostUnix.
    const quint8 hostOS = entry.header[CentralField::VersionMadeBy + 1];
    switch (hostOS) {
    case HostUnix: {
        // Unix tools keep the file mode in the upper half of the attributes: 0x81A40000 gives the
        // mode 0x81A4, with type 0x8000 (a regular file) and permissions 0x1A4.
        const quint32 mode = entry.read32(CentralField::ExternalAttributes) >> 16;
        const quint32 type = mode & 0xF000;
        // Some tools leave the type bits out; a name ending in a slash still
        // marks a directory then.
        fileInfo.isDirectory = type == 0x4000 || (type == 0 && entry.fileName.endsWith('/'));
        fileInfo.isSymLink = type == 0xA000;
        // Whatever is neither a folder nor a link counts as a file, including entries whose type
        // bits are missing.
        fileInfo.isFile = !fileInfo.isDirectory && !fileInfo.isSymLink;
        fileInfo.permissions = unixModeToPermissions(mode);
        break;
    }
    case HostFAT:
    case HostHPFS:
    case HostNTFS:
    case HostVFAT: {
        // DOS attributes sit in the lowest byte: 0x10 marks a folder, here only if 0x80 is clear,
        // and 0x01 means read-only. They have no notion of symbolic links.
        const quint8 attributes = entry.header[CentralField::ExternalAttributes];
        fileInfo.isDirectory = (attributes & 0x90) == 0x10;
        fileInfo.isFile = !fileInfo.isDirectory;
        QFile::Permissions perms = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
            | QFileDevice::ReadOther;
        if (!(attributes & 0x01))
            perms |= QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                | QFileDevice::WriteOther;
        // DOS attributes cannot say that a folder may be entered. Without these bits an extracted
        // folder could not be entered on Unix, and creating files in it would fail.
        if (fileInfo.isDirectory)
            perms |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        fileInfo.permissions = perms;
        break;
    }
    default:
        qWarning("QZip: Zip entry format at %d is not supported.", index);
        return;
    }
    fileInfo.path = entryPathFromHeader(entry);
    fileInfo.crc = entry.read32(CentralField::Crc32);
    fileInfo.size = entry.read32(CentralField::UncompressedSize);
    fileInfo.lastModified = decodeDosTimestamp(entry.header + CentralField::LastModified);
}

// ---------------------------------------------------------------------------
// QZipReaderPrivate

void QZipReaderPrivate::scanFiles()
{
    // Reader methods call this before they use the entries, and the work is done once. The flag is
    // cleared only after the device proved readable, so a failed open is tried again on the next
    // call, while a damaged archive is not parsed twice and keeps the entries found so far,
    // possibly none.
    if (!needsScan)
        return;
    if (!device->isOpen()) {
        if (!device->open(QIODevice::ReadOnly)) {
            status = QZipReader::OpenError;
            return;
        }
    }
    if (!(device->openMode() & QIODevice::ReadOnly)) {
        status = QZipReader::ReadError;
        return;
    }
    needsScan = false;

    uchar signature[4];
    // The file has to begin with a local header. Anything else leaves the list of entries empty,
    // with a warning but without a change of status.
    if (device->read(reinterpret_cast<char *>(signature), 4) != 4 || readUInt(signature) != LocalHeaderSignature) {
        qWarning("QZip: not a zip file!");
        return;
    }

    // The end record is searched from the back in one read of the tail: the
    // record itself plus the longest comment it can have.
    const qint64 fileSize = device->size();
    // With the standard 22-byte record at most 65557 bytes are read, however large the archive is;
    // a smaller file is read whole.
    const qint64 tailLength = std::min<qint64>(fileSize, EndField::Size + MaxCommentLength);
    if (tailLength < EndField::Size || !device->seek(fileSize - tailLength)) {
        qWarning("QZip: EndOfDirectory not found");
        return;
    }
    const QByteArray tail = device->read(tailLength);
    if (tail.size() != tailLength) {
        qWarning("QZip: EndOfDirectory not found");
        return;
    }
    const auto *tailData = reinterpret_cast<const uchar *>(tail.constData());
    qint64 recordPos = -1;
    // Starts at the last place where a whole record still fits and walks towards the front. The
    // test of one byte comes first to spare most positions the full comparison.
    for (qint64 pos = tailLength - EndField::Size; pos >= 0; --pos) {
        if (tailData[pos] == 0x50 && readUInt(tailData + pos) == EndOfDirectorySignature) {
            recordPos = pos;
            break;
        }
    }
    if (recordPos < 0) {
        qWarning("QZip: EndOfDirectory not found");
        return;
    }
    const uchar *record = tailData + recordPos;
    const qint64 bytesAfter = tailLength - recordPos - EndField::Size;
    const int commentLength = readUShort(record + EndField::CommentLength);
    // A wrong comment length is only warned about, and the comment is cut to the bytes that are
    // there: a claim of 10 with 4 bytes left gives 4.
    if (commentLength != bytesAfter)
        qWarning("QZip: failed to parse zip file.");
    archiveComment = tail.mid(recordPos + EndField::Size, std::min<qint64>(commentLength, bytesAfter));

    const int totalEntries = readUShort(record + EndField::TotalEntries);
    const qint64 directoryOffset = readUInt(record + EndField::DirectoryOffset);
    // In a ZIP64 archive these fields hold all ones and the real numbers are in another record.
    // Taken literally they would send the scan to a wrong place, so the archive is refused.
    if (totalEntries == 0xFFFF || directoryOffset == MaxZipOffset
        || readUInt(record + EndField::DirectorySize) == 0xFFFFFFFFu) {
        qWarning("QZip: ZIP64 archives are not supported");
        return;
    }

    if (!device->seek(directoryOffset)) {
        qWarning("QZip: Failed to read complete header, index may be incomplete");
        return;
    }
    entries.reserve(totalEntries);
    // The fixed part of a header is followed by name, extra field and comment, with their lengths
    // given in the fixed part. They have to be read in this order and in full, even if unused, or
    // the next header would not be found. A failure ends the loop but keeps the entries already
    // read.
    for (int i = 0; i < totalEntries; ++i) {
        CentralEntry entry;
        if (device->read(reinterpret_cast<char *>(entry.header), CentralField::Size) != CentralField::Size) {
            qWarning("QZip: Failed to read complete header, index may be incomplete");
            break;
        }
        if (entry.read32(CentralField::Signature) != CentralHeaderSignature) {
            qWarning("QZip: invalid header signature, index may be incomplete");
            break;
        }
        const int nameLength = entry.read16(CentralField::FileNameLength);
        entry.fileName = device->read(nameLength);
        if (entry.fileName.size() != nameLength) {
            qWarning("QZip: Failed to read filename from zip index, index may be incomplete");
            break;
        }
        const int extraLength = entry.read16(CentralField::ExtraFieldLength);
        entry.extraFields = device->read(extraLength);
        if (entry.extraFields.size() != extraLength) {
            qWarning("QZip: Failed to read extra field in zip file, skipping file, index may be incomplete");
            break;
        }
        const int fileCommentLength = entry.read16(CentralField::FileCommentLength);
        entry.fileComment = device->read(fileCommentLength);
        if (entry.fileComment.size() != fileCommentLength) {
            qWarning("QZip: Failed to read read file comment, index may be incomplete");
            break;
        }
        entries.append(std::move(entry));
    }
}

// Returns -1 for an unknown path. The map from path to index is built on the first lookup, so
// later ones need not go through the entries. Of several entries with the same path the first one
// wins.
int QZipReaderPrivate::findEntryIndex(const QString &path)
{
    scanFiles();
    if (!nameIndexBuilt) {
        nameIndexBuilt = true;
        nameIndex.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const QString path = entryPathFromHeader(entries.at(i));
            if (!nameIndex.contains(path))
                nameIndex.insert(path, i);
        }
    }
    // This is the argument again, not the loop's variable of the same name. It is looked up as
    // given: "a/b" finds an entry stored as "/a/b", but asking for "/a/b" finds nothing, as the
    // index holds normalised paths.
    return nameIndex.value(path, -1);
}

// ---------------------------------------------------------------------------
// QZipReader

namespace {
// The reader's and the writer's statuses share their numbers: 0 no error,
// 1 read error (reader) or write error (writer), 2 open error, 3 permissions
// error, 4 other error.
int statusAfterOpen(const QFile &file, bool opened, QFile::FileError ioError)
{
    // An open that failed without leaving an error counts as 4, "other error". The reader and the
    // writer each pass their own kind of I/O error, and both kinds map to 1.
    const QFile::FileError error = file.error();
    if (error == QFile::NoError)
        return opened ? 0 : 4;
    if (error == ioError)
        return 1;
    switch (error) {
    case QFile::OpenError:
        return 2;
    case QFile::PermissionsError:
        return 3;
    default:
        return 4;
    }
}

// Only a QFile can be asked whether it exists; other devices, such as a buffer in memory, count as
// existing.
bool deviceExists(QIODevice *device)
{
    if (auto *f = qobject_cast<QFile *>(device))
        return f->exists();
    return true;
}
} // namespace

// Opens the file at once and records the outcome in the status, while the directory is not read
// until it is needed. The private object is set up even if opening failed, so the other methods
// stay callable.
QZipReader::QZipReader(const QString &fileName, QIODevice::OpenMode mode)
{
    auto *file = new QFile(fileName);
    const bool opened = file->open(mode);
    d = new QZipReaderPrivate(file, true);
    d->status = Status(statusAfterOpen(*file, opened, QFile::ReadError));
}

// The device may still be closed; the first scan opens it. It is not deleted with the reader, but
// the destructor does close it.
QZipReader::QZipReader(QIODevice *device) : d(new QZipReaderPrivate(device, false)) {}

QZipReader::~QZipReader()
{
    close();
    delete d;
}

QIODevice *QZipReader::device() const { return d->device; }
bool QZipReader::isReadable() const { return d->device->isReadable(); }

bool QZipReader::exists() const { return deviceExists(d->device); }

QZipReader::Status QZipReader::status() const { return d->status; }

QList<QZipReader::FileInfo> QZipReader::fileInfoList() const
{
    d->scanFiles();
    QList<FileInfo> files;
    files.reserve(d->entries.size());
    for (int i = 0; i < d->entries.size(); ++i) {
        FileInfo info;
        d->fillFileInfo(i, info);
        files.append(std::move(info));
    }
    return files;
}

int QZipReader::count() const
{
    d->scanFiles();
    return int(d->entries.size());
}

// The index is the position in fileInfoList(). One out of range gives a default FileInfo.
QZipReader::FileInfo QZipReader::entryInfoAt(int index) const
{
    d->scanFiles();
    FileInfo info;
    if (index >= 0 && index < d->entries.size())
        d->fillFileInfo(index, info);
    return info;
}

QByteArray QZipReader::fileData(const QString &fileName) const
{
    return fileData(fileName, MaxInflatedSize);
}

// An empty result can mean a missing, refused or damaged entry just as well as one that is really
// empty. Callers that need to tell them apart have to look at the listing.
QByteArray QZipReader::fileData(const QString &fileName, qint64 maxSize) const
{
    return unpack(packedData(fileName, maxSize));
}

// The half of extraction that needs the device. It gathers the compressed bytes along with the
// sizes, limit and checksum that unpack() needs, so the costly inflating does not depend on the
// reader. The result is marked valid only after all checks have passed.
QZipReader::PackedEntry QZipReader::packedData(const QString &fileName, qint64 maxSize) const
{
    PackedEntry packed;
    // Callers can lower the limit but not raise it above MaxInflatedSize.
    maxSize = std::clamp<qint64>(maxSize, 0, MaxInflatedSize);
    const int index = d->findEntryIndex(fileName);
    if (index < 0)
        return packed;
    const CentralEntry &entry = d->entries.at(index);
    const QByteArray name = fileName.toLocal8Bit();

    // The field counts in tenths: 20 stands for version 2.0, the same value addEntry() writes.
    const int versionNeeded = entry.header[CentralField::VersionNeeded];
    if (versionNeeded > 20) {
        qWarning("QZip: .ZIP format version %d support is needed to extract the data.", versionNeeded);
        return packed;
    }
    if (entry.read16(CentralField::GeneralPurposeBits) & 0x0001) {
        qWarning("QZip: Unsupported encryption method is needed to extract the data.");
        return packed;
    }

    const qint64 compressedSize = entry.read32(CentralField::CompressedSize);
    const qint64 uncompressedSize = entry.read32(CentralField::UncompressedSize);
    const qint64 localOffset = entry.read32(CentralField::LocalHeaderOffset);

    uchar local[LocalField::Size];
    if (!d->device->seek(localOffset)
        || d->device->read(reinterpret_cast<char *>(local), LocalField::Size) != LocalField::Size) {
        qWarning("QZip: no local header for %s", name.constData());
        return packed;
    }
    // The lengths must come from the local header, because its extra field may differ in length
    // from the one in the central directory. With an offset of 100, the standard 30-byte header, a
    // name of 8 and an extra field of 4 bytes, the data starts at 142.
    const qint64 dataOffset = localOffset + LocalField::Size + readUShort(local + LocalField::FileNameLength)
        + readUShort(local + LocalField::ExtraFieldLength);
    const int method = readUShort(local + LocalField::CompressionMethod);
    if (method != 0 && method != 8) {
        qWarning("QZip: Unsupported compression method %d is needed to extract the data.", method);
        return packed;
    }
    // Deflate may grow incompressible data by a few bytes per block; more
    // compressed data than that cannot inflate to within the bound.
    const qint64 compressedBound = method == 0 ? maxSize : maxSize + maxSize / 1000 + 64;
    // For deflated data and a limit of 1000000 bytes, up to 1000000 + 1000 + 64 = 1001064
    // compressed bytes are let through. Stored data gets no such allowance.
    if (uncompressedSize > maxSize || compressedSize > compressedBound) {
        qWarning("QZip: %s is too large to extract at once (%lld bytes)", name.constData(), uncompressedSize);
        return packed;
    }
    // The sizes come from the file: never allocate for more than it holds.
    if (dataOffset + compressedSize > d->device->size() || !d->device->seek(dataOffset)) {
        qWarning("QZip: data of %s is truncated", name.constData());
        return packed;
    }
    QByteArray compressed = d->device->read(compressedSize);
    if (compressed.size() != compressedSize) {
        qWarning("QZip: data of %s is truncated", name.constData());
        return packed;
    }
    packed.valid = true;
    packed.name = name;
    packed.deflated = method != 0;
    packed.bytes = std::move(compressed);
    packed.uncompressedSize = uncompressedSize;
    packed.maxSize = maxSize;
    packed.crc = entry.read32(CentralField::Crc32);
    return packed;
}

// Fetches just enough to give the start of an entry, without reading all of it. In the result
// maxSize holds the length of the head, and the head flag tells unpack() to leave out the checks
// that need the whole entry. For 1000 bytes of a deflated entry, 2 * 1000 + 4096 = 6096 bytes are
// read, or fewer if the entry is shorter.
QZipReader::PackedEntry QZipReader::packedHead(const QString &fileName, qint64 headBytes) const
{
    PackedEntry packed;
    const FileData location = fileDataLocation(fileName);
    if (location.dataOffset < 0 || headBytes <= 0)
        return packed;
    // Besides keeping the head within the entry, this bounds the number before it is doubled
    // below; a very large request could overflow there.
    headBytes = std::min(headBytes, location.uncompressedSize);
    // Deflate spends at most some 15 bits on a byte, besides its blocks'
    // headers: twice the bytes wanted and a little give them (a stream that
    // spends more gives a shorter head).
    const qint64 wanted = location.deflated ? 2 * headBytes + 4096 : headBytes;
    const qint64 length = std::min(location.compressedSize, wanted);
    if (location.dataOffset + length > d->device->size() || !d->device->seek(location.dataOffset)) {
        qWarning("QZip: data of %s is truncated", fileName.toLocal8Bit().constData());
        return packed;
    }
    packed.bytes = d->device->read(length);
    packed.valid = true;
    packed.head = true;
    packed.name = fileName.toLocal8Bit();
    packed.deflated = location.deflated;
    packed.uncompressedSize = location.uncompressedSize;
    packed.maxSize = headBytes;
    return packed;
}

// Uses nothing but the packed entry. Any refusal gives an empty array, never part of the data,
// except for heads, which may come out shorter than asked.
QByteArray QZipReader::unpack(const PackedEntry &packed)
{
    if (!packed.valid)
        return QByteArray();
    // The checksum covers the whole entry, so there is nothing to compare a head with.
    if (packed.head)
        return packed.deflated ? inflateHead(packed.bytes, packed.maxSize) : packed.bytes.left(packed.maxSize);
    const QByteArray &name = packed.name;
    const qint64 uncompressedSize = packed.uncompressedSize;
    const qint64 maxSize = packed.maxSize;
    QByteArray data;
    if (!packed.deflated) {
        // Stored data is as long as the entry: other lengths are damage.
        if (packed.bytes.size() != uncompressedSize) {
            qWarning("QZip: %s claims %lld bytes but stores %lld", name.constData(), uncompressedSize,
                     qint64(packed.bytes.size()));
            return QByteArray();
        }
        data = packed.bytes;
    } else {
        switch (inflateBounded(packed.bytes, uncompressedSize, maxSize, &data)) {
        case InflateResult::Ok:
            break;
        case InflateResult::MemoryError:
            qWarning("QZip: Z_MEM_ERROR: Not enough memory");
            return QByteArray();
        case InflateResult::DataError:
            qWarning("QZip: Z_DATA_ERROR: Input data is corrupted");
            return QByteArray();
        case InflateResult::TooLarge:
            // The cap in inflateBounded() is the smaller of the declared size plus one and
            // maxSize; this tells which of them stopped it. An entry declaring 10 bytes under a
            // limit of 100 was stopped by its own claim.
            if (uncompressedSize < maxSize)
                qWarning("QZip: %s inflates past the %lld bytes it claims, cut off there", name.constData(),
                         uncompressedSize);
            else
                qWarning("QZip: %s inflates past %lld bytes, refusing it", name.constData(), maxSize);
            return QByteArray();
        }
        // The entry's size is what the listing and the entry device give:
        // data of another length is not this entry's.
        if (data.size() != uncompressedSize) {
            qWarning("QZip: %s claims %lld bytes but inflates to %lld", name.constData(), uncompressedSize,
                     qint64(data.size()));
            return QByteArray();
        }
    }

    // A damaged archive must not hand out damaged bytes as if they were good.
    const quint32 expectedCrc = packed.crc;
    // The inner call returns zlib's starting value. The checksum is taken over the inflated data,
    // matching what addEntry() stores.
    const quint32 actualCrc = quint32(crc32_z(crc32_z(0L, nullptr, 0),
                                              reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size())));
    if (actualCrc != expectedCrc) {
        qWarning("QZip: CRC-32 mismatch in %s (stored %08x, computed %08x)", name.constData(), expectedCrc,
                 actualCrc);
        return QByteArray();
    }
    return data;
}

// Finds where the raw bytes of an entry lie, for reading them straight from the device. On failure
// a default FileData is returned, which packedHead() recognises by its negative dataOffset.
QZipReader::FileData QZipReader::fileDataLocation(const QString &fileName) const
{
    const int index = d->findEntryIndex(fileName);
    if (index < 0)
        return FileData();
    const CentralEntry &entry = d->entries.at(index);
    const QByteArray name = fileName.toLocal8Bit();
    const int method = entry.read16(CentralField::CompressionMethod);
    if ((entry.read16(CentralField::GeneralPurposeBits) & 0x0001) || (method != 0 && method != 8)) {
        qWarning("QZip: %s is encrypted, or compressed with method %d", name.constData(), method);
        return FileData();
    }
    const qint64 compressedSize = entry.read32(CentralField::CompressedSize);
    const qint64 uncompressedSize = entry.read32(CentralField::UncompressedSize);
    const qint64 localOffset = entry.read32(CentralField::LocalHeaderOffset);
    // The end record can look ordinary while a single entry still has these placeholders, so they
    // are checked for each entry as well.
    if (compressedSize == MaxZipOffset || uncompressedSize == MaxZipOffset || localOffset == MaxZipOffset) {
        qWarning("QZip: %s needs ZIP64, which is not supported", name.constData());
        return FileData();
    }
    uchar local[LocalField::Size];
    if (!d->device->seek(localOffset)
        || d->device->read(reinterpret_cast<char *>(local), LocalField::Size) != LocalField::Size
        || readUInt(local) != LocalHeaderSignature) {
        qWarning("QZip: no local header for %s", name.constData());
        return FileData();
    }
    FileData location;
    location.dataOffset = localOffset + LocalField::Size + readUShort(local + LocalField::FileNameLength)
        + readUShort(local + LocalField::ExtraFieldLength);
    if (location.dataOffset + compressedSize > d->device->size()) {
        qWarning("QZip: data of %s is truncated", name.constData());
        return FileData();
    }
    // A stored entry longer than its data would be read on into whatever
    // follows it in the archive.
    if (method == 0 && compressedSize != uncompressedSize) {
        qWarning("QZip: %s claims %lld bytes but stores %lld", name.constData(), uncompressedSize, compressedSize);
        return FileData();
    }
    location.compressedSize = compressedSize;
    location.uncompressedSize = uncompressedSize;
    location.deflated = method == 8;
    return location;
}

namespace {
// Whether a path, with its "." and ".." segments resolved, stays inside base.
bool staysInside(const QString &base, const QString &path)
{
    // Both paths are cleaned first, so "/out/a/../../x" is compared as "/x" and refused. The slash
    // added to the base keeps "/outside/x" from passing as part of "/out".
    const QString cleanBase = QDir::cleanPath(base);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath.startsWith(cleanBase + QLatin1Char('/')) || cleanPath == cleanBase;
}
} // namespace

// Goes over the listing in passes: listed folders, parent folders of the other entries, links,
// then files, since links and files need their folders to exist. The first pass checks the paths,
// so no link or file is written before all of them have passed. A return of false leaves in place
// what was created up to then.
bool QZipReader::extractAll(const QString &destinationDir) const
{
    const QDir baseDir(destinationDir);
    const QString base = baseDir.absolutePath();
    const QList<FileInfo> allFiles = fileInfoList();
    auto target = [&](const FileInfo &fi) { return base + QDir::separator() + fi.path; };

    bool hasDirs = false;
    for (const FileInfo &fi : allFiles) {
        if (fi.path.isEmpty())
            continue;
        if (!staysInside(base, target(fi)))
            return false;
        if (fi.isDirectory) {
            if (!baseDir.mkpath(fi.path))
                return false;
            if (!QFile::setPermissions(target(fi), fi.permissions))
                return false;
        } else {
            hasDirs = hasDirs || fi.path.contains(QLatin1Char('/'));
        }
    }
    // Folders of files are created whether or not the archive lists them:
    // archives that list some folders need not list all of them.
    if (hasDirs) {
        for (const FileInfo &fi : allFiles) {
            // For "a/b/c.txt" this creates "a/b". An entry without a slash lies directly in the
            // destination and needs no folder.
            const qsizetype slash = fi.path.lastIndexOf(QLatin1Char('/'));
            if (slash > 0 && !fi.isDirectory && !baseDir.mkpath(fi.path.left(slash)))
                return false;
        }
    }
    for (const FileInfo &fi : allFiles) {
        if (!fi.isSymLink || fi.path.isEmpty())
            continue;
        // The data of a link entry is the path it points to, written by addSymLink() with the
        // matching encodeName(). A link without a target cannot be created, so it ends the
        // extraction.
        const QString destination = QFile::decodeName(fileData(fi.path));
        if (destination.isEmpty())
            return false;
        const QString linkPath = target(fi);
        // A relative target counts from the folder of the link, as the file system sees it. For a
        // link "a/l", the target "../b" leads to "b" inside the destination and is accepted, while
        // "../../b" leads out of it and is refused. The link itself is made with the original
        // text, so relative links stay relative.
        const QString resolved = QDir::isAbsolutePath(destination)
            ? destination
            : QFileInfo(linkPath).absolutePath() + QLatin1Char('/') + destination;
        if (!staysInside(base, resolved))
            return false;
        QFileInfo linkInfo(linkPath);
        if (!QFile::exists(linkInfo.absolutePath()))
            QDir::root().mkpath(linkInfo.absolutePath());
        if (!QFile::link(destination, linkPath))
            return false;
    }
    for (const FileInfo &fi : allFiles) {
        if (!fi.isFile || fi.path.isEmpty())
            continue;
        QFile f(target(fi));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(fileData(fi.path));
        // Comes after opening and writing, so that an entry marked read-only can still be filled.
        f.setPermissions(fi.permissions);
        f.close();
    }
    return true;
}

// Entries already scanned stay listed, but their data can no longer be read: scanFiles() opens the
// device only before its first scan.
void QZipReader::close() { d->device->close(); }

// ---------------------------------------------------------------------------
// QZipWriter

namespace {
enum class DeflateResult { Ok, MemoryError, Error };

// Produces bare deflate data, the counterpart of inflateBounded(). out is assigned only on success
// and at the very end, so it may share its data with the input, as it does in addEntry().
DeflateResult deflateData(const QByteArray &input, QByteArray *out)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return DeflateResult::MemoryError;
    const qint64 length = input.size();
    // A first guess with a little room for data that does not compress: 65536 bytes get 65536 + 16
    // + 4 + 11 = 65567. Empty input still gets 11 bytes, as even an empty stream takes some space.
    // The loop makes up for a guess that is too low.
    qint64 capacity = length + length / 4096 + length / 16384 + 11;
    QByteArray buffer;
    buffer.resize(capacity);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(length);
    stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
    stream.avail_out = uInt(capacity);
    DeflateResult result = DeflateResult::Ok;
    for (;;) {
        const int ret = deflate(&stream, Z_FINISH);
        if (ret == Z_STREAM_END)
            break;
        // Goes on only if the output is full. The same codes with room left would mean that no
        // progress is possible, and repeating the call could loop forever, so that counts as an
        // error.
        if ((ret == Z_OK || ret == Z_BUF_ERROR) && stream.avail_out == 0) {
            const qint64 produced = capacity;
            capacity *= 2;
            buffer.resize(capacity);
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data() + produced);
            stream.avail_out = uInt(capacity - produced);
            continue;
        }
        result = ret == Z_MEM_ERROR ? DeflateResult::MemoryError : DeflateResult::Error;
        break;
    }
    const qint64 total = qint64(stream.total_out);
    deflateEnd(&stream);
    if (result == DeflateResult::Ok) {
        buffer.resize(total);
        *out = std::move(buffer);
    }
    return result;
}

// From "version needed" to the length of the extra field, both kinds of header hold the same
// fields in the same order, 26 bytes in all, so one copy fills the local header after its
// signature. The central header must therefore be complete in these fields before this is called.
QByteArray localHeaderFromCentral(const CentralEntry &entry)
{
    uchar local[LocalField::Size];
    writeUInt(local, LocalHeaderSignature);
    std::memcpy(local + LocalField::VersionNeeded, entry.header + CentralField::VersionNeeded, 26);
    return QByteArray(reinterpret_cast<const char *>(local), LocalField::Size);
}
} // namespace

// Appends one entry and remembers its central header for close(). directoryStart and entries
// change only at the very end, so an early return leaves the archive as it was.
void QZipWriterPrivate::addEntry(EntryType type, const QString &fileName, const QByteArray &contents)
{
    if (!(device->isOpen() || device->open(QIODevice::WriteOnly))) {
        status = QZipWriter::OpenError;
        return;
    }
    // directoryStart is the end of the last entry. Seeking there makes the result independent of
    // where the device was left.
    device->seek(directoryStart);

    bool compress = false;
    switch (compressionPolicy) {
    case QZipWriter::CompressAlways:
        compress = true;
        break;
    case QZipWriter::CompressNever:
        compress = false;
        break;
    case QZipWriter::CompressAuto:
        // Very short contents gain little or nothing from deflate: 63 bytes are stored, 64 are
        // compressed. Folders have no contents and are stored.
        compress = contents.size() >= 64;
        break;
    }

    CentralEntry entry;
    writeUInt(entry.header + CentralField::Signature, CentralHeaderSignature);
    // The high byte 3 is HostUnix, so readers take the mode from the upper half of the external
    // attributes, where it is put below.
    writeUShort(entry.header + CentralField::VersionMadeBy, 0x0300);
    writeUShort(entry.header + CentralField::VersionNeeded, 20);
    // Marks the name as UTF-8 and has to go together with toUtf8() below; entryPathFromHeader()
    // relies on it.
    writeUShort(entry.header + CentralField::GeneralPurposeBits, 0x0800);
    writeUShort(entry.header + CentralField::CompressionMethod, compress ? 8 : 0);
    encodeDosTimestamp(QDateTime::currentDateTime(), entry.header + CentralField::LastModified);
    const uLong crc = crc32_z(crc32_z(0L, nullptr, 0), reinterpret_cast<const Bytef *>(contents.constData()),
                              size_t(contents.size()));
    writeUInt(entry.header + CentralField::Crc32, quint32(crc));
    // The cast would cut a size of 4 GiB or more, but such contents are turned away below before
    // anything is written.
    writeUInt(entry.header + CentralField::UncompressedSize, quint32(contents.size()));

    QByteArray data = contents;
    if (compress) {
        switch (deflateData(contents, &data)) {
        case DeflateResult::Ok:
            break;
        case DeflateResult::MemoryError:
            qWarning("QZip: Z_MEM_ERROR: Not enough memory to compress file, skipping");
            data.clear();
            break;
        case DeflateResult::Error:
            qWarning("QZip: deflate failed, entry skipped");
            data.clear();
            break;
        }
    }
    writeUInt(entry.header + CentralField::CompressedSize, quint32(data.size()));

    entry.fileName = fileName.toUtf8();
    if (entry.fileName.size() > 0xFFFF) {
        qWarning("QZip: Filename is too long, chopping it to 65535 bytes");
        entry.fileName = entry.fileName.left(0xFFFF);
    }

    // Without ZIP64 records no offset or size may pass 4 GiB; an entry that
    // would make the archive do so is left out rather than written corrupt.
    const qint64 end = qint64(directoryStart) + LocalField::Size + entry.fileName.size() + data.size();
    // This comes before the first write, so a skipped entry leaves no trace. The contents are
    // tested on their own because they can be too long for their size field even where the
    // compressed data would fit.
    if (contents.size() > MaxZipOffset || end > MaxZipOffset) {
        qWarning("QZip: %s would take the archive past 4 GiB, which needs ZIP64; skipping it",
                 entry.fileName.constData());
        return;
    }

    writeUShort(entry.header + CentralField::FileNameLength, quint16(entry.fileName.size()));
    // The type is added above the permission bits: a folder with all nine permissions gets 0x4000
    // | 0x1FF = 0x41FF, stored as 0x41FF0000.
    const quint32 mode = permissionsToUnixMode(permissions)
        | (type == DirectoryEntry ? 0x4000 : type == SymLinkEntry ? 0xA000 : 0x8000);
    writeUInt(entry.header + CentralField::ExternalAttributes, mode << 16);
    writeUInt(entry.header + CentralField::LocalHeaderOffset, directoryStart);

    device->write(localHeaderFromCentral(entry));
    device->write(entry.fileName);
    device->write(data);
    // The end of this entry is where the next one starts, or the directory if no more follow.
    directoryStart = quint32(device->pos());
    entries.append(std::move(entry));
}

QZipWriter::QZipWriter(const QString &fileName, QIODevice::OpenMode mode)
{
    auto *file = new QFile(fileName);
    const bool opened = file->open(mode);
    d = new QZipWriterPrivate(file, true);
    d->status = Status(statusAfterOpen(*file, opened, QFile::WriteError));
}

// The device may be closed; the first entry added opens it. The writer does not delete it, but
// closes it when it is closed or destroyed.
QZipWriter::QZipWriter(QIODevice *device) : d(new QZipWriterPrivate(device, false)) {}

// Closing is what writes the directory, so it has to happen before the private object with the
// entries is deleted.
QZipWriter::~QZipWriter()
{
    close();
    delete d;
}

QIODevice *QZipWriter::device() const { return d->device; }
bool QZipWriter::isWritable() const { return d->device->isWritable(); }

bool QZipWriter::exists() const { return deviceExists(d->device); }

QZipWriter::Status QZipWriter::status() const { return d->status; }

// Policy and permissions are looked up while an entry is being added, so a change applies to later
// entries only.
void QZipWriter::setCompressionPolicy(CompressionPolicy policy) { d->compressionPolicy = policy; }
QZipWriter::CompressionPolicy QZipWriter::compressionPolicy() const { return d->compressionPolicy; }
void QZipWriter::setCreationPermissions(QFile::Permissions permissions) { d->permissions = permissions; }
QFile::Permissions QZipWriter::creationPermissions() const { return d->permissions; }

void QZipWriter::addFile(const QString &fileName, const QByteArray &data)
{
    d->addEntry(QZipWriterPrivate::FileEntry, QDir::fromNativeSeparators(fileName), data);
}

// Reads all the rest of the device into memory. A device that is already readable is read from its
// current position and left open; one that was opened here is closed again.
void QZipWriter::addFile(const QString &fileName, QIODevice *device)
{
    Q_ASSERT(device);
    const bool openedHere = !(device->openMode() & QIODevice::ReadOnly);
    if (openedHere && !device->open(QIODevice::ReadOnly)) {
        d->status = OpenError;
        return;
    }
    d->addEntry(QZipWriterPrivate::FileEntry, QDir::fromNativeSeparators(fileName), device->readAll());
    if (openedHere)
        device->close();
}

void QZipWriter::addDirectory(const QString &dirName)
{
    QString name = QDir::fromNativeSeparators(dirName);
    // The slash at the end marks a folder for tools that go by the name alone. Reading takes it
    // off again, so a folder added as "a" is also listed as "a".
    if (!name.endsWith(QLatin1Char('/')))
        name.append(QLatin1Char('/'));
    d->addEntry(QZipWriterPrivate::DirectoryEntry, name, QByteArray());
}

// The target becomes the contents of the entry, which is where extractAll() looks for it.
void QZipWriter::addSymLink(const QString &fileName, const QString &destination)
{
    d->addEntry(QZipWriterPrivate::SymLinkEntry, QDir::fromNativeSeparators(fileName),
                QFile::encodeName(destination));
}

void QZipWriter::close()
{
    // A device that is not open for writing gets no directory. This makes a second close()
    // harmless, such as the destructor's after an explicit one: the first has already closed the
    // device.
    if (!(d->device->openMode() & QIODevice::WriteOnly)) {
        d->device->close();
        return;
    }
    // The directory goes right after the last entry, and its headers in the order the entries were
    // added. Each variable part must have the length its header states, or readers lose their
    // place.
    d->device->seek(d->directoryStart);
    for (const CentralEntry &entry : std::as_const(d->entries)) {
        d->device->write(reinterpret_cast<const char *>(entry.header), CentralField::Size);
        d->device->write(entry.fileName);
        d->device->write(entry.extraFields);
        d->device->write(entry.fileComment);
    }
    const qint64 directorySize = d->device->pos() - d->directoryStart;
    // Starts out as zeros, which gives the disk numbers not set below the value for an archive in
    // one piece.
    uchar record[EndField::Size] = {};
    writeUInt(record + EndField::Signature, EndOfDirectorySignature);
    writeUShort(record + EndField::EntriesOnDisk, quint16(d->entries.size()));
    writeUShort(record + EndField::TotalEntries, quint16(d->entries.size()));
    writeUInt(record + EndField::DirectorySize, quint32(directorySize));
    writeUInt(record + EndField::DirectoryOffset, d->directoryStart);
    writeUShort(record + EndField::CommentLength, quint16(d->archiveComment.size()));
    d->device->write(reinterpret_cast<const char *>(record), EndField::Size);
    d->device->write(d->archiveComment);
    d->device->close();
}

} // namespace Helpers
