// Copies of short texts without a library call.
#pragma once

#include <cstring>
#include <string_view>

namespace kvario {

// Copies a text to `d`; those of 8 to 32 bytes (the usual key or entry) as
// two overlapping moves of a fixed size.
[[gnu::always_inline]] inline void copiar_corto(char* d, std::string_view t) {
    const char* s = t.data();
    const std::size_t n = t.size();
    if (n >= 16 && n <= 32) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n > 0) {
        std::memcpy(d, s, n);
    }
}

}  // namespace kvario
