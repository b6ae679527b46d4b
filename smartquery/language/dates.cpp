#include "language/dates.h"
#include "language/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace smartquery {

namespace {

constexpr std::array<std::string_view, 7> WeekdayNames = {
    "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
constexpr std::array<std::string_view, 12> MonthNames = {
    "january", "february", "march", "april", "may", "june", "july",
    "august", "september", "october", "november", "december"};
constexpr std::array<std::string_view, 21> NumberWords = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
    "eighteen", "nineteen", "twenty"};
constexpr std::uint32_t MaxCount = 10000;

using Words = std::vector<std::string_view>;
using Form = DateDescription::Form;

// Reads ASCII digits (already checked) into an integer.
template<typename T>
bool readDigits(std::string_view s, T &out)
{
    if (!allDigits(s))
        return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Splits a word at a separator into at most three parts; 0 when it has more.
std::size_t splitAtMostThree(std::string_view w, char sep, std::string_view (&parts)[3])
{
    std::size_t count = 0;
    std::size_t from = 0;
    for (;;) {
        if (count == 3)
            return 0;
        const std::size_t at = w.find(sep, from);
        parts[count++] = w.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (at == std::string_view::npos)
            return count;
        from = at + 1;
    }
}

std::optional<int> weekdayIndex(std::string_view w)
{
    for (std::size_t i = 0; i < WeekdayNames.size(); ++i) {
        if (WeekdayNames[i] == w)
            return int(i);
    }
    return std::nullopt;
}

std::optional<int> monthIndex(std::string_view w) // 1 to 12
{
    for (std::size_t i = 0; i < MonthNames.size(); ++i) {
        if (MonthNames[i] == w)
            return int(i) + 1;
    }
    return std::nullopt;
}

std::optional<DateUnit> readUnit(std::string_view w)
{
    if (w == "day" || w == "days")
        return DateUnit::Day;
    if (w == "week" || w == "weeks")
        return DateUnit::Week;
    if (w == "month" || w == "months")
        return DateUnit::Month;
    if (w == "year" || w == "years")
        return DateUnit::Year;
    return std::nullopt;
}

std::optional<std::uint32_t> readCount(std::string_view w, bool articleIsOne)
{
    if (articleIsOne && (w == "a" || w == "an"))
        return 1;
    for (std::size_t i = 0; i < NumberWords.size(); ++i) {
        if (NumberWords[i] == w)
            return std::uint32_t(i);
    }
    if (!allDigits(w))
        return std::nullopt;
    while (w.size() > 1 && w.front() == '0')
        w.remove_prefix(1); // leading zeros are allowed
    std::uint32_t value = 0;
    if (w.size() > 5 || !readDigits(w, value) || value > MaxCount)
        return std::nullopt;
    return value;
}

bool isValidDate(std::int64_t year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
        && day <= daysInMonth(year, month);
}

std::optional<Date> readNumericDate(std::string_view w)
{
    std::size_t sepAt = 0;
    while (sepAt < w.size() && isDigit(w[sepAt]))
        ++sepAt;
    if (sepAt == w.size())
        return std::nullopt;
    const char sep = w[sepAt];
    if (sep != '-' && sep != '.' && sep != '/')
        return std::nullopt;
    std::string_view parts[3];
    if (splitAtMostThree(w, sep, parts) != 3)
        return std::nullopt;
    for (const auto &p : parts) {
        if (!allDigits(p))
            return std::nullopt;
    }
    auto len12 = [](std::string_view p) { return p.size() == 1 || p.size() == 2; };
    int a = 0, b = 0, y = 0;
    if (sep == '-' && parts[0].size() == 4 && len12(parts[1]) && len12(parts[2])) {
        readDigits(parts[0], y);
        readDigits(parts[1], a);
        readDigits(parts[2], b);
        if (isValidDate(y, a, b))
            return Date{y, a, b};
        return std::nullopt;
    }
    if (len12(parts[0]) && len12(parts[1]) && parts[2].size() == 4) {
        readDigits(parts[0], a);
        readDigits(parts[1], b);
        readDigits(parts[2], y);
        if (isValidDate(y, a, b)) // month first
            return Date{y, a, b};
        if (isValidDate(y, b, a)) // then day first
            return Date{y, b, a};
    }
    return std::nullopt;
}

// Day reader: one or two words naming a day.
std::optional<DateDescription> readDay(const Words &words)
{
    DateDescription d;
    if (words.size() == 1) {
        const std::string_view w = words[0];
        if (w == "today" || w == "tomorrow" || w == "yesterday") {
            d.form = Form::Period;
            d.unit = DateUnit::Day;
            d.offset = w == "today" ? 0 : (w == "tomorrow" ? 1 : -1);
            return d;
        }
        if (auto wd = weekdayIndex(w)) {
            d.form = Form::Weekday;
            d.weekday = *wd;
            d.next = false;
            return d;
        }
        if (auto date = readNumericDate(w)) {
            d.form = Form::Day;
            d.date = *date;
            return d;
        }
        return std::nullopt;
    }
    if (words.size() == 2 && (words[0] == "last" || words[0] == "next")) {
        if (auto wd = weekdayIndex(words[1])) {
            d.form = Form::Weekday;
            d.weekday = *wd;
            d.next = words[0] == "next";
            return d;
        }
    }
    return std::nullopt;
}

// One word with an optional "am"/"pm" suffix (0 none, 1 am, 2 pm).
std::optional<TimeOfDay> readTimeOfDay(std::string_view w, int suffix)
{
    std::string_view parts[3];
    const std::size_t count = splitAtMostThree(w, ':', parts);
    if (count == 0)
        return std::nullopt;
    if (parts[0].empty() || parts[0].size() > 2)
        return std::nullopt;
    for (std::size_t i = 1; i < count; ++i) {
        if (parts[i].size() != 2)
            return std::nullopt;
    }
    TimeOfDay t;
    if (!readDigits(parts[0], t.hour))
        return std::nullopt;
    if (count > 1 && !readDigits(parts[1], t.minute))
        return std::nullopt;
    if (count > 2 && !readDigits(parts[2], t.second))
        return std::nullopt;
    if (t.minute > 59 || t.second > 59)
        return std::nullopt;
    if (suffix == 0) {
        if (count < 2 || t.hour > 23)
            return std::nullopt;
        return t;
    }
    if (t.hour < 1 || t.hour > 12)
        return std::nullopt;
    t.hour = t.hour % 12 + (suffix == 2 ? 12 : 0);
    return t;
}

bool endsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A day followed by a time of day.
std::optional<DateDescription> readDayAndTime(Words words)
{
    std::optional<TimeOfDay> time;
    const std::string_view last = words.back();
    if (words.size() >= 2 && (last == "am" || last == "pm")) {
        time = readTimeOfDay(words[words.size() - 2], last == "am" ? 1 : 2);
        words.resize(words.size() - 2);
    } else {
        if (last == "noon")
            time = TimeOfDay{12, 0, 0};
        else if (endsWith(last, "am") || endsWith(last, "pm"))
            time = readTimeOfDay(last.substr(0, last.size() - 2), endsWith(last, "am") ? 1 : 2);
        else
            time = readTimeOfDay(last, 0);
        words.pop_back();
    }
    if (!time)
        return std::nullopt;
    if (!words.empty() && words.back() == "at")
        words.pop_back();
    auto day = readDay(words);
    if (!day)
        return std::nullopt;
    DateDescription d = *day;
    d.dayForm = day->form;
    d.form = Form::At;
    d.time = *time;
    return d;
}

} // namespace

std::optional<DateDescription> readDate(std::string_view value)
{
    const std::string lowered = asciiLowered(value);
    Words words;
    {
        std::string_view rest = lowered;
        std::size_t i = 0;
        while (i < rest.size()) {
            while (i < rest.size() && isTrimBlank(rest[i]))
                ++i;
            const std::size_t start = i;
            while (i < rest.size() && !isTrimBlank(rest[i]))
                ++i;
            if (i > start)
                words.push_back(rest.substr(start, i - start));
        }
    }
    if (words.empty())
        return std::nullopt;
    if (auto day = readDay(words))
        return day;

    DateDescription d;
    switch (words.size()) {
    case 3: {
        // "3 weeks ago" (where "a" and "an" count 1) or "last 3 weeks".
        const bool ago = words[2] == "ago";
        if (!ago && words[0] != "last")
            break;
        const auto count = ago ? readCount(words[0], true) : readCount(words[1], false);
        const auto unit = readUnit(ago ? words[1] : words[2]);
        if (count && unit) {
            d.form = ago ? Form::Ago : Form::Last;
            d.count = *count;
            d.unit = *unit;
            return d;
        }
        break;
    }
    case 2:
        if (words[0] == "this" || words[0] == "last" || words[0] == "next") {
            const int offset = words[0] == "this" ? 0 : (words[0] == "last" ? -1 : 1);
            const std::string_view w = words[1];
            if (w == "week" || w == "month" || w == "year") {
                d.form = Form::Period;
                d.offset = offset;
                d.unit = w == "week" ? DateUnit::Week : (w == "month" ? DateUnit::Month : DateUnit::Year);
                return d;
            }
            if (offset != 0) {
                if (auto m = monthIndex(w)) {
                    d.form = Form::MonthName;
                    d.month = *m;
                    d.which = offset < 0 ? MonthWhich::Last : MonthWhich::Next;
                    return d;
                }
            }
        } else if (words[1].size() == 4 && allDigits(words[1])) {
            int year = 0;
            readDigits(words[1], year);
            auto m = monthIndex(words[0]);
            if (year >= 1 && m) {
                d.form = Form::Month;
                d.month = *m;
                d.year = year;
                return d;
            }
        }
        break;
    case 1:
        if (words[0] == "0") {
            d.form = Form::StartOfToday;
            return d;
        }
        if (auto m = monthIndex(words[0])) {
            d.form = Form::MonthName;
            d.month = *m;
            d.which = MonthWhich::Latest;
            return d;
        }
        break;
    default:
        break;
    }
    return readDayAndTime(std::move(words));
}

std::optional<DateTime> readNow(std::string_view t)
{
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readDigits(t.substr(0, 4), y) || !readDigits(t.substr(5, 2), mo) || !readDigits(t.substr(8, 2), d)
        || !readDigits(t.substr(11, 2), h) || !readDigits(t.substr(14, 2), mi)
        || !readDigits(t.substr(17, 2), s))
        return std::nullopt;
    if (!isValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return DateTime{{y, mo, d}, {h, mi, s}};
}

bool isLeapYear(std::int64_t y) noexcept
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) noexcept
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return lengths[(month - 1) % 12];
}

