// Selection without a branch, for the codecs' inner loops where the choice
// follows the data: GCC turns a plain ?: there into a jump that mispredicts
// about every other time.
#pragma once
#include <type_traits>

namespace kesto::pack {

// c ? a : b, by a mask.
template <class T>
[[gnu::always_inline]] inline T pick(bool c, T a, T b) {
    using U = std::make_unsigned_t<T>;
    const U mask = static_cast<U>(U{0} - static_cast<U>(c));
    return static_cast<T>(static_cast<U>(b) ^ ((static_cast<U>(a) ^ static_cast<U>(b)) & mask));
}

}  // namespace kesto::pack
