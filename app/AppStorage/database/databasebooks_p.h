#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include "sqlcipherdriver.h"

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

// Small helpers shared by the book operations of DataBase.
namespace BookRows {

inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Stored JSON that does not parse reads as an empty object.
inline QJsonObject objectOf(const QVariant &column)
{
    return QJsonDocument::fromJson(column.toByteArray()).object();
}

// A stored book record as the book operations hand it out: the metadata plus
// the three members that live in their own columns.
inline QJsonObject withColumns(QJsonObject book, int localId, const QVariant &remoteId, const QString &path)
{
    book.insert(QStringLiteral("local_id"), localId);
    book.insert(QStringLiteral("remote_id"), remoteId.isNull() ? -1 : remoteId.toInt());
    book.insert(QStringLiteral("path"), path);
    return book;
}

// Integer ids written into SQL text: decimal numbers joined by ",", so no
// outside text ever reaches the statement.
inline QString idList(const QList<int> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

inline QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// The statements of one operation that writes several rows, kept or undone
// together. A savepoint, so that it also nests inside a transaction that the
// caller already opened (the outer one then decides). Undone when it goes out
// of scope without a commit.
class RowsTransaction
{
public:
    explicit RowsTransaction(QSqlDatabase &db) : m_db(db) { begin(); }
    ~RowsTransaction() { rollback(); }
    RowsTransaction(const RowsTransaction &) = delete;
    RowsTransaction &operator=(const RowsTransaction &) = delete;

    bool isOpen() const { return m_open; }
    // Whether what runs next still runs inside it: a full disk makes SQLite
    // undo a whole transaction on its own, after which statements would be
    // kept one by one as they run.
    bool holds() const { return m_open && (!m_outermost || SqlCipher::inTransaction(m_db)); }
    QString lastError() const { return m_error; }

    void begin()
    {
        if (m_open)
            return;
        // Opened at the outermost level, its release is the commit: the rows
        // are on the disk only once no transaction is left open.
        m_outermost = !SqlCipher::inTransaction(m_db);
        m_open = run("SAVEPOINT book_rows;");
    }
    // False, with everything undone, when the rows could not be kept.
    bool commit()
    {
        if (!m_open)
            return false;
        // SQLite undid the whole transaction on its own (a full disk): the
        // rows are not kept, whatever the release would answer.
        if (!holds()) {
            m_error = QStringLiteral("the rows were undone partway (the disk is full)");
            rollback();
            return false;
        }
        if (run("RELEASE book_rows;") && !(m_outermost && SqlCipher::inTransaction(m_db))) {
            m_open = false;
            return true;
        }
        rollback();
        return false;
    }
    void rollback()
    {
        if (!m_open)
            return;
        const QString error = m_error;
        run("ROLLBACK TO book_rows;");
        run("RELEASE book_rows;");
        // A failed commit (a full disk) can leave SQLite's transaction open,
        // with its own release failing again: the next operation's rows would
        // then nest in it, be answered as kept and never reach the disk.
        if (m_outermost && SqlCipher::inTransaction(m_db))
            run("ROLLBACK;");
        if (!error.isEmpty())
            m_error = error;
        m_open = false;
    }

private:
    bool run(const char *sql)
    {
        QSqlQuery query(m_db);
        if (query.exec(QString::fromLatin1(sql)))
            return true;
        m_error = query.lastError().text();
        return false;
    }

    QSqlDatabase &m_db;
    bool m_open = false;
    bool m_outermost = true;
    QString m_error;
};

} // namespace BookRows
