#pragma once

#include "apiobject.h"

#include <QtCore/QJsonObject>

// The session with the service: signing in (by password, single sign-on or a
// sign-in link), signing up, resuming the session kept on this computer and
// signing out. Declared inside the main RestService, whose common headers the
// shell sets from `token` at every tokenChanged.
class NETWORK_EXPORT Auth : public ApiObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString token READ token NOTIFY tokenChanged)

public:
    explicit Auth(QObject *parent = nullptr);

    QString token() const { return m_token; }

    Q_INVOKABLE void startEmailChallenge(const QString &email);
    Q_INVOKABLE void startAuthentication(const QString &email, const QString &password);
    Q_INVOKABLE void signUp(const QString &name, const QString &email, const QString &password,
                            bool adult, const QString &dateOfBirth);
    Q_INVOKABLE void authenticatewithTempToken(const QString &token);
    Q_INVOKABLE void restoreToken(const QString &token);
    Q_INVOKABLE void restoreUserMetadata(int id, const QString &token, const QJsonObject &metadata);
    Q_INVOKABLE void requestUserMetadata();
    Q_INVOKABLE void logout();

signals:
    void tokenChanged(const QString &newToken);
    void loginError(const QString &error);
    void passwordRequired();
    void ssoUrlReceived(const QString &ssoUrl);
    void signUpFailed(const QJsonObject &errors, bool signIn);
    void userMetadataReceived(int id, const QString &token, const QJsonObject &metadata);
    void userMetadataError();

private:
    enum class ClearOnFailure { IfSignedIn, Always };
    void signIn(const QStringList &path, const QJsonObject &body, ClearOnFailure clear);
    void takeSession(const QJsonObject &answer);
    void setToken(const QString &token);
    void takeUser(const QString &token, const QJsonObject &user);
    void fetchUser(const QString &token, bool isVerdict);

    QString m_token;
    quint64 m_signIn = 0;
};
