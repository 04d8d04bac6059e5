// kiv-i2c: one MCU command per run, chosen by the words on the command line.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "actions.h"
#include "link.h"

namespace {

// Held from start-up to exit, so that runs never interleave on the bus.
struct flock kiv_lock;

// Printed line by line by print_usage, which then closes the I2C device and exits with status 1.
constexpr const char* usage_lines[] = {
    "kiv-i2c [gauge|write|charger|fw] ...",
    "kiv-i2c gauge [voltage|host|client|state|fw|read|percentage|current|green_led|red_led] ...",
    "kiv-i2c gauge host [sleep|booting|ready|wifioff|clear|reboot|recovery]",
    "kiv-i2c gauge read [address] [number]",
    "kiv-i2c gauge green_led [on|off]",
    "kiv-i2c gauge red_led [on|off]",
    "kiv-i2c gauge temp",
    "kiv-i2c gauge temp_offset XX, XX is a number between -12.8 to 12.7",
    "kiv-i2c gauge oled [on|off]",
    "kiv-i2c gauge upgrade [start|finish]",
    "kiv-i2c wifi [user|usb_1|usb_2|mirro|sd|storage|ssid]",
    "kiv-i2c internet [on|off]",
    "kiv-i2c wan ip",
    "kiv-i2c lan ip",
    "ex: kiv-i2c gauge read 0x04 4",
    "kiv-i2c write [I2C addr] [number] [data0] [data1]....",
    "ex: kiv-i2c write 0x58 2 0x02 0x01",
};

// Each table ends with a null row, where handle_i2c_input_commands stops; a retry flag of 1 lets a
// failing handler run up to three more times.
constexpr i2c_cmd_handler i2c_cmd_handlers[] = {
    {"temp", gauge_temp, 1}, {"temp_offset", gauge_temp_offset, 1},
    {"oled", gauge_oled, 1}, {"upgrade", gauge_upgrade, 1},
    {nullptr, nullptr, 0},
};

constexpr i2c_cmd_handler i2c_wifi_cmd_handlers[] = {
    {"user", wifi_user_count, 1},     {"usb_1", usb_storage_info, 1},
    {"usb_2", mirro_storage_info, 1}, {"mirro", mirro_storage_info, 1},
    {"sd", sd_storage_info, 1},       {"storage", total_storage_info, 1},
    {"ssid", wifi_ssid, 1},           {nullptr, nullptr, 0},
};

constexpr i2c_cmd_handler i2c_internet_cmd_handlers[] = {
    {"on", internet_on_info, 1},
    {"off", internet_off_info, 1},
    {nullptr, nullptr, 0},
};

constexpr i2c_cmd_handler i2c_wan_cmd_handlers[] = {
    {"ip", wan_ip_info, 1},
    {nullptr, nullptr, 0},
};

constexpr i2c_cmd_handler i2c_lan_cmd_handlers[] = {
    {"ip", lan_ip_info, 1},
    {nullptr, nullptr, 0},
};

// The words under "gauge" that the front end runs itself, in the order they
// are compared, with the number of command-line words each needs at least
// (counting the program's name). Other words go to i2c_cmd_handlers.
struct gauge_word {
    const char* name;
    // For example, "kiv-i2c gauge host ready" is four words, so host needs 4, and a shorter line
    // ends in the usage text before gauge_host runs.
    int min_words;
    int (*action)(int, char**);
};

// The first matching word wins. "led" goes to gauge_led_resume, which also needs the fourth word
// to be "resume", while the four LED names share gauge_led.
constexpr gauge_word gauge_words[] = {
    {"voltage", 3, gauge_voltage}, {"host", 4, gauge_host},
    {"client", 3, gauge_client},   {"state", 3, gauge_state},
    {"fw", 3, gauge_fw},           {"read", 5, gauge_read},
    {"write", 5, gauge_write},     {"percentage", 3, gauge_percentage},
    {"current", 3, gauge_current}, {"led", 4, gauge_led_resume},
    {"green_led", 4, gauge_led},   {"red_led", 4, gauge_led},
    {"wm_led", 4, gauge_led},      {"pm_led", 4, gauge_led},
};

// The network feeds: the front end selects the MCU and command mode first.
struct feed_word {
    const char* name;
    const i2c_cmd_handler* table;
    // True when the front end sets the MCU address and command mode before the table runs.
    bool sets_mode;
};

constexpr feed_word feed_words[] = {
    {"wifi", i2c_wifi_cmd_handlers, false},  // each wifi handler selects them itself
    {"internet", i2c_internet_cmd_handlers, true},
    {"wan", i2c_wan_cmd_handlers, true},
    {"lan", i2c_lan_cmd_handlers, true},
};

// F_SETLKW waits until no other run holds a write lock on the whole file (l_len 0 reaches to its
// end). The descriptor is never closed, so the lock lasts until the process exits.
void take_lock() {
    // Failures are not fatal: without the lock the command still runs.
    std::system("touch /tmp/kiv-i2c.lock");
    const int fd = open("/tmp/kiv-i2c.lock", O_WRONLY | O_CLOEXEC);
    kiv_lock.l_type = F_WRLCK;
    kiv_lock.l_whence = SEEK_SET;
    kiv_lock.l_start = 0;
    kiv_lock.l_len = 0;
    kiv_lock.l_pid = getpid();
    fcntl(fd, F_SETLKW, &kiv_lock);
}

void run_table(int argc, char** argv, const i2c_cmd_handler* table) {
    // Drops the program name and the first word, so the table sees the matched word as argv[0].
    // For "kiv-i2c gauge temp_offset 1.5", argc 4 becomes 2 here, and the handler gets 1 and
    // {"1.5"}. A status of -1 ends in the usage text, whether it comes from no row matching or
    // from the handler itself.
    if (handle_i2c_input_commands(argc - 2, argv + 2, table) == -1) {
        print_usage();
    }
}

void run_gauge(int argc, char** argv) {
    if (argc < 3) {
        print_usage();
    }
    // Set before any action, so every gauge handler talks to the MCU in command mode.
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    for (const gauge_word& w : gauge_words) {
        if (word_is(argv[2], w.name)) {
            if (argc < w.min_words) {
                print_usage();
            }
            w.action(argc, argv);
            return;
        }
    }
    // Words not in gauge_words are looked up at argv[2] in i2c_cmd_handlers.
    run_table(argc, argv, i2c_cmd_handlers);
}

// A third word other than read or write runs nothing, and the exit status stays at result's
// initial 0.
void run_normal(int argc, char** argv) {
    if (argc < 3) {
        print_usage();
    }
    set_normal_mode();
    i2c_addr = mcu_i2c_addr;
    if (word_is(argv[2], "read")) {
        if (argc < 5) {
            print_usage();
        }
        normal_read(argc, argv);
    } else if (word_is(argv[2], "write")) {
        if (argc < 6) {
            print_usage();
        }
        normal_write(argc, argv);
    }
}

}  // namespace

