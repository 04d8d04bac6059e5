/*
 * Checks gauge_celsius on little-endian readings in tenths of a kelvin, and the range and byte
 * encoding of parse_temp_offset.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "gauge.h"

// The tool prints these with "%.2f": the single-precision result must round
// to the gauge's documented values.
TEST(GaugeCelsius, TenthsOfKelvinToCelsius) {
    struct Case {
        uint8_t lo, hi;
        const char* text;
    };
    // Bytes 0xA5, 0x0B make 2981 tenths, 298.1 K, which is 24.95 after subtracting 273.15. 0xFFFF
    // gives 6553.5 - 273.15 = 6280.35.
    for (const Case& c : {Case{0xA5, 0x0B, "24.95"}, Case{0xAB, 0x0A, "-0.05"},
                          Case{0x00, 0x00, "-273.15"}, Case{0xFF, 0xFF, "6280.35"}}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", gauge_celsius(c.lo, c.hi));
        EXPECT_STREQ(text, c.text) << int{c.lo} << " " << int{c.hi};
    }
}

TEST(TempOffset, RangeAndOffsetByte) {
    struct Case {
        const char* text;
        bool ok;
        uint8_t byte;
    };
    // The expected byte is the offset in tenths, cut toward zero, as a signed byte: -1.27 gives
    // -12 (0xF4) and 12.65 gives 126. Rejected text must leave the byte at 0.
    for (const Case& c :
         {Case{"12.7", true, 0x7F}, Case{"-12.8", true, 0x80}, Case{"0.15", true, 1},
          Case{"-1.27", true, 0xF4}, Case{"12.65", true, 126}, Case{"0", true, 0},
          Case{"12.71", false, 0}, Case{"-12.81", false, 0}, Case{"abc", false, 0},
          Case{"nan", false, 0}, Case{"inf", false, 0}, Case{"-inf", false, 0}}) {
        uint8_t byte = 0;
        EXPECT_EQ(parse_temp_offset(c.text, &byte), c.ok) << c.text;
        EXPECT_EQ(byte, c.byte) << c.text;
    }
}
