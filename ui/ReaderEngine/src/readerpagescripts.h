#pragma once

#include "readerengine_global.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QtWebEngineCore/QWebEngineScript>

class QWebEnginePage;
class QWebChannel;

// The reader's own scripts, as the engine injects them into the reader page
// and its chapter frames, and the script world they and the bridge live in.
//
// Every document of a book is shown in a frame sandboxed without scripts, so
// the engine runs none of the book's scripts; the reader's scripts are the
// engine's user scripts of the application's world instead, which run in
// sandboxed frames too (their own timers there do not fire: they schedule
// through the reader page). A script of the book, were it to run, would run
// in the page's main world, where nothing of the reader is: no bridge, no
// function of the reader page or of its chapters.
//
// The one place that says what the reader page gets: the document view and
// the test hosts install the same list and set the bridge's channel on the
// same world.
class READER_ENGINE_EXPORT ReaderPageScripts : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ReaderScripts)
    QML_SINGLETON
    Q_PROPERTY(quint32 world READ world CONSTANT)

public:
    using QObject::QObject;

    // The world of the reader's scripts, of the bridge's channel and of every
    // script the program runs in the page.
    static quint32 world();
    // The reader's user scripts: the reader page's (in the main frame only)
    // and the chapters' (in every frame; they act only in chapter frames).
    static QList<QWebEngineScript> scripts();
    // The files of the reader page's own script, below the reader's
    // resources, in the order they are joined into the page's script.
    static QStringList pageParts();

    // Whether the program draws in software (no graphics processor, as on
    // many virtual machines): the page then keeps what moves on it cheap to
    // draw. Asked of OpenGL once, from the program's main thread.
    static bool drawsInSoftware();
    // Whether an OpenGL renderer of that name draws in software.
    static bool isSoftwareRenderer(const QByteArray &renderer);

    // The scripts and the bridge's channel on a page (the test hosts).
    static void installOn(QWebEnginePage *page, QWebChannel *channel);
    // The scripts on a WebEngineView item, before it loads the page.
    Q_INVOKABLE bool installOnView(QObject *webView) const;
};
