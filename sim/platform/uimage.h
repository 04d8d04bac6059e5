// Legacy U-Boot image header, as far as the flash tool stand-in checks it:
// 64 bytes, big-endian words, magic 0x27051956, a CRC-32 over the header
// (with its own CRC field zeroed) and a CRC-32 over the `size` data bytes
// that follow. The flash tool stand-in accepts exactly such images.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t uimage_header_len = 64;
constexpr uint32_t uimage_magic = 0x27051956;

uint32_t crc32_update(uint32_t crc, const unsigned char* p, size_t n);

// Fills a header for `data_len` bytes with data CRC `data_crc`.
void uimage_make_header(unsigned char* hdr, uint32_t data_len, uint32_t data_crc, const char* name);

// Checks header and data; returns nullptr when good, else why not.
const char* uimage_check(const unsigned char* img, size_t len);

// Reads all of `f` into a malloc'd buffer (nullptr when out of memory).
unsigned char* read_all(FILE* f, size_t* len);
