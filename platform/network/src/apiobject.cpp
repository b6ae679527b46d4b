/*
 * Turns calls from script into REST requests and hands each reply back as a script object.
 * Arguments are unwrapped into path segments, a query and a JSON body, then sent through the
 * service that service() finds; the reply travels through toScript and callBack to the caller's
 * function. A download or upload also keeps its open file in m_files under the request's handle,
 * until the answer or cancel takes it out. Handle 0 means that nothing was sent: the failure is
 * then reported from a zero timer, after the call has returned.
 */
#include "apiobject.h"

#include "highlightchanges.h"
#include "networklog.h"
#include "outgoingrecord.h"
#include "partialdownloads.h"
#include "restservice.h"
#include "urlpolicy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QAssociativeIterable>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

ApiObject::ApiObject(QObject *parent)
    : QObject(parent)
{
}

ApiObject::~ApiObject()
{
    // The files are also children of this object; deleting them here detaches them from it, so
    // QObject's destructor does not meet them again.
    qDeleteAll(m_files);
}

// A service set explicitly wins; otherwise the nearest RestService among the ancestors is used.
// The search runs anew on each call and stores nothing, so a change of parent takes effect with
// the next request. Gives null when neither exists, which callers have to check.
RestService *ApiObject::service() const
{
    if (m_service)
        return m_service;
    for (QObject *p = parent(); p; p = p->parent()) {
        if (auto *service = qobject_cast<RestService *>(p))
            return service;
    }
    return nullptr;
}

void ApiObject::setService(RestService *service)
{
    if (m_service == service)
        return;
    // Setting null goes back to the search through the parents.
    m_service = service;
    emit serviceChanged();
}

void ApiObject::setUserId(int userId)
{
    // An unchanged id emits nothing, so bindings on it are not evaluated again for no reason.
    if (m_userId == userId)
        return;
    m_userId = userId;
    emit userIdChanged();
}

ApiReply ApiObject::failed(const QString &message)
{
    ApiReply reply;
    // Marked offline so that a missing service reads to the caller like one that can't be reached.
    reply.offline = true;
    reply.message = message;
    return reply;
}

// Returns the handle that cancel and isRunning take, or 0 when there is no service.
quint64 ApiObject::send(const ApiRequest &request, std::function<void(const ApiReply &)> done)
{
    RestService *holder = service();
    if (!holder) {
        // Still answered, and never inside the caller's own call.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            done(failed(QCoreApplication::translate("Network", "No service is configured.")));
        });
        return 0;
    }
    return holder->send(request, this, std::move(done));
}

void ApiObject::cancel(quint64 handle)
{
    if (RestService *holder = service())
        holder->cancel(handle);
    // Taking the entry out along with the file keeps a second cancel of the same handle from
    // touching the file again.
    if (QObject *object = m_files.take(handle)) {
        // A download's unfinished file goes; an upload's source stays.
        auto *file = qobject_cast<QFile *>(object);
        // The open mode tells the two apart: downloads are opened for writing, uploads for reading
        // only. Without this test, cancelling an upload would delete the user's own book.
        if (file && (file->openMode() & QIODevice::WriteOnly)) {
            file->close();
            file->remove();
        }
        object->deleteLater();
    }
}

QStringList ApiObject::segments(const QVariantList &path)
{
    QStringList out;
    out.reserve(path.size());
    for (const QVariant &segment : path) {
        // Script numbers can arrive as doubles. A whole one is written as an integer, so 7.0 gives
        // the segment "7", while 2.5 keeps its fraction.
        if (segment.typeId() == QMetaType::Double) {
            const double d = segment.toDouble();
            out.append(d == double(qint64(d)) ? QString::number(qint64(d)) : segment.toString());
        } else {
            out.append(segment.toString());
        }
    }
    return out;
}

static QString queryValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // QString::number on a double keeps six significant digits and would turn 1234567 into
    // "1.23457e+06"; whole numbers therefore go through qint64. A fraction still gets the six
    // digits: 0.1234567 becomes "0.123457".
    case QMetaType::Double: {
        const double d = value.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    default:
        return value.toString();
    }
}

