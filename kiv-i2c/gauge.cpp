// Battery gauge readings: voltage, charge, current, temperature, gauge state
// and firmware, and the temperature calibration offset. The last good
// reading of each is kept in /tmp for the firmware's other components.
#include "gauge.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "actions.h"
#include "cache.h"
#include "link.h"

namespace {

constexpr uint8_t code_voltage = 0x01;
constexpr uint8_t code_state = 0x04;
constexpr uint8_t code_percentage = 0x06;
constexpr uint8_t code_current = 0x0A;
constexpr uint8_t code_gauge_fw = 0x11;
constexpr uint8_t code_temp = 0x14;
constexpr uint8_t code_temp_offset = 0x15;

// The last good value as a number: 0 without a file, `unreadable` when the
// file does not start with a decimal integer (an empty one included).
int read_cache(const char* path, int unreadable) {
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        return 0;
    }
    char text[32];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        return unreadable;
    }
    return static_cast<int>(v);
}

// Voltage, percentage and current: the fresh value, else the cached one.
struct cached_reading {
    uint8_t code;
    uint8_t reply_len;
    const char* cache;
    int unreadable;
    const char* label;  // the printed line: label, value, unit
    const char* unit;
    int (*decode)(const I2cFrame20&);
};

int run_cached_reading(const cached_reading& r) {
    int value = read_cache(r.cache, r.unreadable);
    I2cFrame20 reply{r.reply_len};
    if (ask_mcu(r.code, reply) >= 0) {
        value = r.decode(reply);
        write_cache(r.cache, "%d", value);
    }
    std::printf("%s%d%s\n", r.label, value, r.unit);
    return result;
}

int u16_le(const I2cFrame20& f) {
    return f[1] | f[2] << 8;
}
int s16_le(const I2cFrame20& f) {
    return static_cast<int16_t>(f[1] | f[2] << 8);
}
int u8(const I2cFrame20& f) {
    return f[1];
}

}  // namespace

float gauge_celsius(uint8_t lo, uint8_t hi) {
    return (static_cast<float>(hi) * 256.0f + static_cast<float>(lo) - 2731.5f) / 10.0f;
}

bool parse_temp_offset(const char* text, uint8_t* offset) {
    char* end = nullptr;
    const float x = std::strtof(text, &end);
    // Compared in double: the single-precision 12.7 lies just below 12.7
    // and -12.8 just above -12.80001, so both ends are accepted.
    const double wide = x;
    if (end == text || std::isnan(x) || wide > 12.7 || wide < -12.80001) {
        return false;
    }
    *offset = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(x * 10.0f)));
    return true;
}

int gauge_voltage(int, char**) {
    return run_cached_reading(
        {code_voltage, 2, "/tmp/gauge_voltage", 0, "Voltage: ", " mV", u16_le});
}

int gauge_percentage(int, char**) {
    return run_cached_reading(
        {code_percentage, 1, "/tmp/gauge_percentage", 70, "Battery: ", " %", u8});
}

int gauge_current(int, char**) {
    return run_cached_reading(
        {code_current, 2, "/tmp/gauge_current", 0, "Current: ", " mA", s16_le});
}

int gauge_state(int, char**) {
    // Bytes the MCU does not deliver show as 0xFF.
    I2cFrame20 reply{5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const bool ok = ask_mcu(code_state, reply) >= 0;
    std::printf("Data Read: 0x%02X 0x%02X 0x%02X 0x%02X\n", reply[1], reply[2], reply[3], reply[4]);
    if (ok) {
        write_cache("/tmp/gauge_state", "0x%02X 0x%02X 0x%02X 0x%02X", reply[1], reply[2], reply[3],
                    reply[4]);
    }
    return result;
}

int gauge_fw(int, char**) {
    I2cFrame20 reply{1, 0xFF};
    const bool ok = ask_mcu(code_gauge_fw, reply) >= 0;
    std::printf("Data Read: 0x%02X\n", reply[1]);
    if (ok) {
        write_cache("/tmp/gauge_fw", "%d", reply[1]);
    }
    return result;
}

int gauge_temp(int, char**) {
    i2c_addr = mcu_i2c_addr;
    I2cFrame20 reply{2};
    if (ask_mcu(code_temp, reply) < 0) {
        std::printf("Temperature: Not Ready\n");
        return result;
    }
    const float celsius = gauge_celsius(reply[1], reply[2]);
    write_cache("/tmp/gauge_temp", "%.2f", celsius);
    std::printf("Temperature: %.2f 'C\n", celsius);
    return result;
}

int gauge_temp_offset(int count, char** words) {
    if (count < 1 || words[0][0] == '\0') {
        std::puts(
            "Insufficient parameters : kiv-i2c gauge temp_offset XX, XX is a number between "
            "-12.8 to 12.7.");
        return -1;
    }
    uint8_t offset = 0;
    if (!parse_temp_offset(words[0], &offset)) {
        std::printf("Invalid calibration value:%s\n", words[0]);
        return -1;
    }
    i2c_addr = mcu_i2c_addr;
    I2cFrame20 request{2, code_temp_offset, offset};
    return tell_mcu(request);
}
