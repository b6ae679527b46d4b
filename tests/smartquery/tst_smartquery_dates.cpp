// Date values: every form read and resolved against "now", month-end
// clamping, week edges, the calendar arithmetic and the "now" text.

#include "sqtest.h"

#include "language/dates.h"

#include <QtTest>
#include <nlohmann/json.hpp>

using namespace smartquery;
using json = nlohmann::json;

namespace {

// A fixed moment keeps the expected ranges independent of the clock of the machine.
constexpr const char *Now = "2024-03-15T10:20:30"; // a Friday

// The typed value of added:"<value>" as the tree answer writes it.
json typedDate(const QByteArray &value, const char *now)
{
    // The quotes keep a value with blanks in one piece. Nothing is escaped, so a value must not
    // contain a quotation mark itself.
    QByteArray query = "added:\"" + value + "\"";
    const json answer = json::parse(sqtest::tree(query, now).toStdString());
    // On a const json, operator[] does not insert a missing key; reading one is undefined. This
    // helper therefore suits values that can be read as dates, and unreadable() looks at the error
    // key instead.
    return answer["tree"]["typed"];
}

} // namespace

// The rows for values go through the tree answer, so the query parser and the JSON writer are
// tested along with the date code. calendar() calls the arithmetic directly, where a wrong day is
// easier to place.
class TestSmartQueryDates : public QObject
{
    Q_OBJECT

private slots:
    void resolved_data();
    void resolved();
    void unreadable_data();
    void unreadable();
    void readNowText_data();
    void readNowText();
    void calendar();
};

