#pragma once
// The guard that keeps every failure inside the plain functions: an
// exception becomes an "internal_error" answer, logged with the stack where
// it was thrown, and an answer that cannot be allocated becomes a static
// fallback text that plm_smart_query_free_string() recognises.

#include <exception>
#include <string>
#include <string_view>

namespace smartquery {

// The result keys of the four query functions; each has its own fallback.
enum class ResultKey { Config, Tree, Filters, Query };

// Thrown for broken invariants of the core; carries the stack of its throw.
[[noreturn]] void raiseInternalFault(const char *what);

// Where "internal_error" reports go; stderr unless replaced (tests).
using FaultLogger = void (*)(std::string_view report);
FaultLogger setFaultLogger(FaultLogger logger) noexcept;

// The answer for an argument or internal failure: {"code": code} in
// "errors" and the result key null.
std::string failureAnswer(ResultKey key, std::string_view code);

// Hands an answer over as a malloc'ed NUL-terminated text; when that cannot
// be allocated, the "internal_error" answer or at worst the static fallback.
char *handOverAnswer(ResultKey key, const std::string &answer) noexcept;

// Logs the exception with the stack where it was thrown and gives the
// "internal_error" answer.
char *internalErrorAnswer(ResultKey key, std::exception_ptr error) noexcept;

// Runs work(), which gives the answer text, and hands the answer over;
// never throws, never returns null.
template<typename Work>
char *guardedAnswer(ResultKey key, Work &&work) noexcept
{
    try {
        return handOverAnswer(key, work());
    } catch (...) {
        return internalErrorAnswer(key, std::current_exception());
    }
}

// The static text handed out when even the failure answer cannot be made.
const char *fallbackAnswer(ResultKey key) noexcept;
bool isFallbackAnswer(const char *text) noexcept;

} // namespace smartquery
