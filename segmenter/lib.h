// Inside the function interface: language dispatch with its fallback table,
// and the cutting of long texts into chunks at paragraph breaks.
#pragma once

#include "languages/language.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace segmenter {

// Texts longer than this are split chunk by chunk.
inline constexpr std::size_t kChunkLimit = 10240;

struct Chunk
{
    std::size_t offset = 0;
    std::string_view text;
};

// The rule set for a language code (never null; unknown codes end in
// English).
std::unique_ptr<const LanguageRules> rule_set_for_language(std::string_view code);
// The same rule set, made once per process and shared.
const LanguageRules &rules_for_language(std::string_view code);
// The code's entry of the fallback table, or null.
const std::vector<std::string_view> *fallback_chain(std::string_view tag);
std::size_t fallback_table_size();
// The two-letter code whose rule set a code resolves to ("en" for English).
std::string_view resolved_language_code(std::string_view code);

std::vector<Chunk> split_into_chunks(std::string_view text);
std::vector<std::string_view> split_sentences_chunked(const LanguageRules &rules, std::string_view text);
std::vector<SpanRecord> split_segments_chunked(const LanguageRules &rules, std::string_view text);

} // namespace segmenter
