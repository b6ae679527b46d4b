/*
 * Reads a JSON filter list straight from parser events into FilterInput records, without building
 * a document tree first. A stack of frames mirrors the open containers. Each incoming value asks
 * the innermost frame which slot it fills, and that slot decides whether the value is stored,
 * skipped or refused. Filters and dates may be written as objects with keys or as arrays with
 * fixed positions, and both forms lead to the same slots. A refused value ends the parse, and the
 * whole list is then discarded.
 */
#include "ffi/filterreader.h"
#include "language/text.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace smartquery {

namespace {

using json = nlohmann::json;

// Where the next value goes.
enum class Slot : std::uint8_t {
    Top,        // the filter list itself
    Filter,     // an item of the list
    Property,
    Condition,
    Values,
    Date,
    Count,
    Unit,
    ValueItem,  // an item of "values"
    Ignored,    // the value of a key we skip
};

// One open container. Filters and dates have separate object and array kinds, since the first
// finds its slot by key and the second by position.
struct Frame {
    enum class Kind : std::uint8_t { List, FilterObject, FilterArray, Values, DateObject, DateArray, Skip };
    Kind kind;
    int position = 0;                 // items seen, for the array forms
    Slot pending = Slot::Ignored;     // object forms: the slot of the current key
    std::vector<std::string> keys;    // object forms: keys seen
    // These two are used only in filter frames; the object form needs both before it may close.
    bool sawProperty = false;
    bool sawCondition = false;
};

// Zero-width characters such as U+200B are not in the list and so are not trimmed.
bool isUnicodeWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

// Decodes the code point that starts at i of valid UTF-8.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t &len)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The length is cut to what remains, so a sequence that breaks off at the end of the view is
    // not read past it.
    len = utf8SequenceLength(c);
    if (len > s.size() - i)
        len = s.size() - i;
    if (len == 1)
        return c;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For E3 80 80 the lead gives 3, and two steps of six bits make it 0x3000, the ideographic
    // space.
    char32_t cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

std::string_view trimUnicodeWhiteSpace(std::string_view s)
{
    for (;;) {
        if (s.empty())
            return s;
        std::size_t len = 0;
        if (!isUnicodeWhiteSpace(decodeAt(s, 0, len)))
            break;
        s.remove_prefix(len);
    }
    for (;;) {
        if (s.empty())
            return s;
        // Characters can be decoded only from their first byte, so this steps back over
        // continuation bytes to where the last character starts.
        std::size_t start = s.size() - 1;
        while (start > 0 && isUtf8Continuation(static_cast<unsigned char>(s[start])))
            --start;
        std::size_t len = 0;
        if (!isUnicodeWhiteSpace(decodeAt(s, start, len)))
            break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

// Event handler for the JSON parser; a false from any callback stops the parse. Scalar callbacks
// first store their payload in a member and then pass only its kind to scalar, which picks the
// slot.
class FilterListSax
{
public:
    std::vector<FilterInput> filters;

    bool null() { return scalar(Scalar::Null); }
    bool boolean(bool) { return scalar(Scalar::Other); }
    bool number_integer(json::number_integer_t) { return scalar(Scalar::Other); }
    bool number_unsigned(json::number_unsigned_t v)
    {
        m_unsigned = v;
        return scalar(Scalar::Unsigned);
    }
    // Floats and negative integers arrive as Other, so a count of 3.0 or -1 is marked invalid but
    // does not fail the list.
    bool number_float(json::number_float_t, const json::string_t &) { return scalar(Scalar::Other); }
    bool string(json::string_t &s)
    {
        m_string = &s;
        return scalar(Scalar::String);
    }
    bool binary(json::binary_t &) { return false; }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }

    bool key(json::string_t &k)
    {
        Frame &f = m_stack.back();
        // Inside skipped content keys are not recorded, so repeats there are accepted. In filter
        // and date objects even an unknown key may not occur twice.
        if (f.kind == Frame::Kind::Skip)
            return true;
        for (const std::string &seen : f.keys) {
            if (seen == k)
                return false; // a key given twice
        }
        f.keys.push_back(k);
        if (f.kind == Frame::Kind::FilterObject) {
            if (k == "property")
                f.pending = Slot::Property;
            else if (k == "condition")
                f.pending = Slot::Condition;
            else if (k == "values")
                f.pending = Slot::Values;
            else if (k == "date")
                f.pending = Slot::Date;
            else
                f.pending = Slot::Ignored;
        } else { // DateObject
            if (k == "count")
                f.pending = Slot::Count;
            else if (k == "unit")
                f.pending = Slot::Unit;
            else
                f.pending = Slot::Ignored;
        }
        return true;
    }

    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    enum class Scalar { Null, String, Unsigned, Other };

    // Valid only inside a filter, after open has appended its record.
    FilterInput &current() { return filters.back(); }

    // The slot that the next value of the innermost container fills.
    bool nextSlot(Slot &slot)
    {
        if (m_stack.empty()) {
            // Only one top-level value is allowed, and m_readTop remembers that the list has been
            // opened after its frame is gone.
            if (m_readTop)
                return false;
            slot = Slot::Top;
            return true;
        }
        Frame &f = m_stack.back();
        switch (f.kind) {
        case Frame::Kind::List:
            slot = Slot::Filter;
            return true;
        case Frame::Kind::FilterObject:
        case Frame::Kind::DateObject:
            slot = f.pending;
            return true;
        case Frame::Kind::FilterArray: {
            static constexpr Slot order[] = {Slot::Property, Slot::Condition, Slot::Values, Slot::Date};
            // The array form is property, condition, values, date in this order, and a fifth item
            // is refused. Asking for the slot also advances the position, so nextSlot must be
            // called exactly once per value.
            if (f.position >= 4)
                return false;
            slot = order[f.position++];
            return true;
        }
        case Frame::Kind::DateArray: {
            if (f.position >= 2)
                return false;
            slot = f.position++ == 0 ? Slot::Count : Slot::Unit;
            return true;
        }
        case Frame::Kind::Values:
            slot = Slot::ValueItem;
            return true;
        case Frame::Kind::Skip:
            slot = Slot::Ignored;
            return true;
        }
        return false;
    }

    bool scalar(Scalar kind)
    {
        Slot slot;
        if (!nextSlot(slot))
            return false;
        switch (slot) {
        // The list, each filter and "values" must be containers, so even a null in their place is
        // refused.
        case Slot::Top:
        case Slot::Filter:
        case Slot::Values:
            return false;
        case Slot::Property:
        case Slot::Condition:
            if (kind != Scalar::String)
                return false;
            if (slot == Slot::Property) {
                current().property = std::move(*m_string);
                markSeen(true);
            } else {
                current().condition = std::move(*m_string);
                markSeen(false);
            }
            return true;
        case Slot::ValueItem:
            if (kind != Scalar::String)
                return false;
            current().values.push_back(std::move(*m_string));
            return true;
        case Slot::Date:
            return kind == Scalar::Null; // no date; anything else is no date record
        // A bad count does not fail the list; it is marked Invalid so that the caller can report
        // it for that one filter. The upper bound is the largest 32-bit value, which keeps the
        // cast below from truncating.
        case Slot::Count:
            if (kind == Scalar::Null) {
                current().count = FilterInput::Count::None;
            } else if (kind == Scalar::String) {
                current().count = readCountText(*m_string, current().countValue);
            } else if (kind == Scalar::Unsigned && m_unsigned <= 4294967295u) {
                current().count = FilterInput::Count::Valid;
                current().countValue = std::uint32_t(m_unsigned);
            } else {
                current().count = FilterInput::Count::Invalid;
            }
            return true;
        case Slot::Unit:
            if (kind == Scalar::Null) {
                current().unit.reset();
                return true;
            }
            if (kind != Scalar::String)
                return false;
            // The text is stored unchecked here; whether it names a unit is decided by the user of
            // the record.
            current().unit = std::move(*m_string);
            return true;
        case Slot::Ignored:
            return true;
        }
        return false;
    }

    // The flag goes on the innermost frame, which is the filter itself, because a scalar opens no
    // frame of its own.
    void markSeen(bool property)
    {
        Frame &f = m_stack.back();
        if (f.kind == Frame::Kind::FilterObject || f.kind == Frame::Kind::FilterArray)
            (property ? f.sawProperty : f.sawCondition) = true;
    }

    bool open(bool object)
    {
        Slot slot;
        if (!nextSlot(slot))
            return false;
        // Skipped containers count as well, which bounds the nesting of ignored content. The
        // container that would bring the depth to MaxFilterNesting is already refused.
        if (++m_depth >= MaxFilterNesting)
            return false;
        Frame frame{Frame::Kind::Skip};
        switch (slot) {
        case Slot::Top:
            if (object)
                return false;
            m_readTop = true;
            frame.kind = Frame::Kind::List;
            break;
        case Slot::Filter:
            // The record is added as soon as the filter opens, since its members arrive later and
            // are written through current.
            filters.emplace_back();
            frame.kind = object ? Frame::Kind::FilterObject : Frame::Kind::FilterArray;
            break;
        case Slot::Values:
            if (object)
                return false;
            frame.kind = Frame::Kind::Values;
            break;
        case Slot::Date:
            // Set on opening, so an empty date object still counts as a date, just one without a
            // count.
            current().hasDate = true;
            frame.kind = object ? Frame::Kind::DateObject : Frame::Kind::DateArray;
            break;
        case Slot::Count:
            // An array or an object is an invalid count; its content is skipped.
            current().count = FilterInput::Count::Invalid;
            frame.kind = Frame::Kind::Skip;
            break;
        case Slot::Ignored:
            frame.kind = Frame::Kind::Skip;
            break;
        case Slot::Property:
        case Slot::Condition:
        case Slot::Unit:
        case Slot::ValueItem:
            return false;
        }
        m_stack.push_back(std::move(frame));
        return true;
    }

    bool close()
    {
        if (m_stack.empty())
            return false;
        const Frame &f = m_stack.back();
        // Property and condition are mandatory in both forms, while values and date may be
        // missing. In the array form they are the first two items, so the position alone proves
        // they were given.
        if (f.kind == Frame::Kind::FilterObject && (!f.sawProperty || !f.sawCondition))
            return false;
        if (f.kind == Frame::Kind::FilterArray && f.position < 2)
            return false;
        m_stack.pop_back();
        --m_depth;
        return true;
    }

    std::vector<Frame> m_stack;
    int m_depth = 0;
    bool m_readTop = false;
    // Points at the parser's own string and is usable only during the callback that set it; scalar
    // moves the text out where it is kept.
    json::string_t *m_string = nullptr;
    json::number_unsigned_t m_unsigned = 0;
};

} // namespace

// Blank text means no count yet, as opposed to a wrong one. " +12 " gives 12, while "+" alone,
// "1.5" and "4294967296" are Invalid, the last because it does not fit 32 bits. The value is
// written only when the result is Valid.
FilterInput::Count readCountText(std::string_view text, std::uint32_t &value)
{
    std::string_view t = trimUnicodeWhiteSpace(text);
    if (t.empty())
        return FilterInput::Count::None;
    // from_chars does not accept a leading plus sign, so one is removed first; a second one makes
    // the text invalid.
    if (t.front() == '+')
        t.remove_prefix(1);
    if (!allDigits(t))
        return FilterInput::Count::Invalid;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return FilterInput::Count::Invalid;
    return FilterInput::Count::Valid;
}

std::optional<std::vector<FilterInput>> readFilterList(std::string_view text)
{
    FilterListSax sax;
    // Strict mode makes any text after the list an error, and comments are not tolerated either.
    const bool ok = json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true, /*ignore_comments=*/false);
    // Filters read before the failure are dropped too, so the caller gets the complete list or
    // nothing.
    if (!ok)
        return std::nullopt;
    return std::move(sax.filters);
}

} // namespace smartquery