// Builds the query from a map, in key order. A list repeats its key, so { tag: ["a", "b"] }
// becomes tag=a&tag=b, and an empty list adds nothing.
QUrlQuery ApiObject::toQuery(const QVariant &query)
{
    QUrlQuery out;
    QVariant value = query;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Undefined and null entries are left out, so a caller can pass an optional filter without
        // testing it first.
        if (!it.value().isValid() || it.value().isNull())
            continue;
        // The string test sends text through the other branch as one value, whatever list
        // conversion QVariant offers for it.
        if (it.value().canConvert<QVariantList>() && it.value().typeId() != QMetaType::QString) {
            for (const QVariant &item : it.value().toList())
                out.addQueryItem(it.key(), queryValue(item));
        } else {
            out.addQueryItem(it.key(), queryValue(it.value()));
        }
    }
    return out;
}

// Script values are unwrapped first, because QJsonValue::fromVariant works on plain variant types.
static QJsonValue toJson(const QVariant &value)
{
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    return QJsonValue::fromVariant(v);
}

QJSValue ApiObject::toScript(const ApiReply &reply) const
{
    // An engine is known only for an object that belongs to one; without it the result is
    // undefined, which download checks before adding its path.
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return {};
    QJSValue out = engine->newObject();
    out.setProperty(QStringLiteral("ok"), reply.ok);
    out.setProperty(QStringLiteral("status"), reply.status);
    out.setProperty(QStringLiteral("body"), engine->toScriptValue(reply.body));
    out.setProperty(QStringLiteral("offline"), reply.offline);
    out.setProperty(QStringLiteral("timedOut"), reply.timedOut);
    out.setProperty(QStringLiteral("code"), reply.code);
    out.setProperty(QStringLiteral("message"), reply.message);
    out.setProperty(QStringLiteral("errors"), engine->toScriptValue(reply.errors));
    return out;
}

void ApiObject::callBack(const QJSValue &function, const QJSValueList &args) const
{
    // Handlers are optional: undefined, or anything else that can't be called, is skipped
    // silently.
    if (!function.isCallable())
        return;
    const QJSValue result = function.call(args);
    // An exception thrown in the script comes back as an error value and does not unwind through
    // C++, so it would go unnoticed if it were not logged here.
    if (result.isError()) {
        qCWarning(lcNetwork).noquote() << "answer handler failed:" << result.toString()
                                       << "at line" << result.property(QStringLiteral("lineNumber")).toInt();
    }
}

double ApiObject::call(const QString &verb, const QVariantList &path, const QVariant &query,
                       const QVariant &body, const QJSValue &done)
{
    ApiRequest request;
    request.verb = verb.toUpper().toLatin1();
    request.path = segments(path);
    request.query = toQuery(query);
    // Only an object or an array becomes a body. A bare value such as 5 passes this test but
    // matches neither branch below, and the request goes out without one.
    if (body.isValid() && !body.isNull()) {
        const QJsonValue json = OutgoingRecord::withoutLocalFiles(toJson(body));
        if (json.isObject())
            request.body = QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        else if (json.isArray())
            request.body = QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    }
    // The reply may come after this object is gone; the guarded pointer then turns the handler
    // into a no-op.
    QPointer<const ApiObject> self(this);
    // Script numbers are doubles, which hold a handle exactly up to 2^53.
    return double(send(request, [self, done](const ApiReply &reply) {
        if (self)
            self->callBack(done, { self->toScript(reply) });
    }));
}

QVariant ApiObject::forService(const QVariant &record) const
{
    // A record that isn't an object is treated as an empty one.
    return OutgoingRecord::forService(toJson(record).toObject(), OutgoingRecord::picturesFolder()).toVariantMap();
}

