// The fixed-width date and time texts. A leading zero of the first field is
// a space, so the texts keep their width.
#include "values/time.h"

namespace kesto::values {

namespace {
// Day and month in either order, then the year: " 1.02.2003", " 2/01/2003".
Text dateWithYearLast(int32_t first, int32_t second, int32_t year, char separator) {
    Text t;
    t.appendTwoDigitsSpaced(first);
    t.appendChar(separator);
    t.appendTwoDigits(second);
    t.appendChar(separator);
    t.appendFourDigits(year);
    return t;
}
}  // namespace

Text dateTextDots(const CalendarTime& c) { return dateWithYearLast(c.day, c.month, c.year, '.'); }

Text dateTextSlashes(const CalendarTime& c) { return dateWithYearLast(c.month, c.day, c.year, '/'); }

Text dateTextIso(const CalendarTime& c) {
    Text t;
    t.appendFourDigits(c.year);
    t.appendChar('-');
    t.appendTwoDigits(c.month);
    t.appendChar('-');
    t.appendTwoDigits(c.day);
    return t;
}

namespace {
void appendClock(Text& t, int32_t hour, const CalendarTime& c) {
    t.appendTwoDigitsSpaced(hour);
    t.appendChar(':');
    t.appendTwoDigits(c.minute);
    t.appendChar(':');
    t.appendTwoDigits(c.second);
}
}  // namespace

Text timeText24(const CalendarTime& c) {
    Text t;
    appendClock(t, c.hour, c);
    return t;
}

Text timeText12(const CalendarTime& c) {
    int32_t h = c.hour > 11 ? c.hour - 12 : c.hour;
    if (h == 0) h = 12;
    Text t;
    appendClock(t, h, c);
    t.appendChar(c.hour >= 12 ? 'p' : 'a');
    return t;
}

}  // namespace kesto::values
