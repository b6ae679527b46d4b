#include "cryptfiledevice.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr quint8 Marker = 0xCD;
constexpr quint8 Version = 1;
constexpr int FillerSize = 54;

const EVP_CIPHER *cipherFor(int selector)
{
    switch (selector) {
    case 0: return EVP_aes_128_ctr();
    case 1: return EVP_aes_192_ctr();
    case 2: return EVP_aes_256_ctr();
    default: return nullptr;
    }
}

const EVP_CIPHER *blockCipherFor(int selector)
{
    switch (selector) {
    case 0: return EVP_aes_128_ecb();
    case 1: return EVP_aes_192_ecb();
    case 2: return EVP_aes_256_ecb();
    default: return nullptr;
    }
}

QByteArray sha3(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha3_256);
}

void incrementCounter(std::array<unsigned char, 16> &counter)
{
    for (int i = 15; i >= 0; --i) {
        if (++counter[i] != 0)
            break;
    }
}

} // namespace

// The AES key schedule, expanded once per open. Keystream blocks are counter
// blocks encrypted with AES in ECB mode.
struct CryptFileDevice::Cipher
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    std::array<unsigned char, 16> iv{};
    ~Cipher() { EVP_CIPHER_CTX_free(ctx); }

    bool encryptBlocks(const unsigned char *in, unsigned char *out, int bytes)
    {
        int written = 0;
        return EVP_EncryptUpdate(ctx, out, &written, in, bytes) == 1 && written == bytes;
    }
};

CryptFileDevice::CryptFileDevice(QObject *parent)
    : QIODevice(parent)
{
}

CryptFileDevice::CryptFileDevice(QFileDevice *device, QObject *parent)
    : QIODevice(parent)
    , m_device(device)
{
}

CryptFileDevice::CryptFileDevice(QFileDevice *device, const QByteArray &password, const QByteArray &salt,
                                 QObject *parent)
    : QIODevice(parent)
    , m_device(device)
    , m_password(password)
{
    setSalt(salt);
}

CryptFileDevice::CryptFileDevice(const QString &fileName, const QByteArray &password, const QByteArray &salt,
                                 QObject *parent)
    : QIODevice(parent)
    , m_device(new QFile(fileName))
    , m_ownsDevice(true)
    , m_password(password)
{
    setSalt(salt);
}

CryptFileDevice::~CryptFileDevice()
{
    close();
    if (m_ownsDevice)
        delete m_device;
}

void CryptFileDevice::setPassword(const QByteArray &password) { m_password = password; }

void CryptFileDevice::setSalt(const QByteArray &salt)
{
    if (salt.isEmpty()) {
        m_salt.clear();
        return;
    }
    m_salt = salt.left(8);
    m_salt.append(8 - m_salt.size(), '\0');
}

void CryptFileDevice::setKeyLength(int selector) { m_keyLength = selector; }
void CryptFileDevice::setNumRounds(int rounds) { m_numRounds = rounds; }

void CryptFileDevice::releaseDevice()
{
    if (!m_device)
        return;
    m_device->close();
    if (m_ownsDevice)
        delete m_device;
    m_device = nullptr;
    m_ownsDevice = false;
}

void CryptFileDevice::setFileName(const QString &fileName)
{
    releaseDevice();
    m_device = new QFile(fileName);
    m_ownsDevice = true;
}

void CryptFileDevice::setDevice(QFileDevice *device)
{
    releaseDevice();
    m_device = device;
    m_ownsDevice = false;
}

QString CryptFileDevice::fileName() const { return m_device ? m_device->fileName() : QString(); }

bool CryptFileDevice::exists() const
{
    if (!m_device || m_device->fileName().isEmpty())
        return false;
    return QFile::exists(m_device->fileName());
}

bool CryptFileDevice::remove()
{
    if (!m_device || m_device->fileName().isEmpty())
        return false;
    if (isOpen())
        close();
    if (!QFile::remove(m_device->fileName()))
        return false;
    releaseDevice();
    return true;
}

bool CryptFileDevice::rename(const QString &newName)
{
    if (!m_device || m_device->fileName().isEmpty())
        return false;
    if (isOpen())
        close();
    m_device->close();
    if (!QFile::rename(m_device->fileName(), newName))
        return false;
    setFileName(newName);
    return true;
}

bool CryptFileDevice::flush() { return m_device && m_device->flush(); }

bool CryptFileDevice::open(OpenMode mode)
{
    if (!m_device || isOpen())
        return false;

    if (mode & WriteOnly)
        mode |= ReadOnly;
    if (mode & Append)
        mode |= ReadWrite;

    OpenMode deviceMode = mode == ReadOnly ? OpenMode(ReadOnly) : OpenMode(ReadWrite);
    if (mode & Truncate)
        deviceMode |= Truncate;

    if (m_device->isOpen()) {
        if (m_device->openMode() != deviceMode)
            return false;
    } else if (!m_device->open(deviceMode)) {
        return false;
    }

    if (m_password.isEmpty()) {
        setOpenMode(mode);
        return true;
    }

    if (!prepareCipher())
        return false;
    setCounterState(0);
    m_encrypted = true;
    setOpenMode(mode);

    if (m_device->size() == 0) {
        if (mode == ReadOnly)
            return true;
        const QByteArray head = header();
        if (m_device->write(head) != head.size()) {
            m_encrypted = false;
            m_device->close();
            setOpenMode(NotOpen);
            return false;
        }
    } else if (!checkHeader()) {
        m_encrypted = false;
        m_device->seek(0);
        m_device->close();
        setOpenMode(NotOpen);
        return false;
    }

    if (mode & Append)
        seek(m_device->size() - HeaderSize);
    return true;
}

