// Executable items and the one global instruction pointer.
//
// A compiled program is one array of items. Running an item means calling
// its handler with the instruction pointer already past the item; the
// handler reads its own a, b and jump from ip[-1] *before* it runs any
// operand, and consumes its operands by running the items that follow, so a
// statement executes as a depth-first walk with no central dispatch loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/extended.h"

namespace kesto::values { class Text; }
namespace kesto::gfx { class Icon; class Map; class Picture; class Sprite; }
namespace kesto::audio { class Sound; class Music; }

namespace kesto::engine {

// What a number handler returns: its last combination in the x87's extended
// precision, which the next handler uses as delivered. Only a value that is
// kept (variable, list entry, item constant, running result of a fold) is
// rounded to a double.
using Number = long double;

// One handler signature per context: commands return nothing, numbers a
// Number, logic a truth value; the other types assign their result to a
// value the caller passes in.
union Handler {
    void (*command)();
    Number (*number)();
    bool (*logic)();
    void (*text)(values::Text&);
    void (*icon)(gfx::Icon&);
    void (*map)(gfx::Map&);
    void (*picture)(gfx::Picture&);
    void (*sprite)(gfx::Sprite&);
    void (*sound)(audio::Sound&);
    void (*music)(audio::Music&);
    const void* any;  // identity only: comparing and printing handlers

    constexpr Handler() : any(nullptr) {}
    constexpr Handler(void (*h)()) : command(h) {}
    constexpr Handler(Number (*h)()) : number(h) {}
    Handler(double (*)()) = delete;  // a number handler returns Number
    constexpr Handler(bool (*h)()) : logic(h) {}
    constexpr Handler(void (*h)(values::Text&)) : text(h) {}
    constexpr Handler(void (*h)(gfx::Icon&)) : icon(h) {}
    constexpr Handler(void (*h)(gfx::Map&)) : map(h) {}
    constexpr Handler(void (*h)(gfx::Picture&)) : picture(h) {}
    constexpr Handler(void (*h)(gfx::Sprite&)) : sprite(h) {}
    constexpr Handler(void (*h)(audio::Sound&)) : sound(h) {}
    constexpr Handler(void (*h)(audio::Music&)) : music(h) {}
};

struct Item {
    Handler handler;
    int32_t a = 0;
    int32_t b = -1;
    int32_t c = 0;  // a fused item's second operand (fills the padding)
    int32_t jump = 0;

    // An inline number constant fills a and b together; a fused item's
    // second constant fills b and c.
    double constant() const {
        double d;
        std::memcpy(&d, &a, sizeof d);
        return d;
    }
    void setConstant(double d) { std::memcpy(&a, &d, sizeof d); }
    double secondConstant() const {
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    void setSecondConstant(double d) { std::memcpy(&b, &d, sizeof d); }
};
static_assert(offsetof(Item, b) == offsetof(Item, a) + 4, "a and b hold one double");
static_assert(offsetof(Item, c) == offsetof(Item, b) + 4, "b and c hold one double");
static_assert(sizeof(void*) != 8 || sizeof(Item) == 24, "an item stays three words");

// While a handler runs, ip points at the item after the handler's own item.
// Each item hands ip on to the next, so with GCC on x86-64 it lives in a
// register the whole program leaves alone (-ffixed-r15, see CMakeLists.txt):
// kept in memory, every item would wait for the store of the one before.
// r15 is callee-saved, so library code preserves it too.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KESTO_IP_IN_REGISTER 1
register Item* ip asm("r15");
#else
extern Item* ip;
#endif

inline const Item& self() { return ip[-1]; }

inline void runCommand() { Item* it = ip++; it->handler.command(); }
// A number handler's result, as the x87 delivers it (toExtended: where long
// double is wider than the x87's type).
inline Number runNumber() { Item* it = ip++; return toExtended(it->handler.number()); }
inline bool runLogic() { Item* it = ip++; return it->handler.logic(); }
// A number operand rounded to a double, as every conversion and every kept
// value takes it; readExtended: as delivered, for arithmetic that carries it
// on unrounded.
inline double readNumber() { return static_cast<double>(runNumber()); }
inline Number readExtended() { return runNumber(); }
// Value expressions assign their result to a value the caller passes in.
inline void runInto(values::Text& out) { Item* it = ip++; it->handler.text(out); }
inline void runInto(gfx::Icon& out) { Item* it = ip++; it->handler.icon(out); }
inline void runInto(gfx::Map& out) { Item* it = ip++; it->handler.map(out); }
inline void runInto(gfx::Picture& out) { Item* it = ip++; it->handler.picture(out); }
inline void runInto(gfx::Sprite& out) { Item* it = ip++; it->handler.sprite(out); }
inline void runInto(audio::Sound& out) { Item* it = ip++; it->handler.sound(out); }
inline void runInto(audio::Music& out) { Item* it = ip++; it->handler.music(out); }

// The item array: indices while compiling, pointers only while running.
extern Item* itemBase;

}  // namespace kesto::engine
