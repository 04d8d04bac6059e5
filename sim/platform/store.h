// Plain text attribute store behind the libnvram and libshared stand-ins.
//
// The store lives in $KIV_PLATFORM_STORE (default /tmp/platform):
//   nvram  lines "name=value"               (no line: the variable is not set)
//   attrs  lines "rule index attr=value"    (e.g. "wl0_ssid_rule 0 ssid=Home")
// A value runs to the end of its line. Stand-ins only: never on the device.
#pragma once
#include <cstddef>

// Finds the value of `key` (the text before '=') in store file `file`.
// Copies it, NUL-terminated and cut to `size`, into `out`; returns false when
// the file or the key is missing.
bool store_lookup(const char* file, const char* key, char* out, size_t size);