int handle_i2c_input_commands(int argc, char** argv, const i2c_cmd_handler* table) {
    for (const i2c_cmd_handler* h = table; h->name != nullptr; ++h) {
        if (!word_is(argv[0], h->name)) {
            continue;
        }
        // A flagged handler gets up to three more runs while it fails.
        int res = h->handler(argc - 1, argv + 1);
        // With run counting 1 to 3, a flagged handler runs at most four times in all; the last
        // status is returned, even a failing one.
        for (int run = 1; run < 4 && h->retry != 0 && res != 0; ++run) {
            res = h->handler(argc - 1, argv + 1);
        }
        return res;
    }
    // Here -1 means no row matched the word.
    return -1;
}

void print_usage() {
    for (const char* line : usage_lines) {
        std::puts(line);
    }
    close(i2c_fd);
    std::exit(1);
}

int main(int argc, char** argv) {
    // The lock comes first, so opening the I2C device also waits for an earlier run to finish.
    take_lock();
    init_i2c();
    if (argc < 2) {
        print_usage();
    }
    const char* word = argv[1];
    if (word_is(word, "gauge")) {
        run_gauge(argc, argv);
    } else if (word_is(word, "normal")) {
        run_normal(argc, argv);
    } else if (word_is(word, "fw")) {
        mcu_fw_version(argc, argv);
    } else if (word_is(word, "charger")) {
        charger_info(argc, argv);
    } else {
        const feed_word* feed = nullptr;
        // Feed names are distinct, so at most one matches.
        for (const feed_word& f : feed_words) {
            if (word_is(word, f.name)) {
                feed = &f;
            }
        }
        // Every feed needs a word after its own, which argv[2] supplies to the table.
        if (feed == nullptr || argc < 3) {
            print_usage();
        }
        if (feed->sets_mode) {
            set_command_mode();
            i2c_addr = mcu_i2c_addr;
        }
        run_table(argc, argv, feed->table);
    }
    release_i2c();
    // The exit status is result's low eight bits, so a -2 from a failed reply reads as 254.
    return result;
}
