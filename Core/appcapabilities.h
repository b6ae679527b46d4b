#pragma once

#include "core_global.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>
#include <QtNetwork/qnetworkaccessmanager.h>
#include <QtNetwork/qnetworkinformation.h>
#include <QtNetwork/qnetworkreply.h>
#include <QtQml/qqml.h>

class QQmlEngine;
class QJSEngine;

namespace ForeignTypes {
// Lets QML hand the shared manager on to other objects.
struct QNetworkAccessManagerForeign
{
    Q_GADGET
    QML_FOREIGN(QNetworkAccessManager)
    QML_ANONYMOUS
};
} // namespace ForeignTypes

// What the application learns about its surroundings: the shared network
// access manager, whether the network can be reached, the service's URLs, the
// version, links of the app scheme, and the local database's keys.
class CORE_EXPORT AppCapabilities : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QNetworkAccessManager *networkAccessManager READ networkAccessManager CONSTANT FINAL)
    Q_PROPERTY(QUrl apiUrl READ apiUrl CONSTANT FINAL)
    Q_PROPERTY(QUrl updateCheckApiUrl READ updateCheckApiUrl CONSTANT FINAL)
    Q_PROPERTY(QUrl webUrl READ webUrl CONSTANT FINAL)
    Q_PROPERTY(QUrl updatesBucketUrl READ updatesBucketUrl CONSTANT FINAL)
    Q_PROPERTY(QStringList supportedDocumentMimeTypes READ supportedDocumentMimeTypes CONSTANT FINAL)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged FINAL)
    Q_PROPERTY(QString versionDescription READ versionDescription CONSTANT FINAL)
    Q_PROPERTY(QString displayName READ displayName CONSTANT FINAL)
    Q_PROPERTY(QString aboutLine READ aboutLine CONSTANT FINAL)

public:
    static AppCapabilities *instance();
    static AppCapabilities *create(QQmlEngine *, QJSEngine *);

    // Set (true) by a client of the service on a reply that it gives up for
    // want of an answer, before it aborts it: such a reply tells that the
    // service was not reached, where a reply aborted for any other reason
    // (the user cancelled, the program no longer needs it) tells nothing.
    static constexpr const char *unansweredProperty = "paperloomUnanswered";

    QNetworkAccessManager *networkAccessManager() const;
    // The addresses are read from the platform settings store ("service/apiUrl",
    // "service/webUrl", "updates/feedUrl") over the build's defaults.
    QUrl apiUrl() const;
    QUrl updateCheckApiUrl() const;
    // The service's web site, without a trailing "/": the base of the pages
    // opened in the browser (sign-in with a provider, password reset, terms).
    QUrl webUrl() const;
    QUrl updatesBucketUrl() const;
    QStringList supportedDocumentMimeTypes() const;
    bool isOnline() const;
    QString versionDescription() const;
    static QString displayName();
    // The program's name and version as the build made them: never empty,
    // whatever the start-up has set or not set yet.
    static QString productName();
    static QString buildVersion();
    // What the About box says: the program's name and the version
    // description, or the build's version while none has been set.
    QString aboutLine() const;

    // Set once by the start-up, before QML loads: version and build id.
    void setVersionDescription(const QString &description);

    // One link of the app scheme: a canary-updates key or a sign-in token.
    void openUrl(const QUrl &url);

    static bool isCanaryUpdatesKey(const QString &key);
    static QString previewTextForLang(QString languageCode);
    static QString uniqueIdForTtsVoicePreview(const QString &voice, const QString &languageCode,
                                              const QString &providerName);

    // The local database's folder, with one "/" appended; not created here.
    QString storeDbPath() const;
    // The machine's unique id; stops the process when there is none.
    QString deviceId() const;
    // count bytes from the system's random generator; stops the process when
    // the generator fails.
    static QByteArray generateRandomKey(int count);

    // The 32-byte key of the local database; empty when the stored secret could
    // not be read (the database must then not be opened, rebuilt or re-keyed).
    QByteArray decryptionKey() const;
    // The legacy key of databases of version 1.2.1; empty likewise.
    QByteArray decryptionKey_1_2_1() const;
    // Stores a new secret and answers the key derived from what is stored then.
    QByteArray createAndReturnNewKey() const;
    // Keeps the stored secret under the name of a backup of the database
    // before a new key replaces it; false when it could not be read or kept.
    bool keepKeyForBackup(const QString &backupFileName) const;
    // The key of a backup kept so; empty when none was kept for that name.
    QByteArray decryptionKeyForBackup(const QString &backupFileName) const;

    Q_INVOKABLE void triggerReloadQml();

signals:
    void temporaryTokenReceived(QString token);
    void canaryUpdatesKeyReceived(QString key);
    void isOnlineChanged();
    void reloadQml();

private slots:
    void onReachabilityChanged(QNetworkInformation::Reachability reachability);
    void onRequestFinished(QNetworkReply *reply);

private:
    explicit AppCapabilities(QObject *parent);
    void setOnline(bool online);
    void setTemporaryLoginTokenFromUrl(const QUrl &url);

    QByteArray win32GetDecryptionKey() const;
    QByteArray win32GetDecryptionKey_1_2_1() const;
    QByteArray win32CreateNewKey() const;
    bool win32KeepSecretForBackup(const QString &backupFileName) const;
    QByteArray win32GetBackupDecryptionKey(const QString &backupFileName) const;

    QNetworkAccessManager *m_networkAccessManager = nullptr;
    bool m_isOnline = false;
    QString m_versionDescription;
};
