/*
 * Hands each message to the host's sink, or to standard error when there is none.
 */
#include "log.h"

#include <atomic>
#include <cstdio>

namespace segmenter {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void set_log_sink(LogSink sink)
{
    g_sink.store(sink);
}

void log_message(const std::string &message)
{
    // Loaded once, so a sink removed meanwhile cannot be called as null.
    if (const LogSink sink = g_sink.load()) {
        sink(message.c_str());
        return;
    }
    std::fprintf(stderr, "paperloom.segmenter: %s\n", message.c_str());
}

} // namespace segmenter
