/*
 * Writes Qt's log messages, with secrets masked first, to an encrypted file, hands them to Sentry
 * as breadcrumbs or events, and passes them on to the handler that was installed before. The first
 * call of Logger::instance() shifts the old files up by one number and loads the credentials;
 * start() then opens the file and installs the handler, and stop() undoes both. The message
 * handler holds m_mutex while it uses the device and the byte count. A record that would pass the
 * size limit makes the same call close the file, shift the numbered ones and open a new one before
 * writing.
 */
#include "logger.h"

#include "cryptfiledevice.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

#include <crashreport.h>

#include <openssl/crypto.h>

#include <array>
#include <cstdio>
#include <mutex>

namespace {

// The built-in log credentials, kept masked so neither stands in the library
// in plain form. A setting may replace them (see passwordSettingsKey()).
constexpr std::array<unsigned char, 64> MaskedPassword{0x40, 0xab, 0x6c, 0xe7, 0x07, 0x3f, 0x4b, 0x71, 0x9a, 0x37, 0xd8, 0x33, 0x0d, 0xbd, 0x07, 0x46, 0x17, 0x5c, 0xfc, 0x69, 0x5d, 0xe5, 0x2a, 0x27, 0x05, 0xcb, 0x78, 0x74, 0xa1, 0x4a, 0x06, 0x66, 0xbd, 0x56, 0x63, 0x51, 0x4a, 0xf9, 0x54, 0xb9, 0x39, 0x2a, 0x8b, 0x3b, 0xcd, 0x5f, 0x19, 0x34, 0x8b, 0xaa, 0xec, 0x34, 0x6d, 0x12, 0x7d, 0x0c, 0xc2, 0xfa, 0xc8, 0x31, 0x2a, 0xa1, 0x88, 0xa5};
constexpr std::array<unsigned char, 8> MaskedSalt{0x3c, 0x39, 0xcf, 0x8f, 0xfe, 0xd7, 0x0b, 0xbc};
// Covers the password and then the salt: bytes 0 to 63 belong to the first, 64 to 71 to the
// second. Its size must stay the sum of the two, or the unmasking loops read past it.
constexpr std::array<unsigned char, 72> Mask{0x35, 0x60, 0x86, 0x8c, 0x23, 0x61, 0x0c, 0x1a, 0xef, 0x0d, 0x74, 0x4e, 0xe4, 0xd6, 0x49, 0x1a, 0x87, 0xf8, 0xc7, 0x1c, 0xb6, 0x62, 0xb3, 0xc7, 0x8c, 0x66, 0x8d, 0xe4, 0x84, 0x45, 0xbd, 0xd8, 0x4b, 0xf8, 0x38, 0xbd, 0x5a, 0x21, 0xc9, 0xc5, 0xd1, 0xac, 0x50, 0x47, 0x70, 0x0b, 0x67, 0xe1, 0xfe, 0x42, 0xf2, 0xfe, 0x6b, 0x48, 0x66, 0xc1, 0xa1, 0x67, 0xbd, 0x08, 0x20, 0xd2, 0xc2, 0x70, 0xca, 0xde, 0x13, 0x38, 0xa1, 0x29, 0x08, 0x3b};

constexpr int KeyLengthSelector = 2; // AES-256
constexpr int DerivationRounds = 5000;

// Qt warnings that are known and harmless: written to the log, never reported.
constexpr const char *IgnoredWarnings[] = {
    "QWebEngineDesktopMediaRequest is neither a default constructible QObject, nor a default- and "
    "copy-constructible Q_GADGET, nor a QObject marked as uncreatable",
    "QMetaObject::indexOfSignal: signal xChanged(int) from QQuickWindow redefined in QQuickWindowQmlImpl",
    "QMetaObject::indexOfSignal: signal yChanged(int) from QQuickWindow redefined in QQuickWindowQmlImpl",
};

// Goes straight to Sentry and not through Qt's logging, so a failure of the logger itself can be
// told from inside the message handler without coming back to it.
void report(const QString &text)
{
    sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "Logger", text.toUtf8().constData()));
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fatal";
    }
    return nullptr;
}

