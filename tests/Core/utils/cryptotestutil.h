#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

// Key and IV derivation written out independently of OpenSSL's
// EVP_BytesToKey: D_1 = H^n(password || salt), D_i = H^n(D_{i-1} || password || salt).
inline std::pair<QByteArray, QByteArray> deriveKeyAndIv(const QByteArray &password, const QByteArray &salt,
                                                         int rounds, int keyBytes)
{
    QByteArray material;
    QByteArray previous;
    while (material.size() < keyBytes + 16) {
        QByteArray d = QCryptographicHash::hash(previous + password + salt, QCryptographicHash::Sha256);
        for (int i = 1; i < rounds; ++i)
            d = QCryptographicHash::hash(d, QCryptographicHash::Sha256);
        material += d;
        previous = d;
    }
    return {material.left(keyBytes), material.mid(keyBytes, 16)};
}

// Decrypts an encrypted log file's body with the openssl command-line tool:
// AES-256-CTR whose counter starts from the first 8 bytes of the IV followed
// by a zero block number.
inline QByteArray decryptWithOpenssl(const QString &path, const QByteArray &password, const QByteArray &salt,
                                     int rounds, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return {};
    }
    const QByteArray body = in.readAll().mid(128);
    QTemporaryDir dir;
    QFile bodyFile(dir.filePath(QStringLiteral("body")));
    if (!bodyFile.open(QIODevice::WriteOnly) || bodyFile.write(body) != body.size()) {
        *error = QStringLiteral("cannot write temporary file");
        return {};
    }
    bodyFile.close();

    const auto [key, iv] = deriveKeyAndIv(password, salt, rounds, 32);
    const QByteArray counter = iv.left(8) + QByteArray(8, '\0');
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-ctr"),
                   QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
                   QStringLiteral("-iv"), QString::fromLatin1(counter.toHex()), QStringLiteral("-in"),
                   bodyFile.fileName()});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QString::fromLocal8Bit(openssl.readAllStandardError());
        return {};
    }
    return openssl.readAllStandardOutput();
}
