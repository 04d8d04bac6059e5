// The storage probe and the display's size format, apart from the bus so
// they can be checked alone.
#pragma once
#include <cstdint>

// Sizes in KiB, unsigned 64-bit on every target.
using kib_t = unsigned long long;
static_assert(sizeof(kib_t) == 8);

// Asks mount and df about a device ("USB", "SD" or "Mirro"). Plugged state
// 0: not among the mounted file systems; 1: mounted read-only; 2: mounted
// writable. Free and total are df's available and 1024-byte blocks, 0 when
// df says nothing about the device. All three are set on every path.
void get_storage_space_info(const char* name, int* plugged, kib_t* free_kib, kib_t* total_kib);

// A size as the display shows it: four decimal digits of tenths (the last is
// the first decimal place) and a unit: 0 MiB, 1 GiB, 2 TiB.
struct display_size {
    uint8_t digits[4];  // thousands (not limited to 9), hundreds, tens, ones
    uint8_t unit;
};

// Rounds a size in KiB to the nearest tenth of its unit, halves going up.
display_size encode_size(kib_t kib);
