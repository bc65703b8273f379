// Numbers and math functions: the handlers of the number elements, the
// start-up state they need (random seed, factorial table), and the pure
// operations behind the handlers that have rules of their own.
//
// Every computation runs in the x87's extended precision (long double). A
// handler returns its last combination unrounded, and the next handler takes
// it as delivered; it is rounded to a double where a value is kept: after
// each step of an n-ary operator, in variables, lists and item constants.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kesto::values {

// Attaches every number handler to the element catalogue.
void registerNumberHandlers();
// Installs the RandomSeed and FactorialTable start-up steps.
void installNumberStartupHooks();

// ---- Arithmetic ------------------------------------------------------------
// One step of divide: 1 when r and d compare equal or are unordered.
long double divideStep(long double r, long double d);
// Truncation to 64 bits (NaN and magnitudes of 2^63 or more give -2^63),
// of which the low 32 bits are taken as a signed value.
int32_t intPart(long double x);
long double fracPart(long double x);

// ---- Exponentials -------------------------------------------------------------
// 2^(x log2 e), split into a rounded integer power and a fractional one.
long double expByPowersOfTwo(long double x);

// ---- Factorial -----------------------------------------------------------------
inline constexpr int kFactorialEntries = 172;
// Entry 0 is 0, entry n = n * entry n-1 in extended precision (171: +inf).
void buildFactorialTable();
const double* factorialTable();
// Table lookup by an integer operand, with the signed rule for negatives.
double factorialOf(int32_t n);

// ---- Random generator ----------------------------------------------------------
// seed = (2567 minute + 137 second + ms) * 486875 - day * 1331825386, mod 2^32.
uint32_t seedFromTime(uint32_t minute, uint32_t second, uint32_t milliseconds, uint32_t dayOfMonth);
// A fixed seed given as a decimal text (from KESTO_SEED): 0..4294967295, or
// a negative value down to -2147483648 taken modulo 2^32; anything else is
// refused.
std::optional<uint32_t> parseSeed(std::string_view text);
// KESTO_SEED when it holds a valid seed, else the seed of the local time.
void seedRandomAtStartup();
void setRandomSeed(uint32_t seed);
uint32_t randomSeed();
// Advances the seed and returns it / 2^32, in 0 <= r < 1.
double nextRandom();

// ---- Bit operations -----------------------------------------------------------
inline uint32_t rotateLeft1(uint32_t x) { return x << 1 | x >> 31; }
inline uint32_t rotateRight1(uint32_t x) { return x >> 1 | x << 31; }

// ---- Key constants ------------------------------------------------------------
inline constexpr int kFirstKeyConstant = 134;
inline constexpr int kKeyConstantCount = 100;  // types 134..233
// The key code of a key constant type (134..233, 350..353), or -1.
int keyCodeOf(int typeId);

}  // namespace kesto::values
