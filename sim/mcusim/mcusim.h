// Shared between the MCU simulator (preloaded into kiv-i2c) and the
// mcusim tool that shows what the simulated MCU was told.
#pragma once
#include <cstddef>
#include <cstdint>

// Directory of the simulated router's files: "scenario" (read), "bus.log"
// (appended) and "state" (the MCU's memory). $MCUSIM_DIR, else /tmp/mcusim.
const char* mcusim_dir();

// The MCU's memory: the last frame written for each command code that sets
// something. Storage codes 12..15 keep the free (kind 1) and total (kind 2)
// frames apart, under keys code*10+kind; an empty-storage frame uses code*10.
struct McuMemory {
    static constexpr int max_keys = 256;
    uint8_t len[max_keys];  // 0: nothing stored
    uint8_t frame[max_keys][40];
};

// Key of a frame in McuMemory, or -1 when the command does not change the MCU.
int mcu_memory_key(const uint8_t* frame);

bool mcu_memory_load(int fd, McuMemory* mem);
void mcu_memory_format(const McuMemory* mem, char* out, size_t size);
