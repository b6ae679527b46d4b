/*
 * Keeps error and crash reports as JSON files in a local folder, behind the sentry C interface.
 * Callers build values as trees of reference-counted nodes; handing one to a container or to the
 * reporter gives its reference away, and the reporter keeps a JSON copy. Breadcrumbs and events
 * are dropped until sentry_init() has taken the options; it also makes the folder, turns dumps of
 * earlier crashes into events and arms the signal handler, which sentry_close() takes away again.
 * The shared state sits in one Reporter behind its mutex, and a newly written report pushes out
 * the oldest when the folder holds too much.
 */
#include "crashreport.h"
#include "crashhandler_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtCore/QUuid>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// One value of any kind; kind tells which of the fields counts. It starts with one reference,
// which belongs to whoever created it, and list and object own one reference to each child.
struct Node
{
    enum Kind { Null, Bool, Int, Double, String, List, Object } kind = Null;
    std::atomic<int> refs{1};
    bool b = false;
    qint64 i = 0;
    double d = 0;
    QString s;
    std::vector<Node *> list;
    QMap<QString, Node *> object;
};

Node *node(sentry_value_t v) { return static_cast<Node *>(v._node); }

sentry_value_t wrap(Node *n) { return sentry_value_t{n}; }

// Gives up one reference; null is allowed. fetch_sub answers the count before the subtraction, so
// 1 means this was the last holder: the node goes, and its children each lose the reference it
// held. At 2 the node stays and its children are left alone.
void release(Node *n)
{
    // Iterative, so a deeply nested value cannot overflow the stack.
    std::vector<Node *> pending{n};
    while (!pending.empty()) {
        Node *cur = pending.back();
        pending.pop_back();
        if (!cur || cur->refs.fetch_sub(1) != 1)
            continue;
        for (Node *c : cur->list)
            pending.push_back(c);
        for (Node *c : std::as_const(cur->object))
            pending.push_back(c);
        delete cur;
    }
}

// Makes a deep copy and leaves the reference counts alone, so the caller still has to release the
// node. The root is at depth 0; whatever lies deeper than 64 becomes null, which bounds the
// recursion.
QJsonValue toJson(const Node *n, int depth = 0)
{
    if (!n || depth > 64)
        return QJsonValue::Null;
    switch (n->kind) {
    case Node::Null: return QJsonValue::Null;
    case Node::Bool: return n->b;
    case Node::Int: return n->i;
    case Node::Double: return n->d;
    case Node::String: return n->s;
    case Node::List: {
        QJsonArray a;
        for (const Node *c : n->list)
            a.append(toJson(c, depth + 1));
        return a;
    }
    case Node::Object: {
        QJsonObject o;
        for (auto it = n->object.cbegin(); it != n->object.cend(); ++it)
            o.insert(it.key(), toJson(it.value(), depth + 1));
        return o;
    }
    }
    return QJsonValue::Null;
}

QString levelName(sentry_level_t level)
{
    switch (level) {
    case SENTRY_LEVEL_DEBUG: return QStringLiteral("debug");
    case SENTRY_LEVEL_INFO: return QStringLiteral("info");
    case SENTRY_LEVEL_WARNING: return QStringLiteral("warning");
    case SENTRY_LEVEL_ERROR: return QStringLiteral("error");
    case SENTRY_LEVEL_FATAL: return QStringLiteral("fatal");
    }
    return QStringLiteral("error");
}

// Gives a level's name the number it has in sentry_level_t, where debug is -1: "warning" stands at
// index 2 and gives 1. The order of the array must therefore follow the enum. An unknown name
// ranks as fatal, so the minimum level does not filter it out.
int levelRank(const QString &name)
{
    // Plain literals, no static list: events are still captured while the
    // process's static objects are destroyed.
    constexpr const char *order[] = {"debug", "info", "warning", "error", "fatal"};
    for (int i = 0; i < int(std::size(order)); ++i) {
        if (name == QLatin1String(order[i]))
            return i - 1;
    }
    return 3;
}

QString str(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

} // namespace

// Belongs to the caller until sentry_init() takes it over. The strings are copies, so the caller's
// buffers may go after each setter, while loggerData is kept as a bare pointer and must live as
// long as the logger is in use.
struct sentry_options_s
{
    sentry_logger_function_t logger = nullptr;
    void *loggerData = nullptr;
    QString dsn;
    QString databasePath = QStringLiteral(".sentry-native");
    QString release;
    QString dist;
    QString environment;
    QString handlerPath;
    bool debug = false;
    QStringList attachments;
};

