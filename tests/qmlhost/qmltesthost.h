#pragma once

#include <QtCore/QObject>

class QQmlEngine;

// Set-up shared by every Qt Quick Test runner of the project:
// - import paths: fake modules first (PAPERLOOM_QML_FAKES, ':'-separated
//   folders), then the built plug-ins and the compiled-in modules;
// - the locale pinned to en_US, so numbers, dates and dialog button order
//   do not follow the machine;
// - the Paperloom style with Basic as its fallback;
// - the fonts the program ships, so metrics match the program's;
// - a recording image provider, "image://recording/<id>", whose requests
//   tests read through the singleton ImageRequests of module PaperloomTest;
// - LoopbackServer of module PaperloomTest, which counts what reaches it;
// - a recorder of the URLs handed to the desktop (OpenedUrls), so that no
//   test starts a browser, and TestLocale to run under another default locale;
// - ScriptableTtsEngine, a speech engine that records its calls and answers
//   on command, for the model controller's providers;
// - AccessibleProbe, what Qt's accessibility interface reports of an item
//   (its states and its place on the screen).
class PaperloomQmlTestSetup : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
};
