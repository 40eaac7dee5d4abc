// Values as little-endian bytes, whatever the host's order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace radx::cli {

// Copies the value's bits into an unsigned integer of the same size and emits its bytes low to
// high. Floats and signed values therefore come out the same on any host.
template <class T>
void append_le(std::string &out, T value) {
    static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 2 || sizeof(T) == 4));
    using U = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    U u;
    std::memcpy(&u, &value, sizeof u);
    for (size_t i = 0; i < sizeof u; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
}

}  // namespace radx::cli