bool CryptFileDevice::prepareCipher()
{
    const EVP_CIPHER *ctr = cipherFor(m_keyLength);
    const EVP_CIPHER *ecb = blockCipherFor(m_keyLength);
    if (!ctr || !ecb)
        return false;

    unsigned char key[EVP_MAX_KEY_LENGTH] = {};
    unsigned char iv[EVP_MAX_IV_LENGTH] = {};
    const int keyLength = EVP_BytesToKey(
        ctr, EVP_sha256(),
        m_salt.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(m_salt.constData()),
        reinterpret_cast<const unsigned char *>(m_password.constData()), int(m_password.size()), m_numRounds,
        key, iv);
    if (keyLength != EVP_CIPHER_get_key_length(ctr))
        return false;

    auto cipher = std::make_unique<Cipher>();
    if (!cipher->ctx || EVP_EncryptInit_ex(cipher->ctx, ecb, nullptr, key, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(cipher->ctx, 0) != 1) {
        OPENSSL_cleanse(key, sizeof key);
        return false;
    }
    OPENSSL_cleanse(key, sizeof key);
    std::copy(iv, iv + 16, cipher->iv.begin());
    m_cipher = std::move(cipher);
    return true;
}

QByteArray CryptFileDevice::header() const
{
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    out << quint8(Marker) << quint8(Version) << qint32(m_keyLength) << qint32(m_numRounds);
    head.append(sha3(m_password));
    head.append(sha3(m_salt));
    head.append(FillerSize, char(Marker));
    return head;
}

bool CryptFileDevice::checkHeader()
{
    m_device->seek(0);
    const QByteArray head = m_device->read(HeaderSize);
    return head.size() == HeaderSize && head == header();
}

void CryptFileDevice::setCounterState(qint64 pos)
{
    if (!m_cipher)
        return;
    const quint64 block = quint64(pos) / 16;
    m_blockOffset = unsigned(pos % 16);
    std::copy(m_cipher->iv.begin(), m_cipher->iv.begin() + 8, m_counter.begin());
    qToBigEndian<quint64>(block, m_counter.data() + 8);
    if (m_blockOffset) {
        m_cipher->encryptBlocks(m_counter.data(), m_keystream.data(), 16);
        incrementCounter(m_counter);
    }
}

void CryptFileDevice::transform(char *data, qint64 size)
{
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    qint64 done = 0;

    // Finish the keystream block that the position is in.
    while (done < size && m_blockOffset != 0) {
        bytes[done++] ^= m_keystream[m_blockOffset];
        m_blockOffset = (m_blockOffset + 1) % 16;
    }

    // Whole blocks in batches: lay out the counter blocks, encrypt them in one
    // call, XOR.
    constexpr qint64 Batch = 64 * 1024;
    std::vector<unsigned char> counters;
    std::vector<unsigned char> stream;
    while (size - done >= 16) {
        const qint64 chunk = std::min<qint64>((size - done) / 16 * 16, Batch);
        counters.resize(size_t(chunk));
        stream.resize(size_t(chunk));
        for (qint64 off = 0; off < chunk; off += 16) {
            std::copy(m_counter.begin(), m_counter.end(), counters.begin() + off);
            incrementCounter(m_counter);
        }
        m_cipher->encryptBlocks(counters.data(), stream.data(), int(chunk));
        for (qint64 i = 0; i < chunk; ++i)
            bytes[done + i] ^= stream[size_t(i)];
        done += chunk;
    }

    // A tail shorter than a block starts a new keystream block.
    if (done < size) {
        m_cipher->encryptBlocks(m_counter.data(), m_keystream.data(), 16);
        incrementCounter(m_counter);
        while (done < size) {
            bytes[done++] ^= m_keystream[m_blockOffset];
            ++m_blockOffset;
        }
    }
}

qint64 CryptFileDevice::readData(char *data, qint64 maxSize)
{
    if (!m_encrypted || maxSize == 0)
        return m_device->read(data, maxSize);

    qint64 gathered = 0;
    while (gathered < maxSize) {
        const qint64 got = m_device->read(data + gathered, maxSize - gathered);
        if (got <= 0)
            break;
        gathered += got;
    }
    transform(data, gathered);
    return gathered;
}

qint64 CryptFileDevice::writeData(const char *data, qint64 size)
{
    if (!m_encrypted)
        return m_device->write(data, size);

    QByteArray buffer(data, size);
    transform(buffer.data(), size);
    m_device->write(buffer);
    // The position moves by what we answer; keep it in step with the
    // keystream even when the file write fell short.
    return size;
}

bool CryptFileDevice::seek(qint64 pos)
{
    const bool ok = QIODevice::seek(pos);
    if (!m_device)
        return ok;
    if (m_encrypted) {
        m_device->seek(pos + HeaderSize);
        setCounterState(pos);
    } else {
        m_device->seek(pos);
    }
    return ok;
}

qint64 CryptFileDevice::pos() const { return QIODevice::pos(); }

qint64 CryptFileDevice::size() const
{
    if (!m_device)
        return 0;
    // An empty file opened for reading has no header yet.
    return m_encrypted ? qMax<qint64>(0, m_device->size() - HeaderSize) : m_device->size();
}

bool CryptFileDevice::atEnd() const { return QIODevice::atEnd(); }
qint64 CryptFileDevice::bytesAvailable() const { return QIODevice::bytesAvailable(); }

void CryptFileDevice::close()
{
    if (!isOpen())
        return;
    if (openMode() & (WriteOnly | Append))
        m_device->flush();
    seek(0);
    m_device->close();
    m_encrypted = false;
    QIODevice::close();
}