static QString suffixFor(const QByteArray &contentType)
{
    // Parameters are cut off before comparing: "Application/PDF; charset=binary" becomes
    // "application/pdf" and gives "pdf". Book formats are matched by hand first; other types
    // depend on the MIME database.
    const QString type = QString::fromLatin1(contentType).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (type == QLatin1String("application/epub+zip"))
        return QStringLiteral("epub");
    if (type == QLatin1String("application/pdf"))
        return QStringLiteral("pdf");
    if (type == QLatin1String("application/vnd.comicbook+zip") || type == QLatin1String("application/x-cbz"))
        return QStringLiteral("cbz");
    if (type == QLatin1String("application/vnd.comicbook-rar") || type == QLatin1String("application/x-cbr"))
        return QStringLiteral("cbr");
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    const QString suffix = mime.isValid() ? mime.preferredSuffix() : QString();
    return UrlPolicy::safeFileName(suffix, QStringLiteral("bin"));
}

// Writes to a partial file and gives it its final name only once the reply is good and the size
// fits. The handler's path is filled in even when the transfer fails, so script must look at ok
// before opening it.
double ApiObject::download(const QVariantList &path, const QString &folder, const QString &baseName,
                           const QJSValue &progress, const QJSValue &done)
{
    QPointer<ApiObject> self(this);
    auto answer = [self, done](const ApiReply &reply, const QString &path) {
        if (!self)
            return;
        QJSValue out = self->toScript(reply);
        if (!out.isUndefined())
            out.setProperty(QStringLiteral("path"), path);
        self->callBack(done, { out });
    };

    const QString name = UrlPolicy::safeFileName(baseName, QStringLiteral("book"));
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        QTimer::singleShot(0, this, [answer] {
            ApiReply reply;
            reply.message = QCoreApplication::translate("Network", "The download folder could not be made.");
            answer(reply, QString());
        });
        return 0;
    }
    const QDir dir(folder);
    auto *file = new QFile(PartialDownloads::pathFor(folder, name), this);
    // Truncating means that a transfer starts from the first byte, whatever an earlier attempt
    // left there.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete file;
        QTimer::singleShot(0, this, [answer] {
            ApiReply reply;
            reply.message = QCoreApplication::translate("Network", "The file could not be written.");
            answer(reply, QString());
        });
        return 0;
    }

    ApiRequest request;
    request.path = segments(path);
    request.expectJson = false;
    request.sink = file;
    request.onDownloadProgress = [self, progress](qint64 received, qint64 total) {
        if (self && progress.isCallable())
            self->callBack(progress, { double(received), double(total) });
    };
    // The handler needs the handle, but the number exists only once send returns, so both share
    // this cell. It relies on the answer coming after that; an earlier one would look up 0 and
    // leave a stale entry behind in m_files.
    auto handle = std::make_shared<quint64>(0);
    *handle = send(request, [self, file, dir, name, answer, handle](const ApiReply &result) {
        ApiReply reply = result;
        QString finalPath;
        if (self)
            self->m_files.remove(*handle);
        // Flushed before measuring, so that bytes still buffered count in the comparison below.
        file->flush();
        const qint64 written = file->size();
        file->close();
        // A negative declared size means there is nothing to compare with. With 1000 declared and
        // 640 written, an otherwise good reply is turned into a failure.
        if (reply.ok && reply.declaredSize >= 0 && reply.declaredSize != written) {
            reply.ok = false;
            reply.message = QCoreApplication::translate("Network", "The file did not arrive whole.");
        }
        if (reply.ok) {
            // The suffix comes from the reply's content type, so it can't be known before the
            // answer: "dune" served as application/epub+zip ends up as "dune.epub".
            finalPath = dir.filePath(name + QLatin1Char('.') + suffixFor(reply.contentType));
            // QFile::rename refuses to overwrite, so an earlier download of the same name has to
            // go first.
            QFile::remove(finalPath);
            if (!file->rename(finalPath)) {
                reply.ok = false;
                reply.message = QCoreApplication::translate("Network", "The file could not be written.");
            }
        }
        if (!reply.ok) {
            file->remove();
            // Still empty when the transfer itself failed; the path reported then has no suffix.
            // After a failed rename it keeps the full name that was tried.
            if (finalPath.isEmpty())
                finalPath = dir.filePath(name);
        }
        file->deleteLater();
        answer(reply, finalPath);
    });
    m_files.insert(*handle, file);
    return double(*handle);
}

