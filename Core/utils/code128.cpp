/*
 * Turns printable ASCII text into a Code 128 bar pattern. symbols() picks the start set and hands
 * over to encodeC() or encodeAB(), which call each other when the set changes and append to one
 * shared list. modules() adds the check symbol and draws the values from the pattern table. The
 * inner functions rely on symbols() having refused characters outside 32 to 126 first.
 */
#include "code128.h"

namespace {

// The 11-module patterns of symbol values 0 to 105, as bits read from the left.
constexpr unsigned short kPatterns[106] = {
    0b11011001100, 0b11001101100, 0b11001100110, 0b10010011000, 0b10010001100, 0b10001001100,
    0b10011001000, 0b10011000100, 0b10001100100, 0b11001001000, 0b11001000100, 0b11000100100,
    0b10110011100, 0b10011011100, 0b10011001110, 0b10111001100, 0b10011101100, 0b10011100110,
    0b11001110010, 0b11001011100, 0b11001001110, 0b11011100100, 0b11001110100, 0b11101101110,
    0b11101001100, 0b11100101100, 0b11100100110, 0b11101100100, 0b11100110100, 0b11100110010,
    0b11011011000, 0b11011000110, 0b11000110110, 0b10100011000, 0b10001011000, 0b10001000110,
    0b10110001000, 0b10001101000, 0b10001100010, 0b11010001000, 0b11000101000, 0b11000100010,
    0b10110111000, 0b10110001110, 0b10001101110, 0b10111011000, 0b10111000110, 0b10001110110,
    0b11101110110, 0b11010001110, 0b11000101110, 0b11011101000, 0b11011100010, 0b11011101110,
    0b11101011000, 0b11101000110, 0b11100010110, 0b11101101000, 0b11101100010, 0b11100011010,
    0b11101111010, 0b11001000010, 0b11110001010, 0b10100110000, 0b10100001100, 0b10010110000,
    0b10010000110, 0b10000101100, 0b10000100110, 0b10110010000, 0b10110000100, 0b10011010000,
    0b10011000010, 0b10000110100, 0b10000110010, 0b11000010010, 0b11001010000, 0b11110111010,
    0b11000010100, 0b10001111010, 0b10100111100, 0b10010111100, 0b10010011110, 0b10111100100,
    0b10011110100, 0b10011110010, 0b11110100100, 0b11110010100, 0b11110010010, 0b11011011110,
    0b11011110110, 0b11110110110, 0b10101111000, 0b10100011110, 0b10001011110, 0b10111101000,
    0b10111100010, 0b11110101000, 0b11110100010, 0b10111011110, 0b10111101110, 0b11101011110,
    0b11110101110, 0b11010000100, 0b11010010000, 0b11010011100,
};
constexpr const char kStop[] = "1100011101011";

// The meaning of a value depends on the set it is read in: within set C, 99 is the digit pair 99.
// From set C the others are entered with 100 and 101, which no digit pair reaches.
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kStartB = 104;
constexpr int kStartC = 105;

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

qsizetype digitRun(const QString &text, qsizetype from)
{
    qsizetype n = 0;
    while (from + n < text.size() && isDigit(text.at(from + n)))
        ++n;
    return n;
}

void encodeC(const QString &text, qsizetype from, QList<int> &out);

// Set A or B from `from`: one symbol per character, switching to set C at the
// first later position followed by an even run of at least four digits.
void encodeAB(const QString &text, qsizetype from, QList<int> &out)
{
    // An odd run leaves its first digit to the present set: in "A12345" the run at 1 has five
    // digits, at 2 four, so the result is 104, 33, 17, 99, 23, 45. Starting past from means each
    // hand-over has consumed at least one character.
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        const qsizetype run = digitRun(text, i);
        if (run >= 4 && run % 2 == 0) {
            for (qsizetype k = from; k < i; ++k)
                out.append(text.at(k).unicode() - 32);
            out.append(kCodeC);
            encodeC(text, i, out);
            return;
        }
    }
    for (qsizetype k = from; k < text.size(); ++k)
        out.append(text.at(k).unicode() - 32);
}

// Takes digits in pairs, then hands the rest to set A or B. A last single digit goes there too, so
// "123" gives 105, 12, 101, 19.
void encodeC(const QString &text, qsizetype from, QList<int> &out)
{
    qsizetype i = from;
    while (i + 1 < text.size() && isDigit(text.at(i)) && isDigit(text.at(i + 1))) {
        out.append((text.at(i).unicode() - '0') * 10 + (text.at(i + 1).unicode() - '0'));
        i += 2;
    }
    if (i >= text.size())
        return;
    // Set A has no lower-case letters, so it is chosen only when the whole rest of the text stays
    // at 95 or below. A and B agree on 32 to 95, so encodeAB() needs just one formula, code minus
    // 32.
    bool fitsA = true;
    for (qsizetype k = i; k < text.size(); ++k)
        fitsA = fitsA && text.at(k).unicode() <= 95;
    out.append(fitsA ? kCodeA : kCodeB);
    encodeAB(text, i, out);
}

} // namespace

namespace Code128 {

QList<int> symbols(const QString &text)
{
    if (text.isEmpty())
        return {};
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 126)
            return {};
    }
    QList<int> out;
    if (text.size() >= 2 && isDigit(text.at(0)) && isDigit(text.at(1))) {
        out.append(kStartC);
        encodeC(text, 0, out);
    } else {
        out.append(kStartB);
        encodeAB(text, 0, out);
    }
    return out;
}

QString modules(const QString &text)
{
    const QList<int> values = symbols(text);
    if (values.isEmpty())
        return {};
    // Reduced as it goes, so no length of text can overflow the sum.
    int check = values.first() % 103;
    // The start symbol counts once and each later value is weighted by its position: "A" gives 104
    // + 1 * 33 = 137, and 137 mod 103 = 34.
    for (qsizetype pos = 1; pos < values.size(); ++pos)
        check = int((check + qint64(values.at(pos)) * (pos % 103)) % 103);

    QString result;
    // Eleven modules for each value and for the check symbol, and 13 for the stop: 46 for "A".
    result.reserve(11 * (values.size() + 1) + 13);
    const auto draw = [&result](int value) {
        for (int bit = 10; bit >= 0; --bit)
            result.append((kPatterns[value] >> bit) & 1 ? QLatin1Char('1') : QLatin1Char('0'));
    };
    for (const int v : values)
        draw(v);
    draw(check);
    result.append(QLatin1String(kStop));
    return result;
}

} // namespace Code128
