/*
 * Sets up the Sentry client and gives the program its ways to report through it.
 * setupCrashReporting gathers the settings in one options object and hands it to sentry_init; the
 * channel tag and the two store reports go through the client's global functions, so they belong
 * after it. In the other direction, sentryQtLogger turns the client's own messages into Qt log
 * lines.
 */
#include "crashreporting.h"

#include "utils/logger.h"

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

#include <cstdio>
#include <string>

#ifndef PAPERLOOM_CRASH_REPORT_DSN
// Used inside QStringLiteral below, so a build that defines it must give a quoted string literal.
#  define PAPERLOOM_CRASH_REPORT_DSN ""
#endif

namespace Startup {

QString crashReportDsn()
{
    // A default QSettings finds its store by the organization and application names, so both must
    // be set before this runs. A setting that is present but empty counts as absent.
    const QSettings settings;
    const QString configured = settings.value(QStringLiteral("crashReports/dsn")).toString();
    return configured.isEmpty() ? QStringLiteral(PAPERLOOM_CRASH_REPORT_DSN) : configured;
}

void setupCrashReporting(const QString &applicationDir)
{
    sentry_options_t *options = sentry_options_new();
    sentry_options_set_logger(options, sentryQtLogger, nullptr);
    sentry_options_set_dsn(options, crashReportDsn().toUtf8().constData());
    sentry_options_set_database_path(options, ".sentry-native");
    sentry_options_set_release(options, QStringLiteral("desktop@%1").arg(QLatin1String(Version)).toUtf8().constData());
    sentry_options_set_dist(options, BuildId);
    const QString handler = QStringLiteral("%1/crashpad_handler.exe").arg(applicationDir);
    sentry_options_set_handler_path(options, handler.toUtf8().constData());
    sentry_options_set_database_path(
        options, QStringLiteral("%1/sentry-native")
                     .arg(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                     .toUtf8()
                     .constData());
    qDebug() << "Sentry Handler path: " << handler.toUtf8().constData();
    sentry_options_set_debug(options, 0);
    // Reports are kept for crashes and errors; warnings travel with them as
    // breadcrumbs only.
    sentry_set_level(SENTRY_LEVEL_ERROR);
    sentry_options_set_environment(options, "production");
    const std::wstring logFile = Logger::instance()->logFilePath().toStdWString();
    sentry_options_add_attachmentw(options, logFile.c_str());
    // sentry_init takes ownership of the options: settings have to be made before it, and the
    // object is neither used nor freed afterwards.
    sentry_init(options);
}

void setUpdateChannelTag(const QString &channel)
{
    sentry_set_tag("update_channel", channel.toUtf8().constData());
}

void reportDataStoreError(const QString &errorName)
{
    sentry_capture_event(
        sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "DataStore", errorName.toUtf8().constData()));
}

void reportPdfStoreError(const QUrl &url, int status)
{
    // The URL goes in last, so a percent sequence in it, such as "%20", cannot be taken for a
    // place marker by a further arg call.
    const QString text = QStringLiteral("Error code: %1 . URL: %2").arg(status).arg(url.toString());
    sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "PdfStore", text.toUtf8().constData()));
}

void sentryQtLogger(sentry_level_t level, const char *message, va_list args, void *)
{
    // Built anew for each message, the category follows the filter rules in force at that moment.
    // Under the built-in rules its debug lines pass and its info lines are dropped.
    QLoggingCategory category("sentry");
    char text[1024];
    // A longer message is cut to 1023 bytes and the terminator; a null one becomes an empty text.
    vsnprintf(text, sizeof text, message ? message : "", args);

    // Levels outside the known five are treated as errors.
    QtMsgType type = QtCriticalMsg;
    switch (level) {
    case SENTRY_LEVEL_DEBUG: type = QtDebugMsg; break;
    case SENTRY_LEVEL_INFO: type = QtInfoMsg; break;
    case SENTRY_LEVEL_WARNING: type = QtWarningMsg; break;
    case SENTRY_LEVEL_ERROR: type = QtCriticalMsg; break;
    case SENTRY_LEVEL_FATAL: type = QtFatalMsg; break;
    }
    // Fatal messages skip the filter, so no logging rule can hide them.
    if (type != QtFatalMsg && !category.isEnabled(type))
        return;

    // The message pattern has no category field, so the name is written into the text itself: "[
    // sentry ] ...", with the spaces QDebug puts between items.
    QMessageLogger logger(__FILE__, __LINE__, Q_FUNC_INFO, category.categoryName());
    switch (type) {
    case QtDebugMsg: logger.debug() << "[" << category.categoryName() << "]" << text; break;
    case QtInfoMsg: logger.info() << "[" << category.categoryName() << "]" << text; break;
    case QtWarningMsg: logger.warning() << "[" << category.categoryName() << "]" << text; break;
    case QtCriticalMsg: logger.critical() << "[" << category.categoryName() << "]" << text; break;
    case QtFatalMsg:
        // A fatal message from the reporter is logged, but it does not end
        // the program: the reporter's trouble is not the user's.
        logger.critical() << "[" << category.categoryName() << "]" << text;
        break;
    }
}

} // namespace Startup
