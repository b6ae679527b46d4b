#include "wincred.h"

#include <QtCore/qatomic.h>
#include <QtCore/qdir.h>
#include <QtCore/qfile.h>
#include <QtCore/qfileinfo.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtCore/qsavefile.h>
#include <QtCore/qstandardpaths.h>

namespace WinCred {

namespace {

thread_local quint32 t_lastError = ErrorSuccess;
QAtomicPointer<CredentialStore> g_store;

CredentialStore *fileStore()
{
    static FileCredentialStore store;
    return &store;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyDir = kOwnerOnly | QFileDevice::ExeOwner;

enum class Load { Ok, Missing, Failed };

// The whole file as target name -> base64 blob.
Load load(const QString &path, QJsonObject *entries)
{
    QFile file(path);
    if (!file.exists())
        return Load::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(file.error() == QFileDevice::PermissionsError ? ErrorAccessDenied : ErrorReadFault);
        return Load::Failed;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (file.error() != QFileDevice::NoError) {
        setLastError(ErrorReadFault);
        return Load::Failed;
    }
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        setLastError(ErrorInvalidData);
        return Load::Failed;
    }
    *entries = doc.object();
    return Load::Ok;
}

} // namespace

CredentialStore::~CredentialStore() = default;

FileCredentialStore::FileCredentialStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString FileCredentialStore::filePath() const
{
    return m_filePath.isEmpty() ? defaultFilePath() : m_filePath;
}

QString FileCredentialStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/credentials");
}

bool FileCredentialStore::read(const QString &targetName, QByteArray *blob)
{
    const QString path = filePath();
    if (path.isEmpty()) {
        setLastError(ErrorNoSuchLogonSession); // no user folder to keep it in
        return false;
    }
    QJsonObject entries;
    switch (load(path, &entries)) {
    case Load::Missing:
        setLastError(ErrorNotFound);
        return false;
    case Load::Failed:
        return false;
    case Load::Ok:
        break;
    }
    const QJsonValue value = entries.value(targetName);
    if (value.isUndefined()) {
        setLastError(ErrorNotFound);
        return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!value.isString() || !decoded) {
        setLastError(ErrorInvalidData);
        return false;
    }
    if (blob)
        *blob = *decoded;
    return true;
}

bool FileCredentialStore::write(const QString &targetName, const QByteArray &blob)
{
    const QString path = filePath();
    if (path.isEmpty()) {
        setLastError(ErrorNoSuchLogonSession);
        return false;
    }
    QJsonObject entries;
    if (load(path, &entries) == Load::Failed)
        return false; // never replace a file whose other secrets we could not read
    entries.insert(targetName, QString::fromLatin1(blob.toBase64()));

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnlyDir)) {
        setLastError(ErrorAccessDenied);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setLastError(ErrorAccessDenied);
        return false;
    }
    file.setPermissions(kOwnerOnly);
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        setLastError(ErrorWriteFault);
        return false;
    }
    if (!QFile::setPermissions(path, kOwnerOnly)) {
        setLastError(ErrorAccessDenied);
        return false;
    }
    return true;
}

bool FakeCredentialStore::read(const QString &targetName, QByteArray *blob)
{
    ++reads;
    if (readError != ErrorSuccess) {
        setLastError(readError);
        return false;
    }
    const auto it = entries.constFind(targetName);
    if (it == entries.cend()) {
        setLastError(ErrorNotFound);
        return false;
    }
    if (blob)
        *blob = *it;
    return true;
}

bool FakeCredentialStore::write(const QString &targetName, const QByteArray &blob)
{
    ++writes;
    if (failWrites) {
        setLastError(ErrorWriteFault);
        return false;
    }
    entries.insert(targetName, blob);
    return true;
}

CredentialStore *currentStore()
{
    CredentialStore *store = g_store.loadAcquire();
    return store ? store : fileStore();
}

void setCurrentStore(CredentialStore *store)
{
    g_store.storeRelease(store);
}

bool credRead(const QString &targetName, QByteArray *blob)
{
    return currentStore()->read(targetName, blob);
}

bool credWrite(const QString &targetName, const QByteArray &blob)
{
    return currentStore()->write(targetName, blob);
}

quint32 lastError()
{
    return t_lastError;
}

void setLastError(quint32 code)
{
    t_lastError = code;
}

QString systemErrorText(quint32 code)
{
    switch (code) {
    case ErrorSuccess:
        return QStringLiteral("No error.");
    case ErrorAccessDenied:
        return QStringLiteral("Access is denied.");
    case ErrorInvalidData:
        return QStringLiteral("The data is invalid.");
    case ErrorWriteFault:
        return QStringLiteral("The system cannot write to the specified device.");
    case ErrorReadFault:
        return QStringLiteral("The system cannot read from the specified device.");
    case ErrorNotFound:
        return QStringLiteral("Element not found.");
    case ErrorNoSuchLogonSession:
        return QStringLiteral("A specified logon session does not exist.");
    }
    return QStringLiteral("Unknown error %1.").arg(code);
}

} // namespace WinCred
