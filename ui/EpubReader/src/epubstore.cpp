/*
 * Builds the store on first use and hands that one object to C++ callers and QML alike.
 */
#include "epubstore.h"

#include <QtCore/QCoreApplication>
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
    // Without this the engine would delete the shared store when it shuts down.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}
