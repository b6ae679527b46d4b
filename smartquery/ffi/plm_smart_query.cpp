#include "ffi/plm_smart_query.h"
#include "ffi/answers.h"
#include "ffi/guard.h"
#include "language/text.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

using namespace smartquery;

namespace {

constexpr std::string_view BooksTarget = "books";

// The first failing argument check, in the order the caller gives them.
struct ArgumentCheck {
    std::string_view code;
    bool failed() const { return !code.empty(); }
};

// Checks a required text: null, then UTF-8.
bool checkText(const char *text, std::string_view &out, ArgumentCheck &check)
{
    if (check.failed())
        return false;
    if (!text) {
        check.code = "null_argument";
        return false;
    }
    out = std::string_view(text, std::strlen(text));
    if (!isValidUtf8(out)) {
        check.code = "invalid_utf8";
        return false;
    }
    return true;
}

void checkTarget(std::string_view target, ArgumentCheck &check)
{
    if (!check.failed() && target != BooksTarget)
        check.code = "unknown_config";
}

// The checks of the calls that take a target and one text, in their order.
ArgumentCheck checkTargetAndText(const char *target, const char *text, std::string_view &out)
{
    ArgumentCheck check;
    std::string_view t;
    checkText(target, t, check);
    checkText(text, out, check);
    checkTarget(t, check);
    return check;
}

} // namespace

extern "C" {

char *plm_smart_query_config(const char *target) noexcept
{
    return guardedAnswer(ResultKey::Config, [&] {
        ArgumentCheck check;
        std::string_view t;
        checkText(target, t, check);
        checkTarget(t, check);
        if (check.failed())
            return failureAnswer(ResultKey::Config, check.code);
        return configAnswer();
    });
}

char *plm_smart_query_tree(const char *target, const char *query, const char *now) noexcept
{
    return guardedAnswer(ResultKey::Tree, [&] {
        ArgumentCheck check;
        std::string_view t, q, n;
        checkText(target, t, check);
        checkText(query, q, check);
        if (now && !check.failed()) {
            n = std::string_view(now, std::strlen(now));
            if (!isValidUtf8(n))
                check.code = "invalid_utf8";
        }
        checkTarget(t, check);
        std::optional<DateTime> present;
        if (now && !check.failed()) {
            present = readNow(n);
            if (!present)
                check.code = "invalid_now";
        }
        if (check.failed())
            return failureAnswer(ResultKey::Tree, check.code);
        return treeAnswer(q, present);
    });
}

char *plm_smart_query_parse_filters(const char *target, const char *query) noexcept
{
    return guardedAnswer(ResultKey::Filters, [&] {
        std::string_view text;
        const ArgumentCheck check = checkTargetAndText(target, query, text);
        if (check.failed())
            return failureAnswer(ResultKey::Filters, check.code);
        return parseFiltersAnswer(text);
    });
}

char *plm_smart_query_print_filters(const char *target, const char *filters) noexcept
{
    return guardedAnswer(ResultKey::Query, [&] {
        std::string_view text;
        const ArgumentCheck check = checkTargetAndText(target, filters, text);
        if (check.failed())
            return failureAnswer(ResultKey::Query, check.code);
        return printFiltersAnswer(text);
    });
}

void plm_smart_query_free_string(char *text) noexcept
{
    if (!text || isFallbackAnswer(text))
        return;
    std::free(text);
}

const char *plm_smart_query_version(void) noexcept
{
    return "0.1.0";
}

} // extern "C"
