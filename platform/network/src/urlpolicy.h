#pragma once

#include "network_global.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

// Where the client may send requests and from where it may fetch files.
// Only https leaves the computer; plain http is accepted for loopback hosts
// alone, which is what the fake service of the tests listens on.
namespace UrlPolicy {

NETWORK_EXPORT bool isLoopbackHost(const QString &host);
NETWORK_EXPORT bool isAllowedUrl(const QUrl &url);

// A path relative to a folder that stays inside it: not empty, not absolute,
// no drive letter, no "." or ".." segment, no back slashes.
NETWORK_EXPORT bool isSafeRelativePath(const QString &path);

// A file name made from outside text (a book title): only the characters that
// are safe in a file name on every system, bounded in length, never empty.
NETWORK_EXPORT QString safeFileName(const QString &text, const QString &fallback);

} // namespace UrlPolicy
