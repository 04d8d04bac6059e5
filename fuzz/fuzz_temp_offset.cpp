// The temperature-offset parse over arbitrary text: an accepted offset lies
// in the gauge's range and its byte is the offset in tenths.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gauge.h"
#include "in_process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A command-line word: zero-terminated, exactly as long as the input.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    uint8_t offset = 0xA5;
    if (parse_temp_offset(text, &offset)) {
        const float x = std::strtof(text, nullptr);
        if (!(x >= -12.80001 && x <= 12.7)) {
            fuzz_fail("accepted %g, outside -12.8 to 12.7", static_cast<double>(x));
        }
        const int tenths = static_cast<int8_t>(offset);
        if (std::fabs(tenths - static_cast<double>(x) * 10.0) >= 1.0) {
            fuzz_fail("%g gave the byte %d", static_cast<double>(x), tenths);
        }
    } else if (offset != 0xA5) {
        fuzz_fail("a refused offset changed the byte");
    }
    std::free(text);
    return 0;
}