// Ranges are half-open: the start belongs to them and the end does not. A day, week, month or year
// ends where the next one starts, and a single moment covers one second.
void TestSmartQueryDates::resolved_data()
{
    // Name and value are kept apart because the same value, such as "this week", is resolved
    // against several moments.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");

    // The last parameter falls back to Now, so a row names another moment just where an edge
    // depends on it.
    auto row = [](const char *name, const char *value, const char *description, const char *start,
                  const char *end, const char *now = Now) {
        QTest::newRow(name) << QByteArray(value) << QByteArray(now) << QByteArray(description)
                            << QByteArray(start) << QByteArray(end);
    };

    // The descriptions list their keys alphabetically and without blanks, since that is how
    // nlohmann::json dumps an object; they are compared as text.
    row("Yesterday", "Yesterday", R"({"form":"period","offset":-1,"unit":"day"})",
        "2024-03-14T00:00:00", "2024-03-15T00:00:00");
    row("today", "today", R"({"form":"period","offset":0,"unit":"day"})",
        "2024-03-15T00:00:00", "2024-03-16T00:00:00");
    // Tabs and line breaks around the value are trimmed like blanks.
    row("today with blanks", " \t today \r\n", R"({"form":"period","offset":0,"unit":"day"})",
        "2024-03-15T00:00:00", "2024-03-16T00:00:00");
    row("TOMORROW", "TOMORROW", R"({"form":"period","offset":1,"unit":"day"})",
        "2024-03-16T00:00:00", "2024-03-17T00:00:00");

    // The "ago" forms keep the time of day and count back from the moment, not from midnight: the
    // 15th less two days, at 10:20:30, for one second.
    row("2 days ago", "2 days ago", R"({"count":2,"form":"ago","unit":"day"})",
        "2024-03-13T10:20:30", "2024-03-13T10:20:31");
    row("a week ago", "a week ago", R"({"count":1,"form":"ago","unit":"week"})",
        "2024-03-08T10:20:30", "2024-03-08T10:20:31");
    // Both articles stand for 1, and their grammar is not checked.
    row("an month ago", "an month ago", R"({"count":1,"form":"ago","unit":"month"})",
        "2024-02-15T10:20:30", "2024-02-15T10:20:31");
    row("0 days ago", "0 days ago", R"({"count":0,"form":"ago","unit":"day"})",
        "2024-03-15T10:20:30", "2024-03-15T10:20:31");
    // The largest count accepted; 10001 is among the unreadable values.
    row("10000 days ago", "10000 days ago", R"({"count":10000,"form":"ago","unit":"day"})",
        "1996-10-28T10:20:30", "1996-10-28T10:20:31");
    row("05 days ago", "05 days ago", R"({"count":5,"form":"ago","unit":"day"})",
        "2024-03-10T10:20:30", "2024-03-10T10:20:31");
    row("twenty years ago", "twenty years ago", R"({"count":20,"form":"ago","unit":"year"})",
        "2004-03-15T10:20:30", "2004-03-15T10:20:31");
    // Year 0 is divisible by 400 and thus a leap year in the Gregorian rule, so 29 February
    // survives the step of 2024 years.
    row("year 0 is a leap year", "2024 years ago", R"({"count":2024,"form":"ago","unit":"year"})",
        "0000-02-29T12:00:00", "0000-02-29T12:00:01", "2024-02-29T12:00:00");

    // With a count, "last" reaches back from the current moment instead of naming calendar weeks:
    // 21 days before 15 March is 23 February. The end is one second after now, so that now itself
    // is included.
    row("last 3 weeks", "last 3 weeks", R"({"count":3,"form":"last","unit":"week"})",
        "2024-02-23T10:20:30", "2024-03-15T10:20:31");
    row("last one year", "last one year", R"({"count":1,"form":"last","unit":"year"})",
        "2023-03-15T10:20:30", "2024-03-15T10:20:31");

    // Weeks start on Monday. Friday the 15th goes back four days to the 11th, and the end is the
    // Monday after. The next two rows try the first and the last second of a week.
    row("this week", "this week", R"({"form":"period","offset":0,"unit":"week"})",
        "2024-03-11T00:00:00", "2024-03-18T00:00:00");
    row("this week on Monday", "this week", R"({"form":"period","offset":0,"unit":"week"})",
        "2024-03-11T00:00:00", "2024-03-18T00:00:00", "2024-03-11T00:00:00");
    row("this week on Sunday", "this week", R"({"form":"period","offset":0,"unit":"week"})",
        "2024-03-11T00:00:00", "2024-03-18T00:00:00", "2024-03-17T23:59:59");
    // 1 January 2025 is a Wednesday, so its week starts in the old year.
    row("this week over new year", "this week", R"({"form":"period","offset":0,"unit":"week"})",
        "2024-12-30T00:00:00", "2025-01-06T00:00:00", "2025-01-01T08:00:00");
    row("last week", "last week", R"({"form":"period","offset":-1,"unit":"week"})",
        "2024-03-04T00:00:00", "2024-03-11T00:00:00");
    row("next week", "next week", R"({"form":"period","offset":1,"unit":"week"})",
        "2024-03-18T00:00:00", "2024-03-25T00:00:00");
    row("last month", "last month", R"({"form":"period","offset":-1,"unit":"month"})",
        "2024-02-01T00:00:00", "2024-03-01T00:00:00");
    // February has no 31st. The step must be made on the month and not on the day, or it could
    // land in March again.
    row("last month from the 31st", "last month", R"({"form":"period","offset":-1,"unit":"month"})",
        "2024-02-01T00:00:00", "2024-03-01T00:00:00", "2024-03-31T08:00:00");
    row("this month", "this month", R"({"form":"period","offset":0,"unit":"month"})",
        "2024-03-01T00:00:00", "2024-04-01T00:00:00");
    // Month 12 plus one has to carry into the next year, for the start as well as for the end.
    row("next month in December", "next month", R"({"form":"period","offset":1,"unit":"month"})",
        "2025-01-01T00:00:00", "2025-02-01T00:00:00", "2024-12-31T23:59:59");
    row("next year", "next year", R"({"form":"period","offset":1,"unit":"year"})",
        "2025-01-01T00:00:00", "2026-01-01T00:00:00");
    row("last year", "last year", R"({"form":"period","offset":-1,"unit":"year"})",
        "2023-01-01T00:00:00", "2024-01-01T00:00:00");

    // A plain weekday is the latest one before today. Asked on a Friday, "friday" is the 8th and
    // not today, and "next friday" is the 22nd; neither form can mean the current day.
    row("friday", "friday", R"({"form":"weekday","next":false,"weekday":"friday"})",
        "2024-03-08T00:00:00", "2024-03-09T00:00:00");
    row("next friday", "next friday", R"({"form":"weekday","next":true,"weekday":"friday"})",
        "2024-03-22T00:00:00", "2024-03-23T00:00:00");
    row("saturday", "saturday", R"({"form":"weekday","next":false,"weekday":"saturday"})",
        "2024-03-09T00:00:00", "2024-03-10T00:00:00");
    // The nearest Saturday ahead is tomorrow, the 16th; "next" does not skip to the week after.
    row("next saturday", "next saturday", R"({"form":"weekday","next":true,"weekday":"saturday"})",
        "2024-03-16T00:00:00", "2024-03-17T00:00:00");
    row("sunday", "sunday", R"({"form":"weekday","next":false,"weekday":"sunday"})",
        "2024-03-10T00:00:00", "2024-03-11T00:00:00");
    // The word "last" adds nothing for weekdays: the description is the same as for "sunday".
    row("last sunday", "last sunday", R"({"form":"weekday","next":false,"weekday":"sunday"})",
        "2024-03-10T00:00:00", "2024-03-11T00:00:00");
    row("next monday", "next monday", R"({"form":"weekday","next":true,"weekday":"monday"})",
        "2024-03-18T00:00:00", "2024-03-19T00:00:00");

    // Unlike a weekday, a plain month name includes the current one. In March 2024 "march" is this
    // month, "last march" is that of 2023 and "next march" that of 2025.
    row("march", "march", R"({"form":"month_name","month":"march","which":"latest"})",
        "2024-03-01T00:00:00", "2024-04-01T00:00:00");
    row("last march", "last march", R"({"form":"month_name","month":"march","which":"last"})",
        "2023-03-01T00:00:00", "2023-04-01T00:00:00");
    row("next march", "next march", R"({"form":"month_name","month":"march","which":"next"})",
        "2025-03-01T00:00:00", "2025-04-01T00:00:00");
    // April has not begun yet in March, so the latest one is that of 2023, while "next april" is a
    // few weeks away.
    row("april", "april", R"({"form":"month_name","month":"april","which":"latest"})",
        "2023-04-01T00:00:00", "2023-05-01T00:00:00");
    row("next april", "next april", R"({"form":"month_name","month":"april","which":"next"})",
        "2024-04-01T00:00:00", "2024-05-01T00:00:00");
    row("last february", "last february", R"({"form":"month_name","month":"february","which":"last"})",
        "2024-02-01T00:00:00", "2024-03-01T00:00:00");
    row("december", "december", R"({"form":"month_name","month":"december","which":"latest"})",
        "2023-12-01T00:00:00", "2024-01-01T00:00:00");
    row("march 2024", "march 2024", R"({"form":"month","month":"march","year":2024})",
        "2024-03-01T00:00:00", "2024-04-01T00:00:00");
    // The year is a number in the description, so its zeros vanish there; the range pads it to
    // four digits again.
    row("December 0001", "December 0001", R"({"form":"month","month":"december","year":1})",
        "0001-12-01T00:00:00", "0002-01-01T00:00:00");

    row("2024-02-29", "2024-02-29", R"({"date":"2024-02-29","form":"day"})",
        "2024-02-29T00:00:00", "2024-03-01T00:00:00");
    // Month and day may have one digit; the description writes them with two.
    row("2024-3-1", "2024-3-1", R"({"date":"2024-03-01","form":"day"})",
        "2024-03-01T00:00:00", "2024-03-02T00:00:00");
    // Where both readings are possible the month comes first: this is 4 March, not 3 April.
    // Slashes, dots and dashes behave alike.
    row("03/04/2024", "03/04/2024", R"({"date":"2024-03-04","form":"day"})",
        "2024-03-04T00:00:00", "2024-03-05T00:00:00");
    row("3/4/2024", "3/4/2024", R"({"date":"2024-03-04","form":"day"})",
        "2024-03-04T00:00:00", "2024-03-05T00:00:00");
    row("03.04.2024", "03.04.2024", R"({"date":"2024-03-04","form":"day"})",
        "2024-03-04T00:00:00", "2024-03-05T00:00:00");
    // 13 cannot be a month, so the order switches to day first and gives 13 April. The two rows
    // after this one show both orders leading to the same day.
    row("13/04/2024", "13/04/2024", R"({"date":"2024-04-13","form":"day"})",
        "2024-04-13T00:00:00", "2024-04-14T00:00:00");
    row("31/12/2024", "31/12/2024", R"({"date":"2024-12-31","form":"day"})",
        "2024-12-31T00:00:00", "2025-01-01T00:00:00");
    row("12/31/2024", "12/31/2024", R"({"date":"2024-12-31","form":"day"})",
        "2024-12-31T00:00:00", "2025-01-01T00:00:00");
    row("01-02-2024", "01-02-2024", R"({"date":"2024-01-02","form":"day"})",
        "2024-01-02T00:00:00", "2024-01-03T00:00:00");

    // A lone zero has a form of its own and covers the first second of today, not the whole day as
    // "today" does. "00" is unreadable.
    row("0", "0", R"({"form":"start_of_today"})", "2024-03-15T00:00:00", "2024-03-15T00:00:01");

    // Three spellings share this description, as the word "at", the blank before pm and the
    // 24-hour form leave no trace in it.
    const char *today15 = R"({"day":{"form":"period","offset":0,"unit":"day"},"form":"at","time":"15:00:00"})";
    row("today 3pm", "today 3pm", today15, "2024-03-15T15:00:00", "2024-03-15T15:00:01");
    row("today at 3 pm", "today at 3 pm", today15, "2024-03-15T15:00:00", "2024-03-15T15:00:01");
    row("today 15:00", "today 15:00", today15, "2024-03-15T15:00:00", "2024-03-15T15:00:01");
    row("yesterday at noon", "yesterday at noon",
        R"({"day":{"form":"period","offset":-1,"unit":"day"},"form":"at","time":"12:00:00"})",
        "2024-03-14T12:00:00", "2024-03-14T12:00:01");
    // On the 12-hour clock 12am is hour 0 and 12pm is hour 12, so adding 12 for every pm would be
    // wrong.
    row("today 12am", "today 12am",
        R"({"day":{"form":"period","offset":0,"unit":"day"},"form":"at","time":"00:00:00"})",
        "2024-03-15T00:00:00", "2024-03-15T00:00:01");
    row("today 12pm", "today 12pm",
        R"({"day":{"form":"period","offset":0,"unit":"day"},"form":"at","time":"12:00:00"})",
        "2024-03-15T12:00:00", "2024-03-15T12:00:01");
    row("2024-03-01 14:00:05", "2024-03-01 14:00:05",
        R"({"day":{"date":"2024-03-01","form":"day"},"form":"at","time":"14:00:05"})",
        "2024-03-01T14:00:05", "2024-03-01T14:00:06");
    row("12/31/2024 11:59pm", "12/31/2024 11:59pm",
        R"({"day":{"date":"2024-12-31","form":"day"},"form":"at","time":"23:59:00"})",
        "2024-12-31T23:59:00", "2024-12-31T23:59:01");
    // The day part is resolved first, to Monday the 11th, and the time is then set on it.
    row("last monday at 5pm", "last monday at 5pm",
        R"({"day":{"form":"weekday","next":false,"weekday":"monday"},"form":"at","time":"17:00:00"})",
        "2024-03-11T17:00:00", "2024-03-11T17:00:01");
    // The end is one second later and has to carry through minute, hour, day, month and year.
    row("at 23:59:59 rolls over", "today 23:59:59",
        R"({"day":{"form":"period","offset":0,"unit":"day"},"form":"at","time":"23:59:59"})",
        "2024-12-31T23:59:59", "2025-01-01T00:00:00", "2024-12-31T10:00:00");

    // 31 March less one month would be 31 February, so the day is cut to the last one of that
    // month, the 29th in 2024.
    row("month-end clamping", "1 month ago", R"({"count":1,"form":"ago","unit":"month"})",
        "2024-02-29T08:00:00", "2024-02-29T08:00:01", "2024-03-31T08:00:00");
    row("month-end clamping, leap day", "1 year ago", R"({"count":1,"form":"ago","unit":"year"})",
        "2023-02-28T12:00:00", "2023-02-28T12:00:01", "2024-02-29T12:00:00");
    // Thirteen months before March 2024 is February 2023, which has 28 days: the length that
    // counts is that of the target month.
    row("month-end clamping over a year", "13 months ago", R"({"count":13,"form":"ago","unit":"month"})",
        "2023-02-28T08:00:00", "2023-02-28T08:00:01", "2024-03-31T08:00:00");
    // The start keeps the time of day, 24 hours back, while the added second takes the end past
    // midnight into the new year.
    row("last 1 day at the year's end", "last 1 day", R"({"count":1,"form":"last","unit":"day"})",
        "2024-12-30T23:59:59", "2025-01-01T00:00:00", "2024-12-31T23:59:59");
}

