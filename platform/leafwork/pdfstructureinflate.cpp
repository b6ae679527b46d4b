// Inflating and filters: a zlib stream inflated within a limit, or only
// measured through layers of deflate; the filters a dictionary names, and
// the most they could make of a stream's bytes.
// Takes: a stream's bytes and its dictionary, as written or as qpdf parsed
// it. Gives: inflateInto(), inflatedSize(), filterNames(), plainFlate(),
// filterChainOf(), largestDecodedSize().

#include "pdfstructure_p.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Leafwork::StructureCheck {

// Inflates a zlib stream into at most `limit` bytes. A stream cut short
// gives what it has, as PDF readers take it.
Inflated inflateInto(QByteArrayView data, qint64 limit, QByteArray &out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Inflated::NotZlib;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    char chunk[16384];
    Inflated answer = Inflated::Whole;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        if (produced > limit - out.size()) {
            answer = Inflated::TooLarge;
            break;
        }
        out.append(chunk, produced);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_OK)
            continue;
        // The data ended early or went bad: what came out of it stands.
        if (out.isEmpty())
            answer = Inflated::NotZlib;
        break;
    }
    inflateEnd(&stream);
    return answer;
}

QList<QByteArrayView> filterNames(QByteArrayView dictionary)
{
    QList<QByteArrayView> names;
    const qsizetype filterAt = dictionary.indexOf("/Filter");
    if (filterAt < 0)
        return names;
    qsizetype i = filterAt + 7;
    while (i < dictionary.size() && isSpace(dictionary[i]))
        ++i;
    const bool array = i < dictionary.size() && dictionary[i] == '[';
    for (qsizetype j = array ? i + 1 : i; j < dictionary.size() && names.size() <= kMaxFilters;) {
        while (j < dictionary.size() && isSpace(dictionary[j]))
            ++j;
        if (j >= dictionary.size() || dictionary[j] != '/')
            break;
        qsizetype k = j + 1;
        while (k < dictionary.size() && !isSpace(dictionary[k]) && !QByteArrayView("/[]<>()").contains(dictionary[k]))
            ++k;
        names.append(dictionary.sliced(j, k - j));
        j = k;
        if (!array)
            break;
    }
    return names;
}

namespace {

bool isDeflate(QByteArrayView name)
{
    return name == "/FlateDecode" || name == "/Fl";
}

} // namespace

// Whether an object stream's dictionary names exactly one filter, Flate,
// without a predictor: the only encoding besides none that is checked.
bool plainFlate(QByteArrayView dictionary)
{
    const QList<QByteArrayView> names = filterNames(dictionary);
    return names.size() == 1 && isDeflate(names.first()) && integerEntry(dictionary, "/Predictor") <= 1;
}

namespace {

constexpr qint64 kDeflateGrowth = 1032;       // deflate packs at most 1032 bytes into one
constexpr qint64 kSaturated = qint64(1) << 62;

qint64 saturatedProduct(qint64 a, qint64 b)
{
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

} // namespace

FilterChain filterChainOf(const QList<QByteArrayView> &names)
{
    FilterChain chain;
    chain.tooLong = names.size() > kMaxFilters;
    for (const QByteArrayView name : names) {
        if (isDeflate(name))
            ++chain.deflateLayers;
        else if (name == "/LZWDecode" || name == "/LZW")
            chain.growth = saturatedProduct(chain.growth, 4096);   // a code of 9 bits or more, a string of 4096 bytes
        else if (name == "/RunLengthDecode" || name == "/RL")
            chain.growth = saturatedProduct(chain.growth, 64);     // two bytes, 128 out
        else if (name == "/ASCII85Decode" || name == "/A85")
            chain.growth = saturatedProduct(chain.growth, 4);      // "z", four zero bytes
    }
    return chain;
}

qint64 largestDecodedSize(qint64 raw, const FilterChain &chain)
{
    qint64 size = saturatedProduct(raw, chain.growth);
    for (int i = 0; i < chain.deflateLayers; ++i)
        size = saturatedProduct(size, kDeflateGrowth);
    return size;
}

// The size of `data` inflated `layers` times over (one at least), each layer
// feeding the next, nothing kept: nullopt once it would pass `limit`. A
// layer whose data ends early or goes bad gives what came out of it, as
// readers take it.
std::optional<qint64> inflatedSize(QByteArrayView data, int layers, qint64 limit)
{
    struct Layer
    {
        z_stream stream{};
        bool done = false;
        std::vector<char> out = std::vector<char>(16384);
    };
    std::vector<Layer> chain(size_t(std::max(layers, 1)));
    for (Layer &layer : chain) {
        if (inflateInit(&layer.stream) != Z_OK)
            layer.done = true;
    }
    qint64 total = 0;
    // Every layer's output counts against time, not only the last one's.
    qint64 work = 0;
    const qint64 workLimit = saturatedProduct(std::max<qint64>(limit, 1), 4);
    bool over = false;
    const std::function<void(size_t, const char *, qsizetype)> feed = [&](size_t level, const char *in, qsizetype size) {
        if (over)
            return;
        if (level == chain.size()) {
            total += size;
            over = total > limit;
            return;
        }
        Layer &layer = chain[level];
        if (layer.done)
            return;
        layer.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        layer.stream.avail_in = uInt(size);
        for (;;) {
            layer.stream.next_out = reinterpret_cast<Bytef *>(layer.out.data());
            layer.stream.avail_out = uInt(layer.out.size());
            const int result = inflate(&layer.stream, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(layer.out.size() - layer.stream.avail_out);
            work += produced;
            if (work > workLimit) {
                over = true;
                return;
            }
            feed(level + 1, layer.out.data(), produced);
            if (over)
                return;
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR)) {
                layer.done = true;
                return;
            }
            if (layer.stream.avail_in == 0 && produced == 0)
                return;
        }
    };
    for (qsizetype at = 0; at < data.size() && !over;) {
        const qsizetype chunk = std::min<qsizetype>(data.size() - at, 1 << 20);
        feed(0, data.data() + at, chunk);
        at += chunk;
    }
    for (Layer &layer : chain)
        inflateEnd(&layer.stream);
    if (over)
        return std::nullopt;
    return total;
}

// The filters a parsed stream dictionary names, in order.
QList<QByteArray> filterNames(QPDFObjectHandle dictionary)
{
    QList<QByteArray> names;
    QPDFObjectHandle filter = dictionary.getKey("/Filter");
    if (filter.isName()) {
        names.append(QByteArray::fromStdString(filter.getName()));
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems() && names.size() <= kMaxFilters; ++i) {
            QPDFObjectHandle name = filter.getArrayItem(i);
            if (name.isName())
                names.append(QByteArray::fromStdString(name.getName()));
        }
    }
    return names;
}

FilterChain filterChainOf(const QList<QByteArray> &names)
{
    return filterChainOf(QList<QByteArrayView>(names.cbegin(), names.cend()));
}

} // namespace Leafwork::StructureCheck
