// The address parse over arbitrary firmware values: it stays within the
// value, and every triple is a number the display can show (hundreds,
// tens, ones; 255 for a leading digit that is not there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "in_process.h"
#include "network.h"

namespace {

constexpr uint8_t blank = 255;

bool showable(const uint8_t* t) {
    if (t[0] == blank && t[1] == blank && t[2] == blank) {
        return true;  // a number the text ended before
    }
    if (t[2] > 9 || (t[1] > 9 && t[1] != blank) || (t[0] > 2 && t[0] != blank)) {
        return false;
    }
    const int v = (t[0] == blank ? 0 : t[0] * 100) + (t[1] == blank ? 0 : t[1] * 10) + t[2];
    // A leading digit is there exactly when the number needs it.
    return v <= 255 && (t[0] != blank) == (v >= 100) && (t[1] != blank) == (v >= 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value as libnvram hands it over: zero-terminated, nothing after.
    char* value = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(value, data, size);
    value[size] = '\0';
    uint8_t digits[12];
    address_digits(value, std::span<uint8_t, 12>(digits));
    for (int n = 0; n < 4; ++n) {
        if (!showable(digits + 3 * n)) {
            fuzz_fail("number %d: %u %u %u", n, digits[3 * n], digits[3 * n + 1],
                      digits[3 * n + 2]);
        }
    }
    if (value[0] == '\0') {
        for (uint8_t d : digits) {
            if (d != blank) {
                fuzz_fail("an empty value gave a digit");
            }
        }
    }
    std::free(value);
    return 0;
}
