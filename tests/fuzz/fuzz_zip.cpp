// libFuzzer target over the zip reader and the seekable entry device: the
// input is a whole archive. Every entry's listing, location and data are
// read, with and without a bound, and every entry whose data checks out is
// read again through the entry device, whole and by random seeks and reads
// that must give the same bytes.

#include "fuzzcommon.h"

#include "epubfiledevice.h"
#include "qzip/qzip.h"

#include <QtCore/QBuffer>

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Helpers::QZipReader zip(&buffer);
    const QList<Helpers::QZipReader::FileInfo> entries = zip.fileInfoList();
    FUZZ_CHECK(entries.size() == zip.count(), "the listing and the count agree");
    if (entries.isEmpty())
        return 0;
    // The seeds of random seeks come from the input's last bytes.
    Fuzz::Input choices{data + size - std::min<size_t>(size, 64), std::min<size_t>(size, 64)};
    const QString path = Fuzz::writeFile(QStringLiteral("archive.zip"), bytes);

    const int shown = std::min<int>(int(entries.size()), 8);
    for (int i = 0; i < shown; ++i) {
        const Helpers::QZipReader::FileInfo info = zip.entryInfoAt(i);
        FUZZ_CHECK(info.path == entries.at(i).path && info.size == entries.at(i).size,
                   "entryInfoAt answers the listing's entry");
        if (!info.isFile)
            continue;

        const QByteArray whole = zip.fileData(info.path);
        FUZZ_CHECK(whole.size() <= Helpers::QZipReader::MaxInflatedSize, "no entry past the inflation bound");
        const qint64 bound = choices.u16() % 4096;
        const QByteArray bounded = zip.fileData(info.path, bound);
        FUZZ_CHECK(bounded.size() <= bound, "a bounded read stays within its bound");
        if (!bounded.isEmpty() && !whole.isEmpty())
            FUZZ_CHECK(bounded == whole, "a bounded read that succeeds gives the whole data");

        const Helpers::QZipReader::FileData location = zip.fileDataLocation(info.path);
        if (location.dataOffset >= 0) {
            FUZZ_CHECK(location.dataOffset <= qint64(size), "the data starts inside the archive");
            FUZZ_CHECK(location.compressedSize >= 0 && location.uncompressedSize >= 0, "sizes are not negative");
        }

        // Entries whose data does not check out may still open on the device
        // (it reads without the CRC); it must only stay within its size.
        EpubFileDevice device(path, info.path);
        if (!device.open(QIODevice::ReadOnly))
            continue;
        FUZZ_CHECK(device.size() == location.uncompressedSize, "the device's size is the entry's");
        if (device.size() > (qint64(8) << 20))
            continue;
        const QByteArray full = device.readAll();
        FUZZ_CHECK(full.size() <= device.size(), "a full read stays within the size");
        if (!whole.isEmpty())
            FUZZ_CHECK(full == whole, "the device reads what fileData answers");
        if (full.isEmpty())
            continue;
        for (int k = 0; k < 6; ++k) {
            const qint64 at = choices.u32() % (full.size() + 1);
            const qint64 length = choices.u16() % 70000;
            if (!device.seek(at))
                continue;
            const QByteArray piece = device.read(length);
            FUZZ_CHECK(piece.size() <= length, "a read gives at most what it was asked");
            FUZZ_CHECK(piece == full.mid(at, piece.size()), "a seek and read give the full read's bytes");
            if (full.size() == device.size())
                FUZZ_CHECK(piece.size() == std::min<qint64>(length, full.size() - at),
                           "a read of an intact entry is cut only at its end");
        }
    }
    return 0;
}
