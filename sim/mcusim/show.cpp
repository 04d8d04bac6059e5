// mcusim: shows what the simulated MCU was told, as its LEDs and display
// would show it.
//
//   mcusim show     the MCU's state and display items
//   mcusim reset    forget everything (the MCU powered off and on)
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "mcusim.h"

namespace {

// Frames and their lengths per key, filled from the state file by mcu_memory_load before show()
// reads them.
McuMemory mem;

// Returns a key's frame only when it holds at least min_len bytes, so callers may read any byte
// below min_len unchecked; shorter frames count as never set.
const uint8_t* item(int key, unsigned min_len) {
    return mem.len[key] >= min_len ? mem.frame[key] : nullptr;
}

// Byte 2 acts as a switch: any nonzero value is on.
const char* on_off(int key) {
    const uint8_t* f = item(key, 3);
    return f == nullptr ? "(never set)" : f[2] != 0 ? "on" : "off";
}

const char* host_state_name(uint8_t s) {
    switch (s) {
        case 0:
            return "sleep";
        case 1:
            return "booting";
        case 2:
            return "ready";
        case 3:
            return "wifioff / upgrade start";
        case 4:
            return "upgrade finish";
        case 5:
            return "recovery";
        case 6:
            return "reboot";
        case 128:
            return "clear";
        default:
            return "unknown";
    }
}

// Twelve digit bytes, three per number, 255 for a digit that is not there.
void show_address(const char* label, int key) {
    // Needs 14 bytes because the twelve digit bytes sit at offsets 2 to 13.
    const uint8_t* f = item(key, 14);
    std::printf("  %-13s", label);
    if (f == nullptr) {
        std::puts("(never set)");
        return;
    }
    bool any = false;
    for (int i = 2; i < 14; ++i) {
        any = any || f[i] != 255;
    }
    // When every digit byte is 255, the address prints as not available rather than as bare dots.
    if (!any) {
        std::puts("not available");
        return;
    }
    // Example: digit bytes 1,9,2 1,6,8 255,255,0 255,255,1 skip each 255 and print 192.168.0.1.
    for (int n = 0; n < 4; ++n) {
        const uint8_t* d = f + 2 + 3 * n;
        for (int i = 0; i < 3; ++i) {
            if (d[i] != 255) {
                std::printf("%u", d[i]);
            }
        }
        std::fputs(n < 3 ? "." : "\n", stdout);
    }
}

// Codes 0-25 map to A-Z, 26-51 to a-z, 52-61 to 0-9 and 62-65 to - _ ( ), so 52 gives '0' and 63
// gives '_'.
char display_char(uint8_t code) {
    if (code <= 25)
        return static_cast<char>('A' + code);
    if (code <= 51)
        return static_cast<char>('a' + code - 26);
    if (code <= 61)
        return static_cast<char>('0' + code - 52);
    constexpr char punct[] = {'-', '_', '(', ')'};
    if (code <= 65)
        return punct[code - 62];
    return '?';  // a character the display cannot show
}

void show_size(const uint8_t* f) {
    static constexpr const char* units[] = {"MiB", "GiB", "TiB"};
    // Bytes 3 to 6 are decimal digits of a value in tenths: 0,1,2,5 with unit byte 1 prints 12.5
    // GiB, and a unit byte above 2 prints '?'.
    const unsigned y = f[3] * 1000u + f[4] * 100u + f[5] * 10u + f[6];
    std::printf("%u.%u %s", y / 10, y % 10, f[7] < 3 ? units[f[7]] : "?");
}

void show_storage(const char* label, int code) {
    std::printf("  %-13s", label);
    // Storage code c uses three keys: 10c marks no storage, 10c+1 holds free and 10c+2 holds
    // total, so USB (12) reads keys 120 to 122.
    const uint8_t* free_f = item(code * 10 + 1, 8);
    const uint8_t* total_f = item(code * 10 + 2, 8);
    // The no-storage marker wins even when sizes were also set.
    if (item(code * 10, 3) != nullptr) {
        std::puts("no storage");
    } else if (free_f == nullptr && total_f == nullptr) {
        std::puts("(never set)");
    } else {
        std::fputs("free ", stdout);
        free_f != nullptr ? show_size(free_f) : (void)std::fputs("?", stdout);
        std::fputs(" of ", stdout);
        total_f != nullptr ? show_size(total_f) : (void)std::fputs("?", stdout);
        std::putchar('\n');
    }
}

void show() {
    std::puts("MCU");
    const uint8_t* host = item(2, 3);
    if (host != nullptr) {
        std::printf("  %-13s%s (%u)\n", "host state", host_state_name(host[2]), host[2]);
    } else {
        std::printf("  %-13s(never set)\n", "host state");
    }
    std::printf("  %-13s%s\n", "green LED", on_off(8));
    std::printf("  %-13s%s\n", "red LED", on_off(9));
    std::printf("  %-13s%s\n", "wm LED/OLED", on_off(18));
    std::printf("  %-13s%s\n", "pm LED", on_off(19));
    std::printf("  %-13s%s\n", "LED resume", item(16, 2) != nullptr ? "sent" : "(never sent)");
    const uint8_t* off = item(21, 3);
    if (off != nullptr) {
        // The byte is a signed count of tenths of a degree: 0xF1 is -15 and prints -1.5.
        std::printf("  %-13s%.1f 'C\n", "temp offset", static_cast<int8_t>(off[2]) / 10.0);
    } else {
        std::printf("  %-13s(never set)\n", "temp offset");
    }
    std::puts("Display");
    show_address("LAN", 25);
    show_address("WAN", 24);
    std::printf("  %-13s%s\n", "Internet", on_off(23));
    const uint8_t* ssid = item(22, 3);
    std::printf("  %-13s", "Wi-Fi");
    if (ssid == nullptr) {
        std::puts("(never set)");
    } else {
        // The length in byte 2 is capped at 32, and the loop also stops at the frame's end, so a
        // 10-byte frame claiming 20 characters prints 7.
        const unsigned n = ssid[2] <= 32 ? ssid[2] : 32;
        std::putchar('"');
        for (unsigned i = 0; i < n && 3 + i < mem.len[22]; ++i) {
            std::putchar(display_char(ssid[3 + i]));
        }
        std::puts("\"");
    }
    const uint8_t* users = item(11, 3);
    if (users != nullptr) {
        std::printf("  %-13s%u\n", "Users", users[2]);
    } else {
        std::printf("  %-13s(never set)\n", "Users");
    }
    show_storage("USB", 12);
    show_storage("SD", 14);
    show_storage("Mirro", 13);
    show_storage("All storage", 15);
}

}  // namespace

int main(int argc, char** argv) {
    char path[600];
    std::snprintf(path, sizeof path, "%s/state", mcusim_dir());
    // Succeeds when the state file was removed or was already absent.
    if (argc == 2 && std::strcmp(argv[1], "reset") == 0) {
        return unlink(path) == 0 || access(path, F_OK) != 0 ? 0 : 1;
    }
    if (argc != 2 || std::strcmp(argv[1], "show") != 0) {
        std::fputs("usage: mcusim show | mcusim reset\n", stderr);
        return 2;
    }
    // A state file that cannot be opened is not an error, and show() still runs on mem as it
    // stands.
    const int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        mcu_memory_load(fd, &mem);
        close(fd);
    }
    show();
    return 0;
}
