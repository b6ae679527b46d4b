#include "epubstore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtQml/QJSEngine>

EpubStore::EpubStore(QObject *parent)
    : QObject(parent)
    , m_bookSchemeHandler(new BookSchemeHandler(this))
{
}

EpubStore *EpubStore::instance()
{
    // Lives until the process exits; no engine owns it.
    static EpubStore *store = new EpubStore;
    return store;
}

EpubStore *EpubStore::create(QQmlEngine *, QJSEngine *)
{
    EpubStore *store = instance();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

QQuickWebEngineProfile *EpubStore::readerProfile()
{
    if (!m_readerProfile) {
        m_readerProfile = QQuickWebEngineProfile::defaultProfile();
        // A test may have served the scheme on the profile already.
        if (m_readerProfile && !m_readerProfile->urlSchemeHandler(BookSchemeHandler::schemeName())) {
            m_bookSchemeHandler->installOn(m_readerProfile);
            qDebug() << "WebEngine URL scheme handler installed successfully";
        }
    }
    return m_readerProfile;
}