// Days from civil and back, over the whole proleptic Gregorian calendar.
std::int64_t dayNumber(const Date &date) noexcept
{
    std::int64_t y = date.year;
    const std::int64_t m = date.month;
    const std::int64_t d = date.day;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date dateOfDayNumber(std::int64_t z) noexcept
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return Date{std::int32_t(y + (m <= 2)), int(m), int(d)};
}

int weekdayOf(const Date &date) noexcept
{
    const std::int64_t r = (dayNumber(date) + 3) % 7;
    return int(r < 0 ? r + 7 : r);
}

Date addToDate(const Date &date, DateUnit unit, std::int64_t count) noexcept
{
    switch (unit) {
    case DateUnit::Day:
        return dateOfDayNumber(dayNumber(date) + count);
    case DateUnit::Week:
        return dateOfDayNumber(dayNumber(date) + 7 * count);
    case DateUnit::Month:
    case DateUnit::Year: {
        const std::int64_t index = std::int64_t(date.year) * 12 + (date.month - 1)
            + (unit == DateUnit::Year ? count * 12 : count);
        std::int64_t year = index / 12;
        std::int64_t rem = index % 12;
        if (rem < 0) {
            rem += 12;
            --year;
        }
        const int month = int(rem) + 1;
        const int day = std::min(date.day, daysInMonth(year, month));
        return Date{std::int32_t(year), month, day};
    }
    }
    return date;
}

