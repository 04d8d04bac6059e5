// base64encode over arbitrary bytes: the text must decode back to the input,
// with the length it reports and nothing but the alphabet and padding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base64encode.h"
#include "in_process.h"

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const char* p = c != '\0' ? std::strchr(alphabet, c) : nullptr;
    return p != nullptr ? static_cast<int>(p - alphabet) : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the input's bytes on the heap, so that a read past them is caught.
    auto* in = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    std::memcpy(in, data, size);
    uint32_t count = static_cast<uint32_t>(size);
    char* text = base64encode(in, &count);
    if (size == 0) {
        if (text != nullptr || count != 0) {
            fuzz_fail("empty input: a text, or the count changed");
        }
        std::free(in);
        return 0;
    }
    if (text == nullptr) {
        fuzz_fail("no text for %zu bytes", size);
    }
    const size_t groups = (size + 2) / 3;
    if (count != groups * 4 || std::strlen(text) != count) {
        fuzz_fail("%zu bytes: count %u, text of %zu", size, count, std::strlen(text));
    }
    // Decode it back, four characters to three bytes; '=' only as padding.
    const size_t pads = size % 3 == 0 ? 0 : 3 - size % 3;
    size_t out = 0;
    for (size_t g = 0; g < groups; ++g) {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[g * 4 + i];
            const bool pad_place = g == groups - 1 && i >= 4 - static_cast<int>(pads);
            const int v = pad_place ? (c == '=' ? 0 : -1) : sextet(c);
            if (v < 0) {
                fuzz_fail("%zu bytes: character %zu is %#x", size, g * 4 + i, c & 0xFF);
            }
            bits = bits << 6 | static_cast<uint32_t>(v);
        }
        for (int i = 0; i < 3 && out < size; ++i, ++out) {
            if (static_cast<uint8_t>(bits >> (16 - 8 * i)) != in[out]) {
                fuzz_fail("%zu bytes: byte %zu does not decode back", size, out);
            }
        }
    }
    std::free(text);
    std::free(in);
    return 0;
}
