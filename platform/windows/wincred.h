#pragma once

// The credential store: generic credentials of the current user, keyed by a
// target name, each holding a blob of bytes. Reads and writes report failure
// by false and a thread-local error code, as the system's store does.

#include "winplatform_global.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qhash.h>
#include <QtCore/qstring.h>

namespace WinCred {

// Error codes with the system's values, so callers branch on them unchanged.
enum ErrorCode : quint32 {
    ErrorSuccess = 0,
    ErrorAccessDenied = 5,
    ErrorInvalidData = 13,
    ErrorWriteFault = 29,
    ErrorReadFault = 30,
    ErrorNotFound = 1168,
    ErrorNoSuchLogonSession = 1312,
};

class WINPLATFORM_EXPORT CredentialStore
{
public:
    virtual ~CredentialStore();
    // true and the blob; or false, with lastError() telling why.
    virtual bool read(const QString &targetName, QByteArray *blob) = 0;
    // Replaces a credential of the same target name.
    virtual bool write(const QString &targetName, const QByteArray &blob) = 0;
};

// A file readable and writable by its owner only (0600, in a 0700 folder)
// holding every credential of the user. A file that exists but cannot be read
// or parsed is never written over: its secrets may still be needed.
class WINPLATFORM_EXPORT FileCredentialStore : public CredentialStore
{
public:
    // defaultFilePath() when filePath is empty.
    explicit FileCredentialStore(QString filePath = {});
    bool read(const QString &targetName, QByteArray *blob) override;
    bool write(const QString &targetName, const QByteArray &blob) override;

    QString filePath() const;
    // "credentials" in the user's configuration folder of the application,
    // apart from the application's data folders.
    static QString defaultFilePath();

private:
    QString m_filePath;
};

// An in-memory store for tests that fails on demand.
class WINPLATFORM_EXPORT FakeCredentialStore : public CredentialStore
{
public:
    bool read(const QString &targetName, QByteArray *blob) override;
    bool write(const QString &targetName, const QByteArray &blob) override;

    QHash<QString, QByteArray> entries;
    quint32 readError = ErrorSuccess; // every read fails with it while not 0
    bool failWrites = false;
    int reads = 0;
    int writes = 0;
};

// The store that credRead/credWrite use: the file store unless a test set another.
WINPLATFORM_EXPORT CredentialStore *currentStore();
// Installs store (not owned) for this process; null restores the file store.
WINPLATFORM_EXPORT void setCurrentStore(CredentialStore *store);

WINPLATFORM_EXPORT bool credRead(const QString &targetName, QByteArray *blob);
WINPLATFORM_EXPORT bool credWrite(const QString &targetName, const QByteArray &blob);
// The error of the last failed call on this thread.
WINPLATFORM_EXPORT quint32 lastError();
WINPLATFORM_EXPORT void setLastError(quint32 code);
// "No error." for 0, else a short text for the code.
WINPLATFORM_EXPORT QString systemErrorText(quint32 code);

} // namespace WinCred
