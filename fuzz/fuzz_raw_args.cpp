// The argument parsing of the raw bus words: gauge read, gauge write, normal
// read and normal write. The first byte picks the word and how the simulated
// MCU behaves; the rest are the arguments, split at zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kiv_run.h"

namespace {

char gauge[] = "gauge";
char normal[] = "normal";
char read[] = "read";
char write[] = "write";
char* const prefixes[][2] = {{gauge, read}, {gauge, write}, {normal, read}, {normal, write}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return -1;
    }
    char* store = static_cast<char*>(std::malloc(size));
    char* words[34];
    const auto& prefix = prefixes[data[0] & 3];
    words[0] = prefix[0];
    words[1] = prefix[1];
    const int count = 2 + split_words(data + 1, size - 1, store, words + 2, 32);
    run_kiv(kiv_scenario(static_cast<uint8_t>(data[0] >> 2)), count, words);
    std::free(store);
    return 0;
}
