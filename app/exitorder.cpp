#include "exitorder.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Stop
{
    const ExitOrder::StoppedBeforeStaticsGo *owner;
    std::function<void()> stop;
};

// Never destroyed: read by the exit handlers, which run among the statics'
// destructors.
std::mutex &stopsMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::vector<Stop> &stops()
{
    static auto *list = new std::vector<Stop>;
    return *list;
}

// One handler for each stop made, registered as it was made and so run
// before whatever was made until then is torn down; the first to run stops
// every thread still running, the latest made first.
void stopEveryRunning()
{
    std::vector<Stop> running;
    {
        std::lock_guard lock(stopsMutex());
        running.swap(stops());
    }
    for (auto stop = running.rbegin(); stop != running.rend(); ++stop)
        stop->stop();
}

} // namespace

namespace ExitOrder {

StoppedBeforeStaticsGo::StoppedBeforeStaticsGo(std::function<void()> stop)
{
    {
        std::lock_guard lock(stopsMutex());
        stops().push_back({this, std::move(stop)});
    }
    std::atexit(stopEveryRunning);
}

StoppedBeforeStaticsGo::~StoppedBeforeStaticsGo()
{
    std::lock_guard lock(stopsMutex());
    auto &list = stops();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Stop &stop) { return stop.owner == this; }),
               list.end());
}

} // namespace ExitOrder
