// Charger type and status, the MCU's firmware version, and raw access to
// the bus: command-mode frames under "gauge", normal-mode frames under
// "normal".
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "actions.h"
#include "cache.h"
#include "link.h"
#include "retry.h"

namespace {

constexpr uint8_t code_charger_status = 0x04;
constexpr uint8_t code_mcu_fw = 0x05;
constexpr uint8_t code_charger_type = 0x07;

// "/tmp/mcu_fw" holds at most nine characters.
constexpr size_t mcu_fw_text_max = 9;

// A frame holds a count byte and at most 19 data bytes.
constexpr int max_count = I2cFrame20{}.size() - 1;

// The counts given to the raw gauge read and write; they bound the loops
// that parse and print the bytes.
int r_len;
int w_len;

const char* charger_type_line(uint8_t type) {
    switch (type) {
        case 0:
            return "No charger";
        case 1:
            return "Charger type: Other";
        case 2:
            return "Charger type: SDP";
        case 4:
            return "Charger type: DCP";
        case 8:
            return "Charger type: CDP";
        default:
            return "Not define";
    }
}

const char* fw_variant(uint8_t variant) {
    switch (variant) {
        case 1:
            return "A";
        case 2:
            return "B";
        case 3:
            return "C";
        default:
            return "Unknown";
    }
}

// These words are not under "gauge": they select command mode themselves.
int query(uint8_t code, I2cFrame20& reply) {
    i2c_addr = mcu_i2c_addr;
    set_command_mode();
    return ask_mcu(code, reply);
}

int charger_type() {
    I2cFrame20 request{1, code_charger_type};
    I2cFrame20 reply{1, 0xFF};
    if (exchange_with_retries(request, reply, [](int left) {
            std::printf("issue charger command failed, retry %d\n", left);
        }) < 0) {
        // `result` keeps the failed status: that tells a silent MCU from
        // a real "no charger" answer.
        std::puts("No charger");
        return result;
    }
    std::puts(charger_type_line(reply[1]));
    return result;
}

int charger_status() {
    I2cFrame20 reply{11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    query(code_charger_status, reply);
    std::printf(
        "Data Read: 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X "
        "0x%02X\n",
        reply[1], reply[2], reply[3], reply[4], reply[5], reply[6], reply[7], reply[8], reply[9],
        reply[10], reply[11]);
    return result;
}

// A byte count: the leading decimal integer of the word (0 when there is
// none). Counts the frame cannot hold, negative ones included, end in the
// usage text.
int count_or_usage(const char* word) {
    const long n = std::strtol(word, nullptr, 10);
    if (n < 0 || n > max_count) {
        print_usage();
    }
    return static_cast<int>(n);
}

// "0x" and up to two hexadecimal digits; the rest of the word is not
// looked at. False, and `*value` untouched, for any other word.
bool parse_hex_byte(const char* word, uint8_t* value) {
    unsigned v = 0;
    if (std::sscanf(word, "0x%2x", &v) != 1) {
        return false;
    }
    *value = static_cast<uint8_t>(v);
    return true;
}

uint8_t hex_byte_or_usage(const char* word) {
    uint8_t v = 0;
    if (!parse_hex_byte(word, &v)) {
        print_usage();
    }
    return v;
}

// A hexadecimal value with an optional sign and "0x", held to the signed
// 32-bit range as the device's 32-bit strtol holds it.
int32_t hex_value(const char* word) {
    const long long v = std::strtoll(word, nullptr, 16);
    if (v > INT32_MAX) {
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// Normal mode, the slave named by word 3 (else the MCU) and the count in
// word 4, shared by the raw read and write.
int start_normal(char** argv) {
    i2c_addr = mcu_i2c_addr;
    set_normal_mode();
    const int n = count_or_usage(argv[4]);
    parse_hex_byte(argv[3], &i2c_addr);
    return n;
}

}  // namespace

int charger_info(int argc, char** argv) {
    if (argc == 3 && word_is(argv[2], "status")) {
        return charger_status();
    }
    return charger_type();
}

int mcu_fw_version(int, char**) {
    I2cFrame20 reply{3, 0xFF, 0xFF, 0x00};
    const bool ok = query(code_mcu_fw, reply) >= 0;
    std::printf("Data Read: 0x%02X 0x%02X 0x%02X\n", reply[1], reply[2], reply[3]);
    if (!ok) {
        return result;
    }
    // "Unknown" with a three-digit version loses its last digit.
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", fw_variant(reply[1]), reply[2]);
    text[mcu_fw_text_max] = '\0';
    write_cache("/tmp/mcu_fw", "%s", text);
    return result;
}

int gauge_read(int argc, char** argv) {
    if (argc < 5) {
        print_usage();
    }
    I2cFrame20 request{1, hex_byte_or_usage(argv[3])};
    r_len = count_or_usage(argv[4]);
    I2cFrame20 reply{static_cast<uint8_t>(r_len)};
    result = i2c_send_and_read(mcu_i2c_addr, request, reply);
    if (result < 0) {
        std::printf("Data read failed, result:%d\n", result);
        return result;
    }
    for (int i = 1; i <= r_len; ++i) {
        std::printf("Data Read[%d]: 0x%02X\n", i, reply[i]);
    }
    return result;
}

int gauge_write(int argc, char** argv) {
    if (argc < 5) {
        print_usage();
    }
    // Another slave may be named; a word that is not "0x.." keeps the MCU.
    uint8_t addr = mcu_i2c_addr;
    parse_hex_byte(argv[3], &addr);
    w_len = count_or_usage(argv[4]);
    if (argc < 5 + w_len) {
        print_usage();
    }
    // Every byte word is checked before the first line is printed.
    I2cFrame20 request{static_cast<uint8_t>(w_len)};
    for (int i = 1; i <= w_len; ++i) {
        request[i] = hex_byte_or_usage(argv[4 + i]);
    }
    for (int i = 1; i <= w_len; ++i) {
        std::printf("Data write[%d]: 0x%02x\n", i, request[i]);
    }
    result = i2c_send_and_read(addr, request, {});
    if (result < 0) {
        std::printf("Data write failed, result:%d\n", result);
    }
    return result;
}

int normal_read(int argc, char** argv) {
    if (argc < 5) {
        print_usage();
    }
    const int n = start_normal(argv);
    I2cFrame20 frame{static_cast<uint8_t>(n)};
    // A plain read: no request goes first and there is no pause.
    result = read_i2c(frame);
    std::printf("read addr:0x%02x length %d return:%d\n", i2c_addr, frame[0], result);
    for (int i = 1; i <= n; ++i) {
        std::printf("read data [%d]:0x%02x\n", i, frame[i]);
    }
    return result;
}

int normal_write(int argc, char** argv) {
    if (argc < 6) {
        print_usage();
    }
    const int n = start_normal(argv);
    const int32_t value = hex_value(argv[5]);
    std::printf("write addr:0x%02x length %d sendcode:0x%04x\n", i2c_addr, n,
                static_cast<unsigned>(value));
    // The value goes out least significant byte first; past its fourth
    // byte the frame holds zeros.
    I2cFrame20 frame{static_cast<uint8_t>(n)};
    uint32_t rest = static_cast<uint32_t>(value);
    for (int i = 1; i <= n; ++i) {
        frame[i] = static_cast<uint8_t>(rest);
        rest >>= 8;
    }
    result = write_i2c(frame);
    std::printf("write addr:0x%02x length %d result:%d\n", i2c_addr, frame[0], result);
    for (int i = 1; i <= n; ++i) {
        std::printf("write data [%d]:0x%02x\n", i, frame[i]);
    }
    return result;
}
