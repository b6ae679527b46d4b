// INTERIM (see interimbookformats.h).
#include "interimbookformats.h"

#include <QtCore/qfile.h>
#include <QtCore/qendian.h>

namespace InterimBookFormats {

Format format(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Unknown;
    // A file of fewer than 8 bytes gives a shorter head, and an empty one an empty head, which
    // matches no mark and ends as Unknown.
    const QByteArray head = file.read(8);
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")) || head.startsWith(QByteArrayLiteral("PK\x05\x06")))
        return Format::Zip;
    // The lengths are spelled out because both marks hold a zero byte, where QByteArray would
    // otherwise stop: the first would shrink to 6 bytes and match both kinds.
    if (head.startsWith(QByteArray("Rar!\x1a\x07\x00", 7)) || head.startsWith(QByteArray("Rar!\x1a\x07\x01\x00", 8)))
        return Format::Rar;
    return Format::Unknown;
}

bool zipHasFileEntry(const QString &path, const QString &entryPath)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    const qint64 tailSize = qMin<qint64>(size, 22 + 0xFFFF);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    // Searched from the back, as the end record closes the archive. The 22 bytes checked next
    // cover the fields read at offsets 10, 12 and 16.
    const qsizetype end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || tail.size() - end < 22)
        return false;
    const auto *e = reinterpret_cast<const uchar *>(tail.constData() + end);
    const quint16 entries = qFromLittleEndian<quint16>(e + 10);
    const quint32 dirSize = qFromLittleEndian<quint32>(e + 12);
    const quint32 dirOffset = qFromLittleEndian<quint32>(e + 16);
    // Summed in 64 bits, so that two large 32-bit fields cannot wrap round and pass as a range
    // inside the file.
    if (qint64(dirOffset) + dirSize > size || !file.seek(dirOffset))
        return false;
    const QByteArray dir = file.read(dirSize);
    qsizetype pos = 0;
    for (int i = 0; i < entries; ++i) {
        if (dir.size() - pos < 46 || !dir.mid(pos, 4).startsWith(QByteArrayLiteral("PK\x01\x02")))
            return false;
        const auto *h = reinterpret_cast<const uchar *>(dir.constData() + pos);
        const quint16 nameLength = qFromLittleEndian<quint16>(h + 28);
        const quint16 extraLength = qFromLittleEndian<quint16>(h + 30);
        const quint16 commentLength = qFromLittleEndian<quint16>(h + 32);
        // Only the name is checked here. An extra field or comment running past the end leaves
        // fewer than 46 bytes, which the next round rejects.
        if (dir.size() - pos - 46 < nameLength)
            return false;
        QString name = QString::fromUtf8(dir.constData() + pos + 46, nameLength);
        const bool isDir = name.endsWith(QLatin1Char('/'));
        // Strips repeatedly: ".//a/b.opf" loses "./", then "/", and is compared as "a/b.opf".
        while (name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1Char('/')))
            name.remove(0, name.startsWith(QLatin1Char('/')) ? 1 : 2);
        if (!isDir && name == entryPath)
            return true;
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return false;
}

} // namespace InterimBookFormats
