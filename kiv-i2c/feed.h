// What the display feeds share: each pushes one item to the MCU, which
// answers nothing, and the push's status is the command's outcome.
#pragma once
#include "link.h"

inline int push_item(I2cFrame request) {
    result = i2c_send_and_read(mcu_i2c_addr, request, I2cFrame{});
    return result;
}
