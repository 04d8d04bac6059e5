// fwbench: the timings behind bench.py, on the host.
//
//   fwbench decode IMAGE   decrypt IMAGE with fwupgrade's decode into /dev/null
//   fwbench ecb BYTES      encipher BYTES bytes with LibTomCrypt's three-key
//                          triple DES in ECB mode: the limit of counter mode,
//                          which costs one block encipherment per 8 bytes
//   fwbench ctr BYTES      decrypt BYTES bytes in counter mode as decode does,
//                          without its file input and output
//
// Prints "<bytes> <seconds>" on standard output, seconds of CPU time (the
// machine may be busy with other work).
#include <tomcrypt.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "decode.h"

namespace {

double now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int bench_decode(const char* path) {
    FILE* in = std::fopen(path, "rb");
    FILE* out = std::fopen("/dev/null", "wb");
    if (in == nullptr || out == nullptr) {
        std::perror(path);
        return 1;
    }
    const double start = now();
    const int len = decode(in, out);
    std::fflush(out);
    const double took = now() - start;
    std::printf("%u %.6f\n", static_cast<unsigned>(len), took);
    std::fclose(in);
    std::fclose(out);
    return 0;
}

// Enciphers (ECB) or decrypts (counter mode) `total` bytes in the chunks
// that decode uses, in place.
int bench_cipher(bool ctr_mode, unsigned long total) {
    std::array<unsigned char, 24> key{};
    for (size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    const std::array<unsigned char, 8> counter{};
    const int cipher = find_cipher("3des");
    symmetric_ECB ecb;
    symmetric_CTR ctr;
    const int err = ctr_mode ? ctr_start(cipher, counter.data(), key.data(), key.size(), 0,
                                         CTR_COUNTER_LITTLE_ENDIAN, &ctr)
                             : ecb_start(cipher, key.data(), key.size(), 0, &ecb);
    if (err != CRYPT_OK) {
        std::fprintf(stderr, "%s\n", error_to_string(err));
        return 1;
    }
    std::array<unsigned char, 2048> buf{};
    const double start = now();
    unsigned long done = 0;
    for (; done < total; done += buf.size()) {
        if (ctr_mode) {
            ctr_decrypt(buf.data(), buf.data(), buf.size(), &ctr);
        } else {
            ecb_encrypt(buf.data(), buf.data(), buf.size(), &ecb);
        }
    }
    const double took = now() - start;
    std::printf("%lu %.6f\n", done, took);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    register_algs();
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0) {
        return bench_decode(argv[2]);
    }
    if (argc == 3 && (std::strcmp(argv[1], "ecb") == 0 || std::strcmp(argv[1], "ctr") == 0)) {
        return bench_cipher(argv[1][0] == 'c', std::strtoul(argv[2], nullptr, 10));
    }
    std::fputs("usage: fwbench decode IMAGE | fwbench ecb|ctr BYTES\n", stderr);
    return 2;
}
