// kiv-i2c run in the fuzzer's process against the simulated MCU, which is
// linked in: one command line per call, as if each were a process of its own.
#pragma once
#include <cstddef>
#include <cstdint>

// The MCU and its line as an input chooses them: healthy, silent, busy,
// missing, or answering odd bytes. Returns the directives for the simulator.
const char* kiv_scenario(uint8_t pick);

// Runs kiv-i2c with the given words (the program's name is added) on a
// fresh simulated router, and checks what every run must leave behind: the
// arbitration line released and no GPIO descriptor held. Returns the exit
// status.
int run_kiv(const char* scenario, int count, char** words);

// Splits data at its zero bytes into at most `max` words, copied into `store`
// (which needs size + 1 bytes). Returns the number of words.
int split_words(const uint8_t* data, size_t size, char* store, char** words, int max);
