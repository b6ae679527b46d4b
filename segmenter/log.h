// Diagnostics of the splitter. The splitter is a pure core without Qt; it
// writes its rare messages (a pattern that timed out, an input rejected for an
// internal inconsistency) through this one function, to standard error unless
// the host installs a sink.
#pragma once

#include <stdexcept>
#include <string>

namespace segmenter {

using LogSink = void (*)(const char *message);
void set_log_sink(LogSink sink);
void log_message(const std::string &message);

// An inconsistency inside the splitter that ordinary input cannot reach. It is
// thrown where the rules would stop the process, caught at the function
// interface, logged there, and turned into the rejected answer: book text must
// never end the reader.
class InternalError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

} // namespace segmenter