double ApiObject::uploadFile(const QString &verb, const QVariantList &path, const QString &filePath,
                             const QJSValue &progress, const QJSValue &done)
{
    QPointer<ApiObject> self(this);
    const QFileInfo info(filePath);
    auto *file = new QFile(info.absoluteFilePath(), this);
    // A folder or a missing path is turned away here, before any request is made.
    if (!info.isFile() || !file->open(QIODevice::ReadOnly)) {
        delete file;
        QTimer::singleShot(0, this, [self, done] {
            if (!self)
                return;
            ApiReply reply;
            // The code lets script tell a local file problem from a refusal by the service.
            reply.code = QStringLiteral("unreadable_file");
            reply.message = QCoreApplication::translate("Network", "The book's file can't be read.");
            self->callBack(done, { self->toScript(reply) });
        });
        return 0;
    }
    ApiRequest request;
    request.verb = verb.toUpper().toLatin1();
    request.path = segments(path);
    // The request reads from this open file, so it has to live until the answer or cancel disposes
    // of it.
    request.bodyDevice = file;
    request.contentType = "application/octet-stream";
    request.onUploadProgress = [self, progress](qint64 sent, qint64 total) {
        if (self && progress.isCallable())
            self->callBack(progress, { double(sent), double(total) });
    };
    auto handle = std::make_shared<quint64>(0);
    *handle = send(request, [self, file, done, handle](const ApiReply &reply) {
        if (self)
            self->m_files.remove(*handle);
        file->deleteLater();
        if (self)
            self->callBack(done, { self->toScript(reply) });
    });
    m_files.insert(*handle, file);
    return double(*handle);
}

void ApiObject::abort(double handle)
{
    // Tested before the conversion, since casting a negative double to an unsigned integer is
    // undefined. Handle 0 and NaN are ignored as well.
    if (handle > 0)
        cancel(quint64(handle));
}

bool ApiObject::isRunning(double handle) const
{
    RestService *holder = service();
    return holder && handle > 0 && holder->isRunning(quint64(handle));
}

QVariant ApiObject::highlightChanges(const QVariant &changes) const
{
    HighlightChanges value;
    // Anything that isn't an array gives an empty list of changes.
    value.changes = toJson(changes).toArray();
    return QVariant::fromValue(value);
}

// Flattens a map into a list of { key, value } objects that script can walk by index.
QVariantList ApiObject::entries(const QVariant &map) const
{
    QVariantList out;
    QVariant value = map;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    // Other associative containers are walked directly, so keys keep their type: an int key 7
    // stays a number, where toMap would deal in strings.
    if (value.metaType() != QMetaType::fromType<QVariantMap>()
        && value.metaType() != QMetaType::fromType<QVariantHash>()
        && value.canView<QAssociativeIterable>()) {
        QAssociativeIterable iterable = value.value<QAssociativeIterable>();
        for (auto it = iterable.begin(); it != iterable.end(); ++it)
        {
            QVariantMap entry;
            entry.insert(QStringLiteral("key"), it.key());
            entry.insert(QStringLiteral("value"), it.value());
            out.append(entry);
        }
        return out;
    }
    // Goes through a sorted map, so entries come out in key order, not in the order script added
    // them: { b: 2, a: 1 } lists a first.
    const QVariantMap plain = value.toMap();
    for (auto it = plain.cbegin(); it != plain.cend(); ++it)
    {
        QVariantMap entry;
        entry.insert(QStringLiteral("key"), it.key());
        entry.insert(QStringLiteral("value"), it.value());
        out.append(entry);
    }
    return out;
}

QString ApiObject::now() const
{
    // UTC with fixed-width milliseconds, so comparing two of these as text also compares them in
    // time.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString ApiObject::dataFolder(const QString &name) const
{
    // Only builds the path and creates nothing; download makes its folder itself, other users have
    // to do so.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(UrlPolicy::safeFileName(name, QStringLiteral("files")));
}
