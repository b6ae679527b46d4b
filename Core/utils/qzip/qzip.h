#pragma once

#include "core_global.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QList>
#include <QtCore/QString>

namespace Helpers {

class QZipReaderPrivate;
class QZipWriterPrivate;

// Reads single-disk ZIP archives (stored and deflated entries, no encryption,
// no ZIP64) from a file or from a caller's device. The central directory is
// read lazily on first use and kept for the life of the reader.
class CORE_EXPORT QZipReader
{
public:
    explicit QZipReader(const QString &fileName, QIODevice::OpenMode mode = QIODevice::ReadOnly);
    explicit QZipReader(QIODevice *device);
    ~QZipReader();

    QZipReader(const QZipReader &) = delete;
    QZipReader &operator=(const QZipReader &) = delete;

    QIODevice *device() const;
    bool isReadable() const;
    bool exists() const;

    struct FileInfo
    {
        QString path;
        uint isDirectory : 1 = 0;
        uint isFile : 1 = 0;
        uint isSymLink : 1 = 0;
        QFile::Permissions permissions;
        uint crc = 0;
        qint64 size = 0;
        QDateTime lastModified;
    };

    // Where the raw data of an entry lies in the archive file.
    struct FileData
    {
        qint64 dataOffset = -1;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
        bool deflated = false;
    };

    enum Status {
        NoError,
        ReadError,
        OpenError,
        PermissionsError,
        OtherError
    };

    // Largest entry that fileData() inflates into memory. Larger entries (or
    // entries whose data inflates past this although they claim less) are
    // refused; read them piecewise through fileDataLocation().
    static constexpr qint64 MaxInflatedSize = qint64(256) << 20;

    QList<FileInfo> fileInfoList() const;
    int count() const;
    FileInfo entryInfoAt(int index) const;
    QByteArray fileData(const QString &fileName) const;
    // The same, refusing (empty bytes) an entry whose data is larger than
    // maxSize, whatever its header claims: for documents of untrusted files
    // that are small by nature.
    QByteArray fileData(const QString &fileName, qint64 maxSize) const;
    FileData fileDataLocation(const QString &fileName) const;

    // An entry's data as the archive holds it, read from the device but not
    // yet inflated or checked: fileData() is unpack(packedData()). Readers
    // that share one archive between threads read under their lock and
    // unpack outside it.
    struct PackedEntry
    {
        bool valid = false;
        bool deflated = false;
        QByteArray name;
        QByteArray bytes;
        qint64 uncompressedSize = 0;
        qint64 maxSize = 0;
        quint32 crc = 0;
        // Only the entry's first bytes (packedHead): unpacked to at most
        // maxSize bytes, and not checked against the entry's CRC.
        bool head = false;
    };
    PackedEntry packedData(const QString &fileName, qint64 maxSize = MaxInflatedSize) const;
    // An entry's first `headBytes` at most, for telling what it is before it
    // is read whole (a picture's header): no more of its data is read from
    // the device than could give them, and no more than them is inflated.
    PackedEntry packedHead(const QString &fileName, qint64 headBytes) const;
    static QByteArray unpack(const PackedEntry &packed);
    bool extractAll(const QString &destinationDir) const;

    Status status() const;
    void close();

private:
    QZipReaderPrivate *d;
};

// Writes ZIP archives entry by entry; the central directory is written by
// close() (or the destructor).
class CORE_EXPORT QZipWriter
{
public:
    explicit QZipWriter(const QString &fileName, QIODevice::OpenMode mode = (QIODevice::WriteOnly | QIODevice::Truncate));
    explicit QZipWriter(QIODevice *device);
    ~QZipWriter();

    QZipWriter(const QZipWriter &) = delete;
    QZipWriter &operator=(const QZipWriter &) = delete;

    QIODevice *device() const;
    bool isWritable() const;
    bool exists() const;

    enum Status {
        NoError,
        WriteError,
        OpenError,
        PermissionsError,
        OtherError
    };
    Status status() const;

    enum CompressionPolicy {
        CompressAlways,
        CompressNever,
        CompressAuto
    };
    void setCompressionPolicy(CompressionPolicy policy);
    CompressionPolicy compressionPolicy() const;

    void setCreationPermissions(QFile::Permissions permissions);
    QFile::Permissions creationPermissions() const;

    void addFile(const QString &fileName, const QByteArray &data);
    void addFile(const QString &fileName, QIODevice *device);
    void addDirectory(const QString &dirName);
    void addSymLink(const QString &fileName, const QString &destination);

    void close();

private:
    QZipWriterPrivate *d;
};

} // namespace Helpers

Q_DECLARE_TYPEINFO(Helpers::QZipReader::FileInfo, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Helpers::QZipReader::FileData, Q_PRIMITIVE_TYPE);