void TestSmartQueryDates::resolved()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);

    const json typed = typedDate(value, now.constData());
    // The default makes a missing type show up as a failed comparison with an empty text instead
    // of an exception.
    QCOMPARE(QByteArray::fromStdString(typed.value("type", std::string())), QByteArray("date"));
    QCOMPARE(QByteArray::fromStdString(typed["date"].dump()), description);
    QCOMPARE(QByteArray::fromStdString(typed["range"]["start"].get<std::string>()), start);
    QCOMPARE(QByteArray::fromStdString(typed["range"]["end"].get<std::string>()), end);

    // Without "now" the description stays and no range is written.
    const json bare = typedDate(value, nullptr);
    QCOMPARE(QByteArray::fromStdString(bare["date"].dump()), description);
    QVERIFY(!bare.contains("range"));
}

void TestSmartQueryDates::unreadable_data()
{
    QTest::addColumn<QByteArray>("value");
    // Each value comes close to a readable one: counts over the limit or with a sign, forms with a
    // part missing or too many, years and days out of range, wrong separators, a time without a
    // day, or a time after a form that takes none, such as "3 days ago". The vertical tab is not
    // among the blanks that are skipped. The value doubles as the row name.
    for (const char *v : {"", "   ", "10001 days ago", "+5 days ago", "twentyone days ago", "-1 days ago",
                          "3 fortnights ago", "a days", "last a week", "last 3 weeks ago", "this day",
                          "this sunday", "march 0000", "june 99999", "2024 march", "2023-02-29",
                          "2024-13-01", "24-03-01", "2024/03/01", "2024.03.01", "2024-03-01-02",
                          "1/2/24", "2024-03-00", "00", "3pm", "at 3pm", "today at", "today 24:00",
                          "today 3p", "today 3:5pm", "today 0am", "today 13pm", "today 10:60",
                          "today 10:00:60", "today +3pm", "3 days ago at noon", "march 2024 at noon",
                          "today\vat noon", "today\v", "yesterday today", "next", "noon"})
        QTest::newRow(v) << QByteArray(v);
}

