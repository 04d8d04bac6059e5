// linkprobe: runs the MCU link's operations one by one on the simulated
// router, for the link's end-to-end tests.
//
//   linkprobe send N M     an exchange with a request of count N (code 0x01,
//                          then 0xA0, 0xA1, ...) and a reply of count M
//   linkprobe release      release_mcu with nothing held
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link.h"

int main(int argc, char** argv) {
    init_i2c();
    set_command_mode();
    if (argc == 4 && std::strcmp(argv[1], "send") == 0) {
        std::array<uint8_t, 35> request{};
        std::array<uint8_t, 35> reply{};
        request[0] = static_cast<uint8_t>(std::atoi(argv[2]));
        request[1] = 0x01;
        for (size_t i = 2; i < request.size(); ++i) {
            request[i] = static_cast<uint8_t>(0xA0 + i - 2);
        }
        reply[0] = static_cast<uint8_t>(std::atoi(argv[3]));
        std::printf("result %d\n", i2c_send_and_read(mcu_i2c_addr, request, reply));
    } else if (argc == 2 && std::strcmp(argv[1], "release") == 0) {
        std::printf("release %d\n", release_mcu(0));
    } else {
        std::fputs("usage: linkprobe send N M | linkprobe release\n", stderr);
        return 2;
    }
    release_i2c();
    return 0;
}
