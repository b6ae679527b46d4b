// Splits the full text of Moby-Dick paragraph by paragraph, as the reader
// does, with our splitter and with ICU's sentence BreakIterator, and prints
// both rates and their ratio; the same for German, Russian and Italian text
// with those languages' rules. Also times one 1 MB paragraph of openers that
// never close, which must stay well under a second.
//
// The book is read from the test data at run time (an EPUB; its chapters
// are unpacked with `unzip -p` and reduced to paragraphs of plain text).
// Give another EPUB as the first argument, or set PAPERLOOM_BENCH_EPUB. The
// other languages come from the installed fortune collections
// (/usr/share/games/fortunes/{de,ru,it}); a missing one is skipped.
#include "segmenter.h"

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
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

// One text to split: its paragraphs and the language they are split as.
struct Corpus
{
    std::string name;
    std::string language;
    std::vector<std::string> paragraphs;
    // Size of all paragraphs in UTF-8 bytes, the amount of work behind every rate printed for this
    // text.
    std::size_t bytes = 0;
};

// The registered benchmarks hold pointers to these elements, so main adds every corpus before it
// registers the first one. A later push_back could move the elements and leave those pointers
// dangling.
std::vector<Corpus> g_corpora;

// The environment variable wins over the test data and is returned unchecked; main tests that the
// file exists.
std::string default_epub()
{
    if (const char *env = std::getenv("PAPERLOOM_BENCH_EPUB"))
        return env;
    // The same novel as the shared sample books', kept in the tests' data.
    const char *p = PAPERLOOM_TEST_DATA_DIR "/epub/moby-dick.epub";
    if (std::filesystem::exists(p))
        return p;
    return {};
}

// Collects the command's standard output. The exit status is not passed on, so a caller can tell a
// failure only by the output being empty or short.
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

// The search goes on behind the inserted text, so a replacement is not itself replaced: with
// "&amp;" to "&", "&amp;amp;" ends as "&amp;". `from` must not be empty, or the loop would not
// end.
void replace_all(std::string &s, const std::string &from, const std::string &to)
{
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// The chapters' text, one entry per paragraph (block element).
std::vector<std::string> load_paragraphs(const std::string &epub)
{
    // The inner quotes keep the shell from expanding the pattern, so unzip matches it against the
    // names in the archive. A book laid out differently gives no output here and falls through to
    // the wider patterns.
    std::string xhtml = run("unzip -p '" + epub + "' 'OPS/chapter_*.xhtml' 2>/dev/null");
    if (xhtml.empty())
        xhtml = run("unzip -p '" + epub + "' '*.xhtml' '*.html' 2>/dev/null");
    static const std::regex blockEnd("</(p|div|h[1-6]|li|blockquote)>|<br\\s*/?>", std::regex::icase);
    static const std::regex tag("<[^>]*>");
    // Block ends must become blank lines before the tags are removed, since afterwards nothing
    // would mark where a paragraph stops.
    std::string text = std::regex_replace(xhtml, blockEnd, "\n\n");
    text = std::regex_replace(text, tag, "");
    // Entities are decoded after the tags are gone; a "<" decoded earlier could be taken for the
    // start of a tag.
    replace_all(text, "&amp;", "&");
    replace_all(text, "&lt;", "<");
    replace_all(text, "&gt;", ">");
    replace_all(text, "&quot;", "\"");
    replace_all(text, "&#160;", "\u00A0");
    replace_all(text, "&nbsp;", "\u00A0");
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Cuts at blank lines, trims each piece, drops those that hold only white space and joins
    // wrapped lines. "One\nline\n\n  \n\nTwo" gives "One line" and "Two"; after the last piece pos
    // lies beyond the end and the loop stops.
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

// Every fortune of the collection's files, each blank-line-separated block one
// paragraph with its lines joined.
std::vector<std::string> load_fortunes(const std::filesystem::path &dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With an error code a missing folder throws nothing and yields no entries, so the result is
    // empty and add_corpus skips the language.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && ext != ".dat" && ext != ".u8")
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting gives the same sequence of paragraphs on every run.
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        FILE *f = std::fopen(file.c_str(), "r");
        if (!f)
            continue;
        std::string para;
        char line[8192];
        auto flush = [&] {
            if (!para.empty())
                out.push_back(std::move(para));
            // A moved-from string has no specified content, so it is emptied before the next
            // paragraph is gathered.
            para.clear();
        };
        while (std::fgets(line, sizeof line, f)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                l.pop_back();
            const auto first = l.find_first_not_of(" \t");
            // A line with just "%" separates two fortunes; a blank line splits paragraphs within
            // one.
            if (l == "%" || first == std::string::npos) {
                flush();
                continue;
            }
            if (!para.empty())
                para += ' ';
            para += l.substr(first);
        }
        // The last paragraph of a file may have no separator after it.
        flush();
        std::fclose(f);
    }
    return out;
}

void add_corpus(std::string name, std::string language, std::vector<std::string> paragraphs)
{
    if (paragraphs.empty()) {
        std::fprintf(stderr, "bench_segmenter: no text for %s, skipped\n", name.c_str());
        return;
    }
    Corpus c{std::move(name), std::move(language), std::move(paragraphs), 0};
    // Counted from c, because the parameter has already been moved from.
    for (const auto &p : c.paragraphs)
        c.bytes += p.size();
    g_corpora.push_back(std::move(c));
}

// Freeing the spans is part of what is timed, as a caller has to do it for every paragraph.
std::size_t split_ours(const std::string &language, const std::string &text)
{
    const auto a = segmenter_split_sentences(reinterpret_cast<const uint8_t *>(language.data()), language.size(),
                                             reinterpret_cast<const uint8_t *>(text.data()), text.size());
    const std::size_t n = a.count;
    segmenter_free_spans(a);
    return n;
}

// Counts boundaries, including the one at 0, so a text of two sentences counts 3. `ut` starts as
// null and is then reused from call to call, which spares an allocation per paragraph; the caller
// closes it after the last one.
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

void BM_Segmenter(benchmark::State &state, const Corpus *c)
{
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string &p : c->paragraphs)
            sentences += split_ours(c->language, p);
    }
    // Using the sum keeps the compiler from discarding the splitting.
    benchmark::DoNotOptimize(sentences);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
}