namespace {

constexpr int MaxBreadcrumbs = 100;

// What the folder keeps of the reports. Nothing here sends them anywhere, so
// without a bound they would pile up for as long as the program is used; the
// oldest go first, and the newest stays whatever its size.
constexpr int MaxKeptReports = 30;
// 2 MiB, counted over the JSON files together.
constexpr qint64 MaxKeptReportBytes = qint64(2) << 20;

struct KeptReport
{
    QString path;
    qint64 size = 0;
};

// Hold the mutex for any access to the other fields; the helpers that take a Reporter expect it to
// be held already. Without options the reporter counts as not initialised. The entries of kept and
// the sum in keptBytes must change together.
struct Reporter
{
    QMutex mutex;
    std::unique_ptr<sentry_options_t> options; // set while initialised
    sentry_level_t minimumLevel = SENTRY_LEVEL_DEBUG;
    QMap<QString, QString> tags;
    QJsonValue user;
    std::deque<QJsonValue> breadcrumbs;
    // The reports in the folder, oldest first, and their bytes.
    std::deque<KeptReport> kept;
    qint64 keptBytes = 0;
};

// Never destroyed. The reporter is first used once the log is up, so a
// static of its own would go before the log and every other object made
// earlier, whose destructors still leave breadcrumbs and events at exit (the
// log's own last line among them): those would land in freed memory.
Reporter &reporter()
{
    static Reporter *const r = new Reporter;
    return *r;
}

// Levels below warning go out only in debug mode, so the note on where reports are kept is silent
// by default. The calls here are made with the reporter's mutex held, and that mutex is not
// recursive: a logger must not call back into functions that lock it.
void say(const sentry_options_t *opts, sentry_level_t level, const char *format, ...)
{
    if (!opts || !opts->logger || (level < SENTRY_LEVEL_WARNING && !opts->debug))
        return;
    va_list args;
    va_start(args, format);
    opts->logger(level, format, args, opts->loggerData);
    va_end(args);
}

// The reports an earlier run left, oldest first (by when they were written,
// then by name).
void findKeptReports(Reporter &r, const QString &events)
{
    // Starting from nothing keeps a repeated sentry_init() from counting the same files twice.
    r.kept.clear();
    r.keptBytes = 0;
    // The pattern leaves out the crash dumps, which lie in the same folder under another suffix.
    // Nothing is deleted here, even over the limits; the next keepReport() does that.
    QFileInfoList files = QDir(events).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime at = a.lastModified();
        const QDateTime bt = b.lastModified();
        return at != bt ? at < bt : a.fileName() < b.fileName();
    });
    for (const QFileInfo &file : std::as_const(files)) {
        r.kept.push_back({file.filePath(), file.size()});
        r.keptBytes += file.size();
    }
}

// A report written: the oldest go while the folder holds too many or too
// much.
void keepReport(Reporter &r, const QString &path, qint64 size)
{
    r.kept.push_back({path, size});
    r.keptBytes += size;
    // With 30 reports kept, the next makes 31 and the oldest goes. With 1.5 MiB kept in one report
    // and a new one of 0.8 MiB, the sum of 2.3 MiB is over the limit and the older goes as well. A
    // single report of 3 MiB stays, since the loop needs more than one.
    while (r.kept.size() > 1 && (int(r.kept.size()) > MaxKeptReports || r.keptBytes > MaxKeptReportBytes)) {
        // A copy, because pop_front() destroys the entry while its size and path are still needed.
        const KeptReport oldest = r.kept.front();
        r.kept.pop_front();
        r.keptBytes -= oldest.size;
        QFile::remove(oldest.path);
    }
}

} // namespace

