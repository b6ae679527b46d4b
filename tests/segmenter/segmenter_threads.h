// Every rule set asked for at once from many threads, each on first use, must
// answer as one thread does. Shared by the unit test and the ThreadSanitizer
// run, so it needs nothing beyond the splitter itself.
#pragma once

#include "lib.h"

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace segmenter_threads {

// The 31 codes with rule sets of their own, and a text that reaches each one's
// word list, terminators and continuation test.
inline const std::array<std::string_view, 31> &codes()
{
    static const std::array<std::string_view, 31> c = {"am", "ar", "bg", "bn", "ca", "da", "de", "el", "en", "es", "fi",
                                                       "fr", "gu", "hi", "hy", "it", "ja", "kk", "kn", "ml", "mr", "my",
                                                       "nl", "pa", "pl", "pt", "ru", "sk", "ta", "te", "uk"};
    return c;
}

inline std::string_view sample_text()
{
    return "Dr. Smith met Prof. Ivanov, e.g. at 5 p.m. on the 1. Mai. Really?! I doubt it. "
           "\u041f\u0440\u043e\u0444. \u0418\u0432\u0430\u043d\u043e\u0432 \u0443\u043b. \u041b\u0435\u043d\u0438\u043d\u0430. "
           "\u00abStop!\u00bb, he said. Si veda l'art. Poi km/h. Fine; \u0394\u03c1. \u0391. "
           "\u0b95. \u0bae\u0bb0\u0bae\u0bcd\u0964 \u098f. \u0930\u093e\u092e\u0965 \u12d3.\u121d. \u1290\u12cd\u1362 "
           "\u0531\u0589 \u0532: \u1000\u104f \u1001\u104b \u3042\u3002 \u0442.\u0441.\u0441. \u043c\u0435\u043d.\n\n"
           "(esim. tammikuuta) 5. m\u00e1ja. Hola. bon dia. KL. Hansen. ";
}

// One answer per code: the sentence texts and the size of the word set.
inline std::vector<std::string> answers(std::size_t rotation)
{
    std::vector<std::string> out(codes().size());
    const std::string_view text = sample_text();
    for (std::size_t k = 0; k < codes().size(); ++k) {
        const std::size_t i = (k + rotation) % codes().size();
        const auto rules = segmenter::rule_set_for_language(codes()[i]);
        std::string &a = out[i];
        a += std::to_string(rules->abbreviations().size());
        for (const std::string_view s : rules->sentence_slices(text)) {
            a += '|';
            a += s;
        }
    }
    return out;
}

// Runs `threads` threads released together, each starting at another code,
// then one thread; answers the first code whose answers differ, or "".
inline std::string first_mismatch(std::size_t threads)
{
    std::vector<std::vector<std::string>> results(threads);
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            results[t] = answers(t * 2);
        });
    }
    while (ready.load() < threads)
        std::this_thread::yield();
    go.store(true);
    for (std::thread &th : pool)
        th.join();
    const std::vector<std::string> single = answers(0);
    for (const auto &r : results) {
        for (std::size_t i = 0; i < single.size(); ++i) {
            if (r[i] != single[i])
                return std::string(codes()[i]);
        }
    }
    return {};
}

} // namespace segmenter_threads
