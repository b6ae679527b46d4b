#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/qwindowdefs.h>

class FakeService;

// Drives the built program as a person would, on the test X server: a fresh
// profile whose settings point at the fake service on loopback, the program
// started and stopped, its output read, keys and clicks sent through xdotool
// and its window grabbed and compared with committed pictures.
namespace ProgramDriver {

struct Profile
{
    QTemporaryDir home;
    QString dataHome;
};

QProcessEnvironment environment(const Profile &profile);

// A fresh profile whose settings store names the fake service's addresses,
// as a user's own configuration would. Fails the running test on error.
void prepare(Profile &profile, const FakeService &fake);

// Starts the program on the profile; fails the running test if it cannot.
void start(QProcess &app, const Profile &profile, const QStringList &arguments = {});

// Waits until the program's output holds the text, or it ends; the event
// loop runs meanwhile so that the fake service answers. `seen` gathers the
// output.
bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs);

void stop(QProcess &app);

// The id of the visible top-level window named like the program, by asking
// the X server as any tool of the desktop would; 0 when there is none.
WId visibleWindow();

// Gives the window the keyboard (and waits for it).
void focusWindow(WId window);

// xdotool key names ("Tab", "space", "ctrl+f", "Page_Down"), one after the
// other with a short pause.
void pressKeys(const QStringList &keys, int pauseMs = 150);

// Types text into whatever has the keyboard.
void typeText(const QString &text);

// A left click at a point of the window, in its own coordinates.
void click(WId window, QPoint at);

QImage grab(WId window);

// The share of pixels that differ by more than a small amount in any
// channel; 1 when the sizes differ.
double differingShare(const QImage &a, const QImage &b);

// Grabs the program's window until it matches the committed picture `name`
// (or for 30 s), keeps this run's picture and the program's output as
// artefacts, and compares within `tolerance`. PAPERLOOM_RENEW_REFERENCES=1
// writes the reference instead. Fails the running test on a mismatch.
void compareWithReference(QProcess &app, QByteArray &seen, const QString &name, double tolerance = 0.02);

} // namespace ProgramDriver