DateTime addSecond(const DateTime &dt) noexcept
{
    DateTime r = dt;
    if (++r.time.second < 60)
        return r;
    r.time.second = 0;
    if (++r.time.minute < 60)
        return r;
    r.time.minute = 0;
    if (++r.time.hour < 24)
        return r;
    r.time.hour = 0;
    r.date = addToDate(r.date, DateUnit::Day, 1);
    return r;
}

namespace {

DateTime startOf(const Date &d)
{
    return DateTime{d, {0, 0, 0}};
}

Interval wholeDay(const Date &d)
{
    return {startOf(d), startOf(addToDate(d, DateUnit::Day, 1))};
}

Interval wholeMonth(std::int32_t year, int month)
{
    const Date first{year, month, 1};
    return {startOf(first), startOf(addToDate(first, DateUnit::Month, 1))};
}

} // namespace

Interval resolveDate(const DateDescription &d, const DateTime &now)
{
    const Date today = now.date;
    switch (d.form) {
    case Form::Ago:
    case Form::Last: {
        const DateTime s{addToDate(today, d.unit, -std::int64_t(d.count)), now.time};
        return {s, d.form == Form::Ago ? addSecond(s) : addSecond(now)};
    }
    case Form::Period:
        switch (d.unit) {
        case DateUnit::Day:
            return wholeDay(addToDate(today, DateUnit::Day, d.offset));
        case DateUnit::Week: {
            const Date monday = addToDate(today, DateUnit::Day, -weekdayOf(today));
            const Date start = addToDate(monday, DateUnit::Week, d.offset);
            return {startOf(start), startOf(addToDate(start, DateUnit::Day, 7))};
        }
        case DateUnit::Month: {
            const Date first = addToDate(Date{today.year, today.month, 1}, DateUnit::Month, d.offset);
            return wholeMonth(first.year, first.month);
        }
        case DateUnit::Year: {
            const Date first{std::int32_t(today.year + d.offset), 1, 1};
            return {startOf(first), startOf(Date{std::int32_t(first.year + 1), 1, 1})};
        }
        }
        break;
    case Form::Weekday: {
        const int todayWd = weekdayOf(today);
        int steps = d.next ? (d.weekday - todayWd) : (todayWd - d.weekday);
        steps = ((steps % 7) + 7) % 7;
        if (steps == 0)
            steps = 7;
        return wholeDay(addToDate(today, DateUnit::Day, d.next ? steps : -steps));
    }
    case Form::Day:
        return wholeDay(d.date);
    case Form::MonthName: {
        std::int32_t year = today.year;
        switch (d.which) {
        case MonthWhich::Latest:
            if (d.month > today.month)
                --year;
            break;
        case MonthWhich::Last:
            if (d.month >= today.month)
                --year;
            break;
        case MonthWhich::Next:
            if (d.month <= today.month)
                ++year;
            break;
        }
        return wholeMonth(year, d.month);
    }
    case Form::Month:
        return wholeMonth(d.year, d.month);
    case Form::At: {
        DateDescription day = d;
        day.form = d.dayForm;
        DateTime s = resolveDate(day, now).start;
        s.time = d.time;
        return {s, addSecond(s)};
    }
    case Form::StartOfToday: {
        const DateTime s = startOf(today);
        return {s, addSecond(s)};
    }
    }
    return {now, addSecond(now)};
}

