#include "auth.h"

#include "networklog.h"
#include "restservice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>

Auth::Auth(QObject *parent)
    : ApiObject(parent)
{
}

static ApiRequest authRequest(const QByteArray &verb, const QStringList &path, const QJsonObject &body)
{
    ApiRequest request = ApiRequest::json(verb, path, body);
    // Wrong credentials are an answer to the form, not the end of a session.
    request.withToken = false;
    request.reportUnauthorized = false;
    return request;
}

static QString messageOf(const ApiReply &reply)
{
    if (!reply.message.isEmpty())
        return reply.message;
    return QCoreApplication::translate("Network", "Signing in failed. Please try again.");
}

void Auth::setToken(const QString &token)
{
    m_token = token;
    emit tokenChanged(token);
}

void Auth::startEmailChallenge(const QString &email)
{
    send(authRequest("POST", { QStringLiteral("auth"), QStringLiteral("email-challenge") },
                     { { QStringLiteral("email"), email.trimmed() } }),
         [this](const ApiReply &reply) {
             const QJsonObject body = reply.body.toObject();
             const QString method = body.value(QLatin1String("method")).toString();
             const QString ssoUrl = body.value(QLatin1String("sso_url")).toString();
             if (reply.ok && method == QLatin1String("password"))
                 emit passwordRequired();
             else if (reply.ok && method == QLatin1String("sso") && !ssoUrl.isEmpty())
                 emit ssoUrlReceived(ssoUrl);
             else if (reply.ok)
                 emit loginError(QCoreApplication::translate("Network", "The service's answer could not be read."));
             else
                 emit loginError(messageOf(reply));
         });
}

void Auth::startAuthentication(const QString &email, const QString &password)
{
    signIn({ QStringLiteral("auth"), QStringLiteral("sessions") },
           { { QStringLiteral("email"), email.trimmed() }, { QStringLiteral("password"), password } },
           ClearOnFailure::IfSignedIn);
}

void Auth::authenticatewithTempToken(const QString &token)
{
    signIn({ QStringLiteral("auth"), QStringLiteral("link-sessions") },
           { { QStringLiteral("token"), token } }, ClearOnFailure::Always);
}

void Auth::signIn(const QStringList &path, const QJsonObject &body, ClearOnFailure clear)
{
    if (m_signIn)
        cancel(m_signIn); // the newest attempt is the one answered
    m_signIn = send(authRequest("POST", path, body), [this, clear](const ApiReply &reply) {
        m_signIn = 0;
        const QString token = reply.body.toObject().value(QLatin1String("token")).toString();
        if (reply.ok && !token.isEmpty()) {
            takeSession(reply.body.toObject());
            return;
        }
        emit loginError(reply.ok ? QCoreApplication::translate("Network", "The service's answer could not be read.")
                                 : messageOf(reply));
        if (clear == ClearOnFailure::Always || !m_token.isEmpty())
            setToken(QString());
    });
}

void Auth::takeSession(const QJsonObject &answer)
{
    const QString token = answer.value(QLatin1String("token")).toString();
    if (RestService *holder = service())
        holder->markTokenAccepted(token); // the service just issued it
    setToken(token);
    const QJsonObject user = answer.value(QLatin1String("user")).toObject();
    if (user.value(QLatin1String("id")).toInt() > 0)
        takeUser(token, user);
    else
        fetchUser(token, false);
}

void Auth::signUp(const QString &name, const QString &email, const QString &password, bool adult,
                  const QString &dateOfBirth)
{
    QJsonObject body{ { QStringLiteral("full_name"), name.trimmed() },
                      { QStringLiteral("email"), email.trimmed() },
                      { QStringLiteral("password"), password },
                      { QStringLiteral("adult_confirmed"), adult } };
    if (!adult)
        body.insert(QStringLiteral("date_of_birth"), dateOfBirth);
    send(authRequest("POST", { QStringLiteral("users") }, body), [this](const ApiReply &reply) {
        const QJsonObject answer = reply.body.toObject();
        if (reply.ok && !answer.value(QLatin1String("token")).toString().isEmpty()) {
            takeSession(answer);
            return;
        }
        QJsonObject errors = reply.errors.toObject();
        if (errors.isEmpty())
            errors.insert(QString(), messageOf(reply));
        emit signUpFailed(errors, answer.value(QLatin1String("sign_in")).toBool());
    });
}

void Auth::restoreToken(const QString &token)
{
    if (token.isEmpty())
        return; // no session kept: nothing to confirm
    if (token != m_token)
        setToken(token);
    fetchUser(token, true);
}

void Auth::restoreUserMetadata(int id, const QString &token, const QJsonObject &metadata)
{
    Q_UNUSED(token)
    Q_UNUSED(metadata)
    setUserId(id);
}

void Auth::requestUserMetadata()
{
    if (m_token.isEmpty()) {
        QTimer::singleShot(0, this, [this] { emit userMetadataError(); });
        return;
    }
    fetchUser(m_token, false);
}

void Auth::fetchUser(const QString &token, bool isVerdict)
{
    ApiRequest request = authRequest("GET", { QStringLiteral("users"), QStringLiteral("me") }, {});
    request.bearer = token;
    send(request, [this, token, isVerdict](const ApiReply &reply) {
        const bool current = token == m_token;
        const QJsonObject user = reply.body.toObject();
        if (reply.ok && user.value(QLatin1String("id")).toInt() > 0) {
            if (RestService *holder = service())
                holder->markTokenAccepted(token);
            if (current)
                takeUser(token, user);
            return;
        }
        if (reply.status == 401 && current) {
            if (RestService *holder = service())
                holder->reportUnauthorized();
        }
        if (!isVerdict)
            emit userMetadataError();
        else
            qCDebug(lcNetwork) << "the kept session has no verdict yet:" << reply.status;
    });
}

void Auth::takeUser(const QString &token, const QJsonObject &user)
{
    const int id = user.value(QLatin1String("id")).toInt();
    setUserId(id);
    emit userMetadataReceived(id, token, user);
}

void Auth::logout()
{
    const QString old = m_token;
    if (m_signIn) {
        cancel(m_signIn);
        m_signIn = 0;
    }
    setToken(QString());
    setUserId(0);
    if (!old.isEmpty()) {
        // Ends the session on the service too; nobody waits for the answer.
        ApiRequest request = authRequest("DELETE", { QStringLiteral("auth"), QStringLiteral("sessions"), QStringLiteral("current") }, {});
        request.bearer = old;
        send(request, [](const ApiReply &) {});
    }
}
