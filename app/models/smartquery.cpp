/*
 * Carries calls to the C functions of the query core and brings the answers back as Qt values. A
 * Qt-layer function encodes its arguments as UTF-8, a text-layer function calls the core and
 * passes the returned pointer to ownedCoreString(), and result() parses the copy. The version is
 * the exception: its text is neither freed nor parsed.
 */
#include "smartquery.h"

#include "ffi/plm_smart_query.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcSmartQuery, "paperloom.smartquery")

namespace SmartQuery {

namespace {

const QByteArray Books = QByteArrayLiteral("books");

QJsonObject fallbackAnswer()
{
    // Has an "errors" list like a real answer, so a caller that looks there sees the failure,
    // while "tree" and "config" are simply absent.
    return QJsonObject{
        {QStringLiteral("errors"),
         QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("internal_error")}}}}};
}

} // namespace

void CoreStringDeleter::operator()(char *text) const noexcept
{
    if (text)
        plm_smart_query_free_string(text);
}

QByteArray ownedCoreString(char *text)
{
    // A null pointer gives an empty byte array, which result() cannot parse and so turns into the
    // fallback answer.
    const CoreString owned(text);
    if (!owned)
        return QByteArray();
    return QByteArray(owned.get());
}

QByteArray coreConfig(const QByteArray &target)
{
    return ownedCoreString(plm_smart_query_config(target.constData()));
}

QByteArray coreTree(const QByteArray &target, const QByteArray &query, const std::optional<QByteArray> &now)
{
    // An absent time reaches the core as a null pointer, not as an empty string.
    return ownedCoreString(
        plm_smart_query_tree(target.constData(), query.constData(), now ? now->constData() : nullptr));
}

QByteArray coreParseFilters(const QByteArray &target, const QByteArray &query)
{
    return ownedCoreString(plm_smart_query_parse_filters(target.constData(), query.constData()));
}

QByteArray corePrintFilters(const QByteArray &target, const QByteArray &filtersJson)
{
    return ownedCoreString(plm_smart_query_print_filters(target.constData(), filtersJson.constData()));
}

QByteArray coreVersion()
{
    // The version text belongs to the core and is never freed.
    const char *version = plm_smart_query_version();
    return version ? QByteArray(version) : QByteArray();
}

QJsonObject result(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject())
        return document.object();
    qCWarning(lcSmartQuery).noquote()
        << "smart-query-core gave something other than a JSON object:" << text.size() << "bytes";
    return fallbackAnswer();
}

QJsonObject smartQueryConfig()
{
    return result(coreConfig(Books));
}

QJsonObject smartQueryTree(const QString &query, const QDateTime &now)
{
    std::optional<QByteArray> nowText;
    // Sent as UTC, cut to the second and without a zone mark: 14:30:05.250 at UTC+2 becomes
    // 12:30:05. An invalid time is left out.
    if (now.isValid())
        nowText = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
    return result(coreTree(Books, query.toUtf8(), nowText));
}

QJsonObject smartQueryParseFilters(const QString &query)
{
    return result(coreParseFilters(Books, query.toUtf8()));
}

QJsonObject smartQueryPrintFilters(const QJsonArray &filters)
{
    return result(corePrintFilters(Books, QJsonDocument(filters).toJson(QJsonDocument::Compact)));
}

QString smartQueryVersion()
{
    return QString::fromUtf8(coreVersion());
}

} // namespace SmartQuery
