// The migration from the old library: a file the current key does not open
// is tried with the key of the program's earlier versions and, once that
// opens it, keyed anew with the current key and opened again.
// Takes: the key source and the connection (databasebackend.cpp). Gives:
// tryMigrateFrom_1_2_1().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"
#include "databaseopening_p.h"
#include "sqlcipherdriver.h"

#include <QtCore/QFileInfo>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace DataBaseOpening;

// Opens the existing file with the legacy key, proves that key by reading, changes the file's key
// to the current one, then drops the connection and opens again through createConnection(). Each
// step depends on the one before: the current key is fetched only after the legacy key has worked,
// and a failure at any point returns false with the connection dropped if one was made. What went
// wrong is left in m_keyUnavailable, m_openFailure and m_openError where it is known.
bool DataBase::tryMigrateFrom_1_2_1()
{
    if (m_keyUnavailable)
        return false;
    const DataBaseKeys source = keySource();
    const QByteArray legacy = source.legacy ? source.legacy() : QByteArray();
    if (legacy.isEmpty()) {
        qCDebug(lcDataBase).noquote() << "No legacy key available (non-Windows platform or CredManager error) — skipping migration";
        return false;
    }
    const QString file = databaseFilePath();
    if (!QFileInfo(file).isFile()) {
        qCDebug(lcDataBase).noquote() << "No existing database file found — nothing to migrate";
        return false;
    }

    SqlCipher::registerDriver();
    m_db = QSqlDatabase::addDatabase(DriverName, m_connectionName);
    m_searchRecords = {};
    if (!m_db.isValid()) {
        dropConnection(false);
        return false;
    }
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        dropConnection(false);
        return false;
    }
    {
        QSqlQuery query(m_db);
        if (!query.exec(keyStatement("key", legacy))) {
            query.finish();
            dropConnection(true);
            return false;
        }
        // The first real test of the key. SQLCipher accepts a wrong key without complaint, and
        // only reading a page, as this SELECT does, shows whether it decrypts.
        if (!query.exec(QStringLiteral("SELECT * FROM sqlite_master;"))) {
            qCDebug(lcDataBase).noquote() << "Legacy key did not decrypt database — cannot migrate";
            const QSqlError failed = query.lastError();
            query.finish();
            dropConnection(true);
            m_openFailure = causeOf(failed, legacy);
            // A wrong key is told by m_openFailure alone; the error text is kept only for other
            // causes.
            if (m_openFailure != OpenFailure::WrongKey)
                m_openError = failed.text();
            return false;
        }
        query.finish();
    }
    const std::optional<QByteArray> current = keyBytes(false);
    if (!current) {
        qCWarning(lcDataBase).noquote() << KeyUnavailableText;
        m_keyUnavailable = true;
        dropConnection(true);
        return false;
    }
    bool rekeyed = false;
    {
        // The inner block ends the query's life before the connection is dropped below, as Qt
        // wants no query left on a connection that is removed.
        QSqlQuery query(m_db);
        rekeyed = query.exec(keyStatement("rekey", *current));
        if (!rekeyed)
            qCWarning(lcDataBase).noquote() << "Migration: PRAGMA rekey failed:" << query.lastError().text();
    }
    dropConnection(true);
    if (!rekeyed)
        return false;
    qCDebug(lcDataBase).noquote() << "Database successfully rekeyed to new encryption key";
    return createConnection(false);
}
