/*
 * Runs an in-memory HTTP service on the local machine whose answers can be scripted.
 * FakeHttpServer turns each request into a FakeRequest and passes it to FakeService::handle(),
 * which logs it, asks the newest matching override and otherwise falls back to builtIn(). The
 * FakeResponse that comes back says how it goes out: at once, after a delay, held until release(),
 * with a false length, or as a dropped connection. The built-in routes read and change shared
 * collections, documents and files, keyed by path without a leading slash, so what one request
 * stores the next one sees. Records, uploads and kept pictures draw their numbers from one
 * counter.
 */
#include "fakeservice.h"

#include <algorithm>
#include <utility>

#include <QtCore/QDateTime>
#include <QtCore/QVariant>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

QString FakeRequest::bearer() const
{
    // handleRequest() stores header names in lower case, so the lookup has to use the lower-case
    // name.
    const QByteArray value = header("authorization");
    // The scheme is compared with its case and its space. Anything else gives an empty string,
    // which builtIn() treats as a request without a token.
    if (!value.startsWith("Bearer "))
        return {};
    // "Bearer " is 7 characters long, so "Bearer tok-1" gives "tok-1".
    return QString::fromUtf8(value.mid(7)).trimmed();
}

QJsonValue FakeRequest::json() const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty or unreadable body becomes Undefined. Most routes call toObject() on the result and
    // so go on with an empty object; generic() tests isObject() on a POST and answers 400 instead.
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

FakeResponse FakeResponse::json(const QJsonValue &value, int status)
{
    FakeResponse r;
    r.status = status;
    // A 204 carries no body, whatever value was passed in.
    if (status == 204)
        return r;
    // A QJsonDocument holds an array or an object. A plain string, number, null or Undefined
    // therefore leaves the body empty while the status stays as given.
    if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

FakeResponse FakeResponse::error(int status, const QString &code, const QString &message, const QJsonValue &errors)
{
    // Each part is left out when it wasn't given, so error(404) alone sends an empty object. A
    // null passed as errors is still written, because Undefined is what marks it as absent.
    QJsonObject body;
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    if (!errors.isUndefined())
        body.insert(QStringLiteral("errors"), errors);
    return json(body, status);
}

FakeResponse FakeResponse::bytes(const QByteArray &data, const QByteArray &contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = data;
    r.contentType = contentType;
    return r;
}

static QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// The names are upper case because the routes compare them as they stand, and on() brings override
// methods to the same form.
static QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

// Writes its answers to the socket by hand rather than through a responder, which is what lets a
// test send a wrong Content-Length or cut the connection. It keeps no state of its own; the log
// and the held answers live in the FakeService that owns it.
class FakeHttpServer : public QAbstractHttpServer
{
public:
    explicit FakeHttpServer(FakeService *owner)
        : m_owner(owner)
    {
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Turns off the socket's gathering of small writes, so that short answers leave at once
        // and the delays a test sets aren't stretched.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        FakeRequest r;
        r.method = methodName(request.method());
        // The path is split while still encoded and each segment is decoded afterwards, so an
        // encoded slash stays inside its segment: "a%2Fb/c" gives "a/b" and "c". Empty parts are
        // skipped, which makes "books/" and "books" the same path.
        const QString encodedPath = request.url().path(QUrl::FullyEncoded);
        for (const QString &segment : encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            r.path.append(QUrl::fromPercentEncoding(segment.toUtf8()));
        r.query = request.query();
        for (const auto &header : request.headers())
            r.headers.insert(header.first.toLower(), header.second);
        r.body = request.body();

        const FakeResponse response = m_owner->handle(r);
        if (response.later) {
            // The answer may run long after this call returns. Both pointers turn null when their
            // object is destroyed, and the closure checks them before it touches either.
            QPointer<QTcpSocket> target(socket);
            QPointer<FakeService> owner(m_owner);
            const std::function<FakeResponse()> later = response.later;
            const auto answer = [this, owner, target, later] {
                // Once the client has gone, the request is normally not handled at all. With
                // m_handlesWhatClientsLeft set, later() still runs for its effect on the stored
                // data, and nothing is sent.
                if (!owner || (!target && !owner->m_handlesWhatClientsLeft))
                    return;
                FakeResponse answer = later();
                // The wait is already over here. Without this, a delay in what later() returns
                // would make send() wait a second time.
                answer.delayMs = 0;
                answer.later = nullptr;
                if (target)
                    send(target, answer);
            };
            if (response.held) {
                // The request just handled is the latest one the service has.
                const quint64 serial = m_owner->m_serial;
                m_owner->m_held.append({serial, answer});
                // For a held answer the delay is an upper limit: the timer lets it go if release()
                // hasn't by then. With 0 or less no timer is set and it waits for release().
                if (response.delayMs > 0) {
                    QTimer::singleShot(response.delayMs, m_owner, [owner, serial] {
                        // The entry is looked up by serial because release(), reset() or another
                        // timer may have changed the list since. A remembered position could point
                        // at a different answer.
                        const auto at = std::find_if(owner->m_held.begin(), owner->m_held.end(),
                                                     [serial](const FakeService::Held &held) {
                                                         return held.serial == serial;
                                                     });
                        if (at == owner->m_held.end())
                            return; // released meanwhile
                        // The closure is copied out first, as erase() destroys the entry that
                        // holds it.
                        const std::function<void()> answer = at->answer;
                        owner->m_held.erase(at);
                        answer();
                    });
                }
            } else {
                // The context object decides what a disconnect does. A timer tied to the socket
                // dies with it, so the request is never handled; a timer tied to the service fires
                // regardless.
                QObject *context = m_owner->m_handlesWhatClientsLeft ? static_cast<QObject *>(m_owner)
                                                                     : static_cast<QObject *>(socket);
                QTimer::singleShot(qMax(0, response.delayMs), context, answer);
            }
            return true;
        }
        send(socket, response);
        return true;
    }

    // Qt calls this when handleRequest() returns false. That method returns true on each of its
    // paths, so unknown routes get their 404 from the service instead.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }

private:
    void send(QTcpSocket *socket, const FakeResponse &response)
    {
        QPointer<QTcpSocket> target(socket);
        // A drop sends no bytes: the client sees its connection cut, after the delay if there is
        // one.
        if (response.drop) {
            QTimer::singleShot(qMax(0, response.delayMs), socket, [target] {
                if (target)
                    target->abort();
            });
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.body.isEmpty() || response.status != 204)
            out += "Content-Type: " + response.contentType + "\r\n";
        if (!response.location.isEmpty())
            out += "Location: " + response.location + "\r\n";
        // A declaredLength of 0 or more replaces the true length. Declaring 100 for a body of 40
        // bytes makes the client wait for 60 that never come.
        const bool lie = response.declaredLength >= 0;
        out += "Content-Length: " + QByteArray::number(lie ? response.declaredLength : response.body.size()) + "\r\n\r\n";
        out += response.body;
        QTimer::singleShot(qMax(0, response.delayMs), socket, [target, out, lie] {
            // The client may have closed the connection during the delay, and then there is nobody
            // to write to.
            if (!target || target->state() != QAbstractSocket::ConnectedState)
                return;
            target->write(out);
            // With a false length the connection has to be closed after the body, or the client
            // would go on waiting for the rest. Flushing first pushes the bytes out ahead of the
            // close. Honest answers leave the connection open for the next request.
            if (lie) {
                target->flush();
                target->disconnectFromHost();
            }
        });
    }

    FakeService *m_owner;
};

FakeService::FakeService(QObject *parent)
    : QObject(parent)
{
    // Starts from the same state that reset() gives between tests, including the version document.
    reset();
}

FakeService::~FakeService() = default;

bool FakeService::start(quint16 port)
{
    // The assignment destroys an earlier server before the new one listens, so a second start()
    // can take the same port again. Port 0 lets the system pick a free one, and m_port then holds
    // the port really in use.
    m_server = std::make_unique<FakeHttpServer>(this);
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

void FakeService::stop()
{
    // The stored data, the log and m_port stay, so url() gives the same address after stop() and a
    // later start() serves the same records.
    m_server.reset();
}

QUrl FakeService::url(const QString &below) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    // The path ends with a slash so that relative addresses resolve below it: "speech" gives
    // "/speech/", and an empty argument gives "/".
    url.setPath(QLatin1Char('/') + below + (below.isEmpty() ? QString() : QStringLiteral("/")));
    return url;
}

bool FakeService::matches(const QString &pattern, const QStringList &path)
{
    const QStringList parts = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i) == QLatin1String("**"))
            return true;
        if (i >= path.size())
            return false;
        if (parts.at(i) != QLatin1String("*") && parts.at(i) != path.at(i))
            return false;
    }
    // The loop has checked the pattern's parts; a path with segments left over, such as books/5
    // against "books", is refused here.
    return parts.size() == path.size();
}

