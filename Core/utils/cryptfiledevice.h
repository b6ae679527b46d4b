#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>

#include <array>
#include <memory>

class QFileDevice;

// A random-access device over a file whose contents are encrypted with AES in
// counter mode. With a password the file is a 128-byte header followed by
// cipher text exactly as long as the plain text; position p of the plain text
// is byte 128 + p of the file and uses keystream block p / 16, so seeking
// costs one block and no reading. Without a password it passes everything
// through to the file unchanged.
//
// The header holds no key material: key and IV are derived again from the
// password and salt (EVP_BytesToKey, SHA-256) each time the file is opened,
// and the header's digests of password and salt reject a file written with
// other credentials.
class CryptFileDevice : public QIODevice
{
    Q_OBJECT

public:
    explicit CryptFileDevice(QObject *parent = nullptr);
    explicit CryptFileDevice(QFileDevice *device, QObject *parent = nullptr);
    CryptFileDevice(QFileDevice *device, const QByteArray &password, const QByteArray &salt,
                    QObject *parent = nullptr);
    CryptFileDevice(const QString &fileName, const QByteArray &password, const QByteArray &salt,
                    QObject *parent = nullptr);
    ~CryptFileDevice() override;

    void setPassword(const QByteArray &password);
    // Empty clears the salt; anything else becomes exactly 8 bytes (padded
    // with zero bytes or cut).
    void setSalt(const QByteArray &salt);
    // 0: AES-128, 1: AES-192, 2: AES-256.
    void setKeyLength(int selector);
    void setNumRounds(int rounds);
    void setFileName(const QString &fileName);
    void setDevice(QFileDevice *device);

    QString fileName() const;
    bool isEncrypted() const { return m_encrypted; }
    bool exists() const;
    bool remove();
    bool rename(const QString &newName);
    bool flush();

    bool open(OpenMode mode) override;
    void close() override;
    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    static constexpr int HeaderSize = 128;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Cipher;

    void releaseDevice();
    bool prepareCipher();
    QByteArray header() const;
    bool checkHeader();
    void setCounterState(qint64 pos);
    void transform(char *data, qint64 size);

    QFileDevice *m_device = nullptr;
    bool m_ownsDevice = false;
    bool m_encrypted = false;
    QByteArray m_password;
    QByteArray m_salt;
    int m_keyLength = 2;
    int m_numRounds = 5;

    std::array<unsigned char, 16> m_counter{};
    unsigned m_blockOffset = 0;
    std::array<unsigned char, 16> m_keystream{};
    std::unique_ptr<Cipher> m_cipher;
};
