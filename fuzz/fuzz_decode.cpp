// decode over arbitrary images: an image of n >= 8 bytes gives n - 8 plain
// bytes, and decoding the counter block followed by them gives the
// ciphertext back (counter mode is its own inverse). Shorter ones end the
// upgrade with status 255 and nothing written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decode.h"
#include "in_process.h"

namespace {

struct decode_call {
    FILE* in;
    FILE* out;
    int written;
};

int call_decode(void* ctx) {
    auto* c = static_cast<decode_call*>(ctx);
    c->written = decode(c->in, c->out);
    return 0;
}

// Runs decode from `image` to a buffer; returns the exit status (0 when it
// returned) and the plain bytes in *plain (malloc'ed), their count in *len.
int run_decode(uint8_t* image, size_t size, char** plain, size_t* len, int* written) {
    // fmemopen will not open an empty buffer; an empty file reads the same.
    FILE* in = size > 0 ? fmemopen(image, size, "rb") : std::fopen("/dev/null", "rb");
    FILE* out = open_memstream(plain, len);
    if (in == nullptr || out == nullptr) {
        fuzz_fail("cannot open the streams");
    }
    decode_call call{in, out, -1};
    const int status = run_trapping_exit(call_decode, &call);
    std::fclose(in);
    std::fclose(out);
    *written = call.written;
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    register_algs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) {
        return -1;
    }
    // A copy: the stream must not see past the image.
    auto* image = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    std::memcpy(image, data, size);
    char* plain = nullptr;
    size_t len = 0;
    int written = -1;
    const int status = run_decode(image, size, &plain, &len, &written);
    if (size < 8) {
        if (status != 255 || len != 0) {
            fuzz_fail("%zu bytes: status %d, %zu bytes written", size, status, len);
        }
    } else {
        if (status != 0 || written != static_cast<int>(size - 8) || len != size - 8) {
            fuzz_fail("%zu bytes: status %d, returned %d, wrote %zu", size, status, written, len);
        }
        // The counter block again, with the plain image: the ciphertext back.
        auto* again = static_cast<uint8_t*>(std::malloc(size));
        std::memcpy(again, image, 8);
        std::memcpy(again + 8, plain, len);
        char* back = nullptr;
        size_t back_len = 0;
        run_decode(again, size, &back, &back_len, &written);
        if (back_len != size - 8 || std::memcmp(back, image + 8, back_len) != 0) {
            fuzz_fail("%zu bytes: decoding twice does not give the ciphertext back", size);
        }
        std::free(back);
        std::free(again);
    }
    std::free(plain);
    std::free(image);
    return 0;
}
