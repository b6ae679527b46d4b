/*
 * Gives QML tests the shared test database: calls pass through to TestDatabase and StoreSql, with
 * script values turned into plain variants on the way in.
 */
#include "qmlteststore.h"

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"

#include "qmlvalues.h"
#include "storesql.h"
#include "testdatabase.h"

#include <QtCore/QJsonDocument>

QmlTestStore::QmlTestStore(QObject *parent) : QObject(parent)
{
    // Whatever the tests leave is removed as the application ends, opened or not.
    TestDatabase::prepare();
}

QString QmlTestStore::booksFolder() const
{
    return TestDatabase::booksFolder();
}

bool QmlTestStore::open()
{
    return TestDatabase::openAndWait();
}

bool QmlTestStore::isOpenRequested() const
{
    return TestDatabase::openRequested();
}

QVariantList QmlTestStore::sql(const QString &statement, const QVariant &binds)
{
    // An object from QML arrives as one script value and its members may be script values too, so
    // both levels are unwrapped; without binds the map stays empty.
    QVariantMap bindMap = QmlValues::plain(binds).toMap();
    for (auto it = bindMap.begin(); it != bindMap.end(); ++it)
        it.value() = QmlValues::plain(it.value());
    QVariantList rows;
    // Wrapped in a QVariant, a row is appended as one entry; bare, its values would be spliced in,
    // two rows of three giving six entries.
    for (const QVariantList &row : StoreSql::sql(statement, bindMap))
        rows << QVariant(row);
    return rows;
}

QString QmlTestStore::json(const QVariant &value) const
{
    return QString::fromUtf8(QJsonDocument::fromVariant(QmlValues::plain(value)).toJson(QJsonDocument::Compact));
}

void QmlTestStore::tellLibrarySetAside(const QString &keptFile)
{
    emit DataStore::instance()->databaseThread()->librarySetAside(keptFile);
}
