// kiv-i2c's word walker over arbitrary command lines: the first byte picks
// how the simulated MCU behaves, the rest are the words, split at zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kiv_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return -1;
    }
    char* store = static_cast<char*>(std::malloc(size));
    char* words[32];
    const int count = split_words(data + 1, size - 1, store, words, 32);
    run_kiv(kiv_scenario(data[0]), count, words);
    std::free(store);
    return 0;
}
