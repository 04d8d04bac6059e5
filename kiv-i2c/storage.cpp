// Storage status for the MCU's display: the free and total space of the USB
// storage, the SD card and the Mirro storage, one by one or together. The
// attribute store says what is inserted; mount and df say what is usable.
#include "storage.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "actions.h"
#include "link.h"
#include "platform.h"

namespace {

constexpr uint8_t code_all_storage = 0x0F;

// Size frames carry the free space as kind 1 and the total as kind 2.
constexpr uint8_t kind_free = 1;
constexpr uint8_t kind_total = 2;

constexpr kib_t mib_limit = 1024000;     // 1000 MiB in KiB
constexpr kib_t gib_limit = 1048576000;  // 1000 GiB in KiB

// Plugged states.
constexpr int not_mounted = 0;
constexpr int mounted_read_only = 1;
constexpr int mounted_writable = 2;

struct storage_device {
    int entry;  // of "storage_state_rule"
    const char* name;
    uint8_t code;
};

constexpr storage_device usb = {0, "USB", 0x0C};
constexpr storage_device sd = {1, "SD", 0x0E};
constexpr storage_device mirro = {2, "Mirro", 0x0D};
constexpr storage_device all_devices[] = {usb, sd, mirro};

struct probe_result {
    int plugged = not_mounted;
    kib_t free_kib = 0;
    kib_t total_kib = 0;
};

// The first line (at most 255 characters) that a shell pipeline prints;
// false when it prints none or cannot be started.
[[gnu::format(printf, 2, 3)]] bool first_line(char (&line)[256], const char* fmt, ...) {
    char command[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(command, sizeof command, fmt, ap);
    va_end(ap);
    FILE* p = popen(command, "r");
    if (p == nullptr) {
        return false;
    }
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    return got;
}

// Only a device the firmware reports inserted is probed.
bool inserted(const storage_device& dev) {
    // A value the store does not deliver reads as not inserted.
    char state[256] = {};
    kivlib_get_attr_val("storage_state_rule", dev.entry, "insert_state", state, sizeof state, 0);
    return state[0] == '1';
}

probe_result probe(const storage_device& dev) {
    probe_result r;
    if (inserted(dev)) {
        get_storage_space_info(dev.name, &r.plugged, &r.free_kib, &r.total_kib);
    }
    return r;
}

void check_words(int count) {
    // One word after the handler's own is accepted and ignored.
    if (count >= 2) {
        print_usage();
    }
}

int push_size(uint8_t code, uint8_t kind, kib_t kib) {
    const display_size s = encode_size(kib);
    std::array<uint8_t, 8> frame{7,           code,        kind,        s.digits[0],
                                 s.digits[1], s.digits[2], s.digits[3], s.unit};
    return tell_mcu(frame);
}

// Tells the display there is nothing to show for this kind of storage, or
// its free space and then, if that got through, its total.
int push_sizes(uint8_t code, bool empty, const probe_result& r) {
    if (empty) {
        std::array<uint8_t, 3> frame{2, code, 0};
        return tell_mcu(frame);
    }
    if (push_size(code, kind_free, r.free_kib) != 0) {
        return result;
    }
    return push_size(code, kind_total, r.total_kib);
}

void print_probe(const char* name, const probe_result& r) {
    std::printf("Get %s pluged:%d free:%llu total:%llu\n", name, r.plugged, r.free_kib,
                r.total_kib);
}

int single_storage_info(int count, const storage_device& dev) {
    check_words(count);
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    const probe_result r = probe(dev);
    print_probe(dev.name, r);
    return push_sizes(dev.code, r.plugged == not_mounted, r);
}

}  // namespace

display_size encode_size(kib_t kib) {
    // MiB, GiB or TiB: shifts of 10, 20 or 30 bits from KiB. Half of the
    // divisor goes in first, so the shift rounds to the nearest tenth.
    const unsigned shift = kib <= mib_limit ? 10 : kib <= gib_limit ? 20 : 30;
    const kib_t tenths = (10 * kib + (kib_t{1} << (shift - 1))) >> shift;
    return {{static_cast<uint8_t>(tenths / 1000), static_cast<uint8_t>(tenths % 1000 / 100),
             static_cast<uint8_t>(tenths % 100 / 10), static_cast<uint8_t>(tenths % 10)},
            static_cast<uint8_t>(shift / 10 - 1)};
}

void get_storage_space_info(const char* name, int* plugged, kib_t* free_kib, kib_t* total_kib) {
    *plugged = not_mounted;
    *free_kib = 0;
    *total_kib = 0;
    char line[256];
    if (!first_line(line, "mount | grep %s", name)) {
        return;
    }
    *plugged = std::strstr(line, "rw") != nullptr ? mounted_writable : mounted_read_only;
    if (!first_line(line, "df | grep %s", name)) {
        return;
    }
    // File system, size in 1024-byte blocks, used, available.
    char fs[256];
    kib_t total = 0;
    kib_t used = 0;
    kib_t avail = 0;
    if (std::sscanf(line, "%255s %llu %llu %llu", fs, &total, &used, &avail) == 4) {
        *total_kib = total;
        *free_kib = avail;
    }
}

int usb_storage_info(int count, char**) {
    return single_storage_info(count, usb);
}

int mirro_storage_info(int count, char**) {
    return single_storage_info(count, mirro);
}

int sd_storage_info(int count, char**) {
    return single_storage_info(count, sd);
}

int total_storage_info(int count, char**) {
    check_words(count);
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    probe_result sum;
    for (const storage_device& dev : all_devices) {
        const probe_result r = probe(dev);
        // No single state fits the sum; the best of the three is reported.
        sum.plugged = r.plugged > sum.plugged ? r.plugged : sum.plugged;
        sum.free_kib += r.free_kib;
        sum.total_kib += r.total_kib;
    }
    print_probe("All Storage", sum);
    return push_sizes(code_all_storage, sum.total_kib == 0, sum);
}
