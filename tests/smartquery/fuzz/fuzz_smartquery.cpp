// libFuzzer target over the three functions that take text: the tree, the
// filter list of a query and the printing of a filter list. Every answer
// must be a JSON object with an "errors" array and its result key; answers
// that succeed must also survive their round trips.
//
// Input: the first byte picks the function, the rest (up to a NUL) is the
// text handed to it.

#include "ffi/plm_smart_query.h"
#include "language/printer.h"
#include "language/text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using json = nlohmann::json;

namespace {

[[noreturn]] void broken(const char *what, const std::string &detail)
{
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

json answerOf(char *text, const char *key)
{
    if (!text)
        broken("null answer", key);
    const std::string copy(text);
    plm_smart_query_free_string(text);
    json j = json::parse(copy, nullptr, false);
    if (!j.is_object() || j.size() != 2 || !j.contains("errors") || !j["errors"].is_array() || !j.contains(key))
        broken("answer of the wrong shape", copy);
    for (const json &e : j["errors"]) {
        if (!e.is_object() || !e.contains("code") || !e["code"].is_string())
            broken("error record of the wrong shape", copy);
    }
    return j;
}

bool blankOnly(const std::string &s)
{
    for (char c : s) {
        if (!smartquery::isTrimBlank(c))
            return false;
    }
    return true;
}

void checkPrintParse(const std::string &text)
{
    using namespace smartquery;
    const ParseResult r = parseQuery(text);
    const auto *pq = std::get_if<ParsedQuery>(&r);
    if (!pq || validateQuery(pq->root))
        return;
    const std::string printed = printQuery(pq->root);
    if (countCharacters(printed) > MaxQueryCharacters)
        return;
    const ParseResult again = parseQuery(printed);
    const auto *pq2 = std::get_if<ParsedQuery>(&again);
    if (!pq2 || !(pq2->root == pq->root))
        broken("printed query does not parse back to the same tree", text + "\n" + printed);
}

void checkFiltersRoundTrip(const json &filters, const std::string &text)
{
    for (const json &f : filters) {
        for (const json &v : f["values"]) {
            if (blankOnly(v.get<std::string>()))
                return; // blank values print nothing, by design
        }
    }
    const json printed = answerOf(plm_smart_query_print_filters("books", filters.dump().c_str()), "query");
    if (!printed["errors"].empty()) {
        if (printed["errors"].size() == 1 && printed["errors"][0]["code"] == "query_too_long")
            return;
        broken("filters of a query do not print", text + "\n" + printed.dump());
    }
    const std::string query = printed["query"].get<std::string>();
    const json back = answerOf(plm_smart_query_parse_filters("books", query.c_str()), "filters");
    if (back["filters"] != filters)
        broken("filters -> query -> filters differ", text + "\n" + query + "\n" + back.dump());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text.resize(std::char_traits<char>::length(text.c_str()));
    const bool utf8 = smartquery::isValidUtf8(text);

    switch (selector % 4) {
    case 0:
    case 1: {
        const char *now = selector % 4 == 1 ? "2024-03-15T10:20:30" : nullptr;
        const json j = answerOf(plm_smart_query_tree("books", text.c_str(), now), "tree");
        // A query that does not parse has exactly one error, with its place.
        if (utf8 && j["tree"].is_null()
            && (j["errors"].size() != 1 || !j["errors"][0].contains("start") || !j["errors"][0].contains("end")))
            broken("no tree, but not one parse error", text);
        if (utf8)
            checkPrintParse(text);
        break;
    }
    case 2: {
        const json j = answerOf(plm_smart_query_parse_filters("books", text.c_str()), "filters");
        if (j["filters"].is_array() && !j["errors"].empty())
            broken("filters with errors", text);
        if (j["filters"].is_array())
            checkFiltersRoundTrip(j["filters"], text);
        break;
    }
    case 3: {
        const json j = answerOf(plm_smart_query_print_filters("books", text.c_str()), "query");
        if (j["query"].is_string() && utf8) {
            // What was printed reads back without parse errors.
            const std::string q = j["query"].get<std::string>();
            if (!q.empty()) {
                const json t = answerOf(plm_smart_query_tree("books", q.c_str(), nullptr), "tree");
                if (t["tree"].is_null())
                    broken("printed filters do not parse", text + "\n" + q);
            }
        }
        break;
    }
    }
    return 0;
}
