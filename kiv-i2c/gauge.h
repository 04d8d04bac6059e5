// Battery gauge arithmetic, apart from the bus so it can be checked alone.
#pragma once
#include <cstdint>

// The gauge reports tenths of a kelvin; the display and the cache want
// degrees Celsius, computed in single precision as the gauge firmware does.
float gauge_celsius(uint8_t lo, uint8_t hi);

// Parses a temperature calibration offset in degrees (-12.8 to 12.7) into
// the gauge's offset byte (tenths, two's complement). Returns false for a
// text that is not a number or lies outside the range.
bool parse_temp_offset(const char* text, uint8_t* offset);
