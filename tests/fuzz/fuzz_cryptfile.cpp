// libFuzzer target over the encrypted log device's header and block reading:
// the input is a file. The first byte picks the key length and whether the
// file starts with the header that the device writes for the test's password
// (so the reading past the header is reached) or is taken as it is. A file
// whose header does not match is refused; one that opens reads as many bytes
// as its size says, and random seeks and reads give the full read's bytes.

#include "fuzzcommon.h"

#include "cryptfiledevice.h"

#include <QtCore/QFile>

#include <cstdint>

namespace {

const QByteArray password("fuzz password");
const QByteArray salt("saltsalt");

QByteArray headerFor(int keyLength)
{
    static QByteArray headers[3];
    QByteArray &head = headers[keyLength];
    if (head.isEmpty()) {
        const QString path = Fuzz::writeFile(QStringLiteral("header-%1.log").arg(keyLength), QByteArray());
        CryptFileDevice writer(path, password, salt);
        writer.setKeyLength(keyLength);
        if (!writer.open(QIODevice::WriteOnly))
            std::abort();
        writer.close();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        head = file.readAll();
        FUZZ_CHECK(head.size() == CryptFileDevice::HeaderSize, "the device writes a whole header");
    }
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int keyLength = data[0] % 3;
    const bool withHeader = data[0] & 4;
    Fuzz::Input in{data + 1, size - 1};
    QByteArray bytes = in.rest();
    if (withHeader)
        bytes.prepend(headerFor(keyLength));
    const QString path = Fuzz::writeFile(QStringLiteral("book.log"), bytes);

    CryptFileDevice device(path, password, salt);
    device.setKeyLength(keyLength);
    const bool opened = device.open(QIODevice::ReadOnly);
    if (!withHeader && !bytes.isEmpty()) {
        // Only a header equal to the one expected opens the file.
        FUZZ_CHECK(!opened || bytes.startsWith(headerFor(keyLength)), "a foreign header is refused");
    }
    if (!opened)
        return 0;
    const qint64 expected = bytes.isEmpty() ? 0 : bytes.size() - CryptFileDevice::HeaderSize;
    FUZZ_CHECK(device.size() == expected, "the size is the file's less its header");
    const QByteArray full = device.readAll();
    FUZZ_CHECK(full.size() == expected, "a full read gives the whole size");
    Fuzz::Input choices{data + 1, std::min<size_t>(size - 1, 48)};
    for (int k = 0; k < 8; ++k) {
        const qint64 at = choices.u16() % (full.size() + 1);
        const qint64 length = choices.byte() * 7;
        FUZZ_CHECK(device.seek(at), "a seek within the size succeeds");
        const QByteArray piece = device.read(length);
        FUZZ_CHECK(piece == full.mid(at, length), "a seek and read give the full read's bytes");
    }
    device.close();
    return 0;
}
