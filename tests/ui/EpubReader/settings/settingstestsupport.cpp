// The program's DataStore on an encrypted database in a temporary folder for
// the settings popup's QML tests.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace {

void startDatabase()
{
    static const QByteArray key(32, '\x3c');
    DataBase::setKeySource({[] { return std::optional<QByteArray>(key); },
                            [] { return std::optional<QByteArray>(key); }, [] { return QByteArray(); }});
    static QTemporaryDir databaseDir;
    DataStore::instance()->openDatabase(databaseDir.path());
    qAddPostRoutine([] { DataStore::instance()->databaseThread()->stopThread(); });
}
Q_COREAPP_STARTUP_FUNCTION(startDatabase)

} // namespace
