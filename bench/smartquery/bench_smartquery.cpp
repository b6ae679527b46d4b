// Trees per second of the query core's tree call over a set of realistic
// smart queries, beside a general JSON parser reading the same answers back
// (the work the bridge does with every answer), and their ratio.

#include "ffi/plm_smart_query.h"

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The benchmarks below share this list, and its order matters: BM_CoreFilterRoundTrip takes only
// the first entry, so putting another query in front changes what that benchmark measures.
const std::vector<std::string> &queries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> list = {
        "tags:(sci-fi, fantasy) and progress:>50 and not shelves:*",
        "added:>\"3 weeks ago\" last_read:<yesterday",
        "authors:\"Ursula K. Le Guin\" or authors:\"Iain M. Banks\"",
        "not lists:completed and progress:<90 and file_size:<\"20 MB\"",
        "published:\"last march\" or published:2023-12-31 or published:\"next friday at 9am\"",
        "title:\"the \\\"best\\\" of\" summary:* highlights_count:>=3",
        "(tags:history or categories:(biography, memoir)) language:en not format:pdf",
        "series:* and not friend_lists:(\"book club\", family) added:\"this month\"",
        "Bookshelves:(\"to read\", favourites) privacy:public types:book publisher_name:*",
        "last_read:\"last 6 months\" and (progress:>0 and progress:<100)",
    };
    return list;
}

// A fixed time, so that relative dates such as "yesterday" are worked out from the same moment in
// each run, and in both tree benchmarks.
constexpr const char *Now = "2024-03-15T10:20:30";

void BM_CoreTrees(benchmark::State &state)
{
    std::size_t trees = 0;
    for (auto _ : state) {
        for (const std::string &q : queries()) {
            char *answer = plm_smart_query_tree("books", q.c_str(), Now);
            benchmark::DoNotOptimize(answer);
            // The string goes back through the core's own free function, inside the timed loop, so
            // the rate includes releasing it.
            plm_smart_query_free_string(answer);
            ++trees;
        }
    }
    // kIsRate makes the library divide the count by the elapsed time: 1,000 passes over the 10
    // queries in 0.5 s give 20,000. RateReporter looks the counter up by this exact name.
    state.counters["trees_per_second"] = benchmark::Counter(double(trees), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreTrees);

void BM_PeerJsonReadsTrees(benchmark::State &state)
{
    // Filled before the timed loop, so that only the parsing is measured and not the core's work.
    std::vector<std::string> answers;
    for (const std::string &q : queries()) {
        char *answer = plm_smart_query_tree("books", q.c_str(), Now);
        answers.emplace_back(answer);
        plm_smart_query_free_string(answer);
    }
    std::size_t trees = 0;
    for (auto _ : state) {
        for (const std::string &a : answers) {
            auto doc = nlohmann::json::parse(a);
            benchmark::DoNotOptimize(doc);
            ++trees;
        }
    }
    state.counters["trees_per_second"] = benchmark::Counter(double(trees), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerJsonReadsTrees);

void BM_CoreFilterRoundTrip(benchmark::State &state)
{
    // One query, so one pass of the loop is one trip.
    const std::string query = queries().front();
    std::size_t trips = 0;
    for (auto _ : state) {
        char *filters = plm_smart_query_parse_filters("books", query.c_str());
        const auto doc = nlohmann::json::parse(filters);
        // The parsed document holds its own copy of the text's values, so the string can go before
        // they are printed below.
        plm_smart_query_free_string(filters);
        char *printed = plm_smart_query_print_filters("books", doc["filters"].dump().c_str());
        benchmark::DoNotOptimize(printed);
        plm_smart_query_free_string(printed);
        ++trips;
    }
    // Under its own counter name, this rate stays out of RateReporter's map.
    state.counters["round_trips_per_second"] = benchmark::Counter(double(trips), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CoreFilterRoundTrip);

// Keeps the rates so that the ratio can be printed after the table.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;

    // The base class prints the table; the counters arrive already divided by time, so the stored
    // value is per second.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("trees_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second.value;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The key must equal the benchmark's reported name; one left out by a filter reads as 0, since
    // operator[] inserts a zero.
    const double core = reporter.rates["BM_CoreTrees"];
    const double peer = reporter.rates["BM_PeerJsonReadsTrees"];
    printComparison("query trees over " + std::to_string(queries().size()) + " queries", core,
                    "JSON parser reading the answers", peer, "trees/s");
    benchmark::Shutdown();
    return 0;
}
