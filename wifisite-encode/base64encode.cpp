#include "base64encode.h"

#include <cstddef>
#include <cstdlib>

namespace {

constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char k_pad = '=';

}  // namespace

char* base64encode(const uint8_t* data, uint32_t* count) {
    if (data == nullptr || count == nullptr || *count == 0) {
        return nullptr;
    }
    const uint32_t n = *count;
    // Checked before they are computed: on the device size_t is 32 bits, and
    // for the largest counts the buffer size or the text length would wrap
    // there. Divided in 32 bits: a 64-bit division would bring the C
    // runtime's long division routines into the program, 2 KiB of the flash.
    const uint32_t whole_groups = n / 3;
    const uint32_t groups = whole_groups + (n % 3 != 0 ? 1 : 0);
    if (groups > UINT32_MAX / 4 || size_t{whole_groups} > (SIZE_MAX - 5) / 4) {
        return nullptr;
    }
    const uint32_t text_len = groups * 4;
    const size_t alloc_len = size_t{whole_groups} * 4 + 5;
    auto* const text = static_cast<char*>(std::malloc(alloc_len));
    if (text == nullptr) {
        return nullptr;
    }
    char* out = text;
    for (uint32_t i = 0; i < n; i += 3) {
        const bool has_y = n - i > 1;
        const bool has_z = n - i > 2;
        const unsigned x = data[i];
        const unsigned y = has_y ? data[i + 1] : 0;
        const unsigned z = has_z ? data[i + 2] : 0;
        *out++ = k_alphabet[x >> 2];
        *out++ = k_alphabet[((x & 0x03) << 4) | (y >> 4)];
        *out++ = has_y ? k_alphabet[((y & 0x0f) << 2) | (z >> 6)] : k_pad;
        *out++ = has_z ? k_alphabet[z & 0x3f] : k_pad;
    }
    *out = '\0';
    *count = text_len;
    return text;
}
