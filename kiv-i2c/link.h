// The MCU link: the I2C device, the arbitration line shared with the MCU,
// and the framed exchange every MCU command uses. Also the process-wide
// state of kiv-i2c and the handler record of its command tables.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// A frame as the I2C driver takes it: a count byte n, then n data bytes
// (sent on a write, filled in on a read). An empty span, or a count of 0,
// means no transfer in that direction. The count must stay below the size.
using I2cFrame = std::span<uint8_t>;

// The buffers the front end's own commands use: count at most 19.
using I2cFrame20 = std::array<uint8_t, 20>;

constexpr uint8_t mcu_i2c_addr = 0x58;

// Driver requests of the two transfer modes.
constexpr uint8_t i2c_cmd_write = 10;  // command mode: every MCU command
constexpr uint8_t i2c_cmd_read = 11;
constexpr uint8_t i2c_normal_write = 31;  // normal mode: raw transfers only
constexpr uint8_t i2c_normal_read = 21;

extern int i2c_fd;             // "/dev/i2c", -1 once released
extern int gpio_fd;            // "/dev/gpio" while the line is held, else -1
extern uint8_t i2c_addr;       // slave address of the next transfer
extern uint8_t i2c_write_req;  // the mode in force
extern uint8_t i2c_read_req;
extern int result;  // outcome of the command: the exit status

inline void set_command_mode() {
    i2c_write_req = i2c_cmd_write;
    i2c_read_req = i2c_cmd_read;
}

inline void set_normal_mode() {
    i2c_write_req = i2c_normal_write;
    i2c_read_req = i2c_normal_read;
}

int init_i2c();
int seti2caddr(int addr);
int check_and_acquire_mcu();
int release_mcu(int fd);
int write_i2c(I2cFrame frame);
int read_i2c(I2cFrame frame);
// 0 on success, -1 when the request failed, -2 when the reply failed.
int i2c_send_and_read(uint8_t addr, I2cFrame request, I2cFrame reply);
int release_i2c();

// A command the MCU only takes in: the request, no reply. Its status is the
// command's outcome.
inline int tell_mcu(I2cFrame request) {
    result = i2c_send_and_read(mcu_i2c_addr, request, I2cFrame{});
    return result;
}

// A one-byte query; `reply` comes with its count, and with the values shown
// for bytes the MCU does not deliver.
inline int ask_mcu(uint8_t code, I2cFrame reply) {
    std::array<uint8_t, 2> request{1, code};
    result = i2c_send_and_read(mcu_i2c_addr, request, reply);
    return result;
}

// A row of a command table: the word, its action (given the count of the
// words after the matched word, and those words), and whether a failing
// action is run again.
struct i2c_cmd_handler {
    const char* name;
    int (*handler)(int, char**);
    uint8_t retry;
};

int handle_i2c_input_commands(int argc, char** argv, const i2c_cmd_handler* table);

// Command words are matched exactly.
inline bool word_is(const char* word, const char* name) {
    return std::strcmp(word, name) == 0;
}

// Prints the usage text, closes the I2C device and exits with status 1.
[[noreturn]] void print_usage();
