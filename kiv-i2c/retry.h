// MCU commands the router tries again when the MCU does not answer: the
// host state, the client query and the charger type. A busy MCU gets one
// second to come back between tries.
#pragma once
#include <unistd.h>

#include "link.h"

constexpr int mcu_tries = 3;
constexpr useconds_t mcu_retry_pause_us = 1000000;

// Up to three exchanges with the MCU in command mode, until one succeeds.
// After each failure `report_failure(left)` prints the command's retry line
// with the tries that were left, counting down 3, 2, 1, and the pause
// follows, the last failure's included. Each status is stored in `result`;
// returns the last one.
template <typename Report>
int exchange_with_retries(I2cFrame request, I2cFrame reply, Report report_failure) {
    for (int left = mcu_tries;; --left) {
        set_command_mode();
        result = i2c_send_and_read(mcu_i2c_addr, request, reply);
        if (result >= 0) {
            return result;
        }
        report_failure(left);
        usleep(mcu_retry_pause_us);
        if (left == 1) {
            return result;
        }
    }
}