void FakeService::on(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Overrides pile up and handle() searches from the end, so a later one hides an earlier one
    // with the same pattern. An empty method applies to every method.
    m_overrides.append({ method.toUpper(), pattern, std::move(handler) });
}

void FakeService::answer(const QByteArray &method, const QString &pattern, const QJsonValue &json, int status)
{
    on(method, pattern, [json, status](const FakeRequest &) { return FakeResponse::json(json, status); });
}

void FakeService::refuse(const QByteArray &method, const QString &pattern, int status, const QString &code,
                         const QString &message, const QJsonValue &errors)
{
    on(method, pattern, [=](const FakeRequest &) { return FakeResponse::error(status, code, message, errors); });
}

// The request is handled as soon as it arrives and the answer alone is late, so its changes are
// visible to other requests during the wait. It answers through builtIn(), which means that an
// older override for the same path isn't consulted.
void FakeService::delay(const QByteArray &method, const QString &pattern, int ms)
{
    on(method, pattern, [this, ms](const FakeRequest &request) {
        FakeResponse response = builtIn(request);
        response.delayMs = ms;
        return response;
    });
}

// Unlike delay(), the request itself is handled after ms, so nothing is stored before then. The
// request is copied into the closure because the one passed in doesn't outlive the call.
void FakeService::handleLate(const QByteArray &method, const QString &pattern, int ms)
{
    on(method, pattern, [this, ms](const FakeRequest &request) {
        FakeResponse response;
        response.delayMs = ms;
        response.later = [this, request] { return builtIn(request); };
        return response;
    });
}

// Keeps matching requests unhandled until release() is called or atMostMs has passed. With
// atMostMs at 0 or below there is no time limit.
void FakeService::hold(const QByteArray &method, const QString &pattern, int atMostMs)
{
    on(method, pattern, [this, atMostMs](const FakeRequest &request) {
        FakeResponse response;
        response.held = true;
        response.delayMs = atMostMs;
        response.later = [this, request] { return builtIn(request); };
        return response;
    });
}

void FakeService::release()
{
    // The list is emptied before the answers run, so a timer that fires later finds its entry gone
    // and no answer is sent twice. They run in the order in which their requests arrived.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &one : held)
        one.answer();
}

// The request is logged as usual but gets no status, since noteStatus() passes over dropped
// answers.
void FakeService::fail(const QByteArray &method, const QString &pattern)
{
    on(method, pattern, [](const FakeRequest &) {
        FakeResponse response;
        response.drop = true;
        return response;
    });
}

void FakeService::malformed(const QByteArray &method, const QString &pattern)
{
    on(method, pattern, [](const FakeRequest &) {
        // The text breaks off inside the array, so the client receives a complete answer that its
        // JSON parser has to reject.
        return FakeResponse::bytes("{\"items\": [1, 2,", "application/json");
    });
}

void FakeService::clearOverrides()
{
    m_overrides.clear();
}

void FakeService::removeOverrides(const QByteArray &method, const QString &pattern)
{
    const QByteArray upper = method.toUpper();
    m_overrides.removeIf([&](const Override &o) { return o.method == upper && o.pattern == pattern; });
}

// Clears what tests can set up, but leaves the server running and doesn't touch m_nextId or
// m_serial. Since serials go on counting, an answer still pending from before the reset can't be
// noted on a new log entry.
void FakeService::reset()
{
    m_overrides.clear();
    // Held answers are discarded without being sent. Their timers may still fire, and then find no
    // entry.
    m_held.clear();
    m_requests.clear();
    m_collections.clear();
    m_documents.clear();
    m_files.clear();
    m_passwords.clear();
    m_tokens.clear();
    m_linkTokens.clear();
    m_uploads.clear();
    m_handlesWhatClientsLeft = false;
    m_ttsToken.clear();
    m_previewToken.clear();
    m_requireToken = true;
    m_documents.insert(QStringLiteral("app/versions"),
                       QJsonObject{ { QStringLiteral("recommended_version"), QStringLiteral("1.0.0") },
                                    { QStringLiteral("required_version"), QStringLiteral("0.1.0") } });
}

QJsonObject FakeService::addUser(const QString &email, const QString &password, const QString &name)
{
    // Without a name, the part of the address before the "@" becomes the full name.
    QJsonObject user{ { QStringLiteral("email"), email },
                      { QStringLiteral("full_name"), name.isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : name } };
    user = addRecord(QStringLiteral("users"), user);
    // Passwords are kept apart from the user record, so they never appear in an answer that
    // carries the user. The key is in lower case because auth() lowers the address it looks up.
    m_passwords.insert(email.toLower(), password);
    return user;
}

