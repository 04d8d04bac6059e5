// The MCU link. The only unit that talks to the drivers.
#include "link.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int i2c_fd = -1;
int gpio_fd = -1;
uint8_t i2c_addr;
uint8_t i2c_write_req;
uint8_t i2c_read_req;
int result;

namespace {

// I2C driver: select the slave.
constexpr unsigned long i2c_set_addr_req = 7;

// GPIO driver requests on the arbitration line, pin 42. The pin number rides
// in the top byte of the level request.
constexpr int arbitration_pin = 42;
constexpr unsigned long gpio_release_req = 0x1011;
constexpr unsigned long gpio_level_req = 0x2a001004;
constexpr unsigned long gpio_claim_req = 0x1012;
constexpr unsigned long gpio_claim_confirm_req = 0x1031;

constexpr int max_attempts = 10;
constexpr int cycles_per_attempt = 3;
constexpr int polls_per_cycle = 20;
constexpr useconds_t poll_pause_us = 100000;
constexpr useconds_t cycle_pause_us = 4000;
constexpr useconds_t reply_pause_us = 500000;

// One release-check-claim cycle. The MCU drives the line to 1 when it leaves
// the bus to us; a failed level read counts as a poll, so a broken driver
// cannot keep us waiting for ever.
bool arbitration_cycle(int fd) {
    if (ioctl(fd, gpio_release_req, arbitration_pin) < 0) {
        return false;
    }
    for (int poll = 0; poll < polls_per_cycle; ++poll) {
        int level = 0;
        if (ioctl(fd, gpio_level_req, &level) >= 0 && level == 1) {
            ioctl(fd, gpio_claim_req, arbitration_pin);
            ioctl(fd, gpio_claim_confirm_req, arbitration_pin);
            usleep(cycle_pause_us);
            return true;
        }
        usleep(poll_pause_us);
    }
    return false;
}

// A frame whose count would run past its buffer never reaches the driver.
bool frame_fits(I2cFrame frame) {
    return !frame.empty() && frame[0] < frame.size();
}

int transfer(I2cFrame frame, uint8_t request, const char* failure) {
    if (seti2caddr(i2c_addr) < 0) {
        std::puts("Could not set slave address");
    }
    const int fd = check_and_acquire_mcu();
    if (fd <= 0) {
        std::puts("Can not acquire mcu gpio");
        return fd;
    }
    const int res = frame_fits(frame) ? ioctl(i2c_fd, request, frame.data()) : -1;
    // The line goes back to the MCU whatever became of the transfer.
    release_mcu(fd);
    if (res < 0) {
        std::puts(failure);
    }
    return res;
}

}  // namespace

int init_i2c() {
    i2c_fd = open("/dev/i2c", O_RDWR | O_CLOEXEC);
    if (i2c_fd < 0) {
        std::puts("Couldread not open i2c device file");
    }
    return i2c_fd;
}

int seti2caddr(int addr) {
    return ioctl(i2c_fd, i2c_set_addr_req, static_cast<unsigned long>(addr));
}

int check_and_acquire_mcu() {
    for (int failtimes = 0;;) {
        const int fd = open("/dev/gpio", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            std::puts("Error whilst opening /dev/gpio, wait a while and do again");
            usleep(poll_pause_us);
            if (++failtimes < max_attempts) {
                continue;
            }
            gpio_fd = fd;
            return fd;
        }
        bool held = true;
        for (int cycle = 0; cycle < cycles_per_attempt && held; ++cycle) {
            held = arbitration_cycle(fd);
        }
        if (held) {
            gpio_fd = fd;
            return fd;
        }
        std::printf("Collision detected, retreve, failtimes:%d\n", failtimes);
        // The failed cycle began by releasing the line, so closing leaves
        // it with the MCU.
        close(fd);
        if (++failtimes >= max_attempts) {
            gpio_fd = -1;
            return -1;
        }
    }
}

int release_mcu(int fd) {
    const int held = fd > 0 ? fd : gpio_fd;
    if (held <= 0) {
        return -1;
    }
    ioctl(held, gpio_release_req, arbitration_pin);
    close(held);
    gpio_fd = -1;
    return 1;
}

int write_i2c(I2cFrame frame) {
    return transfer(frame, i2c_write_req, "Could not write to I2C");
}

int read_i2c(I2cFrame frame) {
    return transfer(frame, i2c_read_req, "Could not read from I2C");
}

int i2c_send_and_read(uint8_t addr, I2cFrame request, I2cFrame reply) {
    i2c_addr = addr;
    if (!request.empty() && request[0] != 0) {
        const int res = write_i2c(request);
        if (res < 0) {
            std::fprintf(stderr, "write request failed, write len:%d first byte:0x%02x i2cres:%d\n",
                         request[0], request.size() > 1 ? request[1] : 0, res);
            return -1;
        }
    }
    if (!reply.empty() && reply[0] != 0) {
        // The MCU needs time to prepare its answer; the line is free meanwhile.
        usleep(reply_pause_us);
        const int res = read_i2c(reply);
        if (res < 0) {
            std::fprintf(stderr, "read request failed, read len:%d first byte:0x%02x i2cres:%d\n",
                         reply[0], reply.size() > 1 ? reply[1] : 0, res);
            return -2;
        }
    }
    return 0;
}

int release_i2c() {
    close(i2c_fd);
    i2c_fd = -1;
    return -1;
}
