/*
 * Runs the store on a throwaway folder, with one State shared by all functions whose flags let
 * prepare(), open() and close() each take effect once. Opening prepares first, so the key source
 * and books folder are set before the store reads them.
 */
#include "testdatabase.h"

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <optional>

namespace {

struct State
{
    QTemporaryDir dir;
    bool prepared = false;
    bool opened = false;
    bool closed = false;
};

State &state()
{
    static State s;
    return s;
}

} // namespace

namespace TestDatabase {

void prepare()
{
    State &s = state();
    if (s.prepared)
        return;
    s.prepared = true;
    if (!s.dir.isValid())
        qFatal("no temporary folder for the test database");
    // Static, so the lambdas can read it without a capture after prepare() returns.
    static const QByteArray key(32, '\x5a');
    DataBase::setKeySource({[] { return std::optional<QByteArray>(key); },
                            [] { return std::optional<QByteArray>(key); }, [] { return QByteArray(); }});
    DataBase::setBooksFolder(booksFolder());
    QDir().mkpath(booksFolder());
    // The store lives until the program's statics go, after Qt's SQL
    // connections; its database must close while the application still is.
    qAddPostRoutine(&close);
}

QString folder()
{
    return state().dir.path();
}

QString booksFolder()
{
    return state().dir.filePath(QStringLiteral("books"));
}

void open()
{
    State &s = state();
    if (s.opened)
        return;
    prepare();
    s.opened = true;
    DataStore::instance()->openDatabase(folder());
}

bool openRequested()
{
    return state().opened;
}

bool openAndWait(int timeoutMs)
{
    open();
    DataStore *store = DataStore::instance();
    // Events are processed while waiting. False means the time ran out; another call waits again
    // without asking for a second opening.
    return QTest::qWaitFor([store] { return store->ready(); }, timeoutMs);
}

void close()
{
    State &s = state();
    if (s.closed)
        return;
    s.closed = true;
    // The thread stops before its folder is removed; a run that never opened does not touch the
    // store here.
    if (s.opened)
        DataStore::instance()->databaseThread()->stopThread();
    // Outside test mode this path is the user's real data folder, so it is left alone.
    if (QStandardPaths::isTestModeEnabled())
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    s.dir.remove();
}

} // namespace TestDatabase

void startTestDatabase()
{
    TestDatabase::open();
}