// Expects context.function to be set, which the callers check first. The object returned is owned
// by the caller until it is set into another value, which takes it over.
sentry_value_t contextObject(const QMessageLogContext &context, bool withCategory)
{
    sentry_value_t data = sentry_value_new_object();
    sentry_value_set_by_key(data, "function", sentry_value_new_string(context.function));
    if (context.file && *context.file)
        sentry_value_set_by_key(data, "file", sentry_value_new_string(context.file));
    if (context.line > 0)
        sentry_value_set_by_key(data, "line", sentry_value_new_int32(context.line));
    if (withCategory && context.category && *context.category)
        sentry_value_set_by_key(data, "category", sentry_value_new_string(context.category));
    return data;
}

// Asked only about messages that would otherwise become an event; a match still reaches the log
// file and the previous handler. The listed texts are compared with the start of the message, so
// whatever follows them does not matter.
bool isIgnoredWarning(const QString &message)
{
    for (const char *text : IgnoredWarnings) {
        if (message.startsWith(QLatin1String(text)))
            return true;
    }
    // QtPdf's find (through which Leafwork answers the rectangles of a page's
    // search hits) warns, uncategorised, whenever the few characters it keeps
    // around a hit do not spell the hit again, as across a line end.
    return message.startsWith(QLatin1String("search string \""))
        && message.contains(QLatin1String("\" not found in context \""));
}

// A cheap test that spares most lines the regular expressions of redact(). Each pattern there
// depends on one of these marks: "://" for links and user info, "earer" for bearer tokens, "=" for
// query values. A new pattern without any of them needs its own mark here, or the message handler
// will not apply it.
bool mayHoldSecret(const QString &text)
{
    return text.contains(QLatin1String("://")) || text.contains(QLatin1String("earer"), Qt::CaseInsensitive)
        || text.contains(u'=');
}

} // namespace

namespace {
// Set at the start of the constructor and cleared at the end of the destructor's body; while it is
// null, loggerMessageHandler drops the message.
std::atomic<Logger *> s_logger{nullptr};
}

void loggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Not instance(): the handler also runs while the logger is being torn
    // down at exit (its last "uninstalling" line).
    if (Logger *logger = s_logger.load())
        logger->messageHandler(type, context, message);
}

struct LoggerDeleter
{
    void operator()(Logger *logger) const { delete logger; }
};

// The first call constructs the logger, which reads the data location and the settings. Both
// depend on the application's names, so these must be set before it.
Logger *Logger::instance()
{
    static std::unique_ptr<Logger, LoggerDeleter> logger(new Logger);
    return logger.get();
}

Logger::Logger(QObject *parent)
    : QObject(parent)
    , m_device(std::make_unique<CryptFileDevice>())
    , m_logDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QDir::separator()
               + QStringLiteral("logs"))
{
    s_logger = this;
    // Has to happen before start(), whose open truncates the current file: the last session's log
    // is moved to number 1 first.
    shiftFiles();
    initializeSecureCredentials();
    if (!m_logDir.mkpath(QStringLiteral("."))) {
        qCritical("Failed to create log directory");
        report(QStringLiteral("Failed to create log directory: %1").arg(m_logDir.absolutePath()));
    }
}

Logger::~Logger()
{
    // Must come before s_logger is cleared, or the closing line logged by stop() would find no
    // logger.
    stop();
    s_logger = nullptr;
}

QString Logger::passwordSettingsKey() { return QStringLiteral("logging/password"); }
QString Logger::saltSettingsKey() { return QStringLiteral("logging/salt"); }

