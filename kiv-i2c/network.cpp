// Network status for the MCU's display: the LAN and WAN addresses, whether
// the Internet is reachable, the Wi-Fi network name and the number of DHCP
// clients. Each feed pushes one item and reads no answer.
#include "network.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actions.h"
#include "link.h"
#include "platform.h"

namespace {

constexpr uint8_t code_user_count = 0x0B;
constexpr uint8_t code_ssid = 0x16;
constexpr uint8_t code_internet = 0x17;
constexpr uint8_t code_wan_ip = 0x18;
constexpr uint8_t code_lan_ip = 0x19;

// The display leaves the place blank: a missing leading digit, a character
// it cannot show, a position past the end of the name.
constexpr uint8_t blank = 255;

// The display shows at most 32 characters of the network name.
constexpr size_t ssid_max = 32;
constexpr int ssid_buf_size = 40;

constexpr size_t lease_line_size = 2048;

struct punct_code {
    char c;
    uint8_t code;
};
constexpr punct_code punct_codes[] = {{'-', 62}, {'_', 63}, {'(', 64}, {')', 65}};

void digit_triple(uint8_t v, uint8_t* out) {
    out[0] = v >= 100 ? v / 100 : blank;
    out[1] = v >= 10 ? v % 100 / 10 : blank;
    out[2] = v % 10;
}

int address_feed(const char* variable, uint8_t code) {
    i2c_addr = mcu_i2c_addr;
    std::array<uint8_t, 14> frame{13, code};
    address_digits(nvram_get(variable), std::span(frame).subspan<2, 12>());
    return tell_mcu(frame);
}

int internet_feed(uint8_t state) {
    i2c_addr = mcu_i2c_addr;
    std::array<uint8_t, 3> frame{2, code_internet, state};
    return tell_mcu(frame);
}

// One count per line read; a line longer than the buffer counts once per
// piece, as the lease file's readers on the device count it.
int count_leases() {
    FILE* f = std::fopen("/tmp/dhcp.leases", "r");
    if (f == nullptr) {
        return 0;
    }
    int count = 0;
    char line[lease_line_size];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        ++count;
    }
    std::fclose(f);
    return count;
}

}  // namespace

uint8_t convert_char(uint8_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    for (const punct_code& p : punct_codes) {
        if (c == static_cast<uint8_t>(p.c)) {
            return p.code;
        }
    }
    return blank;
}

void address_digits(const char* value, std::span<uint8_t, 12> digits) {
    std::memset(digits.data(), blank, digits.size());
    if (value == nullptr || *value == '\0') {
        return;
    }
    const char* p = value;
    for (size_t n = 0; n < 4; ++n) {
        if (n > 0) {
            // Exactly one separator, whatever it is; a text that ends here
            // has no more numbers.
            if (*p == '\0' || *++p == '\0') {
                return;
            }
        }
        char* end = nullptr;
        // Held to the device's 32-bit long, as its strtol holds a number
        // past it, so that a wide host reads the same digits.
        const long v = std::clamp<long>(std::strtol(p, &end, 10), INT32_MIN, INT32_MAX);
        digit_triple(static_cast<uint8_t>(v), &digits[3 * n]);
        p = end;
    }
}

int lan_ip_info(int, char**) {
    return address_feed("lan0_ipaddr", code_lan_ip);
}

int wan_ip_info(int, char**) {
    return address_feed("wan0_ipaddr", code_wan_ip);
}

int internet_on_info(int, char**) {
    return internet_feed(1);
}

int internet_off_info(int, char**) {
    // Never run again: a failure shows only in the exit status.
    internet_feed(0);
    return 0;
}

int wifi_ssid(int count, char**) {
    if (count > 0) {
        print_usage();
    }
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    // A name the store does not deliver stays empty.
    char name[ssid_buf_size] = {};
    kivlib_get_attr_val("wl0_ssid_rule", 0, "ssid", name, sizeof name, 0);
    const size_t n = strnlen(name, ssid_max);
    std::array<uint8_t, 3 + ssid_max> frame{};
    frame[0] = static_cast<uint8_t>(frame.size() - 1);
    frame[1] = code_ssid;
    frame[2] = static_cast<uint8_t>(n);
    for (size_t i = 0; i < ssid_max; ++i) {
        frame[3 + i] = i < n ? convert_char(static_cast<uint8_t>(name[i])) : blank;
    }
    return tell_mcu(frame);
}

int wifi_user_count(int count, char**) {
    if (count > 0) {
        print_usage();
    }
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    const int users = count_leases();
    std::printf("Users %d\n", users);
    std::array<uint8_t, 3> frame{2, code_user_count, static_cast<uint8_t>(users)};
    return tell_mcu(frame);
}