// Each call adds a token and leaves earlier ones valid, so one user can be signed in several
// times. Whether the user exists isn't checked here.
QString FakeService::issueToken(int userId)
{
    const QString token = QStringLiteral("tok-") + QUuid::createUuid().toString(QUuid::Id128);
    m_tokens.insert(token, userId);
    return token;
}

void FakeService::revokeToken(const QString &token)
{
    // The next request that carries this token gets a 401 with "invalid_token", on public routes
    // too.
    m_tokens.remove(token);
}

// A link token can be used once: auth() removes it as it opens the session.
QString FakeService::issueLinkToken(int userId)
{
    const QString token = QStringLiteral("link-") + QUuid::createUuid().toString(QUuid::Id128);
    m_linkTokens.insert(token, userId);
    return token;
}

void FakeService::setCollection(const QString &path, const QJsonArray &items)
{
    // Replaces the whole list and stores the items as given. Ids are added by addRecord(), not
    // here, so items that are to be found by id must bring their own.
    m_collections.insert(path, items);
}

QJsonArray FakeService::collection(const QString &path) const
{
    return m_collections.value(path);
}

QJsonObject FakeService::addRecord(const QString &path, QJsonObject record)
{
    // A record that brings an id keeps it; it isn't compared with the ids already there and
    // doesn't move the counter. The counter is shared by all collections, so a book and a
    // highlight numbered by it never get the same id.
    if (!record.contains(QStringLiteral("id")))
        record.insert(QStringLiteral("id"), ++m_nextId);
    QJsonArray items = m_collections.value(path);
    items.append(record);
    m_collections.insert(path, items);
    // The returned copy includes the id, which callers need for their answer.
    return record;
}

void FakeService::setDocument(const QString &path, const QJsonValue &value)
{
    m_documents.insert(path, value);
}

QJsonValue FakeService::document(const QString &path) const
{
    // Undefined means that nothing is stored under the path, which keeps it apart from a stored
    // null.
    return m_documents.value(path, QJsonValue(QJsonValue::Undefined));
}

void FakeService::setFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType)
{
    // A GET for this path is answered with these bytes before documents, collections or special
    // routes are considered.
    m_files.insert(path, { bytes, contentType });
}

void FakeService::setSpeechTokens(const QString &ttsToken, const QString &previewToken)
{
    // An empty token closes the speech routes it belongs to, as builtIn() refuses them when there
    // is nothing to compare with.
    m_ttsToken = ttsToken;
    m_previewToken = previewToken;
}

int FakeService::requestCount(const QByteArray &method, const QString &pattern) const
{
    int n = 0;
    // Each match adds 1, whatever became of the request, so refused, dropped and still unanswered
    // ones count too. An empty method counts every method.
    for (const FakeRequest &r : m_requests)
        n += (method.isEmpty() || r.method == method.toUpper()) && matches(pattern, r.path);
    return n;
}

int FakeService::acceptedCount(const QByteArray &method, const QString &pattern) const
{
    int n = 0;
    // Goes by the status that noteStatus() wrote into the log, so a late or held request can count
    // only after it has been handled.
    for (const FakeRequest &r : m_requests)
        n += (method.isEmpty() || r.method == method.toUpper()) && matches(pattern, r.path) && r.status >= 200
             && r.status < 300;
    return n;
}

FakeResponse FakeService::handle(const FakeRequest &arrived)
{
    FakeRequest request = arrived;
    request.serial = ++m_serial;
    // Logged before a handler runs, so a handler that asks requestCount() finds its own request
    // included.
    m_requests.append(request);
    FakeResponse response = [&] {
        // Searched from the newest to the oldest, so the override added last decides.
        for (qsizetype i = m_overrides.size() - 1; i >= 0; --i) {
            // A copy, because the handler may add or clear overrides while it runs, which could
            // destroy the function being executed.
            const Override o = m_overrides.at(i);
            if ((o.method.isEmpty() || o.method == request.method) && matches(o.pattern, request.path))
                return o.handler(request);
        }
        return builtIn(request);
    }();
    if (response.later) {
        // Unanswered until it is handled.
        const std::function<FakeResponse()> later = response.later;
        const quint64 serial = request.serial;
        // Wrapped so that the status is noted when the request is really handled. The serial is
        // captured instead of a position, as the log may be cleared in the meantime.
        response.later = [this, later, serial] {
            const FakeResponse answer = later();
            noteStatus(serial, answer);
            return answer;
        };
        return response;
    }
    noteStatus(request.serial, response);
    return response;
}

void FakeService::noteStatus(quint64 serial, const FakeResponse &response)
{
    // A dropped connection gives the client no status, so none is recorded.
    if (response.drop)
        return;
    // A handler may have emptied the log meanwhile.
    for (qsizetype i = m_requests.size() - 1; i >= 0; --i) {
        if (m_requests.at(i).serial == serial) {
            m_requests[i].status = response.status;
            return;
        }
    }
}

int FakeService::userFor(const FakeRequest &request) const
{
    // 0 stands for nobody: there was no token, or the service doesn't know it.
    return m_tokens.value(request.bearer(), 0);
}

QJsonObject FakeService::userById(int id) const
{
    for (const QJsonValue &v : m_collections.value(QStringLiteral("users"))) {
        if (v.toObject().value(QLatin1String("id")).toInt() == id)
            return v.toObject();
    }
    // An empty object means that there is no such user; callers test isEmpty().
    return {};
}

QJsonObject FakeService::session(int userId)
{
    // Every sign-in gets a token of its own, and the user is read fresh from "users" so that the
    // answer shows the current record.
    return { { QStringLiteral("token"), issueToken(userId) }, { QStringLiteral("user"), userById(userId) } };
}

