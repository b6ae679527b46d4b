/*
 * Checks and measures UTF-8 text in one forward pass over its bytes, without allocating. The two
 * counting functions look only at lead bytes, so their results hold only for text that
 * isValidUtf8() accepts.
 */
#include "language/text.h"

namespace smartquery {

bool isValidUtf8(std::string_view s) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Tested before a later byte is read, so a sequence cut off by the end is refused: a lone
        // E2 as the last byte leaves n - i = 1 against a len of 3.
        if (n - i < len)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k) {
            if (!isUtf8Continuation(p[i + k]))
                return false;
        }
        i += len;
    }
    return true;
}

std::size_t countCharacters(std::string_view s) noexcept
{
    std::size_t count = 0;
    for (char c : s) {
        if (!isUtf8Continuation(static_cast<unsigned char>(c)))
            ++count;
    }
    return count;
}

std::size_t utf16Position(std::string_view text, std::size_t byteOffset) noexcept
{
    if (byteOffset == 0 || byteOffset > text.size())
        return 0;
    if (byteOffset < text.size() && isUtf8Continuation(static_cast<unsigned char>(text[byteOffset])))
        return 0;
    std::size_t units = 0;
    for (std::size_t i = 0; i < byteOffset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isUtf8Continuation(c))
            continue;
        // A lead byte of F0 or more starts a four-byte character, which UTF-16 writes as a
        // surrogate pair. For "a" and one such character, offset 5 gives 1 + 2 = 3.
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace smartquery