void Logger::initializeSecureCredentials()
{
    QByteArray password(int(MaskedPassword.size()), '\0');
    QByteArray salt(int(MaskedSalt.size()), '\0');
    for (size_t i = 0; i < MaskedPassword.size(); ++i)
        password[qsizetype(i)] = char(MaskedPassword[i] ^ Mask[i]);
    for (size_t i = 0; i < MaskedSalt.size(); ++i)
        salt[qsizetype(i)] = char(MaskedSalt[i] ^ Mask[MaskedPassword.size() + i]);

    const QSettings settings;
    const QByteArray configuredPassword = QByteArray::fromHex(settings.value(passwordSettingsKey()).toByteArray());
    const QByteArray configuredSalt = QByteArray::fromHex(settings.value(saltSettingsKey()).toByteArray());
    // The settings replace both values or neither. Both are stored as hex, so the salt must be 16
    // digits, giving 8 bytes; with any other length the built-in pair stays in use.
    if (!configuredPassword.isEmpty() && configuredSalt.size() == 8) {
        // Wiped before the assignments, which would otherwise release the unmasked built-in bytes
        // as they are.
        OPENSSL_cleanse(password.data(), size_t(password.size()));
        OPENSSL_cleanse(salt.data(), size_t(salt.size()));
        password = configuredPassword;
        salt = configuredSalt;
    }

    m_device->setPassword(password);
    m_device->setSalt(salt);
    m_device->setKeyLength(KeyLengthSelector);
    m_device->setNumRounds(DerivationRounds);
    OPENSSL_cleanse(password.data(), size_t(password.size()));
    OPENSSL_cleanse(salt.data(), size_t(salt.size()));
}

QString Logger::baseName() const
{
    return QStringLiteral("%1_%2").arg(QCoreApplication::applicationName(), QStringLiteral("logs"));
}

// Index 0 is the file being written. For an application called App the names are "App_logs.rot"
// for 0 and "App_logs.2.rot" for 2.
QString Logger::numberedFilePath(int index) const
{
    const QString number = index > 0 ? QStringLiteral("%1.").arg(index) : QString();
    return m_logDir.absoluteFilePath(QStringLiteral("%1.%2%3").arg(baseName(), number, QStringLiteral("rot")));
}

QString Logger::logFilePath() const { return numberedFilePath(0); }

void Logger::start() { installMessageHandler(); }
void Logger::stop() { uninstallMessageHandler(); }

void Logger::installMessageHandler()
{
    // m_previousHandler doubles as the mark that the handler is installed: qInstallMessageHandler
    // returns Qt's default handler, not null, when none was set before.
    if (m_previousHandler) {
        report(QStringLiteral("Attempted to install message handler when one is already installed"));
        return;
    }
    m_device->setFileName(logFilePath());
    // Opened before the handler is installed, so the warning about a failure goes to the handler
    // in force until now, and a later start() can try again.
    if (!m_device->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot open log file: " << m_device->errorString();
        report(QStringLiteral("Cannot open log file: %1 - error: %2").arg(logFilePath(), m_device->errorString()));
        return;
    }
    m_previousHandler = qInstallMessageHandler(loggerMessageHandler);
    qDebug() << "Started logging into file: " << m_device->fileName()
             << " app version: " << QCoreApplication::applicationVersion()
             << " name: " << QCoreApplication::applicationName();
}

void Logger::uninstallMessageHandler()
{
    // The debug line below runs messageHandler on this same thread, which locks m_mutex again
    // while it is held here, so the mutex has to be a recursive one.
    QMutexLocker lock(&m_mutex);
    if (!m_previousHandler)
        return;
    qDebug("uninstalling logger file");
    // Null brings back Qt's default handler, not the one kept in m_previousHandler. A thread that
    // was waiting for the lock then finds the device closed and no previous handler, and its
    // message goes to Sentry and stderr.
    qInstallMessageHandler(nullptr);
    m_previousHandler = nullptr;
    m_device->close();
}

