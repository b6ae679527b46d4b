#pragma once

#include "core_global.h"

#include <QtCore/QDir>
#include <QtCore/QObject>
#include <QtCore/QRecursiveMutex>

#include <atomic>
#include <memory>

class CryptFileDevice;
class QUrl;

// The process-wide log. Replaces Qt's message handler: every message of every
// thread is formatted with the application's message pattern, written to an
// encrypted, rotating log file under "logs" in the application data folder,
// turned into a crash-report breadcrumb (debug, info, warning) or event
// (critical and fatal: errors) and handed on to the handler that was
// installed before.
//
// Secrets never reach the file, the crash reports or the previous handler:
// every message passes through redact() first, and code that logs links or
// tokens uses redactedUrl() / redactedToken() itself.
class CORE_EXPORT Logger : public QObject
{
    Q_OBJECT

public:
    static Logger *instance();

    void start();
    void stop();
    QString logFilePath() const;

    static void setUser(const QString &user);

    // Log helpers for values that must not be written out.
    static QString redactedToken(QStringView token);
    static QString redactedUrl(const QUrl &url);
    // Masks what looks like a secret in free text: the path of app-scheme
    // links other than the book scheme, bearer tokens, and the values of
    // token, key, secret and password query parameters.
    static QString redact(const QString &text);

    // Where the log key is read from: the platform settings store, keys
    // "logging/password" (hex, non-empty) and "logging/salt" (hex, 8 bytes).
    // Without them the built-in credentials apply.
    static QString passwordSettingsKey();
    static QString saltSettingsKey();

    // Files rotate before the plain text of the current one would pass this.
    static constexpr qint64 MaxLogBytes = 20971392;
    static constexpr int KeptFiles = 5;

signals:
    void rotationFinished();
    void rotationFailed();

private:
    explicit Logger(QObject *parent = nullptr);
    ~Logger() override;

    void installMessageHandler();
    void uninstallMessageHandler();
    void rotate();
    bool shiftFiles();
    void initializeSecureCredentials();
    void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QString baseName() const;
    QString numberedFilePath(int index) const;
    bool moveFile(const QString &source, const QString &target);
    bool moveFileWithRetry(const QString &source, const QString &target);
    void reopen(const char *failureReport);

    friend void loggerMessageHandler(QtMsgType, const QMessageLogContext &, const QString &);
    friend struct LoggerDeleter;

    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<CryptFileDevice> m_device;
    QDir m_logDir;
    QRecursiveMutex m_mutex;
    std::atomic<qint64> m_bytesWritten{0};
    qint8 m_keptFiles = KeptFiles;
};
