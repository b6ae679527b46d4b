#pragma once

#include <QtCore/QString>

#include <crashreport.h>

class QUrl;

namespace Startup {

// Build constants of this release.
inline constexpr const char *Version = "1.5.46";
inline constexpr const char *BuildId = "b9b6828fb0";

// The reporter's address: the setting "crashReports/dsn" in the platform
// settings store when present, else the build's default.
QString crashReportDsn();

// Sets the crash reporter up (first instance only, after the logger has
// started): release, distribution, database under the cache folder, the log
// file as attachment, reports from warning level on.
void setupCrashReporting(const QString &applicationDir);

void setUpdateChannelTag(const QString &channel);
void reportDataStoreError(const QString &errorName);
void reportPdfStoreError(const QUrl &url, int status);

// The reporter's own messages, as Qt log lines of the category "sentry".
void sentryQtLogger(sentry_level_t level, const char *message, va_list args, void *userdata);

} // namespace Startup
