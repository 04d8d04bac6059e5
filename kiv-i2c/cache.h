// The files in /tmp where kiv-i2c leaves the last good readings for the
// firmware's other components.
#pragma once
#include <cstdarg>
#include <cstdio>

// Replaces a cache file whole (truncated, then written, no newline); one that
// cannot be opened for writing is skipped.
[[gnu::format(printf, 2, 3)]] inline void write_cache(const char* path, const char* fmt, ...) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        return;
    }
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f, fmt, ap);
    va_end(ap);
    std::fclose(f);
}
