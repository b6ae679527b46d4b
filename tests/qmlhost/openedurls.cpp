/*
 * Records the URLs that Qt would hand to the desktop, and switches the default locale for tests.
 * One recorder serves both the URL handlers and QML.
 */
#include "openedurls.h"

#include <QtCore/QLocale>
#include <QtGui/QDesktopServices>
#include <QtQml/QQmlEngine>

OpenedUrls *OpenedUrls::instance()
{
    // Never deleted, so the registered handlers keep a valid receiver.
    static OpenedUrls *urls = new OpenedUrls;
    return urls;
}

void OpenedUrls::install()
{
    // The handler is called by the slot's name, so renaming open means changing this string too.
    // Schemes not listed keep their usual handling.
    for (const char *scheme : {"http", "https", "mailto", "tel", "file", "paperloom", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), instance(), "open");
}

void OpenedUrls::registerType()
{
    qmlRegisterSingletonType<OpenedUrls>("PaperloomTest", 1, 0, "OpenedUrls",
                                         [](QQmlEngine *, QJSEngine *) -> QObject * {
                                             // Without this the engine would take ownership and
                                             // delete the shared recorder when it goes.
                                             QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
                                             return instance();
                                         });
}

void OpenedUrls::clear()
{
    m_urls.clear();
    emit changed();
}

void OpenedUrls::open(const QUrl &url)
{
    m_urls.append(url.toString());
    emit changed();
}

void TestLocale::setDefault(const QString &name)
{
    QLocale::setDefault(QLocale(name));
}

void TestLocale::reset()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestLocale::registerType()
{
    qmlRegisterSingletonType<TestLocale>("PaperloomTest", 1, 0, "TestLocale",
                                         [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestLocale; });
}
