// Settings and accounts in the database: the global settings stored whole,
// the accounts' metadata by their tokens, each account's reader settings,
// what a guest made handed to the account that signs in, and whether an
// account was ever used here.
// Takes: an initialised database (databaseschema.cpp). Gives: loadSettings(),
// saveGlobalSettings(), the user metadata and reader settings calls,
// adoptGuestData(), accountUsed().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"

#include <QtCore/QJsonDocument>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using BookRows::compactJson;

// Answers false only when the database itself said so: no row of account metadata, and no book
// under an id other than the guest's. A database not initialised and a query that fails both
// answer true, so a caller can't take "could not tell" for "never used".
bool DataBase::accountUsed()
{
    if (!checkInitialised())
        return true;
    QSqlQuery query(m_db);
    // EXISTS makes this a single row holding 0 or 1, however many books there are. Three books of
    // the guest and no account metadata give 0; one book under any other id gives 1.
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1) OR EXISTS (SELECT 1 FROM %2 WHERE %3 != :guest);")
                      .arg(UserMetadata, Books, UserId));
    query.bindValue(QStringLiteral(":guest"), GuestUserId);
    if (query.exec() && query.next())
        return query.value(0).toBool();
    qCWarning(lcDataBase).noquote() << "Could not tell whether an account was used:" << query.lastError().text();
    return true;
}

// Each path emits settingsReady() exactly once. No stored row, a failed query and unreadable JSON
// all give an empty hash, so a receiver can't tell a first start from a failure except by the log.
void DataBase::loadSettings()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id;").arg(Metadata, Settings, Key));
    query.bindValue(QStringLiteral(":id"), GlobalSettingsKey);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving global settings: " << query.lastError().text();
        emit settingsReady({});
        return;
    }
    if (!query.next()) {
        emit settingsReady({});
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toString().toUtf8(), &parseError);
    // The text is already parsed into doc, so the SELECT can be closed here, before the slots of
    // settingsReady() run and perhaps use the same database.
    query.finish();
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
        emit settingsReady({});
        return;
    }
    if (!doc.isObject()) {
        qCWarning(lcDataBase).noquote() << "Error: json is not an object";
        emit settingsReady({});
        return;
    }
    const QJsonObject object = doc.object();
    QHash<QString, QVariant> settings;
    // The variants carry JSON's types, not those that were saved: a date and time given to
    // saveGlobalSettings() comes back as a string.
    for (auto it = object.begin(); it != object.end(); ++it)
        settings.insert(it.key(), it.value().toVariant());
    emit settingsReady(settings);
}

namespace {
const QString KeyTokenName = QStringLiteral("token");
}

// The sign-in token the kept global settings hold; empty without one.
QString DataBase::storedToken()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id;").arg(Metadata, Settings, Key));
    query.bindValue(QStringLiteral(":id"), GlobalSettingsKey);
    // A failed query and a missing row read alike, as no token. saveGlobalSettings() then counts
    // any token it was given as one that is not kept.
    if (!query.exec() || !query.next())
        return {};
    // No parse check is needed: text that is not a JSON object gives an empty object, and its
    // missing member reads as an empty string.
    return QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object().value(KeyTokenName).toString();
}

// Replaces the stored value whole and merges nothing: a setting absent from the hash is absent
// from what is stored. Callers have to pass the complete set, not just what changed.
void DataBase::saveGlobalSettings(const QHash<QString, QVariant> &settings)
{
    if (!checkInitialised())
        return;
    QJsonObject object;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:key, :value);").arg(Settings, Key, Metadata));
    query.bindValue(QStringLiteral(":key"), GlobalSettingsKey);
    query.bindValue(QStringLiteral(":value"), compactJson(object));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not store global settings: " << query.lastError().text();
        // Copied before finish(), which can reset the query's error. The statement is finished
        // before storedToken() runs its own query on the same connection.
        const QSqlError failure = query.lastError();
        query.finish();
        // The sign-in token among them that is not the one kept is a sign-in
        // that a restart would not know.
        const QString token = settings.value(KeyTokenName).toString();
        // The write failed, so storedToken() still reads the earlier value. With "a" kept, saving
        // "b" is reported as a lost account; saving "a", or no token at all, is reported as lost
        // settings.
        notKept(!token.isEmpty() && token != storedToken() ? QStringLiteral("account") : QStringLiteral("settings"),
                failure);
    }
}

// Each path ends in exactly one signal, userMetadataReady() or userMetadataError(). The error also
// stands for a token that simply has no row here, so it doesn't by itself mean that the database
// failed.
void DataBase::requestUserMetadata(const QString &token)
{
    if (!checkInitialised()) {
        emit userMetadataError();
        return;
    }
    qCDebug(lcDataBase).noquote() << "Requesting user metadata";
    QSqlQuery query(m_db);
    // NOCASE ignores the case of ASCII letters only. The token is selected too because the signal
    // carries it as stored: asking for "AB" can answer with "ab".
    query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 = :token COLLATE NOCASE;")
                      .arg(UserId, Token, Metadata, UserMetadata));
    query.bindValue(QStringLiteral(":token"), token);
    if (!query.exec()) {
        // Answered all the same: the program waits for this lookup before it
        // shows any window.
        qCWarning(lcDataBase).noquote() << "error: in retrieving user id: " << query.lastError().text();
        emit userMetadataError();
        return;
    }
    if (!query.next()) {
        emit userMetadataError();
        return;
    }
    qCDebug(lcDataBase).noquote() << "parsing user id from local cache";
    bool ok = false;
    // SQLite columns can hold values of other types, and toInt() turns those it can't convert into
    // 0. Without the flag such a row would be announced as user 0.
    const int userId = query.value(0).toInt(&ok);
    if (!ok) {
        qCWarning(lcDataBase).noquote() << "Could not get user id";
        emit userMetadataError();
        return;
    }
    const QString storedToken = query.value(1).toString();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(2).toByteArray(), &parseError);
    query.finish();
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
        emit userMetadataError();
        return;
    }
    // Valid JSON that is not an object, such as an array, passes the check above and is announced
    // as empty metadata, not as an error.
    emit userMetadataReady(userId, storedToken, doc.object());
}

