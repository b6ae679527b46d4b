/*
 * Gives each test case its own database file, cheaply. The first open() builds a template, and
 * every open() copies it into a fresh folder and connects db to the copy, which the query helpers
 * then use. useTestKey() belongs before the first open(), as template and copies must share one
 * key.
 */
#pragma once

#include "AppStorage/database/databasebackend.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>
#include <QTemporaryDir>

#include <memory>

// An encrypted database file with the test key, initialised once per test
// program and copied for each case (building the schema with durable writes
// takes long). Queries go to the file through the case's own connection.
class DataBaseFixture
{
public:
    static void useTestKey()
    {
        DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                                [] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                                [] { return QByteArray(); }});
    }

    bool open()
    {
        if (!m_template) {
            m_template = std::make_unique<QTemporaryDir>();
            // This local db hides the member and is destroyed at the end of the block, so the
            // template's owner is gone before the file is copied.
            DataBase db(m_template->path());
            if (!db.createConnection(false))
                return false;
            db.init();
            if (!db.isInitialised())
                return false;
        }
        m_dir = std::make_unique<QTemporaryDir>();
        if (!QFile::copy(m_template->filePath("settings.db"), m_dir->filePath("settings.db")))
            return false;
        db = std::make_unique<DataBase>(m_dir->path());
        if (!db->createConnection(false))
            return false;
        db->init();
        // The setting belongs to the connection, not the file, so reopen() does not carry it over.
        exec("PRAGMA synchronous = OFF;");
        return db->isInitialised();
    }

    // The same file opened again, as the program opens it at its next start.
    bool reopen()
    {
        // Assigning alone would construct the new object while the old one still held the file.
        db.reset();
        db = std::make_unique<DataBase>(m_dir->path());
        if (!db->createConnection(false))
            return false;
        db->init();
        return db->isInitialised();
    }

    void close()
    {
        // The connection goes before its folder is deleted; the template stays for the next
        // open().
        db.reset();
        m_dir.reset();
    }

    bool exec(const QString &sql)
    {
        QSqlQuery q(db->connection());
        if (!q.exec(sql)) {
            qWarning() << "fixture failed:" << sql << q.lastError().text();
            return false;
        }
        return true;
    }

    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db->connection());
        // A failed query and one without rows both give an invalid QVariant, which objectAt()
        // turns into an empty object.
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }

    QJsonObject objectAt(const QString &sql)
    {
        return QJsonDocument::fromJson(scalar(sql).toByteArray()).object();
    }

    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> result;
        QSqlQuery q(db->connection());
        // A failed query looks the same as one that matches nothing.
        if (!q.exec(sql))
            return result;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i);
            result << row;
        }
        return result;
    }

    static QString json(const QJsonObject &object)
    {
        // QJsonObject keeps its keys sorted, so equal objects give equal text: b inserted before a
        // still prints a first.
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    std::unique_ptr<DataBase> db;

private:
    std::unique_ptr<QTemporaryDir> m_template;
    std::unique_ptr<QTemporaryDir> m_dir;
};