bool Logger::moveFile(const QString &source, const QString &target)
{
    // QFile::rename does not overwrite, so an existing target has to go first.
    if (QFile::exists(target) && !QFile::remove(target)) {
        report(QStringLiteral("Failed to remove existing file: %1").arg(target));
        return false;
    }
    if (!QFile::rename(source, target)) {
        report(QStringLiteral("Failed to rename file from %1 to %2").arg(source, target));
        return false;
    }
    return true;
}

bool Logger::moveFileWithRetry(const QString &source, const QString &target)
{
    if (moveFile(source, target))
        return true;
    report(QStringLiteral("First attempt to rename file failed, retrying: %1 -> %2").arg(source, target));
    // When called from a rotation this wait happens under m_mutex, so other threads that log are
    // held up too.
    QThread::msleep(100);
    if (moveFile(source, target))
        return true;
    report(QStringLiteral("Failed to rename file after retry: %1 -> %2").arg(source, target));
    return false;
}

// Goes from the oldest number down, so each target is free or may be dropped. With m_keptFiles at
// 3: 2 becomes 3 (the old 3 is removed), 1 becomes 2, 0 becomes 1. Gaps are skipped. A failure
// stops the shift at once, since going on would overwrite the file that could not be moved.
bool Logger::shiftFiles()
{
    for (int i = m_keptFiles; i >= 1; --i) {
        const QString source = numberedFilePath(i - 1);
        if (!QFile::exists(source))
            continue;
        if (!moveFileWithRetry(source, numberedFilePath(i)))
            return false;
    }
    return true;
}

// failureReport must hold a %1 for the path. If opening fails the device stays closed, and
// messageHandler then skips the file.
void Logger::reopen(const char *failureReport)
{
    if (!m_device->open(QIODevice::WriteOnly | QIODevice::Truncate))
        report(QString::fromLatin1(failureReport).arg(logFilePath()));
    m_bytesWritten = 0;
}

void Logger::rotate()
{
    m_device->close();
    // The current file is moved last, so after a failed shift it still has its old name and
    // reopening empties it: the log stays bounded at the cost of those lines.
    if (!shiftFiles()) {
        reopen("Failed to reopen log file after rotation failure: %1");
        emit rotationFailed();
        return;
    }
    reopen("Failed to reopen log file after rotation: %1");
    // Emitted with m_mutex held, as rotate() is called from messageHandler; directly connected
    // slots run inside that lock.
    emit rotationFinished();
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &rawMessage)
{
    // Masked before anything else, because the file, Sentry and the previous handler all get this
    // text. It is done outside the lock.
    const QString message = mayHoldSecret(rawMessage) ? redact(rawMessage) : rawMessage;
    const QByteArray record = qFormatLogMessage(type, context, message + QChar(u'\r')).toUtf8();

    QMutexLocker lock(&m_mutex);

    // While the file is closed (a reopening failed) nothing is written: the
    // device's complaint would come straight back here.
    if (m_device->isOpen()) {
        if (m_bytesWritten + record.size() > MaxLogBytes) {
            m_device->flush();
            // An empty file is not rotated: a single record larger than the limit is written
            // whole, and the next one causes the rotation. The flush before makes size() count
            // buffered data.
            if (m_device->size() > 0)
                rotate();
        }
        // Asked again because rotate() may have failed to reopen the file.
        if (m_device->isOpen()) {
            m_bytesWritten += m_device->write(record);
            // Qt ends the process after a fatal message's handler returns, so the record cannot
            // wait in a buffer.
            m_device->flush();
        }
    }

    const QByteArray text = message.toUtf8();
    if (const char *level = levelName(type)) {
        // Qt leaves the function, file and line empty in release builds unless
        // QT_MESSAGELOGCONTEXT is defined.
        const bool hasFunction = context.function && *context.function;
        // Crash reports are kept for crashes and errors. A warning (a QML
        // binding loop, a missing font, a download that failed) is no
        // failure of the program: it goes with the next report as one of
        // the steps before it, and into the log, and makes no report of
        // its own, which a session of ordinary use would fill the reports'
        // folder with.
        if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) {
            sentry_value_t crumb = sentry_value_new_breadcrumb("default", text.constData());
            sentry_value_set_by_key(crumb, "level", sentry_value_new_string(level));
            if (hasFunction)
                sentry_value_set_by_key(crumb, "data", contextObject(context, false));
            sentry_add_breadcrumb(crumb);
        } else if (!isIgnoredWarning(message)) {
            sentry_value_t event = sentry_value_new_event();
            sentry_value_set_by_key(event, "message", sentry_value_new_string(text.constData()));
            sentry_value_set_by_key(event, "level", sentry_value_new_string(level));
            sentry_value_set_by_key(event, "logger", sentry_value_new_string("Qt"));
            if (hasFunction)
                sentry_value_set_by_key(event, "extra", contextObject(context, true));
            sentry_capture_event(event);
        }
    }

    if (m_previousHandler) {
        m_previousHandler(type, context, message);
    } else {
        report(QStringLiteral("Unhandled log message: %1").arg(message));
        fprintf(stderr, "%s\n", message.toLatin1().constData());
        fflush(stderr);
    }
}

