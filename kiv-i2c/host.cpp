// Host state, indicators and display power: what the router tells the MCU
// about itself, and what the MCU shows on its LEDs and display.
#include <cstdio>
#include <cstring>
#include <span>

#include "actions.h"
#include "link.h"
#include "retry.h"

namespace {

constexpr uint8_t code_host_state = 0x02;
constexpr uint8_t code_client = 0x03;
constexpr uint8_t code_led_resume = 0x10;
// The display shares its command with the wm LED.
constexpr uint8_t code_oled = 0x12;

constexpr uint8_t state_upgrade_start = 3;  // the byte of the host state wifioff
constexpr uint8_t state_upgrade_finish = 4;

struct named_byte {
    const char* name;
    uint8_t value;
};

// In the order the words are compared.
constexpr named_byte host_states[] = {
    {"sleep", 0},    {"booting", 1},  {"ready", 2},  {"wifioff", 3},
    {"clear", 0x80}, {"recovery", 5}, {"reboot", 6},
};

constexpr named_byte led_codes[] = {
    {"green_led", 0x08},
    {"red_led", 0x09},
    {"wm_led", 0x12},
    {"pm_led", 0x13},
};

// The value of `word` in `table`; any other word ends in the usage text,
// before anything reaches the MCU.
uint8_t lookup_or_usage(std::span<const named_byte> table, const char* word) {
    for (const named_byte& entry : table) {
        if (word_is(word, entry.name)) {
            return entry.value;
        }
    }
    print_usage();
}

uint8_t on_off_or_usage(const char* word) {
    if (word_is(word, "on")) {
        return 1;
    }
    if (word_is(word, "off")) {
        return 0;
    }
    print_usage();
}

// A code and its one byte, nothing read back.
int tell_byte(uint8_t code, uint8_t value) {
    I2cFrame20 request{2, code, value};
    return tell_mcu(request);
}

}  // namespace

int gauge_host(int argc, char** argv) {
    if (argc < 4) {
        print_usage();
    }
    const char* word = argv[3];
    I2cFrame20 request{2, code_host_state, lookup_or_usage(host_states, word)};
    exchange_with_retries(request, {}, [word](int left) {
        std::printf("issue host command %s failed, retry %d\n", word, left);
    });
    // Whether the MCU took the state or not, the run ends with 0: only the
    // retry lines tell.
    result = 0;
    return result;
}

int gauge_client(int, char**) {
    I2cFrame20 request{1, code_client};
    I2cFrame20 reply{1};
    if (exchange_with_retries(request, reply, [](int left) {
            std::printf("issue client command failed, retry %d\n", left);
        }) >= 0) {
        result = reply[1];  // the exit status is the MCU's byte
    } else {
        result = 0;
    }
    return result;
}

int gauge_led(int argc, char** argv) {
    if (argc < 4) {
        print_usage();
    }
    const uint8_t code = lookup_or_usage(led_codes, argv[2]);
    return tell_byte(code, on_off_or_usage(argv[3]));
}

int gauge_led_resume(int argc, char** argv) {
    if (argc < 4 || !word_is(argv[3], "resume")) {
        print_usage();
    }
    I2cFrame20 request{1, code_led_resume};
    return tell_mcu(request);
}

int gauge_oled(int count, char** words) {
    i2c_addr = mcu_i2c_addr;
    if (count < 1) {
        print_usage();
    }
    return tell_byte(code_oled, on_off_or_usage(words[0]));
}

int gauge_upgrade(int count, char** words) {
    i2c_addr = mcu_i2c_addr;
    if (count < 1 || words[0][0] == '\0') {
        return result;  // no mark given: nothing to tell
    }
    // Only the prefix counts, so "startup" and "finished" mark the same.
    uint8_t state = 0;
    if (std::strncmp(words[0], "start", 5) == 0) {
        state = state_upgrade_start;
    } else if (std::strncmp(words[0], "finish", 6) == 0) {
        state = state_upgrade_finish;
    } else {
        print_usage();
    }
    return tell_byte(code_host_state, state);
}
