#pragma once

#include <QtCore/qcoreapplication.h>
#include <QtCore/qthread.h>

// Runs `install` (which installs one of the style's filters on the
// application) on the application's thread: the style may be loaded by the
// QML type loader's thread, and a filter only works from the thread of the
// object it filters. Nothing without an application.
template<typename Install>
void onTheApplicationThread(Install install)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        install(app);
    else
        QMetaObject::invokeMethod(app, [app, install] { install(app); }, Qt::QueuedConnection);
}
