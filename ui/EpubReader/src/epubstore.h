#pragma once

#include "bookschemehandler.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Owns the program's one book scheme handler, so that start-up can install
// it on the web profile and the EPUB view can reach it from QML.
class EpubStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(BookSchemeHandler *bookSchemeHandler READ bookSchemeHandler CONSTANT FINAL)

public:
    static EpubStore *instance();
    static EpubStore *create(QQmlEngine *, QJSEngine *);

    BookSchemeHandler *bookSchemeHandler() const { return m_bookSchemeHandler; }

private:
    explicit EpubStore(QObject *parent = nullptr);

    BookSchemeHandler *m_bookSchemeHandler = nullptr;
};
