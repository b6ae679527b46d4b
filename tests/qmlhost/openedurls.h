#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class QQmlEngine;

// Stands in for the desktop's URL handlers in every test: whatever reaches
// QDesktopServices::openUrl with a scheme a program could hand on (web, mail,
// telephone, files, our own scheme) is recorded here instead of starting a
// browser, a mail program, a dialler or a file manager. QML tests read it as the singleton OpenedUrls of the module
// PaperloomTest.
class OpenedUrls : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QStringList list READ urls NOTIFY changed)
public:
    static OpenedUrls *instance();
    // Takes the schemes over from the desktop; once per process.
    static void install();
    static void registerType();

    int count() const { return int(m_urls.size()); }
    // Each URL as its full text, oldest first.
    Q_INVOKABLE QStringList urls() const { return m_urls; }
    Q_INVOKABLE void clear();

public slots:
    void open(const QUrl &url);

signals:
    void changed();

private:
    using QObject::QObject;
    QStringList m_urls;
};

// Lets a QML test run under another default locale (what Qt.locale() gives)
// and put the host's en_US back afterwards: the singleton TestLocale of the
// module PaperloomTest.
class TestLocale : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void setDefault(const QString &name);
    Q_INVOKABLE void reset();

    static void registerType();
};
