/*
 * Keeps a ZIP directory in memory as raw header bytes, one record per entry, and picks fields out
 * of them through named offsets. A common base carries the device, the entries and the directory
 * position. The reader part adds a scan and a lookup from path to entry, and the writer part adds
 * entry creation with its permissions and compression policy.
 */
#pragma once

// Private parts of the zip reader and writer, shared by both.

#include "qzip.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>

namespace Helpers {

// Field offsets of the 46-byte central directory file header.
namespace CentralField {
enum : int {
    Signature = 0,
    VersionMadeBy = 4,
    VersionNeeded = 6,
    GeneralPurposeBits = 8,
    CompressionMethod = 10,
    LastModified = 12,
    Crc32 = 16,
    CompressedSize = 20,
    UncompressedSize = 24,
    FileNameLength = 28,
    ExtraFieldLength = 30,
    FileCommentLength = 32,
    DiskNumberStart = 34,
    InternalAttributes = 36,
    ExternalAttributes = 38,
    LocalHeaderOffset = 42,
    Size = 46
};
}

// Field offsets of the 30-byte local file header.
namespace LocalField {
enum : int {
    Signature = 0,
    VersionNeeded = 4,
    GeneralPurposeBits = 6,
    CompressionMethod = 8,
    LastModified = 10,
    Crc32 = 14,
    CompressedSize = 18,
    UncompressedSize = 22,
    FileNameLength = 26,
    ExtraFieldLength = 28,
    // The fixed part only: name and extra field follow it, so an entry's data starts at 30 plus
    // both lengths. An 8-byte name without extras puts it 38 bytes after the header's start.
    Size = 30
};
}

// Field offsets of the 22-byte end of central directory record.
namespace EndField {
enum : int {
    Signature = 0,
    ThisDisk = 4,
    StartOfDirectoryDisk = 6,
    EntriesOnDisk = 8,
    TotalEntries = 10,
    DirectorySize = 12,
    DirectoryOffset = 16,
    CommentLength = 20,
    // Without the archive comment, which follows the record, so the record may start earlier than
    // 22 bytes before the end.
    Size = 22
};
}

// Signatures are little-endian numbers: this one is stored as the bytes 50 4b 03 04.
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndOfDirectorySignature = 0x06054b50;

struct CentralEntry
{
    uchar header[CentralField::Size] = {};
    QByteArray fileName;
    QByteArray extraFields;
    QByteArray fileComment;

    // Builds the value byte by byte, so the host's byte order doesn't matter. The offset is not
    // checked and may be at most 44 here, 42 in read32().
    quint16 read16(int offset) const { return quint16(header[offset] | (header[offset + 1] << 8)); }
    quint32 read32(int offset) const
    {
        // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
        // run into the sign bit.
        return quint32(header[offset]) | (quint32(header[offset + 1]) << 8)
            | (quint32(header[offset + 2]) << 16) | (quint32(header[offset + 3]) << 24);
    }
};

class QZipPrivate
{
public:
    QZipPrivate(QIODevice *device, bool ownsDevice);
    ~QZipPrivate();
    // A copy would share the device pointer together with the flag that says who owns it.
    Q_DISABLE_COPY_MOVE(QZipPrivate)

    void fillFileInfo(int index, QZipReader::FileInfo &fileInfo) const;

    QIODevice *device;
    bool ownsDevice;
    // While this is true, an empty entry list does not yet mean an empty archive.
    bool needsScan = true;
    QList<CentralEntry> entries;
    QByteArray archiveComment;
    // 32 bits wide like the DirectoryOffset field, so the directory must start below 4 GiB.
    quint32 directoryStart = 0;
};

class QZipReaderPrivate : public QZipPrivate
{
public:
    QZipReaderPrivate(QIODevice *device, bool ownsDevice) : QZipPrivate(device, ownsDevice) {}

    void scanFiles();
    int findEntryIndex(const QString &path);

    QZipReader::Status status = QZipReader::NoError;
    // Values are positions in entries, so they hold only while that list keeps its order.
    QHash<QString, int> nameIndex;
    // Kept apart from the hash, because an archive without entries has a finished index that is
    // empty too.
    bool nameIndexBuilt = false;
};

class QZipWriterPrivate : public QZipPrivate
{
public:
    QZipWriterPrivate(QIODevice *device, bool ownsDevice) : QZipPrivate(device, ownsDevice) {}

    enum EntryType { DirectoryEntry, FileEntry, SymLinkEntry };

    void addEntry(EntryType type, const QString &fileName, const QByteArray &contents);

    QZipWriter::Status status = QZipWriter::NoError;
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QZipWriter::CompressionPolicy compressionPolicy = QZipWriter::CompressAlways;
};

// The normalised path of an entry: "/" separators, no leading "/", "./" or
// "../", no trailing "/".
QString entryPathFromHeader(const CentralEntry &entry);

} // namespace Helpers