// builtIn() calls this before it checks tokens, so an expired token sent along doesn't stop anyone
// from signing in again.
FakeResponse FakeService::auth(const FakeRequest &request)
{
    const QJsonObject body = request.json().toObject();
    // Drops the leading "auth" segment: auth/sessions/current gives "sessions/current".
    const QString tail = request.path.mid(1).join(QLatin1Char('/'));
    if (request.method == "POST" && tail == QLatin1String("email-challenge")) {
        const QString email = body.value(QLatin1String("email")).toString().toLower();
        for (const QJsonValue &v : m_collections.value(QStringLiteral("users"))) {
            const QJsonObject user = v.toObject();
            if (user.value(QLatin1String("email")).toString().toLower() != email)
                continue;
            // A user record with an "sso_url" is sent to that address; every other known user is
            // asked for a password.
            if (user.contains(QStringLiteral("sso_url")))
                return FakeResponse::json(QJsonObject{ { QStringLiteral("method"), QStringLiteral("sso") },
                                                       { QStringLiteral("sso_url"), user.value(QLatin1String("sso_url")) } });
            return FakeResponse::json(QJsonObject{ { QStringLiteral("method"), QStringLiteral("password") } });
        }
        return FakeResponse::error(422, QStringLiteral("unknown_email"), QStringLiteral("No account uses this e-mail address."));
    }
    if (request.method == "POST" && tail == QLatin1String("sessions")) {
        const QString email = body.value(QLatin1String("email")).toString().toLower();
        const QString password = body.value(QLatin1String("password")).toString();
        // An unknown address and a wrong password get the same answer.
        if (!m_passwords.contains(email) || m_passwords.value(email) != password)
            return FakeResponse::error(401, QStringLiteral("invalid_credentials"), QStringLiteral("The e-mail address or password is wrong."));
        // The password table and the "users" collection are separate. When the collection was
        // replaced and no longer has this address, no session is made and the request ends in the
        // 404 below.
        for (const QJsonValue &v : m_collections.value(QStringLiteral("users"))) {
            if (v.toObject().value(QLatin1String("email")).toString().toLower() == email)
                return FakeResponse::json(session(v.toObject().value(QLatin1String("id")).toInt()));
        }
    }
    if (request.method == "POST" && tail == QLatin1String("link-sessions")) {
        const QString token = body.value(QLatin1String("token")).toString();
        if (!m_linkTokens.contains(token))
            return FakeResponse::error(401, QStringLiteral("invalid_link"), QStringLiteral("This sign-in link has expired."));
        // take() removes the token while reading its user, so using the link a second time gives
        // the 401 above.
        return FakeResponse::json(session(m_linkTokens.take(token)));
    }
    if (request.method == "DELETE" && tail == QLatin1String("sessions/current")) {
        // Removing a token that is unknown or absent does nothing, so signing out twice gives 204
        // both times.
        m_tokens.remove(request.bearer());
        return FakeResponse::json(QJsonObject(), 204);
    }
    return FakeResponse::error(404);
}

// Says which requests may come without a token. One that does carry an unknown token is refused
// even here, except under "speech", which has its own tokens, and "auth", which is answered
// earlier.
static bool isPublic(const FakeRequest &request)
{
    const QString first = request.path.value(0);
    if (first == QLatin1String("app") || first == QLatin1String("updates") || first == QLatin1String("files")
        || first == QLatin1String("speech") || first == QLatin1String("auth"))
        return true;
    // Creating an account has to work before there is a token; reading or changing users does not.
    if (first == QLatin1String("users") && request.path.size() == 1 && request.method == "POST")
        return true;
    // Libraries and their books can be browsed signed out.
    if (first == QLatin1String("lending")) {
        const QString last = request.path.last();
        // Memberships and loans belong to a person, so they need a token in both forms:
        // lending/books/7/loans by its last segment, and lending/loans/5 by its second.
        return last != QLatin1String("membership") && last != QLatin1String("loans")
            && request.path.value(1) != QLatin1String("loans");
    }
    return false;
}

static QJsonObject page(const QJsonArray &items, int page, int perPage)
{
    // With perPage at 0 or below, all items go on one page. The lower bound of 1 keeps per_page
    // from being 0 when the list is empty.
    perPage = perPage > 0 ? perPage : qMax<int>(1, int(items.size()));
    page = qMax(1, page);
    QJsonArray slice;
    // Pages count from 1. With 45 items and 20 a page, page 3 starts at index 40 and holds 5. A
    // page past the end is an empty list with the total still correct. The cast comes before the
    // multiplication so that a large page number doesn't overflow int.
    for (qsizetype i = qsizetype(page - 1) * perPage; i < items.size() && slice.size() < perPage; ++i)
        slice.append(items.at(i));
    return { { QStringLiteral("items"), slice },
             { QStringLiteral("page"), page },
             { QStringLiteral("per_page"), perPage },
             { QStringLiteral("total"), int(items.size()) } };
}

