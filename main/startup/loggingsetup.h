#pragma once

#include <QtCore/QString>

namespace Startup {

// The message pattern of every log line.
QString messagePattern();
// The category rules used when no "qtlogging.ini" is found.
QString builtInLoggingRules();
// Sets the message pattern and, unless a "qtlogging.ini" lies in Qt's data
// folder or directly in a generic configuration folder, the built-in rules.
void setupLogging();

} // namespace Startup
