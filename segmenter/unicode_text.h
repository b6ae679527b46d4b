// UTF-8 and Unicode character helpers of the sentence splitter. Every position
// is a byte offset into UTF-8 text; the helpers never read past the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace segmenter {

// Decodes the character that starts at `pos`; `length` receives its byte
// length. Invalid or truncated sequences decode as U+FFFD of one byte, which
// never happens for the validated text the splitter works on.
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t *length = nullptr);
// Decodes the character that ends at `pos` (pos > 0); `start` receives its
// first byte.
char32_t decode_before(std::string_view text, std::size_t pos, std::size_t *start = nullptr);

inline bool is_continuation_byte(unsigned char b) { return (b & 0xC0) == 0x80; }
// Moves a byte offset back / forward to the nearest character boundary.
std::size_t floor_boundary(std::string_view text, std::size_t pos);
std::size_t ceil_boundary(std::string_view text, std::size_t pos);

bool is_valid_utf8(const char *data, std::size_t length);
std::size_t count_chars(std::string_view text);
void append_utf8(std::string &out, char32_t c);

bool is_white_space(char32_t c);
// Letter or digit: ASCII, or the Unicode Alphabetic property or a numeric
// general category.
bool is_alphanumeric(char32_t c);
bool is_lowercase(char32_t c);
bool is_alphabetic(char32_t c);
inline bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
inline bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
inline bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Full lower-case mapping of a whole string (final sigma, dotted capital I).
std::string to_lower_full(std::string_view text);
// Full upper-case mapping of one character (may be several characters).
std::string to_upper_full(char32_t c);

std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

} // namespace segmenter
