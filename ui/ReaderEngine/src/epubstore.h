#pragma once

#include "readerengine_global.h"

#include "bookschemehandler.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

class QJSEngine;
class QQmlEngine;

// Owns the program's one book scheme handler, and the web profile the
// reader's pages are served on, so that the EPUB view can reach both from QML.
class READER_ENGINE_EXPORT EpubStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(BookSchemeHandler *bookSchemeHandler READ bookSchemeHandler CONSTANT FINAL)
    // The web engine's default profile with the book scheme served on it,
    // made the first time a reader's view asks for it. The profile starts the
    // engine's helper processes (some 100 MB), so a program that reads only
    // PDFs and comics never makes it.
    Q_PROPERTY(QQuickWebEngineProfile *readerProfile READ readerProfile CONSTANT FINAL)

public:
    static EpubStore *instance();
    static EpubStore *create(QQmlEngine *, QJSEngine *);

    BookSchemeHandler *bookSchemeHandler() const { return m_bookSchemeHandler; }
    QQuickWebEngineProfile *readerProfile();
    // Whether the reader's profile has been made (for tests and diagnostics).
    bool hasReaderProfile() const { return m_readerProfile != nullptr; }

private:
    explicit EpubStore(QObject *parent = nullptr);

    BookSchemeHandler *m_bookSchemeHandler = nullptr;
    QQuickWebEngineProfile *m_readerProfile = nullptr;
};
