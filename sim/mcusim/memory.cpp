/*
 * Finds the simulator directory, picks the memory slot for an MCU command frame, and converts
 * McuMemory to and from text. mcu_memory_load clears every slot first, so keys absent from the
 * file read as empty. mcu_memory_format writes each non-empty slot as a decimal key followed by
 * hex bytes, the same form load parses back.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mcusim.h"

const char* mcusim_dir() {
    const char* dir = std::getenv("MCUSIM_DIR");
    // An unset or empty MCUSIM_DIR both fall back to the fixed directory.
    return dir != nullptr && *dir != '\0' ? dir : "/tmp/mcusim";
}

int mcu_memory_key(const uint8_t* frame) {
    if (frame[0] == 0) {
        return -1;
    }
    const uint8_t code = frame[1];
    switch (code) {
        case 2:
        case 8:
        case 9:
        case 11:
        case 16:
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
            return code;
        case 12:
        case 13:
        case 14:
        case 15:
            // Count 7 frames are split by their first data byte: code 13 with byte 1 gives key
            // 131, any other byte gives 132. Every other count gives 130.
            return frame[0] == 7 ? code * 10 + (frame[2] == 1 ? 1 : 2) : code * 10;
        default:
            return -1;
    }
}

// File format: one line per key, "key count:b1 b2 ..." in hex.
bool mcu_memory_load(int fd, McuMemory* mem) {
    std::memset(mem, 0, sizeof *mem);
    char text[16384];
    // pread from offset 0 leaves the file offset alone and reads at most 16383 bytes, keeping room
    // for the terminator.
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n < 0) {
        return false;
    }
    text[n] = '\0';
    char* save = nullptr;
    for (char* line = strtok_r(text, "\n", &save); line != nullptr;
         line = strtok_r(nullptr, "\n", &save)) {
        char* p = line;
        const long key = std::strtol(p, &p, 10);
        if (key < 0 || key >= McuMemory::max_keys) {
            continue;
        }
        unsigned len = 0;
        // A line holds at most 40 bytes, and the first token that is not hex ends it. A line with
        // no bytes records length 0, which means nothing is stored.
        while (len < sizeof mem->frame[0]) {
            char* end = nullptr;
            const unsigned long b = std::strtoul(p, &end, 16);
            if (end == p) {
                break;
            }
            mem->frame[key][len++] = static_cast<uint8_t>(b);
            p = end;
        }
        mem->len[key] = static_cast<uint8_t>(len);
    }
    return true;
}

void mcu_memory_format(const McuMemory* mem, char* out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (int key = 0; key < McuMemory::max_keys; ++key) {
        if (mem->len[key] == 0) {
            continue;
        }
        // Return values are summed even when output is cut short. Once used reaches size, each
        // later call gets size 0 and writes nothing, so the text stays terminated.
        used += std::snprintf(out + used, used < size ? size - used : 0, "%d", key);
        for (unsigned i = 0; i < mem->len[key]; ++i) {
            used += std::snprintf(out + used, used < size ? size - used : 0, " %02x",
                                  mem->frame[key][i]);
        }
        used += std::snprintf(out + used, used < size ? size - used : 0, "\n");
    }
}
