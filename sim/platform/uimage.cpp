/*
 * Builds and checks legacy U-Boot headers and supplies the CRC-32 and stream reader they use. The
 * header CRC is computed while its own field is zero, both when making the header and, on a zeroed
 * copy, when checking it. After that check, the data CRC covers the size bytes that follow the
 * header.
 */
#include "uimage.h"

#include <cstdlib>
#include <cstring>

static uint32_t get_be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

static void put_be32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint32_t crc32_update(uint32_t crc, const unsigned char* p, size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            // Bitwise reflected CRC-32: 0u - (crc & 1u) is all ones only when the low bit is set,
            // so the polynomial is XORed in just then. The ~ on entry and exit lets calls chain
            // over consecutive chunks.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void uimage_make_header(unsigned char* hdr, uint32_t data_len, uint32_t data_crc,
                        const char* name) {
    std::memset(hdr, 0, uimage_header_len);
    put_be32(hdr + 0, uimage_magic);
    put_be32(hdr + 12, data_len);
    put_be32(hdr + 24, data_crc);
    hdr[28] = 5;  // Linux
    hdr[29] = 5;  // MIPS
    hdr[30] = 2;  // kernel
    hdr[31] = 3;  // lzma
    std::strncpy(reinterpret_cast<char*>(hdr + 32), name, 31);
    put_be32(hdr + 4, crc32_update(0, hdr, uimage_header_len));
}

const char* uimage_check(const unsigned char* img, size_t len) {
    if (len < uimage_header_len) {
        return "short image";
    }
    if (get_be32(img) != uimage_magic) {
        return "bad magic";
    }
    unsigned char hdr[uimage_header_len];
    std::memcpy(hdr, img, sizeof hdr);
    std::memset(hdr + 4, 0, 4);
    if (crc32_update(0, hdr, sizeof hdr) != get_be32(img + 4)) {
        return "bad header checksum";
    }
    const uint32_t size = get_be32(img + 12);
    // Subtracting from len, already known to be at least 64, avoids the wrap that adding size to
    // the header length could cause.
    if (len - uimage_header_len < size) {
        return "truncated data";
    }
    if (crc32_update(0, img + uimage_header_len, size) != get_be32(img + 24)) {
        return "bad data checksum";
    }
    return nullptr;
}

unsigned char* read_all(FILE* f, size_t* len) {
    size_t cap = 1 << 20;
    *len = 0;
    auto* buf = static_cast<unsigned char*>(std::malloc(cap));
    size_t n = 0;
    // Starts at 1 MiB and doubles whenever the buffer fills. A failed realloc frees the old buffer
    // and ends the loop with nullptr.
    while (buf != nullptr && (n = std::fread(buf + *len, 1, cap - *len, f)) > 0) {
        *len += n;
        if (*len == cap) {
            cap *= 2;
            auto* bigger = static_cast<unsigned char*>(std::realloc(buf, cap));
            if (bigger == nullptr) {
                std::free(buf);
            }
            buf = bigger;
        }
    }
    return buf;
}
