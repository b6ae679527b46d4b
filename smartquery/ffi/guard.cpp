#include "ffi/guard.h"

#include <boost/stacktrace.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
#include <stdexcept>

namespace smartquery {

namespace {

// Never written: the free function recognises them by address.
char FallbackConfig[] = R"({"config":null,"errors":[{"code":"internal_error"}]})";
char FallbackTree[] = R"({"errors":[{"code":"internal_error"}],"tree":null})";
char FallbackFilters[] = R"({"errors":[{"code":"internal_error"}],"filters":null})";
char FallbackQuery[] = R"({"errors":[{"code":"internal_error"}],"query":null})";

class InternalFault : public std::logic_error
{
public:
    explicit InternalFault(const char *what)
        : std::logic_error(what), trace(boost::stacktrace::stacktrace())
    {}
    boost::stacktrace::stacktrace trace;
};

void logToStderr(std::string_view report)
{
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::atomic<FaultLogger> g_logger{&logToStderr};

std::string_view keyName(ResultKey key)
{
    switch (key) {
    case ResultKey::Config: return "config";
    case ResultKey::Tree: return "tree";
    case ResultKey::Filters: return "filters";
    case ResultKey::Query: return "query";
    }
    return "query";
}

char *handOver(const std::string &text) noexcept
{
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

void report(std::string_view what, const boost::stacktrace::stacktrace *thrownAt) noexcept
{
    try {
        std::ostringstream s;
        s << "smart query core: internal error: " << what << '\n';
        if (thrownAt) {
            s << "thrown at:\n" << *thrownAt;
        } else {
            // Thrown outside the core's own code (the standard library or
            // the JSON library): the stack of the guard is the closest.
            s << "caught at:\n" << boost::stacktrace::stacktrace();
        }
        g_logger.load()(s.str());
    } catch (...) {
        // Logging is best effort; the answer still goes out.
    }
}

} // namespace

void raiseInternalFault(const char *what)
{
    throw InternalFault(what);
}

FaultLogger setFaultLogger(FaultLogger logger) noexcept
{
    return g_logger.exchange(logger ? logger : &logToStderr);
}

std::string failureAnswer(ResultKey key, std::string_view code)
{
    std::string errors = R"("errors":[{"code":")";
    errors.append(code);
    errors.append(R"("}])");
    const std::string result = '"' + std::string(keyName(key)) + "\":null";
    // "config" sorts before "errors", the other keys after it.
    if (key == ResultKey::Config)
        return '{' + result + ',' + errors + '}';
    return '{' + errors + ',' + result + '}';
}

const char *fallbackAnswer(ResultKey key) noexcept
{
    switch (key) {
    case ResultKey::Config: return FallbackConfig;
    case ResultKey::Tree: return FallbackTree;
    case ResultKey::Filters: return FallbackFilters;
    case ResultKey::Query: return FallbackQuery;
    }
    return FallbackQuery;
}

bool isFallbackAnswer(const char *text) noexcept
{
    return text == FallbackConfig || text == FallbackTree || text == FallbackFilters
        || text == FallbackQuery;
}

char *handOverAnswer(ResultKey key, const std::string &answer) noexcept
{
    if (char *out = handOver(answer))
        return out;
    try {
        if (char *out = handOver(failureAnswer(key, "internal_error")))
            return out;
    } catch (...) {
    }
    return const_cast<char *>(fallbackAnswer(key));
}

char *internalErrorAnswer(ResultKey key, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const InternalFault &fault) {
        report(fault.what(), &fault.trace);
    } catch (const std::exception &e) {
        report(e.what(), nullptr);
    } catch (...) {
        report("unknown exception", nullptr);
    }
    try {
        return handOverAnswer(key, failureAnswer(key, "internal_error"));
    } catch (...) {
    }
    return const_cast<char *>(fallbackAnswer(key));
}

} // namespace smartquery
