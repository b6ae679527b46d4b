#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <functional>
#include <memory>

class FakeHttpServer;

// One request as the fake service received it.
struct FakeRequest
{
    QByteArray method;          // "GET", "POST", ...
    QStringList path;           // decoded segments below the root
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // The status the service answered with; 0 while unanswered or when the
    // connection was dropped instead.
    int status = 0;
    // Its place among all the requests the service received, from 1.
    quint64 serial = 0;

    QString pathString() const { return path.join(QLatin1Char('/')); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QString bearer() const;     // the token of the Authorization header
    QJsonValue json() const;    // the body as JSON (undefined when not JSON)
};

// What the fake service answers.
struct FakeResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;            // answer this much later
    bool drop = false;          // close the connection without answering
    qint64 declaredLength = -1; // a Content-Length other than the body's; the connection then closes
    QByteArray location;        // a Location header: where a redirect (status 3xx) sends the client
    // When set, the request is handled only when its answer is due (after
    // delayMs): what it changes is not there before, and the answer is what
    // this gives then.
    std::function<FakeResponse()> later;
    // With `later`: handled only when the test releases what is held
    // (FakeService::release), or after delayMs when that is above 0,
    // whichever comes first.
    bool held = false;

    static FakeResponse json(const QJsonValue &value, int status = 200);
    static FakeResponse error(int status, const QString &code = {}, const QString &message = {},
                              const QJsonValue &errors = QJsonValue(QJsonValue::Undefined));
    static FakeResponse bytes(const QByteArray &data, const QByteArray &contentType, int status = 200);
};

// An in-memory service with the same REST layout as the Network module's
// client (platform/network/README.md), listening on 127.0.0.1 only. Tests seed
// its records, then tell it to answer some requests differently: refuse them,
// answer late, drop the connection, or answer something that isn't JSON.
//
// Patterns match the path segments; "*" matches one segment, a trailing "**"
// any rest. Overrides are tried newest first, before the built-in behaviour.
class FakeService : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    bool start(quint16 port = 0);
    // Goes down as a service that stops: nothing listens any more and the
    // connections open are closed. start(port()) brings it back where it
    // was, with its records.
    void stop();
    quint16 port() const { return m_port; }
    // The service's root, or a path below it ("updates" gives .../updates/).
    QUrl url(const QString &below = {}) const;

    // Behaviour.
    void on(const QByteArray &method, const QString &pattern, Handler handler);
    void answer(const QByteArray &method, const QString &pattern, const QJsonValue &json, int status = 200);
    void refuse(const QByteArray &method, const QString &pattern, int status, const QString &code = {},
                const QString &message = {}, const QJsonValue &errors = QJsonValue(QJsonValue::Undefined));
    void delay(const QByteArray &method, const QString &pattern, int ms);
    // Handles the requests `ms` late, as a busy service commits and answers
    // them: until then neither their answer nor what they change is there
    // (a search meanwhile does not see a record they make).
    void handleLate(const QByteArray &method, const QString &pattern, int ms);
    // Holds the requests back as handleLate does, until release(): then
    // each is handled and answered, in the order they arrived. With
    // `atMostMs`, each is answered by itself that long after it came, as a
    // slow service still answers before a client's time-out gives it up.
    void hold(const QByteArray &method, const QString &pattern, int atMostMs = 0);
    void release();
    int heldCount() const { return int(m_held.size()); }
    // Whether a request handled late (handleLate, hold) is still handled
    // once its client has closed the connection, as a service commits what
    // it took whoever is left to hear the answer. Off by default: such a
    // request is then dropped with its connection.
    void setHandlesWhatClientsLeft(bool handles) { m_handlesWhatClientsLeft = handles; }
    void fail(const QByteArray &method, const QString &pattern);
    void malformed(const QByteArray &method, const QString &pattern);
    void clearOverrides();
    // Takes back the overrides set for exactly this method and pattern (a
    // refusal, say), keeping the others.
    void removeOverrides(const QByteArray &method, const QString &pattern);
    // Back to a fresh service: no overrides, records, accounts or requests.
    void reset();

    // Accounts and tokens.
    QJsonObject addUser(const QString &email, const QString &password, const QString &name = {});
    QString issueToken(int userId);
    void revokeToken(const QString &token);
    QString issueLinkToken(int userId);
    bool isValidToken(const QString &token) const { return m_tokens.contains(token); }
    void setRequireToken(bool require) { m_requireToken = require; }

    // Records: a collection is addressed by its path ("series", "books/7/bookmarks").
    void setCollection(const QString &path, const QJsonArray &items);
    QJsonArray collection(const QString &path) const;
    QJsonObject addRecord(const QString &path, QJsonObject record);
    // A single document at a path ("users/me/profile", "updates/release/latest.json").
    void setDocument(const QString &path, const QJsonValue &value);
    QJsonValue document(const QString &path) const;
    void setFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType);
    QByteArray file(const QString &path) const { return m_files.value(path).first; }

    // Speech service: the tokens its voices accept.
    void setSpeechTokens(const QString &ttsToken, const QString &previewToken);

    // What arrived.
    QList<FakeRequest> requests() const { return m_requests; }
    int requestCount(const QByteArray &method, const QString &pattern) const;
    // The requests so counted that the service answered with a 2xx status.
    int acceptedCount(const QByteArray &method, const QString &pattern) const;
    FakeRequest lastRequest() const { return m_requests.isEmpty() ? FakeRequest() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    static bool matches(const QString &pattern, const QStringList &path);

private:
    friend class FakeHttpServer;
    FakeResponse handle(const FakeRequest &request);
    void noteStatus(quint64 serial, const FakeResponse &response);
    FakeResponse builtIn(const FakeRequest &request);
    FakeResponse auth(const FakeRequest &request);
    FakeResponse generic(const FakeRequest &request, const QString &collectionPath);
    FakeResponse lendingSearch(const FakeRequest &request);
    QJsonObject keptPictures(QJsonObject record);
    QString keepFile(const QString &folder, const QJsonObject &picture);
    QJsonObject findRecord(const QString &path, const QString &key, const QString &value) const;
    QJsonObject withItsBook(QJsonObject highlight) const;
    void setField(const QString &path, const QString &key, const QString &value, const QString &field,
                  const QJsonValue &fieldValue);
    int userFor(const FakeRequest &request) const;
    QJsonObject userById(int id) const;
    QJsonObject session(int userId);

    struct Override
    {
        QByteArray method;
        QString pattern;
        Handler handler;
    };

    std::unique_ptr<FakeHttpServer> m_server;
    quint16 m_port = 0;
    QList<Override> m_overrides;
    struct Held
    {
        quint64 serial;
        std::function<void()> answer;
    };
    QList<Held> m_held;
    QList<FakeRequest> m_requests;
    QHash<QString, QJsonArray> m_collections;
    QHash<QString, QJsonValue> m_documents;
    QHash<QString, std::pair<QByteArray, QByteArray>> m_files;
    QHash<QString, QString> m_passwords;  // e-mail -> password
    QHash<QString, int> m_tokens;         // token -> user id
    QHash<QString, int> m_linkTokens;
    // An upload as the service keeps it, by its id: what was announced and,
    // once its file came, the id of the book made from it.
    struct Upload
    {
        QJsonObject announcement;
        int bookId = 0;
    };
    QHash<QString, Upload> m_uploads;
    QString m_ttsToken;
    QString m_previewToken;
    bool m_requireToken = true;
    bool m_handlesWhatClientsLeft = false;
    int m_nextId = 1000;
    quint64 m_serial = 0;
};