void Logger::setUser(const QString &user)
{
    if (user.isEmpty()) {
        sentry_remove_user();
        return;
    }
    // The text is sent as the user's id; name, e-mail and IP address stay unset.
    sentry_set_user(sentry_value_new_user(user.toUtf8().constData(), nullptr, nullptr, nullptr));
}

// Keeps only the length: a token of 40 characters gives "<redacted 40 chars>", while an empty one
// stays empty and so can be told from one that was present.
QString Logger::redactedToken(QStringView token)
{
    return token.isEmpty() ? QString() : QStringLiteral("<redacted %1 chars>").arg(token.size());
}

QString Logger::redactedUrl(const QUrl &url)
{
    return redact(url.toString(QUrl::RemoveUserInfo));
}

// Replaces the secret part of each match and keeps what surrounds it. Masking text a second time
// with these patterns changes nothing, so a line built with redactedUrl() can pass through the
// message handler again.
QString Logger::redact(const QString &text)
{
    // App-scheme links carry sign-in tokens and update keys in their path;
    // only book-scheme links (host "reader") are safe to keep.
    // Never destroyed: the log masks what is logged to the very end of the
    // process, destructors of other static objects included, and patterns
    // made on the first masked line would go before those.
    struct Patterns
    {
        QRegularExpression appLink{QStringLiteral(R"((paperloom://)(?!reader/)([^/\s"']*)(/[^\s"']+))"),
                                   QRegularExpression::CaseInsensitiveOption};
        QRegularExpression bearer{QStringLiteral(R"((\bBearer\s+)[^\s"',;]+)"),
                                  QRegularExpression::CaseInsensitiveOption};
        // The name must follow "?", "&" or ";": "?page=2&access_token=xyz#top" becomes
        // "?page=2&access_token=<redacted>#top".
        QRegularExpression queryValue{
            QStringLiteral(R"(([?&;](?:[a-z_]*token|key|secret|password|passwd|code|signature)=)[^&\s"'#]*)"),
            QRegularExpression::CaseInsensitiveOption};
        QRegularExpression userInfo{QStringLiteral(R"((https?://)[^/@\s"']+@)"),
                                    QRegularExpression::CaseInsensitiveOption};
    };
    static const Patterns *const patterns = new Patterns;

    QString out = text;
    out.replace(patterns->appLink, QStringLiteral("\\1\\2/<redacted>"));
    out.replace(patterns->bearer, QStringLiteral("\\1<redacted>"));
    out.replace(patterns->queryValue, QStringLiteral("\\1<redacted>"));
    out.replace(patterns->userInfo, QStringLiteral("\\1<redacted>@"));
    return out;
}
