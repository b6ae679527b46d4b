#pragma once

#include <functional>

// A program ended by exit() rather than by returning from its event loop (Qt
// ends it so when the X connection breaks) destroys its statics in the
// reverse order they were made, and runs nothing of main's own quitting. A
// worker thread's owner that is a static (the PDF store, the data store) then
// stops its thread late: the libraries the thread used made their statics
// after the owner, on the thread, and were torn down first, so freeing its
// documents or closing its database there aborted or crashed the program.
namespace ExitOrder {

// Made by a worker thread once the libraries it uses have made their
// statics, and kept for as long as it runs: should the program be ended by
// exit() meanwhile, `stop` is called (on the thread calling exit) before
// anything made up to then is torn down. Every such stop runs then, the
// latest made first. Gone with the thread: a thread that ended has nothing
// to stop.
class StoppedBeforeStaticsGo
{
public:
    explicit StoppedBeforeStaticsGo(std::function<void()> stop);
    ~StoppedBeforeStaticsGo();
    StoppedBeforeStaticsGo(const StoppedBeforeStaticsGo &) = delete;
    StoppedBeforeStaticsGo &operator=(const StoppedBeforeStaticsGo &) = delete;
};

} // namespace ExitOrder
