import QtQuick
import QtQuick.Layouts
import Themes

// A date of birth as month, day and year in three selects. `date` is
// "yyyy-MM-dd" once all three are chosen and empty until then; a date set
// from outside is shown in the selects.
RowLayout {
    id: root

    property string date
    property bool error: false
    property color fillColor: ThemeScope.color.fieldFill

    signal edited()

    readonly property int _thisYear: new Date().getFullYear()
    property int _year: 0
    property int _month: 0
    property int _day: 0
    readonly property int _days: {
        if (_month < 1 || _month > 12)
            return 31
        const year = _year !== 0 ? _year : 2000
        const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0
        return [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][_month - 1]
    }

    spacing: Theme.spacing.xs

    function _composed() {
        if (_year === 0 || _month === 0 || _day === 0)
            return ""
        const two = n => (n < 10 ? "0" : "") + n
        return _year + "-" + two(_month) + "-" + two(_day)
    }

    function _choose(part, value) {
        root[part] = value
        _day = Math.min(_day, _days)
        date = _composed()
        edited()
    }

    function _show(value) {
        const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value)
        _year = match ? parseInt(match[1], 10) : 0
        _month = match ? parseInt(match[2], 10) : 0
        _day = match ? parseInt(match[3], 10) : 0
    }

    function focusFirst() {
        monthSelect.forceActiveFocus()
    }

    function reset(value) {
        _show(value)
        date = value
    }

    // A date that a choice has just composed is not parsed again.
    onDateChanged: {
        if (date !== _composed())
            _show(date)
    }

    SelectField {
        id: monthSelect
        objectName: "monthSelect"
        placeholderText: qsTr("Month")
        options: {
            const locale = Qt.locale()
            const list = []
            for (let m = 0; m < 12; ++m)
                list.push({ value: m + 1, text: locale.standaloneMonthName(m, Locale.LongFormat) })
            return list
        }
        currentValue: root._month
        error: root.error
        fillColor: root.fillColor
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        onChosen: value => root._choose("_month", value)
    }

    SelectField {
        objectName: "daySelect"
        placeholderText: qsTr("Day")
        options: {
            const list = []
            for (let d = 1; d <= root._days; ++d)
                list.push({ value: d, text: String(d) })
            return list
        }
        currentValue: root._day
        error: root.error
        fillColor: root.fillColor
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        onChosen: value => root._choose("_day", value)
    }

    SelectField {
        objectName: "yearSelect"
        placeholderText: qsTr("Year")
        options: {
            const list = []
            for (let y = root._thisYear; y >= 1903; --y)
                list.push({ value: y, text: String(y) })
            return list
        }
        currentValue: root._year
        error: root.error
        fillColor: root.fillColor
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        onChosen: value => root._choose("_year", value)
    }
}
