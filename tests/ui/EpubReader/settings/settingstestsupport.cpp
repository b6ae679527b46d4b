// The program's DataStore on an encrypted database in a temporary folder for
// the settings popup's QML tests.

#include "testdatabase.h"

#include <QtCore/QCoreApplication>

Q_COREAPP_STARTUP_FUNCTION(startTestDatabase)