extern "C" {

sentry_options_t *sentry_options_new(void) { return new sentry_options_t; }
// Only for options that were not given to sentry_init(); after that the reporter deletes them
// itself.
void sentry_options_free(sentry_options_t *opts) { delete opts; }

void sentry_options_set_logger(sentry_options_t *opts, sentry_logger_function_t func, void *userdata)
{
    if (opts) {
        opts->logger = func;
        opts->loggerData = userdata;
    }
}

void sentry_options_set_dsn(sentry_options_t *opts, const char *dsn)
{
    if (opts)
        opts->dsn = str(dsn);
}
void sentry_options_set_database_path(sentry_options_t *opts, const char *path)
{
    if (opts)
        opts->databasePath = str(path);
}
// A null pointer empties the field. Events leave out an empty release, and the same holds for dist
// and environment.
void sentry_options_set_release(sentry_options_t *opts, const char *release)
{
    if (opts)
        opts->release = str(release);
}
void sentry_options_set_dist(sentry_options_t *opts, const char *dist)
{
    if (opts)
        opts->dist = str(dist);
}
void sentry_options_set_environment(sentry_options_t *opts, const char *environment)
{
    if (opts)
        opts->environment = str(environment);
}
void sentry_options_set_handler_path(sentry_options_t *opts, const char *path)
{
    if (opts)
        opts->handlerPath = str(path);
}
void sentry_options_set_debug(sentry_options_t *opts, int debug)
{
    if (opts)
        opts->debug = debug != 0;
}
void sentry_options_add_attachment(sentry_options_t *opts, const char *path)
{
    // Unlike the setters above, this one ignores a null path, as it would otherwise add an empty
    // entry to the list.
    if (opts && path)
        opts->attachments.append(str(path));
}
void sentry_options_add_attachmentw(sentry_options_t *opts, const wchar_t *path)
{
    if (opts && path)
        opts->attachments.append(QString::fromWCharArray(path));
}

// Takes ownership of opts even when it answers 1 because the folder could not be made, so the
// caller must not free them afterwards. Null options change nothing. A second call replaces the
// options of the first.
int sentry_init(sentry_options_t *opts)
{
    if (!opts)
        return 1;
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    r.options.reset(opts);
    const QString events = QDir(opts->databasePath).filePath(QStringLiteral("events"));
    if (!QDir().mkpath(events)) {
        say(opts, SENTRY_LEVEL_WARNING, "failed to create the crash database at %s",
            events.toUtf8().constData());
        return 1;
    }
    say(opts, SENTRY_LEVEL_INFO, "crash reports are kept in %s", events.toUtf8().constData());
    // Has to run before the dumps are turned into reports: keepReport() adds each of those itself,
    // and a later scan of the folder would start the list anew.
    findKeptReports(r, events);

    // What the last hard crash left is an event like any other now.
    for (const CrashHandler::Dump &dump : CrashHandler::readDumps(events)) {
        QJsonObject json = dump.event;
        // A dump carries no release, dist or environment of its own, so the values of the present
        // options are put in.
        if (!opts->release.isEmpty())
            json.insert(QStringLiteral("release"), opts->release);
        if (!opts->dist.isEmpty())
            json.insert(QStringLiteral("dist"), opts->dist);
        if (!opts->environment.isEmpty())
            json.insert(QStringLiteral("environment"), opts->environment);
        // The id comes from the dump's file name. Should a dump be read again on a later start,
        // its report replaces the earlier one under the same name instead of adding a second.
        const QString path = QDir(events).filePath(json.value(QLatin1String("event_id")).toString()
                                                   + QLatin1String(".json"));
        QSaveFile file(path);
        const QByteArray bytes = QJsonDocument(json).toJson();
        // QSaveFile puts the file in place only at commit(), so no half-written report appears
        // under the final name. The dump is deleted after that; if a step fails, it stays for the
        // next start to try again.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) >= 0 && file.commit()) {
            QFile::remove(dump.path);
            keepReport(r, path, bytes.size());
        } else
            say(opts, SENTRY_LEVEL_WARNING, "failed to write crash report %s", path.toUtf8().constData());
    }
    // The handler cannot make an id during a crash, so the id of a possible dump is chosen now. A
    // new one for each call keeps a later crash from overwriting a dump that could not be turned
    // into a report.
    CrashHandler::install(events, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return 0;
}

// Tags, user and minimum level outlast this call and apply again after another sentry_init(). The
// reports stay on disk; only the list of them is dropped, since sentry_init() reads the folder
// afresh.
int sentry_close(void)
{
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    CrashHandler::remove();
    r.options.reset();
    r.breadcrumbs.clear();
    r.kept.clear();
    r.keptBytes = 0;
    return 0;
}

// Filters events only; breadcrumbs are kept whatever their level.
void sentry_set_level(sentry_level_t level)
{
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    r.minimumLevel = level;
}

void sentry_set_tag(const char *key, const char *value)
{
    if (!key)
        return;
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    r.tags.insert(str(key), str(value));
}

void sentry_remove_tag(const char *key)
{
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    r.tags.remove(str(key));
}

// Uses up the caller's reference. The value is copied to JSON before the mutex is taken, so the
// lock covers just the assignment.
void sentry_set_user(sentry_value_t user)
{
    const QJsonValue json = toJson(node(user));
    release(node(user));
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    r.user = json;
}

void sentry_remove_user(void)
{
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    // A default QJsonValue is null, which sentry_capture_event() takes as no user.
    r.user = QJsonValue();
}

// Null is a node like any other and has to be released or handed on too.
sentry_value_t sentry_value_new_null(void) { return wrap(new Node); }

sentry_value_t sentry_value_new_bool(int value)
{
    auto *n = new Node;
    n->kind = Node::Bool;
    n->b = value != 0;
    return wrap(n);
}

sentry_value_t sentry_value_new_int32(int32_t value)
{
    auto *n = new Node;
    n->kind = Node::Int;
    n->i = value;
    return wrap(n);
}

sentry_value_t sentry_value_new_double(double value)
{
    auto *n = new Node;
    n->kind = Node::Double;
    n->d = value;
    return wrap(n);
}

sentry_value_t sentry_value_new_string(const char *value)
{
    // A null pointer becomes a null value, not an empty string.
    if (!value)
        return sentry_value_new_null();
    auto *n = new Node;
    n->kind = Node::String;
    n->s = QString::fromUtf8(value);
    return wrap(n);
}

sentry_value_t sentry_value_new_list(void)
{
    auto *n = new Node;
    n->kind = Node::List;
    return wrap(n);
}

sentry_value_t sentry_value_new_object(void)
{
    auto *n = new Node;
    n->kind = Node::Object;
    return wrap(n);
}

// Takes over the caller's reference to value on failure as well, so the caller need not release it
// in either case. The object keeps its own reference count as it was.
int sentry_value_set_by_key(sentry_value_t object, const char *key, sentry_value_t value)
{
    Node *o = node(object);
    if (!o || o->kind != Node::Object || !key) {
        release(node(value));
        return 1;
    }
    const QString k = QString::fromUtf8(key);
    // The object owned one reference to the value it held under this key; without this release,
    // replacing it would leak the node.
    if (Node *old = o->object.value(k))
        release(old);
    o->object.insert(k, node(value));
    return 0;
}

// As with sentry_value_set_by_key(), the reference to value is used up whether or not the call
// succeeds.
int sentry_value_append(sentry_value_t list, sentry_value_t value)
{
    Node *l = node(list);
    if (!l || l->kind != Node::List) {
        release(node(value));
        return 1;
    }
    l->list.push_back(node(value));
    return 0;
}

// Needed by a caller that wants to go on using a value after handing it to a container or to the
// reporter.
void sentry_value_incref(sentry_value_t value)
{
    if (Node *n = node(value))
        n->refs.fetch_add(1);
}

void sentry_value_decref(sentry_value_t value) { release(node(value)); }

int sentry_value_is_null(sentry_value_t value)
{
    const Node *n = node(value);
    return !n || n->kind == Node::Null;
}

// The new value holds one reference for the caller, which sentry_add_breadcrumb() uses up. Absent
// parts are left out instead of being stored as null.
sentry_value_t sentry_value_new_breadcrumb(const char *type, const char *message)
{
    sentry_value_t crumb = sentry_value_new_object();
    sentry_value_set_by_key(crumb, "timestamp",
                            sentry_value_new_string(
                                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8().constData()));
    if (type)
        sentry_value_set_by_key(crumb, "type", sentry_value_new_string(type));
    if (message)
        sentry_value_set_by_key(crumb, "message", sentry_value_new_string(message));
    return crumb;
}

sentry_value_t sentry_value_new_event(void)
{
    sentry_value_t event = sentry_value_new_object();
    sentry_value_set_by_key(event, "timestamp",
                            sentry_value_new_string(
                                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8().constData()));
    return event;
}

sentry_value_t sentry_value_new_message_event(sentry_level_t level, const char *logger, const char *text)
{
    sentry_value_t event = sentry_value_new_event();
    sentry_value_set_by_key(event, "level",
                            sentry_value_new_string(levelName(level).toUtf8().constData()));
    if (logger)
        sentry_value_set_by_key(event, "logger", sentry_value_new_string(logger));
    if (text) {
        // The text sits in an object under "formatted", the same shape that crash dumps get, so
        // readers of the reports find it in one place.
        sentry_value_t message = sentry_value_new_object();
        sentry_value_set_by_key(message, "formatted", sentry_value_new_string(text));
        sentry_value_set_by_key(event, "message", message);
    }
    return event;
}

sentry_value_t sentry_value_new_user(const char *id, const char *username, const char *email,
                                     const char *ip_address)
{
    sentry_value_t user = sentry_value_new_object();
    if (id)
        sentry_value_set_by_key(user, "id", sentry_value_new_string(id));
    if (username)
        sentry_value_set_by_key(user, "username", sentry_value_new_string(username));
    if (email)
        sentry_value_set_by_key(user, "email", sentry_value_new_string(email));
    if (ip_address)
        sentry_value_set_by_key(user, "ip_address", sentry_value_new_string(ip_address));
    return user;
}

// The reference is used up even when the breadcrumb is dropped because no options are set. With
// 100 kept, the next one pushes out the oldest.
void sentry_add_breadcrumb(sentry_value_t breadcrumb)
{
    const QJsonValue json = toJson(node(breadcrumb));
    release(node(breadcrumb));
    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    if (!r.options)
        return;
    r.breadcrumbs.push_back(json);
    while (r.breadcrumbs.size() > MaxBreadcrumbs)
        r.breadcrumbs.pop_front();
}

// Answers the id of the report only once its file is in place; the all-zero id means that nothing
// was written, be it for lack of options, a level below the minimum or a failed write. The event's
// reference is used up in each case.
sentry_uuid_t sentry_capture_event(sentry_value_t event)
{
    sentry_uuid_t id{};
    // A value that is not an object gives an empty one here and still becomes a report, with the
    // fields added below.
    QJsonObject json = toJson(node(event)).toObject();
    release(node(event));

    Reporter &r = reporter();
    QMutexLocker lock(&r.mutex);
    if (!r.options)
        return id;
    if (!json.contains(QLatin1String("level")))
        json.insert(QStringLiteral("level"), QStringLiteral("error"));
    // The level must be filled in before this test. With a minimum of error (2), a "warning" event
    // ranks 1 and is dropped, while one without a level counts as "error" and passes.
    if (levelRank(json.value(QLatin1String("level")).toString()) < r.minimumLevel)
        return id;

    const QUuid uuid = QUuid::createUuid();
    const QString eventId = uuid.toString(QUuid::WithoutBraces);
    json.insert(QStringLiteral("event_id"), eventId);
    if (!r.options->release.isEmpty())
        json.insert(QStringLiteral("release"), r.options->release);
    if (!r.options->dist.isEmpty())
        json.insert(QStringLiteral("dist"), r.options->dist);
    if (!r.options->environment.isEmpty())
        json.insert(QStringLiteral("environment"), r.options->environment);
    QJsonObject tags;
    for (auto it = r.tags.cbegin(); it != r.tags.cend(); ++it)
        tags.insert(it.key(), it.value());
    // insert() replaces, so the reporter's tags, user and breadcrumbs win over fields of the same
    // name in the event. When the reporter has none, the event's own stay.
    if (!tags.isEmpty())
        json.insert(QStringLiteral("tags"), tags);
    if (!r.user.isUndefined() && !r.user.isNull())
        json.insert(QStringLiteral("user"), r.user);
    QJsonArray crumbs;
    // The breadcrumbs are not cleared by this, so the next event carries them again along with
    // newer ones.
    for (const QJsonValue &c : r.breadcrumbs)
        crumbs.append(c);
    if (!crumbs.isEmpty())
        json.insert(QStringLiteral("breadcrumbs"), crumbs);
    // Only the paths are listed; the attached files themselves are not copied.
    if (!r.options->attachments.isEmpty())
        json.insert(QStringLiteral("attachments"), QJsonArray::fromStringList(r.options->attachments));

    const QString path = QDir(r.options->databasePath)
                             .filePath(QStringLiteral("events/%1.json").arg(eventId));
    QSaveFile file(path);
    const QByteArray bytes = QJsonDocument(json).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        say(r.options.get(), SENTRY_LEVEL_WARNING, "failed to write crash report %s",
            path.toUtf8().constData());
        return id;
    }
    // Only a committed file is counted, so the list and its byte sum match what was written.
    keepReport(r, path, bytes.size());
    // The RFC 4122 form has 16 bytes in the order of the text form: an id beginning 00112233 gives
    // the bytes 00, 11, 22, 33. The caller's id thus matches the file name.
    const QByteArray raw = uuid.toRfc4122();
    memcpy(id.bytes, raw.constData(), sizeof id.bytes);
    return id;
}

// Lets a caller tell whether sentry_capture_event() wrote a report. A null pointer counts as nil.
int sentry_uuid_is_nil(const sentry_uuid_t *uuid)
{
    if (!uuid)
        return 1;
    for (char c : uuid->bytes)
        if (c)
            return 0;
    return 1;
}

} // extern "C"