// The order of the checks matters: sign-in, tokens, stored files, stored documents, special
// routes, then plain collections. Something stored under a path therefore wins over the route
// written for it, which lets a test replace a GET answer by data alone.
FakeResponse FakeService::builtIn(const FakeRequest &request)
{
    const QStringList &p = request.path;
    const QByteArray &m = request.method;
    const QString path = request.pathString();
    if (p.isEmpty())
        return FakeResponse::error(404);

    if (p.first() == QLatin1String("auth"))
        return auth(request);

    // A token the service doesn't know is refused wherever it is sent.
    const QString bearer = request.bearer();
    const bool speech = p.first() == QLatin1String("speech");
    // Speech tokens aren't in m_tokens, so this check would refuse them; they are compared further
    // down.
    if (!speech && !bearer.isEmpty() && !m_tokens.contains(bearer))
        return FakeResponse::error(401, QStringLiteral("invalid_token"), QStringLiteral("Please sign in again."));
    // Turning m_requireToken off admits requests without a token. A token that is sent but unknown
    // has already been refused above.
    if (m_requireToken && !isPublic(request) && bearer.isEmpty())
        return FakeResponse::error(401, QStringLiteral("token_required"), QStringLiteral("Please sign in."));
    const int userId = userFor(request);

    if (speech) {
        const bool preview = p.size() == 4 && p.at(3) == QLatin1String("preview");
        const QString expected = preview ? m_previewToken : m_ttsToken;
        // The test for an empty expected token is needed: without it, a request with no token
        // would equal a token that was never set and be let in.
        if (expected.isEmpty() || bearer != expected)
            return FakeResponse::error(401, QStringLiteral("invalid_token"));
    }

    // Files first: book files, update packages, previews.
    if (m == "GET" && m_files.contains(path)) {
        const auto &f = m_files.value(path);
        return FakeResponse::bytes(f.first, f.second);
    }
    // Without a stored file the preview names the voice it was asked for:
    // speech/voices/anna/preview gives "PREVIEW:anna", so a test can tell the answers apart.
    if (m == "GET" && speech && p.size() == 4 && p.at(3) == QLatin1String("preview"))
        return FakeResponse::bytes("PREVIEW:" + p.at(2).toUtf8(), "audio/ogg");
    // This also serves what the routes below store as documents, such as a reading position or a
    // changed profile.
    if (m == "GET" && m_documents.contains(path))
        return FakeResponse::json(m_documents.value(path));
    // Files and feeds that were not put there are missing, not empty lists.
    if (m == "GET" && (p.first() == QLatin1String("files") || p.first() == QLatin1String("updates")
                       || p.last() == QLatin1String("file")))
        return FakeResponse::error(404, QString(), QStringLiteral("Not found."));

    if (p.first() == QLatin1String("users") && p.size() == 1 && m == "POST") {
        const QJsonObject body = request.json().toObject();
        const QString email = body.value(QLatin1String("email")).toString();
        // "sign_in" is true here because the address already has an account, and false when just
        // the password was refused.
        if (m_passwords.contains(email.toLower()))
            return FakeResponse::json(QJsonObject{ { QStringLiteral("errors"), QJsonObject{ { QStringLiteral("email"), QStringLiteral("This e-mail address has an account already.") } } },
                                                   { QStringLiteral("sign_in"), true } }, 422);
        if (body.value(QLatin1String("password")).toString().size() < 8)
            return FakeResponse::json(QJsonObject{ { QStringLiteral("errors"), QJsonObject{ { QStringLiteral("password"), QStringLiteral("Use at least 8 characters.") } } },
                                                   { QStringLiteral("sign_in"), false } }, 422);
        const QJsonObject user = addUser(email, body.value(QLatin1String("password")).toString(),
                                         body.value(QLatin1String("full_name")).toString());
        // Registering signs the new user in as well: the answer holds a token beside the user.
        QJsonObject answer = session(user.value(QLatin1String("id")).toInt());
        return FakeResponse::json(answer, 201);
    }
    if (path == QLatin1String("users/me") && m == "GET") {
        const QJsonObject user = userById(userId);
        // The user is missing when tokens aren't required and none was sent, or when the token's
        // user is no longer in the collection.
        return user.isEmpty() ? FakeResponse::error(401) : FakeResponse::json(user);
    }
    if (path == QLatin1String("users/me/profile")) {
        QJsonObject profile = m_documents.value(path).toObject();
        // Until the first PATCH the profile is the user's own record. From then on the merged copy
        // is stored under this one path, and later changes to the user record don't show in it.
        if (profile.isEmpty())
            profile = userById(userId);
        if (m == "PATCH") {
            const QJsonObject changes = request.json().toObject();
            // Merges at the top level: a key that is sent replaces the old value whole, nested
            // objects included, and other keys stay.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                profile.insert(it.key(), it.value());
            m_documents.insert(path, profile);
        }
        return FakeResponse::json(profile);
    }
    if (path == QLatin1String("tts/credentials") && m == "GET") {
        // Tokens are made on the first request and then kept, so asking again gives the same ones.
        // User 7 gets "tts-7" and "preview-7", unless a test has set its own.
        if (m_ttsToken.isEmpty())
            setSpeechTokens(QStringLiteral("tts-") + QString::number(userId), QStringLiteral("preview-") + QString::number(userId));
        return FakeResponse::json(QJsonObject{ { QStringLiteral("url"), url(QStringLiteral("speech")).toString() },
                                               { QStringLiteral("token"), m_ttsToken },
                                               { QStringLiteral("preview_token"), m_previewToken },
                                               { QStringLiteral("expires_at"), QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate) } });
    }
    if (path == QLatin1String("speech/synthesize") && m == "POST") {
        const QString text = request.json().toObject().value(QLatin1String("text")).toString();
        if (text.isEmpty())
            return FakeResponse::error(422, QStringLiteral("empty_text"), QStringLiteral("There is nothing to say."));
        // The text comes back inside the bytes, so a test can see which sentence was spoken: "Hi"
        // gives "AUDIO:Hi".
        return FakeResponse::bytes("AUDIO:" + text.toUtf8(), "application/octet-stream");
    }
    // Wraps the whole list in "voices"; without this route generic() would answer it as a page of
    // items.
    if (path == QLatin1String("speech/voices") && m == "GET")
        return FakeResponse::json(QJsonObject{ { QStringLiteral("voices"), m_collections.value(path) } });

    // The list stored under this path is returned whole; the posted body isn't read.
    if (path == QLatin1String("books/groups") && m == "POST")
        return FakeResponse::json(QJsonObject{ { QStringLiteral("groups"), m_collections.value(path) } });
    if (path == QLatin1String("books/missing-items") && m == "POST")
        return FakeResponse::json(request.json());
    if (path == QLatin1String("highlights/changes") && m == "POST") {
        const QJsonObject body = request.json().toObject();
        const QJsonArray ids = body.value(QLatin1String("book_ids")).toArray();
        const QString since = body.value(QLatin1String("since")).toString();
        QJsonArray changes;
        for (const QJsonValue &v : m_collections.value(QStringLiteral("highlights"))) {
            const QJsonObject h = v.toObject();
            // No book ids means every book. The values are compared with their JSON type, so the
            // string "5" doesn't match the number 5.
            if (!ids.isEmpty() && !ids.contains(h.value(QLatin1String("book_id"))))
                continue;
            // The times are compared as text, which follows the order in time as long as they
            // share one format and zone. A highlight changed exactly at "since" is left out, and
            // so is one without "updated_at", because an empty string sorts first.
            if (!since.isEmpty() && h.value(QLatin1String("updated_at")).toString() <= since)
                continue;
            changes.append(h);
        }
        return FakeResponse::json(QJsonObject{ { QStringLiteral("changes"), changes },
                                               { QStringLiteral("next_since"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
    }
    if (path == QLatin1String("reading-time") && m == "POST") {
        for (const QJsonValue &v : request.json().toObject().value(QLatin1String("records")).toArray())
            addRecord(path, v.toObject());
        return FakeResponse::json(QJsonObject());
    }
    if (p.size() == 3 && p.first() == QLatin1String("books") && p.at(2) == QLatin1String("reading-position")) {
        if (m == "PUT") {
            QJsonObject position = request.json().toObject();
            // The book in the path wins over a "book_id" in the body.
            position.insert(QStringLiteral("book_id"), p.at(1).toInt());
            // Stored as a document, so the next GET is answered by the document lookup above.
            m_documents.insert(path, position);
            return FakeResponse::json(position);
        }
        // A GET comes this far when no position has been stored for the book.
        return FakeResponse::error(404);
    }
    if (p.size() == 3 && p.first() == QLatin1String("books") && p.at(2) == QLatin1String("review") && m == "PUT") {
        QJsonArray reviews = m_collections.value(QStringLiteral("reviews"));
        QJsonObject review = request.json().toObject();
        review.insert(QStringLiteral("book_id"), p.at(1).toInt());
        for (qsizetype i = 0; i < reviews.size(); ++i) {
            if (reviews.at(i).toObject().value(QLatin1String("book_id")).toInt() == p.at(1).toInt()) {
                // A book has one review here. Sending another replaces its content but keeps the
                // id under which the client knows it.
                review.insert(QStringLiteral("id"), reviews.at(i).toObject().value(QLatin1String("id")));
                reviews.replace(i, review);
                m_collections.insert(QStringLiteral("reviews"), reviews);
                return FakeResponse::json(review);
            }
        }
        return FakeResponse::json(addRecord(QStringLiteral("reviews"), review));
    }
    if (path == QLatin1String("uploads") && m == "POST") {
        const QJsonObject body = request.json().toObject();
        // Pictures are turned into files at once, so the book that is later made from this
        // announcement holds addresses and no picture data.
        const QJsonObject book = keptPictures(body.value(QLatin1String("book")).toObject());
        // The account holds the book already when it was made from this
        // upload (sent again after its answer was lost), or from the same
        // file added on another computer: the same title, kind and size.
        // Another edition of a book (a comic as CBR beside its CBZ) is a
        // book of its own.
        const auto sameFile = [&book](const QJsonObject &held) {
            const QString token = book.value(QLatin1String("creation_token")).toString();
            // An empty token proves nothing, as two books without one would otherwise count as the
            // same upload.
            if (!token.isEmpty() && held.value(QLatin1String("creation_token")).toString() == token)
                return true;
            // A record seeded by a test may give its file's size as "size".
            const QJsonValue heldSize = held.contains(QLatin1String("download_size"))
                ? held.value(QLatin1String("download_size"))
                : held.value(QLatin1String("size"));
            // A title is required, since books without one would match each other on missing
            // values.
            return !book.value(QLatin1String("title")).toString().isEmpty()
                && held.value(QLatin1String("title")) == book.value(QLatin1String("title"))
                && held.value(QLatin1String("format")) == book.value(QLatin1String("format"))
                && heldSize.toDouble(-1) == book.value(QLatin1String("download_size")).toDouble(-2);
        };
        for (const QJsonValue &v : m_collections.value(QStringLiteral("books"))) {
            if (sameFile(v.toObject()))
                return FakeResponse::json(QJsonObject{ { QStringLiteral("duplicate"), true }, { QStringLiteral("book"), v } });
        }
        // An upload is kept by its token whether its file came or not: the
        // same token announced again, while the file of the first is still
        // on its way, is the same upload.
        const QString token = book.value(QLatin1String("creation_token")).toString();
        if (!token.isEmpty()) {
            for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it) {
                // A bookId of 0 means that the file hasn't come yet. An upload that already made
                // its book is passed over, so if that book has since been deleted, the token gets
                // a new upload.
                if (it->announcement.value(QLatin1String("creation_token")).toString() == token && it->bookId == 0)
                    return FakeResponse::json(QJsonObject{ { QStringLiteral("upload_id"), it.key() } }, 201);
            }
        }
        const QString id = QString::number(++m_nextId);
        m_uploads.insert(id, Upload{ book, 0 });
        return FakeResponse::json(QJsonObject{ { QStringLiteral("upload_id"), id } }, 201);
    }
    if (p.size() == 3 && p.first() == QLatin1String("uploads") && p.at(2) == QLatin1String("file") && m == "PUT") {
        const auto upload = m_uploads.find(p.at(1));
        if (upload == m_uploads.end())
            return FakeResponse::error(404);
        if (upload->bookId > 0) {
            // Its file came already: the book made then is the answer.
            const QJsonObject made = findRecord(QStringLiteral("books"), QStringLiteral("id"), QString::number(upload->bookId));
            // The book made from this upload has been deleted since, and sending the file again
            // doesn't bring it back.
            if (made.isEmpty())
                return FakeResponse::error(404);
            return FakeResponse::json(QJsonObject{ { QStringLiteral("book"), made } });
        }
        QJsonObject book = upload->announcement;
        // The size is counted from the bytes received, while the announced "download_size" stays
        // as it was.
        book.insert(QStringLiteral("size"), int(request.body.size()));
        book = addRecord(QStringLiteral("books"), book);
        // Marks the upload as finished, so a repeated PUT returns this book and doesn't add a
        // second one. The book carries the announcement's "creation_token", by which a repeated
        // announcement finds it.
        upload->bookId = book.value(QLatin1String("id")).toInt();
        // Stored under the path that a GET for the book's file uses, for example books/12/file.
        m_files.insert(QStringLiteral("books/%1/file").arg(book.value(QLatin1String("id")).toInt()),
                       { request.body, "application/octet-stream" });
        return FakeResponse::json(QJsonObject{ { QStringLiteral("book"), book } });
    }
    if (p.first() == QLatin1String("lending")) {
        if (p.size() == 4 && p.at(3) == QLatin1String("membership")) {
            // Members see the library among their own from then on.
            setField(QStringLiteral("lending/libraries"), QStringLiteral("slug"), p.at(2), QStringLiteral("joined"),
                     m != "DELETE");
            return FakeResponse::json(QJsonObject());
        }
        if (p.size() == 4 && p.at(1) == QLatin1String("books") && p.at(3) == QLatin1String("availability")) {
            // A book seeded with "can_borrow" false has no free copy.
            const QJsonObject book = findRecord(QStringLiteral("lending/books"), QStringLiteral("id"), p.at(2));
            // A book that is unknown or has no "can_borrow" counts as free.
            const bool free = book.value(QLatin1String("can_borrow")).toBool(true);
            return FakeResponse::json(QJsonObject{ { QStringLiteral("can_borrow"), free },
                                                   { QStringLiteral("message"), free ? QString() : book.value(QLatin1String("availability_message")).toString() } });
        }
        if (p.size() == 4 && p.at(1) == QLatin1String("books") && p.at(3) == QLatin1String("loans") && m == "POST") {
            const QJsonObject book = findRecord(QStringLiteral("lending/books"), QStringLiteral("id"), p.at(2));
            // A book that wasn't seeded can be lent too, under a made-up title such as "Lent book
            // 7".
            const QString title = book.contains(QStringLiteral("title")) ? book.value(QLatin1String("title")).toString()
                                                                        : QStringLiteral("Lent book %1").arg(p.at(2));
            const QJsonObject lent = addRecord(QStringLiteral("lending/loans"),
                                               QJsonObject{ { QStringLiteral("lending_book_id"), p.at(2).toLongLong() },
                                                            { QStringLiteral("title"), title } });
            QJsonObject answer = lent;
            // The loan's id doubles as the book's id on the reader's shelf. It is also written to
            // the lending book, so that later searches show the book as borrowed.
            answer.insert(QStringLiteral("bookshelf_book_id"), lent.value(QLatin1String("id")));
            setField(QStringLiteral("lending/books"), QStringLiteral("id"), p.at(2), QStringLiteral("bookshelf_book_id"),
                     lent.value(QLatin1String("id")));
            return FakeResponse::json(answer, 201);
        }
        if (p.size() == 3 && p.at(1) == QLatin1String("loans") && m == "DELETE") {
            QJsonArray loans = m_collections.value(QStringLiteral("lending/loans"));
            for (qsizetype i = 0; i < loans.size(); ++i) {
                if (loans.at(i).toObject().value(QLatin1String("id")).toInteger() == p.at(2).toLongLong()) {
                    const QJsonValue loan = loans.takeAt(i);
                    // The array is a copy of the stored one, so the shorter list has to be written
                    // back.
                    m_collections.insert(QStringLiteral("lending/loans"), loans);
                    setField(QStringLiteral("lending/books"), QStringLiteral("id"),
                             QString::number(loan.toObject().value(QLatin1String("lending_book_id")).toInteger()),
                             QStringLiteral("bookshelf_book_id"), QJsonValue());
                    return FakeResponse::json(loan);
                }
            }
            return FakeResponse::error(404, QString(), QStringLiteral("This book isn't on loan to you."));
        }
        // The length check guarantees the middle segment, which lendingSearch() reads as the kind
        // of thing to search.
        if (p.size() == 3 && p.at(2) == QLatin1String("search") && m == "POST")
            return lendingSearch(request);
        if (p.size() == 4 && p.at(1) == QLatin1String("books") && p.at(3) == QLatin1String("related"))
            return FakeResponse::json(page(m_collections.value(path), 1, 0));
    }

    // Everything else: collections of records.
    if (p.size() >= 2 && p.last() == QLatin1String("search") && m == "POST") {
        // "books/search" searches the collection "books".
        const QString collectionPath = p.mid(0, p.size() - 1).join(QLatin1Char('/'));
        const QJsonObject body = request.json().toObject();
        const QJsonObject query = body.value(QLatin1String("query")).toObject();
        const QJsonArray ids = query.value(QLatin1String("ids")).toArray();
        const QJsonArray bookIds = query.value(QLatin1String("book_ids")).toArray();
        const QJsonArray tokens = query.value(QLatin1String("creation_tokens")).toArray();
        QJsonArray items;
        for (const QJsonValue &v : m_collections.value(collectionPath)) {
            // An empty or missing list doesn't filter. Those that are given apply together, so a
            // record has to pass each of them.
            if (!ids.isEmpty() && !ids.contains(v.toObject().value(QLatin1String("id"))))
                continue;
            if (!tokens.isEmpty() && !tokens.contains(v.toObject().value(QLatin1String("creation_token"))))
                continue;
            if (!bookIds.isEmpty() && !bookIds.contains(v.toObject().value(QLatin1String("book_id"))))
                continue;
            items.append(collectionPath == QLatin1String("highlights") ? withItsBook(v.toObject()) : v);
        }
        // A search without "per_page" gets 20 items a page; a value of 0 puts everything on one
        // page.
        const int perPage = query.value(QLatin1String("per_page")).toInt(20);
        return FakeResponse::json(page(items, body.value(QLatin1String("page")).toInt(1), perPage));
    }
    // A last segment that is a number names a record: books/12 is record 12 of "books". A number
    // on its own has no collection before it and is treated as a collection path.
    bool numeric = false;
    p.last().toLongLong(&numeric);
    if (numeric && p.size() >= 2)
        return generic(request, p.mid(0, p.size() - 1).join(QLatin1Char('/')));
    return generic(request, path);
}

// The pictures a record brings along (a book's "cover", a highlight's
// "quote_image", each {data, content_type, width, height}) are kept as files
// the service serves, and the record names them by their address, as the
// service's own records do.
QJsonObject FakeService::keptPictures(QJsonObject record)
{
    const QJsonObject cover = record.value(QLatin1String("cover")).toObject();
    // A cover without "data" already points at a file and is left as it is.
    if (cover.contains(QStringLiteral("data"))) {
        QJsonObject kept{ { QStringLiteral("url"), keepFile(QStringLiteral("files/covers"), cover) } };
        // The size is carried over so that the client can lay the picture out before loading it;
        // the data and its content type stay with the file.
        for (const char *side : { "width", "height" }) {
            if (cover.contains(QLatin1String(side)))
                kept.insert(QLatin1String(side), cover.value(QLatin1String(side)));
        }
        record.insert(QStringLiteral("cover"), kept);
    }
    const QJsonObject quoteImage = record.value(QLatin1String("quote_image")).toObject();
    if (quoteImage.contains(QStringLiteral("data"))) {
        // A quote image changes its key, unlike a cover: the embedded object goes and
        // "quote_image_url" takes its place.
        record.remove(QStringLiteral("quote_image"));
        record.insert(QStringLiteral("quote_image_url"), keepFile(QStringLiteral("files/highlights"), quoteImage));
    }
    return record;
}

QString FakeService::keepFile(const QString &folder, const QJsonObject &picture)
{
    const QByteArray type = picture.value(QLatin1String("content_type")).toString().toLatin1();
    // The counter keeps names unique, as in "files/covers/12.png". Every type other than PNG gets
    // ".jpg", while the file is still served with the type that was sent.
    const QString path = folder + QLatin1Char('/') + QString::number(++m_nextId)
        + (type == "image/png" ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    m_files.insert(path, { QByteArray::fromBase64(picture.value(QLatin1String("data")).toString().toLatin1()), type });
    QUrl address = url();
    // Set directly because url(below) would add a slash at the end. The address contains the
    // current port, so it stops working if the service is started again on another one. No token
    // is needed to fetch it, as "files" is public.
    address.setPath(QLatin1Char('/') + path);
    return address.toString();
}

// The service's search answers each highlight with the book it belongs to,
// as the highlights page shows them.
QJsonObject FakeService::withItsBook(QJsonObject highlight) const
{
    // A highlight that was seeded with its book keeps that one. Otherwise the book is added to
    // this copy alone, and the stored highlight stays unchanged.
    if (highlight.contains(QStringLiteral("book")))
        return highlight;
    const QJsonObject book = findRecord(QStringLiteral("books"), QStringLiteral("id"),
                                        QString::number(highlight.value(QLatin1String("book_id")).toInteger()));
    if (!book.isEmpty())
        highlight.insert(QStringLiteral("book"), book);
    return highlight;
}

// Finds the first record whose key equals the text. Path segments are text while ids are mostly
// numbers, so both forms are compared: "7" finds an id of 7 as well as an id of "7".
QJsonObject FakeService::findRecord(const QString &path, const QString &key, const QString &value) const
{
    for (const QJsonValue &v : m_collections.value(path)) {
        const QJsonValue field = v.toObject().value(key);
        if ((field.isString() && field.toString() == value)
            || (field.isDouble() && QString::number(field.toInteger()) == value))
            return v.toObject();
    }
    return {};
}

// Matches as findRecord() does, but changes every record that fits, not just the first. When none
// fits, the records stay as they were.
void FakeService::setField(const QString &path, const QString &key, const QString &value, const QString &field,
                           const QJsonValue &fieldValue)
{
    QJsonArray items = m_collections.value(path);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject record = items.at(i).toObject();
        const QJsonValue k = record.value(key);
        if ((k.isString() && k.toString() == value) || (k.isDouble() && QString::number(k.toInteger()) == value)) {
            record.insert(field, fieldValue);
            items.replace(i, record);
        }
    }
    m_collections.insert(path, items);
}

// Searches of the lending libraries, their book lists and their books, with
// the query keys that the service filters by.
FakeResponse FakeService::lendingSearch(const FakeRequest &request)
{
    const QString kind = request.path.at(1);
    const QJsonObject body = request.json().toObject();
    const QJsonObject query = body.value(QLatin1String("query")).toObject();
    // Turns a list into text so that numbers and strings compare alike: 5 and "5" both give "5".
    // Entries that are objects give the value under key; an empty key is passed where plain values
    // are expected.
    const auto names = [](const QJsonArray &list, const char *key) {
        QStringList out;
        for (const QJsonValue &v : list)
            out << (v.isObject() ? v.toObject().value(QLatin1String(key)).toVariant().toString() : v.toVariant().toString());
        return out;
    };
    QList<QJsonObject> found;
    for (const QJsonValue &v : m_collections.value(QStringLiteral("lending/") + kind)) {
        const QJsonObject r = v.toObject();
        if (kind == QLatin1String("libraries")) {
            // Without "membership", or with it false, every library is listed; with it, those
            // joined or invited to.
            if (query.value(QLatin1String("membership")).toBool()
                && !r.value(QLatin1String("joined")).toBool() && !r.value(QLatin1String("invited")).toBool())
                continue;
        } else if (kind == QLatin1String("book-lists")) {
            // A book list names its library by a plain value, whereas a book holds an object and
            // is compared by its slug below.
            if (query.contains(QStringLiteral("library")) && r.value(QLatin1String("library")) != query.value(QLatin1String("library")))
                continue;
        } else {
            if (query.contains(QStringLiteral("library"))
                && r.value(QLatin1String("library")).toObject().value(QLatin1String("slug")) != query.value(QLatin1String("library")))
                continue;
            if (query.contains(QStringLiteral("book_list_id"))
                && !names(r.value(QLatin1String("book_list_ids")).toArray(), "").contains(
                    query.value(QLatin1String("book_list_id")).toVariant().toString()))
                continue;
            const QString text = query.value(QLatin1String("query")).toString();
            if (!text.isEmpty() && !r.value(QLatin1String("title")).toString().contains(text, Qt::CaseInsensitive))
                continue;
            // The book must have every category, author and tag that was asked for, not just one
            // of them. An empty list asks for nothing and leaves the result true.
            bool matches = true;
            const QStringList categories = names(r.value(QLatin1String("categories")).toArray(), "id");
            for (const QString &id : names(query.value(QLatin1String("category_ids")).toArray(), ""))
                matches = matches && categories.contains(id);
            const QStringList authors = names(r.value(QLatin1String("authors")).toArray(), "name");
            for (const QString &name : names(query.value(QLatin1String("authors")).toArray(), ""))
                matches = matches && authors.contains(name);
            const QStringList tags = names(r.value(QLatin1String("tags")).toArray(), "");
            for (const QString &tag : names(query.value(QLatin1String("tags")).toArray(), ""))
                matches = matches && tags.contains(tag);
            if (!matches)
                continue;
        }
        found << r;
    }
    const QString sort = query.value(QLatin1String("sort")).toString();
    // The last dash separates field and direction, so a field may contain dashes itself:
    // "due-date-desc" sorts by "due-date", descending. Without a dash the stored order stays, and
    // any ending other than "desc" sorts upwards.
    const qsizetype dash = sort.lastIndexOf(QLatin1Char('-'));
    if (dash > 0) {
        const QString field = sort.left(dash);
        const bool descending = sort.mid(dash + 1) == QLatin1String("desc");
        // The stable sort keeps the stored order among equal records, so pages don't shuffle
        // between requests. Values that QVariant can't put in order count as equal.
        std::stable_sort(found.begin(), found.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            const QVariant x = a.value(field).toVariant(), y = b.value(field).toVariant();
            const int order = QVariant::compare(x, y) == QPartialOrdering::Less ? -1 : QVariant::compare(x, y) == QPartialOrdering::Greater ? 1 : 0;
            return descending ? order > 0 : order < 0;
        });
    }
    QJsonArray items;
    for (const QJsonObject &r : found)
        items.append(r);
    const int perPage = query.value(QLatin1String("per_page")).toInt(20);
    return FakeResponse::json(page(items, body.value(QLatin1String("page")).toInt(1), perPage));
}

FakeResponse FakeService::generic(const FakeRequest &request, const QString &collectionPath)
{
    const QByteArray &m = request.method;
    // builtIn() cuts off a numeric last segment before calling, so a difference between the two
    // paths means that one record is meant.
    const bool onRecord = collectionPath != request.pathString();
    QJsonArray items = m_collections.value(collectionPath);
    if (!onRecord) {
        if (m == "GET") {
            const QString name = request.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
            QJsonArray filtered;
            for (const QJsonValue &v : items) {
                // A collection may hold plain strings as well as objects; the filter then looks at
                // the string itself.
                const QString text = v.isString() ? v.toString() : v.toObject().value(QLatin1String("name")).toString();
                if (name.isEmpty() || text.contains(name, Qt::CaseInsensitive))
                    filtered.append(v);
            }
            // Missing numbers read as 0, which page() takes as the first page and as everything on
            // one page. A collection that was never stored gives an empty list, not a 404.
            const int pageNumber = request.query.queryItemValue(QStringLiteral("page")).toInt();
            const int perPage = request.query.queryItemValue(QStringLiteral("per_page")).toInt();
            return FakeResponse::json(page(filtered, pageNumber, perPage));
        }
        if (m == "POST") {
            const QJsonValue body = request.json();
            // An array is refused here just like an unreadable body, since one POST makes one
            // record.
            if (!body.isObject())
                return FakeResponse::error(400, QStringLiteral("invalid_request"), QStringLiteral("The request could not be read."));
            return FakeResponse::json(addRecord(collectionPath, keptPictures(body.toObject())), 201);
        }
        return FakeResponse::error(404);
    }
    const qint64 id = request.path.last().toLongLong();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject record = items.at(i).toObject();
        if (record.value(QLatin1String("id")).toInteger() != id)
            continue;
        if (m == "GET")
            return FakeResponse::json(record);
        if (m == "DELETE") {
            items.removeAt(i);
            m_collections.insert(collectionPath, items);
            return FakeResponse::json(QJsonObject(), 204);
        }
        if (m == "PATCH" || m == "PUT") {
            const QJsonObject changes = keptPictures(request.json().toObject());
            // PUT starts over from the bare id, so fields that aren't sent disappear. PATCH keeps
            // the record and overwrites what was sent.
            if (m == "PUT")
                record = QJsonObject{ { QStringLiteral("id"), record.value(QLatin1String("id")) } };
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                // The id in the path stands; a different one in the body is ignored, or the record
                // could no longer be found under its address.
                if (it.key() != QLatin1String("id"))
                    record.insert(it.key(), it.value());
            }
            items.replace(i, record);
            m_collections.insert(collectionPath, items);
            return FakeResponse::json(record);
        }
    }
    // Reached when no record has the id, and also when it exists but the method is none of those
    // handled above.
    return FakeResponse::error(404, QString(), QStringLiteral("Not found."));
}