void TestSmartQueryDates::unreadable()
{
    QFETCH(QByteArray, value);
    // Tests the reader by itself first, so that a failure here can be told from one in the query
    // layer below.
    QVERIFY(!readDate(value.toStdString()));
    const json answer = json::parse(sqtest::tree("added:\"" + value + "\"", Now).toStdString());
    // A bad date does not spoil the parse: the tree is still there and its clause carries the
    // error code.
    QCOMPARE(QByteArray::fromStdString(answer["tree"]["error"].get<std::string>()), QByteArray("invalid_date"));
}

// The text for "now" has one fixed form, much stricter than dates in a query: no blank for the T,
// no zone, no fraction, and two digits for the month.
void TestSmartQueryDates::readNowText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::newRow("leap day") << QByteArray("2024-02-29T23:59:59") << true;
    QTest::newRow("year 1") << QByteArray("0001-01-01T00:00:00") << true;
    QTest::newRow("no leap day") << QByteArray("2023-02-29T00:00:00") << false;
    QTest::newRow("hour 24") << QByteArray("2024-03-15T24:00:00") << false;
    QTest::newRow("blank separator") << QByteArray("2024-03-15 10:20:30") << false;
    QTest::newRow("lower-case t") << QByteArray("2024-03-15t10:20:30") << false;
    // Year 0 is refused as a starting point, although counting back from a later year may reach
    // it.
    QTest::newRow("year 0") << QByteArray("0000-01-01T00:00:00") << false;
    QTest::newRow("zone") << QByteArray("2024-03-15T10:20:30Z") << false;
    QTest::newRow("fraction") << QByteArray("2024-03-15T10:20:30.5") << false;
    QTest::newRow("short month") << QByteArray("2024-3-15T10:20:30") << false;
    // Sign and three digits are as long as a four-digit year, so checking the length alone would
    // let this through.
    QTest::newRow("sign") << QByteArray("+024-03-15T10:20:30") << false;
    QTest::newRow("minute 60") << QByteArray("2024-03-15T10:60:30") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestSmartQueryDates::readNowText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    QCOMPARE(readNow(text.toStdString()).has_value(), readable);
    // The query holds no date at all, yet an unreadable "now" must still be reported.
    const QByteArray answer = sqtest::tree("title:x", text.constData());
    QCOMPARE(answer.contains("\"invalid_now\""), !readable);
}

