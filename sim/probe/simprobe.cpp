// simprobe: drives the simulated drivers step by step, for testing the
// simulator itself. Each argument is one step; results go to stdout.
//
//   open-i2c | open-gpio | close-i2c | close-gpio
//   addr A                 I2C request 7 with address A
//   w REQ B1,B2,...        I2C write request REQ with a frame of those bytes
//   r REQ N                I2C read request REQ of N bytes; prints the bytes
//   g REQ                  GPIO request REQ with pin 42 (0x2a001004: prints the level)
//   usleep US | nanosleep US | sleep S | clock_nanosleep US
//   cat PATH               prints a file read through open(2)
//   sh CMD                 runs CMD through the shell
#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int i2c = -1;
    int gpio = -1;
    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        const char* a = i + 1 < argc ? argv[i + 1] : "0";
        const char* b = i + 2 < argc ? argv[i + 2] : "0";
        if (std::strcmp(step, "open-i2c") == 0) {
            i2c = open("/dev/i2c", O_RDWR);
            std::printf("open-i2c %d\n", i2c < 0 ? -1 : 1);
        } else if (std::strcmp(step, "open-gpio") == 0) {
            gpio = open("/dev/gpio", O_RDWR);
            std::printf("open-gpio %d\n", gpio < 0 ? -1 : 1);
        } else if (std::strcmp(step, "close-i2c") == 0) {
            close(i2c);
        } else if (std::strcmp(step, "close-gpio") == 0) {
            close(gpio);
        } else if (std::strcmp(step, "addr") == 0) {
            std::printf("addr %d\n", ioctl(i2c, 7, std::strtoul(a, nullptr, 0)));
            ++i;
        } else if (std::strcmp(step, "w") == 0) {
            unsigned char frame[64] = {};
            char list[256];
            std::snprintf(list, sizeof list, "%s", b);
            for (char* t = std::strtok(list, ","); t != nullptr && frame[0] < 63;
                 t = std::strtok(nullptr, ",")) {
                frame[++frame[0]] = static_cast<unsigned char>(std::strtoul(t, nullptr, 16));
            }
            std::printf("w %d\n", ioctl(i2c, std::strtoul(a, nullptr, 0), frame));
            i += 2;
        } else if (std::strcmp(step, "r") == 0) {
            unsigned char frame[64] = {};
            frame[0] = static_cast<unsigned char>(std::atoi(b) & 63);
            std::printf("r %d", ioctl(i2c, std::strtoul(a, nullptr, 0), frame));
            for (int k = 1; k <= frame[0]; ++k) {
                std::printf(" %02x", frame[k]);
            }
            std::putchar('\n');
            i += 2;
        } else if (std::strcmp(step, "g") == 0) {
            const unsigned long req = std::strtoul(a, nullptr, 0);
            if (req == 0x2a001004) {
                int level = -7;
                const int rc = ioctl(gpio, req, &level);
                std::printf("level %d %d\n", rc, level);
            } else {
                std::printf("g %d\n", ioctl(gpio, req, 42));
            }
            ++i;
        } else if (std::strcmp(step, "usleep") == 0) {
            usleep(static_cast<useconds_t>(std::atol(a)));
            ++i;
        } else if (std::strcmp(step, "sleep") == 0) {
            sleep(static_cast<unsigned>(std::atoi(a)));
            ++i;
        } else if (std::strcmp(step, "nanosleep") == 0 ||
                   std::strcmp(step, "clock_nanosleep") == 0) {
            const long us = std::atol(a);
            const timespec ts{us / 1000000, (us % 1000000) * 1000};
            if (step[0] == 'n') {
                nanosleep(&ts, nullptr);
            } else {
                clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
            }
            ++i;
        } else if (std::strcmp(step, "cat") == 0) {
            const int fd = open(a, O_RDONLY);
            char buf[512];
            ssize_t n = 0;
            while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0) {
                std::fwrite(buf, 1, static_cast<size_t>(n), stdout);
            }
            if (fd >= 0) {
                close(fd);
            }
            ++i;
        } else if (std::strcmp(step, "sh") == 0) {
            std::fflush(stdout);
            std::printf("sh %d\n", std::system(a));
            ++i;
        } else {
            std::fprintf(stderr, "simprobe: unknown step %s\n", step);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
