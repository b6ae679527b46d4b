import QtQuick
import QtQuick.Layouts
import QtTest
import Controls

TestCase {
    id: testCase
    name: "DateOfBirthField"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: fieldComponent
        DateOfBirthField { width: 500 }
    }

    SignalSpy { id: editedSpy; signalName: "edited" }

    function makeField(props) {
        const field = createTemporaryObject(fieldComponent, testCase, props || {})
        verify(field)
        editedSpy.clear()
        editedSpy.target = field
        return field
    }

    function select(field, part) {
        return findChild(field, part + "Select")
    }

    // Picks the option with this value as the user would, through the menu.
    function pick(field, part, value) {
        const s = select(field, part)
        const index = s.options.findIndex(o => o.value === value)
        verify(index >= 0, part + " offers " + value)
        s.menu.itemAt(index).triggered()
    }

    function shown(field, part) {
        return findChild(select(field, part), "selectText").text
    }

    function test_options() {
        const field = makeField()
        const months = select(field, "month").options
        compare(months.length, 12)
        compare(months[0], { value: 1, text: "January" })
        compare(months[11], { value: 12, text: "December" })
        compare(select(field, "day").options.length, 31)
        const years = select(field, "year").options
        const thisYear = new Date().getFullYear()
        compare(years.length, thisYear - 1903 + 1)
        compare(years[0].value, thisYear)
        compare(years[years.length - 1], { value: 1903, text: "1903" })
        // The row shares its width equally.
        compare(select(field, "month").width, select(field, "year").width)
    }

    function test_choices_data() {
        return [
            { tag: "29 February, then a non-leap year",
              steps: [["month", 2, 29, ""], ["day", 29, 29, ""], ["year", 2001, 28, "2001-02-28"]] },
            { tag: "29 February in a leap year stays",
              steps: [["month", 2, 29, ""], ["day", 29, 29, ""], ["year", 2004, 29, "2004-02-29"]] },
            { tag: "31 January, then April",
              steps: [["year", 1987, 31, ""], ["day", 31, 31, ""], ["month", 1, 31, "1987-01-31"], ["month", 4, 30, "1987-04-30"]] },
            { tag: "only a month: no date",
              steps: [["month", 3, 31, ""]] },
            { tag: "any order, complete at the third",
              steps: [["day", 9, 31, ""], ["year", 1987, 31, ""], ["month", 3, 31, "1987-03-09"]] },
        ]
    }

    function test_choices(data) {
        const field = makeField()
        for (let i = 0; i < data.steps.length; ++i) {
            const [part, value, days, date] = data.steps[i]
            pick(field, part, value)
            compare(select(field, "day").options.length, days, "days after step " + i)
            compare(field.date, date, "date after step " + i)
            compare(editedSpy.count, i + 1)
        }
    }

    function test_dayClampShowsInTheSelect() {
        const field = makeField()
        pick(field, "month", 2)
        pick(field, "day", 29)
        pick(field, "year", 2001)
        compare(shown(field, "day"), "28")
        compare(shown(field, "month"), "February")
    }

    function test_sameOptionAgainEmitsNothing() {
        const field = makeField()
        pick(field, "month", 5)
        compare(editedSpy.count, 1)
        pick(field, "month", 5)
        compare(editedSpy.count, 1)
    }

    function test_setDate_data() {
        return [
            { tag: "a full date", date: "1987-03-09", year: 1987, month: 3, day: 9, shown: ["March", "9", "1987"] },
            { tag: "one-digit month", date: "1987-3-09", year: 0, month: 0, day: 0, shown: ["Month", "Day", "Year"] },
            { tag: "spaces around", date: " 1987-03-09", year: 0, month: 0, day: 0, shown: ["Month", "Day", "Year"] },
            { tag: "another separator", date: "1987/03/09", year: 0, month: 0, day: 0, shown: ["Month", "Day", "Year"] },
            { tag: "unmatched text", date: "yesterday", year: 0, month: 0, day: 0, shown: ["Month", "Day", "Year"] },
            { tag: "month out of range", date: "1987-13-09", year: 1987, month: 13, day: 9, shown: ["Month", "9", "1987"] },
            { tag: "year not in the list", date: "1850-03-09", year: 1850, month: 3, day: 9, shown: ["March", "9", "Year"] },
            { tag: "day past the month", date: "1987-04-31", year: 1987, month: 4, day: 31, shown: ["April", "Day", "1987"] },
        ]
    }

    function test_setDate(data) {
        const field = makeField()
        field.date = data.date
        compare(field.date, data.date)
        compare(field._year, data.year)
        compare(field._month, data.month)
        compare(field._day, data.day)
        compare([shown(field, "month"), shown(field, "day"), shown(field, "year")], data.shown)
        compare(editedSpy.count, 0)
    }

    function test_reset() {
        const field = makeField()
        // A partial choice survives an empty date...
        pick(field, "month", 6)
        field.date = ""
        compare(field._month, 6)
        // ...and reset clears it.
        field.reset("")
        compare(field._month, 0)
        compare(shown(field, "month"), "Month")
        compare(field.date, "")

        field.reset("2000-02-29")
        compare(field.date, "2000-02-29")
        compare([shown(field, "month"), shown(field, "day"), shown(field, "year")], ["February", "29", "2000"])

        field.reset("")
        compare(field.date, "")
        compare([field._year, field._month, field._day], [0, 0, 0])
        compare(editedSpy.count, 1)
    }

    function test_composedDateIsNotParsedAgain() {
        const field = makeField()
        pick(field, "month", 3)
        pick(field, "day", 9)
        pick(field, "year", 1987)
        compare(field.date, "1987-03-09")
        // Writing the same text changes nothing.
        field.date = "1987-03-09"
        compare([field._year, field._month, field._day], [1987, 3, 9])
    }

    function test_errorAndFocus() {
        const field = makeField({ error: true })
        for (const part of ["month", "day", "year"])
            verify(select(field, part).error)
        field.focusFirst()
        verify(select(field, "month").activeFocus)
    }
}
