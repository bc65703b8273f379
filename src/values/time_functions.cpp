// Handlers of the date and time elements: reading and setting the clock,
// building and splitting time numbers, zone conversion and the texts.
#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/clock.h"
#include "values/time.h"

namespace kesto::values {

using engine::readInteger;
using engine::readNumber;

namespace {

// Reads one number operand and splits it as it stands, with no zone shift. Negative and NaN
// operands count as 0, which is 1601-01-01 00:00:00. Rounding to ticks comes before the split, so
// 59.99999996 becomes 600000000 ticks and reads as minute 1, second 0.
CalendarTime readCalendar() { return splitTime(readNumber()); }

engine::Number numNow() { return nowTime(); }
// The operand reaches the clock as calendar fields, not converted here between local time and UTC.
void cmdSetNow() { setLocalClock(readCalendar()); }
// A negative operand becomes 0 before the zone shift, yet the result itself may be negative.
engine::Number numLocalToUtc() { return localToUtc(readNumber()); }
engine::Number numUtcToLocal() { return utcToLocal(readNumber()); }

engine::Number numTimeFromParts() {
    // The parts are operands run in order: year, month, day, hour, minute,
    // second, milliseconds.
    int32_t parts[7];
    // A loop fixes the order: C++ leaves the evaluation order of call arguments unspecified, so
    // reading inside the call below could swap the parts.
    for (int32_t& p : parts) p = readInteger();
    // 2023, 2, 31 gives 28 February, but 2023, 2, 30 gives 0.
    return timeFromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
}

engine::Number numYearOf() { return readCalendar().year; }
engine::Number numMonthOf() { return readCalendar().month; }
engine::Number numDayOf() { return readCalendar().day; }
// 0 is Sunday; time 0 gives 1, a Monday.
engine::Number numWeekdayOf() { return readCalendar().dayOfWeek; }
engine::Number numHourOf() { return readCalendar().hour; }
engine::Number numMinuteOf() { return readCalendar().minute; }
engine::Number numSecondOf() { return readCalendar().second; }
// Cut off, not rounded: 0.9996 gives 999.
engine::Number numMillisecondOf() { return readCalendar().milliseconds; }

void txtDateDots(Text& out) { out = dateTextDots(readCalendar()); }
void txtDateSlashes(Text& out) { out = dateTextSlashes(readCalendar()); }
void txtDateIso(Text& out) { out = dateTextIso(readCalendar()); }
void txtTime24(Text& out) { out = timeText24(readCalendar()); }
// Midnight reads "12:00:00a" and noon "12:00:00p".
void txtTime12(Text& out) { out = timeText12(readCalendar()); }

}  // namespace

void registerTimeHandlers() {
    using compiler::attachHandler;
    using compiler::Context;
    constexpr int kMain = compiler::slot::kMain;
    attachHandler(484, Context::Number, kMain, &numNow);
    // Shares number 484 with numNow; the context decides whether the clock is read or set.
    attachHandler(484, Context::Command, kMain, &cmdSetNow);
    attachHandler(485, Context::Number, kMain, &numLocalToUtc);
    attachHandler(486, Context::Number, kMain, &numUtcToLocal);
    attachHandler(487, Context::Number, kMain, &numTimeFromParts);
    attachHandler(495, Context::Number, kMain, &numYearOf);
    attachHandler(496, Context::Number, kMain, &numMonthOf);
    attachHandler(497, Context::Number, kMain, &numDayOf);
    attachHandler(498, Context::Number, kMain, &numWeekdayOf);
    attachHandler(499, Context::Number, kMain, &numHourOf);
    attachHandler(500, Context::Number, kMain, &numMinuteOf);
    attachHandler(501, Context::Number, kMain, &numSecondOf);
    attachHandler(502, Context::Number, kMain, &numMillisecondOf);
    attachHandler(503, Context::Text, kMain, &txtDateDots);
    attachHandler(504, Context::Text, kMain, &txtDateSlashes);
    attachHandler(505, Context::Text, kMain, &txtDateIso);
    attachHandler(506, Context::Text, kMain, &txtTime24);
    attachHandler(507, Context::Text, kMain, &txtTime12);
}

}  // namespace kesto::values
