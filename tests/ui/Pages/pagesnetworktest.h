#pragma once

// What the C++ tests of the Pages module's queues and lists share: the
// Network module's objects against the fake service on loopback (open to
// requests without a token), the one DataStore on the test database, QML
// objects made from source on that engine, calls of their functions, and
// book rows laid out in the store's database.

#include "AppStorage/datastore.h"
#include "networktestsupport.h"
#include "storesql.h"
#include "testdatabase.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

namespace PagesNetworkTest {

// The fixture of a test case: QStandardPaths in test mode, the test
// database's key and books folder set (it is not opened yet), the engine with
// the program's modules.
inline std::unique_ptr<NetworkFixture> start()
{
    QStandardPaths::setTestModeEnabled(true);
    TestDatabase::prepare();
    auto fx = std::make_unique<NetworkFixture>();
    fx->engine().addImportPath(QStringLiteral("qrc:/qt/qml"));
    fx->fake().setRequireToken(false);
    return fx;
}

// An object of QML `source` on the engine, as if read from `url`; null (and
// the errors logged) when it cannot be made.
inline std::unique_ptr<QObject> make(QQmlEngine &engine, const QByteArray &source, const QUrl &url,
                                     const QVariantMap &properties = {})
{
    QQmlComponent component(&engine);
    component.setData(source, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object)
        qWarning().noquote() << component.errorString();
    return object;
}

// Calls a QML function with up to four arguments; answers what it returned.
inline QVariant call(QObject *object, const char *method, const QVariantList &args = {})
{
    QVariant result;
    QGenericArgument a[4];
    for (int i = 0; i < args.size() && i < 4; ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), a[0], a[1], a[2], a[3]);
    return result;
}

// A book of the user on this computer with the given metadata (its id is
// the remote one); answers its local id, 0 when it was not kept.
inline int addBook(int remoteId, int userId, QJsonObject metadata, const QString &path)
{
    metadata.insert(QStringLiteral("id"), remoteId);
    StoreSql::sql("INSERT INTO books (remote_id, user_id, path, metadata) VALUES (:r, :u, :p, :m);",
                  {{":r", remoteId},
                   {":u", userId},
                   {":p", path},
                   {":m", QJsonDocument(metadata).toJson(QJsonDocument::Compact)}});
    const auto rows = StoreSql::sql("SELECT local_id FROM books WHERE remote_id = :r AND user_id = :u;",
                                    {{":r", remoteId}, {":u", userId}});
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

inline QJsonObject bookMetadata(int localId)
{
    const auto rows = StoreSql::sql("SELECT metadata FROM books WHERE local_id = :l;", {{":l", localId}});
    return rows.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(rows.first().value(0).toByteArray()).object();
}

} // namespace PagesNetworkTest
