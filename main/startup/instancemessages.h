#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

#include <functional>

class KDSingleApplication;
class QGuiApplication;
class QUrl;

namespace Startup {

inline constexpr const char *UrlOption = "--url";
inline constexpr const char *ActivateMessage = "activate";

// "--url <link>" as the only two arguments gives the link's UTF-8 bytes;
// any other command line gives nothing.
QByteArray pendingUrlFromArguments(const QStringList &arguments);

// A later start: "activate", then "--url" immediately followed by the link
// when there is one. Answers whether the first instance said it took each.
bool sendToPrimaryInstance(KDSingleApplication &instance, const QByteArray &pendingUrl);

// A process that is not the first instance: its request handed over, the
// exit code of main. 0 once the first instance took the request; otherwise
// the user is told why nothing opens (a first instance that holds the lock
// and does not answer, or a lock that can be neither opened nor taken) and
// the code is 1, so that no start ends silently without a window.
int handOverToPrimaryInstance(KDSingleApplication &instance, const QByteArray &pendingUrl);

// The first instance's handling of one message from a later start.
void handleInstanceMessage(const QByteArray &message, QGuiApplication *app,
                           const std::function<void(const QUrl &)> &openUrl);

// Raises the window the user should see: the focus window, else the first
// visible top-level Quick window, else the last one.
void bringWindowToFront(QGuiApplication *app);

} // namespace Startup
