#pragma once

#include <QtCore/QLoggingCategory>

// Requests are logged by method and path only: never headers (the token),
// never bodies (passwords, book text).
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
