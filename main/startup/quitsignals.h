#pragma once

#include <functional>

class QObject;

namespace Startup {

// SIGTERM and SIGHUP (what a session's end or a shutdown sends first) end
// the program the way its own Quit does: `quit` runs on the GUI thread, in
// `context`'s event loop, and the program then finishes the books in
// progress and closes the library as after Quit. The signal handler itself
// only writes a byte to a pipe. Answers false when the pipe or the handlers
// cannot be set up (the signals then keep ending the program at once).
bool quitOnSignals(QObject *context, std::function<void()> quit);

} // namespace Startup
