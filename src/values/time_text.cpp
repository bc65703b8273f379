// The fixed-width date and time texts. A leading zero of the first field is
// a space, so the texts keep their width.
#include "values/time.h"

namespace kesto::values {

Text dateTextDots(const CalendarTime& c) {
    Text t;
    t.appendTwoDigitsSpaced(c.day);
    t.appendChar('.');
    t.appendTwoDigits(c.month);
    t.appendChar('.');
    t.appendFourDigits(c.year);
    return t;
}

Text dateTextSlashes(const CalendarTime& c) {
    Text t;
    t.appendTwoDigitsSpaced(c.month);
    t.appendChar('/');
    t.appendTwoDigits(c.day);
    t.appendChar('/');
    t.appendFourDigits(c.year);
    return t;
}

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
