#pragma once

// The program's one DataStore on an encrypted database of its own, in a
// temporary folder, for tests that run the real store: a fixed key instead of
// the secret store's, and a books folder beside the database so that nothing
// reaches the user's own folders.

#include <QtCore/QString>

class DataStore;

namespace TestDatabase {

// Sets the key source and the books folder (once), and has close() run as
// the application ends; the database is not opened yet. Tests that watch the
// store wait for it call this first.
void prepare();

// Where the database and the books live for this run.
QString folder();
QString booksFolder();

// Prepares and asks the store to open its database, once; answers at once.
void open();
bool openRequested();

// open() and waits until the store is ready.
bool openAndWait(int timeoutMs = 15000);

// Stops the database thread and removes what the run left behind: the
// temporary folder and, in QStandardPaths' test mode, the application's
// data folder. Safe to call more than once.
void close();

} // namespace TestDatabase

// For Q_COREAPP_STARTUP_FUNCTION: the store reads its database from the
// start, as the program's does; the tests wait for DataStore.ready.
void startTestDatabase();
