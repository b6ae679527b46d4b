#pragma once

#include "network_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>
#include <QtCore/QUrlQuery>

#include <functional>
#include <optional>

class QIODevice;

// One request to the service, relative to the base URL of a RestService.
// The path is given as segments; each is percent-encoded on its own, so an id
// or a slug from outside can never reach another endpoint or another host.
struct NETWORK_EXPORT ApiRequest
{
    QByteArray verb = "GET";
    QStringList path;
    QUrlQuery query;
    QByteArray body;
    QByteArray contentType;           // application/json when a body is given
    QIODevice *bodyDevice = nullptr;  // sent instead of body (uploads); not owned
    std::optional<QString> bearer;    // replaces the session token (speech tokens)
    bool withToken = true;            // send the session token of the service
    bool reportUnauthorized = true;   // a 401 means the session is over
    bool expectJson = true;           // the answer is a JSON document
    QIODevice *sink = nullptr;        // write the answer here as it arrives; not owned
    qint64 maxBytes = 64 * 1024 * 1024; // bound of an answer kept in memory
    std::function<void(qint64, qint64)> onDownloadProgress;
    std::function<void(qint64, qint64)> onUploadProgress;
    std::function<void(const QByteArray &)> onChunk; // the answer piece by piece

    static ApiRequest json(const QByteArray &verb, const QStringList &path,
                           const QJsonValue &body = QJsonValue(QJsonValue::Undefined));
};

// How a request ended. Exactly one of these reaches the caller per request
// that was not cancelled.
struct NETWORK_EXPORT ApiReply
{
    bool ok = false;
    int status = 0;           // the HTTP status, 0 without an answer
    QJsonValue body;          // the parsed answer (null when empty or not JSON)
    bool offline = false;     // no answer: no connection, refused, timed out
    bool timedOut = false;
    // Empty when there was no usable answer (offline, a service failure, an
    // answer that could not be read): worth trying again later. "http_404" for
    // a record the service lacks; otherwise the service's refusal code.
    QString code;
    QString message;          // for the user; the service's own when it gave one
    QJsonValue errors;        // the service's error details (by field, or a list)
    QByteArray raw;           // the answer's bytes when not streamed elsewhere
    QByteArray contentType;
    qint64 declaredSize = -1; // Content-Length, when the service gave one
};
