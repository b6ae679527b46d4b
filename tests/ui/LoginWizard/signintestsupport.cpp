// What the sign-in window's QML tests need beside the shared host: the fake
// service on loopback (module LoginWizardTest, type FakeServer), the log
// (LogRecorder), and screens of a given size for the offscreen platform. The
// pages handed to the desktop are the host's OpenedUrls (module PaperloomTest).
#include "logrecorder.h"
#include "qmlfakeserver.h"
#include "testscreens.h"

#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

static void registerSignInTestTypes()
{
    qmlRegisterType<QmlFakeServer>("LoginWizardTest", 1, 0, "FakeServer");
    qmlRegisterSingletonType<LogRecorder>("LoginWizardTest", 1, 0, "LogRecorder",
                                          [](QQmlEngine *, QJSEngine *) { return new LogRecorder; });
    useTestScreens();
}
Q_CONSTRUCTOR_FUNCTION(registerSignInTestTypes)
