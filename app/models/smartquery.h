#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

// The native side's only way to the query core. The text layer wraps each
// plain function of the core, copies what it answers and frees the core's
// string at once; the Qt layer always names the target "books" and turns
// every answer into a JSON object of the core's own shape, also when the
// core's answer cannot be read. Nothing here keeps state.
namespace SmartQuery {

// Frees a string of the core, also when copying it fails half-way.
struct CoreStringDeleter
{
    void operator()(char *text) const noexcept;
};
using CoreString = std::unique_ptr<char, CoreStringDeleter>;

// Text layer: UTF-8 in, UTF-8 out.
QByteArray ownedCoreString(char *text);
QByteArray coreConfig(const QByteArray &target);
QByteArray coreTree(const QByteArray &target, const QByteArray &query,
                    const std::optional<QByteArray> &now);
QByteArray coreParseFilters(const QByteArray &target, const QByteArray &query);
QByteArray corePrintFilters(const QByteArray &target, const QByteArray &filtersJson);
QByteArray coreVersion();

// Qt layer.
QJsonObject smartQueryConfig();
QJsonObject smartQueryTree(const QString &query, const QDateTime &now);
QJsonObject smartQueryParseFilters(const QString &query);
QJsonObject smartQueryPrintFilters(const QJsonArray &filters);
QString smartQueryVersion();

// The core's answer as an object; anything else becomes the fallback answer
// {"errors":[{"code":"internal_error"}]} with a warning.
QJsonObject result(const QByteArray &text);

} // namespace SmartQuery
