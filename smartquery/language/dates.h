#pragma once
// Date values of the query language: reading them into date descriptions,
// resolving a description against "now" into a half-open interval, and the
// calendar arithmetic behind both. Nothing here reads a clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace smartquery {

enum class DateUnit : std::uint8_t { Day, Week, Month, Year };
enum class MonthWhich : std::uint8_t { Latest, Last, Next };

struct Date {
    std::int32_t year = 1970;
    int month = 1; // 1 to 12
    int day = 1;   // 1 to the month's length
    friend bool operator==(const Date &, const Date &) = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const TimeOfDay &, const TimeOfDay &) = default;
};

struct DateTime {
    Date date;
    TimeOfDay time;
    friend bool operator==(const DateTime &, const DateTime &) = default;
};

struct DateDescription {
    enum class Form : std::uint8_t { Ago, Last, Period, Weekday, Day, MonthName, Month, At, StartOfToday };

    Form form = Form::StartOfToday;
    std::uint32_t count = 0;   // Ago, Last
    DateUnit unit = DateUnit::Day; // Ago, Last, Period
    int offset = 0;            // Period: -1, 0, +1
    int weekday = 0;           // Weekday: 0 Monday … 6 Sunday
    bool next = false;         // Weekday
    Date date;                 // Day
    int month = 1;             // MonthName, Month: 1 to 12
    MonthWhich which = MonthWhich::Latest; // MonthName
    std::int32_t year = 0;     // Month
    // At: the day part's form (Period of unit day, Weekday or Day, with the
    // fields above) and the time of day.
    Form dayForm = Form::Day;
    TimeOfDay time;

    friend bool operator==(const DateDescription &, const DateDescription &) = default;
};

struct Interval {
    DateTime start;
    DateTime end;
};

std::optional<DateDescription> readDate(std::string_view value);
Interval resolveDate(const DateDescription &description, const DateTime &now);
std::optional<DateTime> readNow(std::string_view text);

bool isLeapYear(std::int64_t year) noexcept;
int daysInMonth(std::int64_t year, int month) noexcept;
std::int64_t dayNumber(const Date &date) noexcept;  // days since 1970-01-01
Date dateOfDayNumber(std::int64_t days) noexcept;
int weekdayOf(const Date &date) noexcept;           // 0 Monday … 6 Sunday
Date addToDate(const Date &date, DateUnit unit, std::int64_t count) noexcept;
DateTime addSecond(const DateTime &dateTime) noexcept;

std::string formatDate(const Date &date);
std::string formatTime(const TimeOfDay &time);
std::string formatDateTime(const DateTime &dateTime);

std::string_view unitName(DateUnit unit) noexcept;
std::string_view weekdayName(int weekday) noexcept;  // 0 Monday
std::string_view monthName(int month) noexcept;      // 1 January
std::string_view monthWhichName(MonthWhich which) noexcept;
std::string_view dateFormName(DateDescription::Form form) noexcept;

} // namespace smartquery
