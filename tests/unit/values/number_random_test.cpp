// The random generator: its recurrence, the start-up seed from the local
// time or KESTO_SEED, and the random function with and without operand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/startup.h"
#include "number_case.h"

namespace kesto::testing {
namespace {

constexpr int Random = 104, Add = 39;

// Each draw updates the state as state * 214013 + 2531011 modulo 2^32 and returns the new state
// divided by 2^32. Seed 0 therefore leaves only the increment, 2531011, and seed 1 adds the
// multiplier to it.
TEST(RandomGenerator, FollowsTheLinearCongruentialRecurrence) {
    values::setRandomSeed(0);
    EXPECT_EQ(values::nextRandom(), 2531011.0 / 4294967296.0);
    EXPECT_EQ(values::randomSeed(), 2531011u);
    values::setRandomSeed(1);
    EXPECT_EQ(values::nextRandom(), (214013.0 + 2531011.0) / 4294967296.0);
    // The product wraps modulo 2^32.
    values::setRandomSeed(0x80000000u);
    // The multiplier is odd, so 2^31 times it is again 2^31 modulo 2^32, and only the increment is
    // added to the old seed.
    values::nextRandom();
    EXPECT_EQ(values::randomSeed(), 0x80000000u + 2531011u);
}

TEST(RandomGenerator, NeverReachesOne) {
    // 3887973612 * 214013 + 2531011 = 0xFFFFFFFF (mod 2^32): the largest draw.
    values::setRandomSeed(3887973612u);
    const double r = values::nextRandom();
    // A 32-bit integer divided by a power of two is exact in a double, so this can be compared
    // without a tolerance. In a float the same quotient would round up to 1.0.
    EXPECT_EQ(r, 1.0 - 1.0 / 4294967296.0);
    EXPECT_LT(r, 1.0);
}

TEST(RandomGenerator, TheSameSeedRepeatsTheSequence) {
    values::setRandomSeed(12345);
    std::vector<double> first;
    for (int k = 0; k < 50; ++k) first.push_back(values::nextRandom());
    values::setRandomSeed(12345);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(values::nextRandom(), first[k]) << k;
}

// The result is a weighted sum modulo 2^32. For the last case, (59 * 2567 + 59 * 137 + 999) *
// 486875 + 31 * 2963141910 leaves 2514152791.
TEST(RandomSeed, FromTheLocalTime) {
    struct Case {
        uint32_t minute, second, ms, day, seed;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 0, 1, 2963141910u},  // -1331825386 modulo 2^32
        {1, 0, 0, 0, 2567u * 486875u},
        {0, 1, 0, 0, 137u * 486875u},
        {0, 0, 1, 0, 486875u},
        {59, 59, 999, 31, 2514152791u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values::seedFromTime(c.minute, c.second, c.ms, c.day), c.seed)
            << c.minute << ":" << c.second << "." << c.ms << " day " << c.day;
}

// Both the signed and the unsigned spelling of a 32-bit value are accepted, so -1 and 4294967295
// give the same seed. Leading zeros do not count against the range, but a blank, a plus sign or a
// trailing letter rejects the whole text.
TEST(RandomSeed, ParsesAFixedDecimalSeed) {
    struct Case {
        const char* text;
        std::optional<uint32_t> seed;
    };
    const Case cases[] = {
        {"0", 0u}, {"1", 1u}, {"4294967295", 4294967295u}, {"000000000042", 42u},
        {"-1", 4294967295u}, {"-2147483648", 2147483648u},
        {"4294967296", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt}, {"+1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(values::parseSeed(c.text), c.seed) << '"' << c.text << '"';
}

TEST(RandomSeed, StartUpTakesKestoSeed) {
    setenv("KESTO_SEED", "4000000000", 1);
    values::seedRandomAtStartup();
    EXPECT_EQ(values::randomSeed(), 4000000000u);
    // The second call has to read the variable again; a value cached from the first would leave
    // 4000000000.
    setenv("KESTO_SEED", "7", 1);
    values::seedRandomAtStartup();
    EXPECT_EQ(values::randomSeed(), 7u);
    unsetenv("KESTO_SEED");
}

TEST_F(NumberHandlers, RandomWithoutOperandDrawsOnce) {
    values::setRandomSeed(5);
    const double expected = (5.0 * 214013 + 2531011) / 4294967296.0;
    EXPECT_EQ(run(call(Random)), expected);
    EXPECT_EQ(values::randomSeed(), 5u * 214013u + 2531011u);
}

// A constant operand uses up no draw, so the first call is scaled by r1. With a nested random call
// the operand takes r1 and the outer call r2; the opposite order would give (r2 + 1) * r1.
TEST_F(NumberHandlers, RandomScalesByItsOperandEvaluatedFirst) {
    values::setRandomSeed(77);
    const double r1 = values::nextRandom();
    const double r2 = values::nextRandom();
    values::setRandomSeed(77);
    EXPECT_EQ(run(call(Random, {num(10)})), 10 * r1);
    // The operand's own draw comes before the outer one.
    values::setRandomSeed(77);
    EXPECT_EQ(run(call(Random, {call(Add, {call(Random), num(1)})})), (r1 + 1) * r2);
}

}  // namespace
}  // namespace kesto::testing

namespace kesto::testing {
namespace {

TEST(NumberStartup, StepsSeedTheGeneratorAndBuildTheTable) {
    // The hooks are shared by the whole process, so the earlier ones are kept here and put back at
    // the end.
    host::StartupHook savedSeed = host::startupHook(host::StartupStep::RandomSeed);
    host::StartupHook savedTable = host::startupHook(host::StartupStep::FactorialTable);
    values::installNumberStartupHooks();
    const host::StartupHook seedStep = host::startupHook(host::StartupStep::RandomSeed);
    const host::StartupHook tableStep = host::startupHook(host::StartupStep::FactorialTable);
    // These stop the test on a null hook, because both are called below.
    ASSERT_NE(seedStep, nullptr);
    ASSERT_NE(tableStep, nullptr);
    setenv("KESTO_SEED", "31337", 1);
    seedStep();
    unsetenv("KESTO_SEED");
    EXPECT_EQ(values::randomSeed(), 31337u);
    tableStep();
    EXPECT_EQ(values::factorialTable()[6], 720);
    host::setStartupHook(host::StartupStep::RandomSeed, savedSeed);
    host::setStartupHook(host::StartupStep::FactorialTable, savedTable);
}

}  // namespace
}  // namespace kesto::testing
