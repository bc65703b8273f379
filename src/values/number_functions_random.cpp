// The random generator: a 32-bit linear congruential seed, set once at
// start-up from the local time (or fixed through KESTO_SEED) and advanced by
// every draw of the random function.
#include <cstdlib>

#include "compiler/catalogue.h"
#include "engine/operands.h"
#include "values/clock.h"
#include "values/number_functions.h"

namespace kesto::values {

namespace {

uint32_t seed = 0;

engine::Number numRandomTimes() {
    const engine::Number x = engine::readExtended();  // the operand runs before the draw
    return x * nextRandom();
}
engine::Number numRandom() { return nextRandom(); }

// From the run-time's clock, so that the player's --clock fixes it too.
uint32_t seedFromLocalTime() {
    const CalendarTime local = calendarFromTicks(nowLocalTicks());
    return seedFromTime(uint32_t(local.minute), uint32_t(local.second), uint32_t(local.milliseconds),
                        uint32_t(local.day));
}

}  // namespace

uint32_t seedFromTime(uint32_t minute, uint32_t second, uint32_t milliseconds, uint32_t dayOfMonth) {
    return (2567u * minute + 137u * second + milliseconds) * 486875u - dayOfMonth * 1331825386u;
}

std::optional<uint32_t> parseSeed(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const uint64_t limit = negative ? 2147483648u : 4294967295u;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
        if (v > limit) return std::nullopt;
    }
    return static_cast<uint32_t>(negative ? 0 - v : v);
}

void seedRandomAtStartup() {
    const char* fixed = std::getenv("KESTO_SEED");
    const std::optional<uint32_t> given = fixed ? parseSeed(fixed) : std::nullopt;
    seed = given ? *given : seedFromLocalTime();
}

void setRandomSeed(uint32_t s) { seed = s; }
uint32_t randomSeed() { return seed; }

double nextRandom() {
    seed = seed * 214013u + 2531011u;
    return seed / 4294967296.0;
}

void registerRandomHandlers() {
    compiler::attachHandler(104, compiler::Context::Number, compiler::slot::kMain, &numRandomTimes);
    compiler::attachHandler(104, compiler::Context::Number, compiler::slot::kWithoutOperand, &numRandom);
}

}  // namespace kesto::values
