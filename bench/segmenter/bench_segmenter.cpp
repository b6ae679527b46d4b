// Splits the full text of Moby-Dick paragraph by paragraph, as the reader
// does, with our splitter and with ICU's sentence BreakIterator, and prints
// both rates and their ratio. Also times one 1 MB paragraph of openers that
// never close, which must stay well under a second.
//
// The book is read from the sample corpus at run time (an EPUB; its chapters
// are unpacked with `unzip -p` and reduced to paragraphs of plain text).
// Give another EPUB as the first argument, or set PAPERLOOM_BENCH_EPUB.
#include "segmenter.h"

#include <benchmark/benchmark.h>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string g_epub;
std::vector<std::string> g_paragraphs;
std::size_t g_bytes = 0;

std::string default_epub()
{
    if (const char *env = std::getenv("PAPERLOOM_BENCH_EPUB"))
        return env;
    for (const char *p : {PAPERLOOM_SOURCE_DIR "/../shared/corpus/epub/moby-dick.epub",
                          PAPERLOOM_SOURCE_DIR "/../../shared/corpus/epub/moby-dick.epub",
                          "/work/shared/corpus/epub/moby-dick.epub"}) {
        if (std::filesystem::exists(p))
            return p;
    }
    return {};
}

std::string run(const std::string &command)
{
    std::string out;
    if (FILE *f = popen(command.c_str(), "r")) {
        char buf[65536];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

void replace_all(std::string &s, const std::string &from, const std::string &to)
{
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// The chapters' text, one entry per paragraph (block element).
std::vector<std::string> load_paragraphs(const std::string &epub)
{
    std::string xhtml = run("unzip -p '" + epub + "' 'OPS/chapter_*.xhtml' 2>/dev/null");
    if (xhtml.empty())
        xhtml = run("unzip -p '" + epub + "' '*.xhtml' '*.html' 2>/dev/null");
    static const std::regex blockEnd("</(p|div|h[1-6]|li|blockquote)>|<br\\s*/?>", std::regex::icase);
    static const std::regex tag("<[^>]*>");
    std::string text = std::regex_replace(xhtml, blockEnd, "\n\n");
    text = std::regex_replace(text, tag, "");
    replace_all(text, "&amp;", "&");
    replace_all(text, "&lt;", "<");
    replace_all(text, "&gt;", ">");
    replace_all(text, "&quot;", "\"");
    replace_all(text, "&#160;", "\u00A0");
    replace_all(text, "&nbsp;", "\u00A0");
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\n\n", pos);
        if (end == std::string::npos)
            end = text.size();
        std::string para = text.substr(pos, end - pos);
        const auto first = para.find_first_not_of(" \t\r\n");
        if (first != std::string::npos) {
            para = para.substr(first, para.find_last_not_of(" \t\r\n") - first + 1);
            replace_all(para, "\n", " ");
            out.push_back(para);
        }
        pos = end + 2;
    }
    return out;
}

std::size_t split_ours(const std::string &text)
{
    const auto a = segmenter_split_sentences(reinterpret_cast<const uint8_t *>("en"), 2,
                                             reinterpret_cast<const uint8_t *>(text.data()), text.size());
    const std::size_t n = a.count;
    segmenter_free_spans(a);
    return n;
}

std::size_t split_icu(UBreakIterator *bi, UText *&ut, const std::string &text)
{
    UErrorCode status = U_ZERO_ERROR;
    ut = utext_openUTF8(ut, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(bi, ut, &status);
    std::size_t n = 0;
    for (int32_t p = ubrk_first(bi); p != UBRK_DONE; p = ubrk_next(bi))
        ++n;
    return n;
}

void BM_Segmenter_MobyDick(benchmark::State &state)
{
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string &p : g_paragraphs)
            sentences += split_ours(p);
    }
    benchmark::DoNotOptimize(sentences);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes));
}

void BM_IcuBreakIterator_MobyDick(benchmark::State &state)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *bi = ubrk_open(UBRK_SENTENCE, "en", nullptr, 0, &status);
    UText *ut = nullptr;
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string &p : g_paragraphs)
            sentences += split_icu(bi, ut, p);
    }
    benchmark::DoNotOptimize(sentences);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_bytes));
    utext_close(ut);
    ubrk_close(bi);
}

BENCHMARK(BM_Segmenter_MobyDick)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IcuBreakIterator_MobyDick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double seconds_for(const std::function<void()> &fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report_rates()
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *bi = ubrk_open(UBRK_SENTENCE, "en", nullptr, 0, &status);
    UText *ut = nullptr;
    std::size_t ours = 0, icu = 0;
    const double tOurs = seconds_for([&] {
        for (const std::string &p : g_paragraphs)
            ours += split_ours(p);
    });
    const double tIcu = seconds_for([&] {
        for (const std::string &p : g_paragraphs)
            icu += split_icu(bi, ut, p);
    });
    utext_close(ut);
    ubrk_close(bi);
    const double mb = static_cast<double>(g_bytes) / 1e6;
    std::printf("\nMoby-Dick: %zu paragraphs, %.2f MB of UTF-8\n", g_paragraphs.size(), mb);
    std::printf("  our splitter:            %8.1f MB/s  (%zu spans)\n", mb / tOurs, ours);
    std::printf("  ICU sentence BreakIterator: %6.1f MB/s  (%zu boundaries)\n", mb / tIcu, icu);
    std::printf("  ratio ours / ICU:          %6.2f\n", (mb / tOurs) / (mb / tIcu));
}

// One paragraph of 1 MB made of openers that never close (quotation marks,
// brackets, apostrophes), words and full stops.
void report_unmatched_openers()
{
    const std::string unit = "\u201C(\u00AB'[ \"word`. {<\u300C x\u2018 ";
    std::string text;
    while (text.size() < 1000000)
        text += unit;
    std::size_t spans = 0;
    const double t = seconds_for([&] { spans = split_ours(text); });
    std::printf("\n1 MB paragraph of unmatched openers: %.3f s (%zu spans) -> %s\n", t, spans,
                t < 1.0 ? "under a second" : "TOO SLOW");
}

} // namespace

int main(int argc, char **argv)
{
    g_epub = default_epub();
    if (argc > 1 && argv[1][0] != '-') {
        g_epub = argv[1];
        --argc;
        ++argv;
    }
    if (g_epub.empty() || !std::filesystem::exists(g_epub)) {
        std::fprintf(stderr, "bench_segmenter: no EPUB found (give a path or set PAPERLOOM_BENCH_EPUB)\n");
        return 1;
    }
    g_paragraphs = load_paragraphs(g_epub);
    for (const auto &p : g_paragraphs)
        g_bytes += p.size();
    report_rates();
    report_unmatched_openers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
