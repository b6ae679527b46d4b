/*
 * Decodes, checks and classifies UTF-8 text by byte offset. The decoders turn a malformed byte
 * into U+FFFD of length 1, and decode_at reports length 0 only at or past the end, so loops built
 * on them keep moving. Character properties beyond ASCII and full case mapping come from ICU. The
 * trims return views into the caller's text and are valid no longer than it.
 */
#include "unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace segmenter {

char32_t decode_at(std::string_view text, std::size_t pos, std::size_t *length)
{
    const auto *s = reinterpret_cast<const uint8_t *>(text.data());
    const auto n = static_cast<int32_t>(text.size() < INT32_MAX ? text.size() : INT32_MAX);
    if (pos >= text.size()) {
        if (length)
            *length = 0;
        return 0;
    }
    const unsigned char b = s[pos];
    if (b < 0x80) {
        if (length)
            *length = 1;
        return b;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        // ICU's macros take 32-bit offsets: decode from a local window.
        return decode_at(text.substr(pos, 4), 0, length);
    }
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) {
        if (length)
            *length = 1;
        return 0xFFFD;
    }
    if (length)
        *length = static_cast<std::size_t>(i) - pos;
    return static_cast<char32_t>(c);
}

// Steps back over continuation bytes, four bytes at most, to a lead byte and decodes forward from
// it. Needs `pos` between 1 and the text's size, as the loop in trim_end_white_space ensures.
char32_t decode_before(std::string_view text, std::size_t pos, std::size_t *start)
{
    std::size_t s = pos;
    while (s > 0 && pos - s < 4) {
        --s;
        if (!is_continuation_byte(static_cast<unsigned char>(text[s])))
            break;
    }
    if (start)
        *start = s;
    std::size_t len = 0;
    const char32_t c = decode_at(text, s, &len);
    // The sequence must end exactly at `pos`. In the bytes 61 80 with `pos` 2 the walk reaches 61,
    // whose length of 1 ends at 1, so only the stray byte is reported, with start 1.
    if (s + len != pos) {
        if (start)
            *start = pos - 1;
        return 0xFFFD;
    }
    return c;
}

// Moves an offset inside a character back to its lead byte: in "éa" offset 1 becomes 0, while
// ceil_boundary gives 2. Offsets past the end become the size in both.
std::size_t floor_boundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    while (pos > 0 && is_continuation_byte(static_cast<unsigned char>(text[pos])))
        --pos;
    return pos;
}

std::size_t ceil_boundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    while (pos < text.size() && is_continuation_byte(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos;
}

bool is_valid_utf8(const char *data, std::size_t length)
{
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t need;
        char32_t c;
        // C0 and C1 could only begin overlong two-byte forms, and F5 and above would exceed
        // U+10FFFF, so no branch takes them.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // `i` is below `length`, so the subtraction cannot wrap; `need` bytes must follow the lead
        // byte.
        if (length - i <= need)
            return false;
        for (std::size_t k = 1; k <= need; ++k) {
            if (!is_continuation_byte(s[i + k]))
                return false;
            // Each byte adds six bits. The test after the loop then refuses E0 80 80 (value 0), ED
            // A0 80 (D800) and F4 90 80 80 (110000).
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((need == 2 && c < 0x800) || (need == 3 && (c < 0x10000 || c > 0x10FFFF))
            || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += need + 1;
    }
    return true;
}

// Each character has one byte that is not a continuation byte, so in valid UTF-8 "é!" gives 2 from
// 3 bytes.
std::size_t count_chars(std::string_view text)
{
    std::size_t n = 0;
    for (const char ch : text)
        n += !is_continuation_byte(static_cast<unsigned char>(ch));
    return n;
}

void append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC here.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_white_space(char32_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    // Here U+00A0, the no-break space, counts as white space.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_alphanumeric(char32_t c)
{
    if (c < 0x80)
        return is_ascii_digit(c) || is_ascii_lower(c) || is_ascii_upper(c);
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return true;
    // Numbers of every kind count, not only decimal digits: ½ has the category No and passes.
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
}

bool is_alphabetic(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_lowercase(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

std::string to_lower_full(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: no Turkish or Lithuanian tailoring, so U+0130 becomes
    // "i" + U+0307 and a word-final capital sigma becomes U+03C2.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                              sink, nullptr, status);
    // On an ICU error the text comes back unchanged, so a failure looks like text without upper
    // case.
    if (U_FAILURE(status))
        return std::string(text);
    return out;
}

// Returns a string because one character may map to several: ß gives "SS".
std::string to_upper_full(char32_t c)
{
    std::string in;
    append_utf8(in, c);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(in.data(), static_cast<int32_t>(in.size())), sink,
                              nullptr, status);
    if (U_FAILURE(status))
        return in;
    return out;
}

std::string_view trim_start_white_space(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        const char32_t c = decode_at(text, i, &len);
        // A malformed byte decodes to U+FFFD, which is not white space, and so stops the trim.
        if (!is_white_space(c))
            break;
        i += len;
    }
    return text.substr(i);
}

std::string_view trim_end_white_space(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = 0;
        const char32_t c = decode_before(text, end, &start);
        if (!is_white_space(c))
            break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text)
{
    return trim_end_white_space(trim_start_white_space(text));
}

} // namespace segmenter
