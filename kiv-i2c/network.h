// Display encodings of the network feeds, apart from the bus so they can be
// checked alone.
#pragma once
#include <cstdint>
#include <span>

// The display's own character set: letters, digits and "-_()"; 255 for a
// byte it cannot show.
uint8_t convert_char(uint8_t c);

// A dotted address as the display takes it: per number hundreds, tens and
// ones, with 255 for a leading digit that is not there. A null or empty
// value, and every number the text ends before, read as all 255.
void address_digits(const char* value, std::span<uint8_t, 12> digits);