// Day numbers count from 1 January 1970 as day 0, with negative numbers before it. Weekdays count
// from Monday as 0 to Sunday as 6.
void TestSmartQueryDates::calendar()
{
    QCOMPARE(dayNumber({1970, 1, 1}), std::int64_t(0));
    QCOMPARE(dayNumber({1969, 12, 31}), std::int64_t(-1));
    QCOMPARE(weekdayOf({1970, 1, 1}), 3);  // Thursday
    QCOMPARE(weekdayOf({2024, 3, 15}), 4); // Friday
    QCOMPARE(weekdayOf({1, 1, 1}), 0);     // Monday
    // Converting to a date and back must return the same number. The values include days before
    // year 0, the day before the epoch, 29 February 2000 (11016) and 31 December 9999 (2932896).
    for (std::int64_t n : {-800000LL, -719468LL, -1LL, 0LL, 59LL, 11016LL, 2932896LL}) {
        QCOMPARE(dayNumber(dateOfDayNumber(n)), n);
    }
    // The day before 1 January of year 0 lies in year -1, so the count has no gap at zero. The
    // parentheses keep the commas in the braces from splitting the macro argument.
    QVERIFY(dateOfDayNumber(-719529) == (Date{-1, 12, 31}));
    QVERIFY(addToDate({2024, 1, 31}, DateUnit::Month, 1) == (Date{2024, 2, 29}));
    QVERIFY(addToDate({2023, 1, 31}, DateUnit::Month, 1) == (Date{2023, 2, 28}));
    // Going back 15 months crosses two turns of the year: three months lead to December 2023,
    // twelve more to December 2022.
    QVERIFY(addToDate({2024, 3, 15}, DateUnit::Month, -15) == (Date{2022, 12, 15}));
    // Years may pass below zero: 1 - 2 is -1, with no year left out.
    QVERIFY(addToDate({1, 3, 1}, DateUnit::Year, -2) == (Date{-1, 3, 1}));
    QVERIFY(addToDate({2024, 2, 29}, DateUnit::Year, 1) == (Date{2025, 2, 28}));
    QVERIFY(addSecond({{2023, 12, 31}, {23, 59, 59}}) == (DateTime{{2024, 1, 1}, {0, 0, 0}}));
    // In a leap year the second after 28 February belongs to the 29th, so the carry has to ask for
    // the length of the month.
    QVERIFY(addSecond({{2024, 2, 28}, {23, 59, 59}}) == (DateTime{{2024, 2, 29}, {0, 0, 0}}));
    // Years are padded to four digits, which keeps the written dates equally long and in order
    // when sorted as text.
    QCOMPARE(formatDate({987, 6, 5}), std::string("0987-06-05"));
    QCOMPARE(formatTime({7, 8, 9}), std::string("07:08:09"));
}

// Needs no display, as the tests use no GUI classes.
QTEST_GUILESS_MAIN(TestSmartQueryDates)
#include "tst_smartquery_dates.moc"
