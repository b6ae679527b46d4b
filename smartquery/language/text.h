#pragma once
// Byte-level helpers shared by the reader, the term check and the date reader.
// Everything here is ASCII-only on purpose: the query language folds case for
// ASCII letters alone, and nothing may depend on the process locale.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace smartquery {

// Blanks of the query language: tab, line feed, vertical tab, form feed,
// carriage return and space.
constexpr bool isBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The blanks used for trimming numbers and splitting date words: like
// isBlank() but without vertical tab.
constexpr bool isTrimBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool isWordChar(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

constexpr char asciiLower(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline std::string asciiLowered(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = asciiLower(c);
    return out;
}

// Same length, equal once ASCII capitals are folded; other bytes must match.
constexpr bool equalsAsciiNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

constexpr std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && isTrimBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrimBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr bool allDigits(std::string_view s) noexcept
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Length of the UTF-8 sequence that starts with this byte (1 for a stray
// continuation byte, so that a walk always moves on).
constexpr std::size_t utf8SequenceLength(unsigned char lead) noexcept
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

constexpr bool isUtf8Continuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) noexcept;

// Number of Unicode scalar values of valid UTF-8 text.
std::size_t countCharacters(std::string_view s) noexcept;

// UTF-16 position of a byte offset: the characters before it, those above
// U+FFFF counting twice. An offset inside a character or past the end gives 0.
std::size_t utf16Position(std::string_view text, std::size_t byteOffset) noexcept;

} // namespace smartquery
