// The local database's key. It is never stored: each request derives it from
// a random secret kept in the user's credential store, a fixed value of the
// program and the machine's id.
#include "appcapabilities.h"

#include <wincred.h>

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qsysinfo.h>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace {

constexpr int kSecretSize = 256;
constexpr int kLegacyInputSize = 8;

// The same in every build, so that the key comes out the same at every start.
constexpr char kFixedValue[16] = {'\x5b', '\x1e', '\xc9', '\x07', '\x72', '\xa4', '\x3d', '\xe8',
                                  '\x91', '\x06', '\xbf', '\x54', '\x2a', '\xd3', '\x68', '\xf0'};

QString credentialTargetName()
{
    return QStringLiteral("%1/%2").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

bool readFromCredentialManager(const QString &targetName, QByteArray &secret)
{
    return WinCred::credRead(targetName, &secret);
}

bool storeInCredentialManager(const QString &targetName, const QByteArray &secret)
{
    return WinCred::credWrite(targetName, secret);
}

bool isMissingCredential(quint32 error)
{
    return error == WinCred::ErrorNotFound || error == WinCred::ErrorNoSuchLogonSession;
}

// The stored secret; a new one is made and stored only when the store says
// there is none. Any other read failure answers empty: making a new secret
// then could replace one that still keys the library.
QByteArray getIvFromCredentialsManager()
{
    const QString targetName = credentialTargetName();
    QByteArray secret;
    if (readFromCredentialManager(targetName, secret))
        return secret;
    const quint32 error = WinCred::lastError();
    if (isMissingCredential(error)) {
        secret = AppCapabilities::generateRandomKey(kSecretSize);
        if (!secret.isEmpty() && storeInCredentialManager(targetName, secret))
            return secret;
        qFatal("Cannot construct decryption key. Exiting.");
    }
    qWarning().noquote() << "Transient CredReadW error:" << WinCred::systemErrorText(error);
    return {};
}

QByteArray computeHash(const QByteArray &input)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.constData(), size_t(input.size()), digest, &length, EVP_sha256(), nullptr) != 1) {
        const unsigned long error = ERR_get_error();
        char text[256] = {};
        ERR_error_string_n(error, text, sizeof text);
        qCritical().noquote() << "EVP_Digest failed with error:" << text << "(" << error << ")";
        return {};
    }
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

QByteArray keyInput(const QByteArray &secret)
{
    return secret + QByteArray(kFixedValue, sizeof kFixedValue) + QSysInfo::machineUniqueId();
}

} // namespace

QByteArray AppCapabilities::win32GetDecryptionKey() const
{
    const QByteArray secret = getIvFromCredentialsManager();
    if (secret.isEmpty())
        return {}; // no key at all rather than one that opens nothing
    return computeHash(keyInput(secret));
}

QByteArray AppCapabilities::win32GetDecryptionKey_1_2_1() const
{
    const QByteArray secret = getIvFromCredentialsManager();
    if (secret.isEmpty())
        return {};
    return computeHash(keyInput(secret).left(kLegacyInputSize));
}

QByteArray AppCapabilities::win32CreateNewKey() const
{
    const QString targetName = credentialTargetName();
    // Replace the secret only when the store can be read: after a failed read
    // nobody knows whether a secret that still keys the library is there.
    QByteArray current;
    if (!readFromCredentialManager(targetName, current) && !isMissingCredential(WinCred::lastError())) {
        qWarning().noquote() << "Transient CredReadW error:" << WinCred::systemErrorText(WinCred::lastError())
                             << "- the stored secret is kept and no new key is made.";
        return {};
    }
    const QByteArray secret = generateRandomKey(kSecretSize);
    if (!storeInCredentialManager(targetName, secret))
        qWarning() << "Failed to store decryption key in Credential Manager.";
    return win32GetDecryptionKey();
}

namespace {

// The secret of a database backup, kept beside the current one.
QString backupTargetName(const QString &backupFileName)
{
    return credentialTargetName() + QStringLiteral("/backup/") + backupFileName;
}

} // namespace

bool AppCapabilities::win32KeepSecretForBackup(const QString &backupFileName) const
{
    if (backupFileName.isEmpty())
        return false;
    QByteArray current;
    if (!readFromCredentialManager(credentialTargetName(), current)) {
        // No secret at all: there is nothing a backup could need.
        if (isMissingCredential(WinCred::lastError()))
            return true;
        qWarning().noquote() << "Transient CredReadW error:" << WinCred::systemErrorText(WinCred::lastError())
                             << "- the secret of the backup cannot be kept.";
        return false;
    }
    if (!storeInCredentialManager(backupTargetName(backupFileName), current)) {
        qWarning() << "Failed to keep the secret of a database backup in Credential Manager.";
        return false;
    }
    return true;
}

QByteArray AppCapabilities::win32GetBackupDecryptionKey(const QString &backupFileName) const
{
    QByteArray secret;
    if (backupFileName.isEmpty() || !readFromCredentialManager(backupTargetName(backupFileName), secret)
        || secret.isEmpty())
        return {};
    return computeHash(keyInput(secret));
}