std::string formatDate(const Date &date)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", int(date.year), date.month, date.day);
    return buf;
}

std::string formatTime(const TimeOfDay &t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string formatDateTime(const DateTime &dt)
{
    return formatDate(dt.date) + 'T' + formatTime(dt.time);
}

std::string_view unitName(DateUnit unit) noexcept
{
    switch (unit) {
    case DateUnit::Day: return "day";
    case DateUnit::Week: return "week";
    case DateUnit::Month: return "month";
    case DateUnit::Year: return "year";
    }
    return "day";
}

std::string_view weekdayName(int weekday) noexcept
{
    return WeekdayNames[std::size_t(((weekday % 7) + 7) % 7)];
}

std::string_view monthName(int month) noexcept
{
    return MonthNames[std::size_t((((month - 1) % 12) + 12) % 12)];
}

std::string_view monthWhichName(MonthWhich which) noexcept
{
    switch (which) {
    case MonthWhich::Latest: return "latest";
    case MonthWhich::Last: return "last";
    case MonthWhich::Next: return "next";
    }
    return "latest";
}

std::string_view dateFormName(DateDescription::Form form) noexcept
{
    switch (form) {
    case Form::Ago: return "ago";
    case Form::Last: return "last";
    case Form::Period: return "period";
    case Form::Weekday: return "weekday";
    case Form::Day: return "day";
    case Form::MonthName: return "month_name";
    case Form::Month: return "month";
    case Form::At: return "at";
    case Form::StartOfToday: return "start_of_today";
    }
    return "day";
}

} // namespace smartquery
