/*
 * Encodes bytes as padded base64, turning each group of three input bytes into four alphabet
 * characters and padding a final partial group with '='.
 */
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
    // Computed wide: on the device size_t is 32 bits, and for the largest
    // counts the buffer size or the text length would wrap there.
    const uint64_t text_len = (uint64_t{n} + 2) / 3 * 4;
    // Room for the text plus its terminator: for n = 4 the text needs 8 characters plus 1 byte and
    // 4/3*4+5 gives 9, and for n = 3 it needs 5 and gets 9.
    const uint64_t alloc_len = uint64_t{n} / 3 * 4 + 5;
    if (text_len > UINT32_MAX || alloc_len > SIZE_MAX) {
        return nullptr;
    }
    auto* const text = static_cast<char*>(std::malloc(static_cast<size_t>(alloc_len)));
    if (text == nullptr) {
        return nullptr;
    }
    char* out = text;
    for (uint32_t i = 0; i < n; i += 3) {
        // Missing bytes of the last group read as zero, and output characters that depend only on
        // them become padding.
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
    *count = static_cast<uint32_t>(text_len);
    return text;
}