// Writes the account's row whole. When that fails, the failure counts as a lost account only if no
// row with this id and token is there already.
void DataBase::storeUserMetadata(int userId, const QString &token, const QJsonObject &metadata)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:userId, :token, :metadata);")
                      .arg(UserMetadata, UserId, Token, Metadata));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":token"), token);
    query.bindValue(QStringLiteral(":metadata"), compactJson(metadata));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in storing user metadata: " << query.lastError().text();
        const QSqlError failure = query.lastError();
        query.finish();
        // An account kept here already stays signed in: only its details
        // were not brought up to date.
        QSqlQuery kept(m_db);
        kept.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :userId AND %3 = :token COLLATE NOCASE;")
                         .arg(UserMetadata, UserId, Token));
        kept.bindValue(QStringLiteral(":userId"), userId);
        kept.bindValue(QStringLiteral(":token"), token);
        // With id 7 and token "ab" kept, a failed write for 7 and "AB" finds the row and passes
        // for handled. For 7 and "cd" it finds none and is reported as a lost account, as it is
        // when this lookup fails too.
        if (kept.exec() && kept.next()) {
            qCWarning(lcDataBase).noquote() << "The account's details kept here were not brought up to date";
            failuresHandled();
        } else
            notKept(QStringLiteral("account"), failure);
    }
}

// A failed query still answers, with four empty objects, but a database not initialised gives no
// signal at all.
void DataBase::requestReaderSettings(int userId)
{
    if (!checkInitialised())
        return;
    // One slot for each reader type, 0 to 3. A type without a readable row keeps its empty object,
    // and the signal's arguments follow this order.
    QJsonObject byType[4];
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId;").arg(Metadata, ReaderType, ReaderSettings, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving reader settings: " << query.lastError().text();
        emit readerSettingsReady(userId, {}, {}, {}, {});
        return;
    }
    while (query.next()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toString().toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
            // A row that can't be used costs only its own type its settings; the others are still
            // read.
            continue;
        }
        if (!doc.isObject()) {
            qCWarning(lcDataBase).noquote() << "Error: json is not an object";
            continue;
        }
        const int type = query.value(1).toInt();
        // Guards the index into byType: a stored type of -1 or 4 would write outside the array.
        if (type < 0 || type > 3) {
            qCWarning(lcDataBase).noquote() << "Unknown reader type: " + QString::number(type);
            continue;
        }
        byType[type] = doc.object();
    }
    emit readerSettingsReady(userId, byType[0], byType[1], byType[2], byType[3]);
}

// The type is stored as its enum number, which requestReaderSettings() uses as an index. A value
// outside 0 to 3 would be stored but skipped on reading, so a new type needs changes in both
// methods.
void DataBase::storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:userId, :readerType, :metadata);")
                      .arg(ReaderSettings, UserId, ReaderType, Metadata));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":readerType"), int(readerType));
    query.bindValue(QStringLiteral(":metadata"), QString::fromUtf8(compactJson(settings)));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in storing reader settings: " << query.lastError().text();
        const QSqlError failure = query.lastError();
        query.finish();
        notKept(QStringLiteral("reader settings"), failure);
    }
}

// Moves the guest's rows by rewriting their user id. Running it again finds no guest rows and
// changes nothing, since an UPDATE that matches no row is a success.
void DataBase::adoptGuestData(int userId)
{
    if (!checkInitialised())
        return;
    const QString failure = QStringLiteral("Could not give the user what was kept without an account:");
    // A savepoint, so that the rows move together inside the change that
    // runs this too (keepChange), which then decides.
    BookRows::RowsTransaction transaction(m_db);
    // The metadata table is left out, as its rows describe accounts and not things a guest made. A
    // new table with rows of the guest has to be added here, or they stay behind under the guest's
    // id.
    for (const QString &table : {Books, ReadingTime, ReaderSettings, HighlightColors, Bookmarks, Series, Shelves}) {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("UPDATE %1 SET %2 = :userId WHERE %2 = :guest;").arg(table, UserId));
        query.bindValue(QStringLiteral(":userId"), userId);
        query.bindValue(QStringLiteral(":guest"), GuestUserId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << failure << query.lastError().text();
            query.finish();
            // Leaves without commit(), so tables already updated in this loop are not committed on
            // their own.
            return;
        }
    }
    if (!transaction.commit())
        qCWarning(lcDataBase).noquote() << failure << transaction.lastError();
}
