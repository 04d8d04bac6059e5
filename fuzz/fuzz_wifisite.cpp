// The site-survey list rewrite over arbitrary lists: wifisite-encode runs in
// this process on /tmp/wifi_site_not_encode (the fuzzer runs in a private
// /tmp), and /tmp/wifi_site must hold what the record rules give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "in_process.h"

// wifisite-encode's main.cpp, built here with its main renamed.
int wifisite_main();

namespace {

constexpr size_t max_list = 1 << 16;
constexpr size_t max_text = max_list * 3 + 64;
constexpr size_t record_max = 1023;  // the program's 1024-byte line buffer

struct text {
    char bytes[max_text];
    size_t len;
    void put(const void* p, size_t n) {
        std::memcpy(bytes + len, p, n);
        len += n;
    }
    void put(char c) { bytes[len++] = c; }
};

text expected;
text actual;

// Base64 a bit at a time: another road to the same text.
void put_base64(text& out, const char* p, size_t n) {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < n; ++i) {
        acc = acc << 8 | static_cast<uint8_t>(p[i]);
        for (bits += 8; bits >= 6; bits -= 6) {
            out.put(alphabet[acc >> (bits - 6) & 0x3F]);
        }
    }
    if (bits > 0) {
        out.put(alphabet[acc << (6 - bits) & 0x3F]);
    }
    for (size_t chars = (n * 8 + 5) / 6; chars % 4 != 0; ++chars) {
        out.put('=');
    }
}

// One record: f0, or f0 $ B(f1) $ [$ f2 [$ f3 ...]].
void put_record(text& out, const char* r, size_t n) {
    size_t index = 0;
    for (size_t i = 0; i < n;) {
        if (r[i] == '$') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && r[end] != '$') {
            ++end;
        }
        if (index > 0) {
            out.put('$');
        }
        if (index == 1) {
            put_base64(out, r + i, end - i);
            out.put('$');
        } else {
            out.put(r + i, end - i);
        }
        ++index;
        i = end;
    }
}

// A record ends after a newline, after 1023 bytes, or at the end of the list.
void rewrite(text& out, const uint8_t* data, size_t size) {
    const auto* list = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start < size;) {
        size_t end = start;
        while (end < size && end - start < record_max) {
            if (list[end++] == '\n') {
                break;
            }
        }
        put_record(out, list + start, end - start);
        start = end;
    }
}

bool write_file(const char* path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void read_file(const char* path, text& out) {
    out.len = 0;
    FILE* f = std::fopen(path, "rb");
    if (f != nullptr) {
        out.len = std::fread(out.bytes, 1, sizeof out.bytes, f);
        std::fclose(f);
    }
}

int call_main(void*) {
    return wifisite_main();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > max_list || !write_file("/tmp/wifi_site_not_encode", data, size)) {
        return -1;
    }
    const int status = run_trapping_exit(call_main, nullptr);
    if (status != 0) {
        fuzz_fail("exit status %d", status);
    }
    read_file("/tmp/wifi_site", actual);
    expected.len = 0;
    rewrite(expected, data, size);
    if (actual.len != expected.len || std::memcmp(actual.bytes, expected.bytes, actual.len) != 0) {
        size_t at = 0;
        while (at < actual.len && at < expected.len && actual.bytes[at] == expected.bytes[at]) {
            ++at;
        }
        fuzz_fail("/tmp/wifi_site differs from byte %zu (%zu bytes, %zu expected)", at, actual.len,
                  expected.len);
    }
    return 0;
}