void BM_IcuBreakIterator(benchmark::State &state, const Corpus *c)
{
    UErrorCode status = U_ZERO_ERROR;
    // Opened once outside the loop, so loading the language's rules is not timed.
    UBreakIterator *bi = ubrk_open(UBRK_SENTENCE, c->language.c_str(), nullptr, 0, &status);
    UText *ut = nullptr;
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const std::string &p : c->paragraphs)
            sentences += split_icu(bi, ut, p);
    }
    benchmark::DoNotOptimize(sentences);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
    utext_close(ut);
    ubrk_close(bi);
}

double seconds_for(const std::function<void()> &fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Times a single pass of each splitter, separately from the registered benchmarks, which repeat
// theirs for at least two seconds. The result is a rate, so a ratio above 1 means ours is faster:
// 1.2 MB in 0.01 s is 120 MB/s.
void report_rates(const Corpus &c)
{
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator *bi = ubrk_open(UBRK_SENTENCE, c.language.c_str(), nullptr, 0, &status);
    UText *ut = nullptr;
    std::size_t ours = 0, icu = 0;
    const double tOurs = seconds_for([&] {
        for (const std::string &p : c.paragraphs)
            ours += split_ours(c.language, p);
    });
    const double tIcu = seconds_for([&] {
        for (const std::string &p : c.paragraphs)
            icu += split_icu(bi, ut, p);
    });
    utext_close(ut);
    ubrk_close(bi);
    const double mb = static_cast<double>(c.bytes) / 1e6;
    std::printf("\n%s (%s): %zu paragraphs, %.2f MB of UTF-8; %zu spans, ICU %zu boundaries\n", c.name.c_str(),
                c.language.c_str(), c.paragraphs.size(), mb, ours, icu);
    printComparison("splitting " + c.name + " (" + c.language + ")", mb / tOurs, "ICU sentence BreakIterator",
                    mb / tIcu, "MB/s");
}

// One paragraph of 1 MB made of openers that never close (quotation marks,
// brackets, apostrophes), words and full stops.
void report_unmatched_openers()
{
    // One unit is 28 bytes in UTF-8, so the loop below stops after 35715 repeats, at 1000020
    // bytes. A splitter that searched the rest of the paragraph for each missing closer would take
    // quadratic time on it.
    const std::string unit = "\u201C(\u00AB'[ \"word`. {<\u300C x\u2018 ";
    std::string text;
    while (text.size() < 1000000)
        text += unit;
    std::size_t spans = 0;
    const double t = seconds_for([&] { spans = split_ours("en", text); });
    // The verdict is just printed; it does not change the program's exit code.
    std::printf("\n1 MB paragraph of unmatched openers: %.3f s (%zu spans) -> %s\n", t, spans,
                t < 1.0 ? "under a second" : "TOO SLOW");
}

} // namespace

int main(int argc, char **argv)
{
    g_epub = default_epub();
    // A first argument without a leading dash is the book. Shifting the arguments puts it in the
    // place of the program's name, which the benchmark library does not parse as a flag: "bench
    // book.epub --benchmark_filter=X" leaves the library that one flag to read.
    if (argc > 1 && argv[1][0] != '-') {
        g_epub = argv[1];
        --argc;
        ++argv;
    }
    if (g_epub.empty() || !std::filesystem::exists(g_epub)) {
        std::fprintf(stderr, "bench_segmenter: no EPUB found (give a path or set PAPERLOOM_BENCH_EPUB)\n");
        return 1;
    }
    add_corpus("Moby-Dick", "en", load_paragraphs(g_epub));
    const std::filesystem::path fortunes = "/usr/share/games/fortunes";
    add_corpus("German fortunes", "de", load_fortunes(fortunes / "de"));
    add_corpus("Russian fortunes", "ru", load_fortunes(fortunes / "ru"));
    add_corpus("Italian fortunes", "it", load_fortunes(fortunes / "it"));
    for (const Corpus &c : g_corpora) {
        // Runs at once, before the library reads its flags, so the comparisons are printed even
        // when a filter selects no benchmark.
        report_rates(c);
        const std::string suffix = c.name == "Moby-Dick" ? "MobyDick" : c.language;
        benchmark::RegisterBenchmark(("BM_Segmenter_" + suffix).c_str(), BM_Segmenter, &c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("BM_IcuBreakIterator_" + suffix).c_str(), BM_IcuBreakIterator, &c)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    report_unmatched_openers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
