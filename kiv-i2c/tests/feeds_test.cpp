/*
 * Table-driven checks of three conversions: encode_size turning a KiB count into four digits and a
 * unit, convert_char mapping bytes to codes, and address_digits spreading a dotted address over
 * twelve slots. Each failure is reported with the input that caused it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "network.h"
#include "storage.h"

// The front end is not part of these tests; the feeds only reach it when a
// caller gives them extra words.
[[noreturn]] void print_usage() {
    std::abort();
}

TEST(DisplaySize, EveryEdge) {
    struct Case {
        kib_t kib;
        std::array<uint8_t, 5> digits_unit;
    };
    for (const Case& c : {
             // Expectations read as three whole digits and a tenth in units of 1024: 500000 KiB is
             // 488.28, so 4, 8, 8, 3. 1023949 is 999.95 and rounds to 1000.0, with 10 in the first
             // slot. 1024001 passes 1000 x 1024 and shows 1.0 in unit 1.
             Case{0, {0, 0, 0, 0, 0}},
             Case{51, {0, 0, 0, 0, 0}},
             Case{52, {0, 0, 0, 1, 0}},
             Case{500000, {4, 8, 8, 3, 0}},
             Case{1023948, {9, 9, 9, 9, 0}},
             Case{1023949, {10, 0, 0, 0, 0}},
             Case{1024000, {10, 0, 0, 0, 0}},
             Case{1024001, {0, 0, 1, 0, 1}},
             Case{14000000, {0, 1, 3, 4, 1}},
             Case{15000000, {0, 1, 4, 3, 1}},
             Case{26700000, {0, 2, 5, 5, 1}},
             Case{1048576000, {10, 0, 0, 0, 1}},
             Case{1048576001, {0, 0, 1, 0, 2}},
         }) {
        const display_size s = encode_size(c.kib);
        const std::array<uint8_t, 5> got{s.digits[0], s.digits[1], s.digits[2], s.digits[3],
                                         s.unit};
        EXPECT_EQ(got, c.digits_unit) << c.kib;
    }
}

TEST(DisplayChar, CharacterSet) {
    struct Case {
        uint8_t c;
        uint8_t code;
    };
    // Letters, digits, '-', '_', '(' and ')' get consecutive codes 0 to 65. Every other byte,
    // including NUL and bytes above 0x7F, must give 255.
    for (const Case& c :
         {Case{'A', 0},   Case{'Z', 25},   Case{'a', 26},   Case{'z', 51},   Case{'0', 52},
          Case{'9', 61},  Case{'-', 62},   Case{'_', 63},   Case{'(', 64},   Case{')', 65},
          Case{' ', 255}, Case{'.', 255},  Case{'@', 255},  Case{'[', 255},  Case{'`', 255},
          Case{'{', 255}, Case{'\0', 255}, Case{0x80, 255}, Case{0xC3, 255}, Case{0xFF, 255}}) {
        EXPECT_EQ(convert_char(c.c), c.code) << int{c.c};
    }
}

TEST(AddressDigits, NumbersAndShortTexts) {
    constexpr uint8_t _ = 255;
    struct Case {
        const char* value;
        std::array<uint8_t, 12> digits;
    };
    for (const Case& c : {
             // Octets wrap to a byte (300 shows 44, -1 shows 255). An empty octet between dots
             // shows 0, missing or trailing ones stay blank, and text after the address is
             // ignored.
             Case{"192.168.1.1", {1, 9, 2, 1, 6, 8, _, _, 1, _, _, 1}},
             Case{"10.0.0.138", {_, 1, 0, _, _, 0, _, _, 0, 1, 3, 8}},
             Case{"0.0.0.0", {_, _, 0, _, _, 0, _, _, 0, _, _, 0}},
             Case{"300.40.7.105", {_, 4, 4, _, 4, 0, _, _, 7, 1, 0, 5}},
             Case{"-1.256.0.0", {2, 5, 5, _, _, 0, _, _, 0, _, _, 0}},
             Case{nullptr, {_, _, _, _, _, _, _, _, _, _, _, _}},
             Case{"", {_, _, _, _, _, _, _, _, _, _, _, _}},
             Case{"10.0.0", {_, 1, 0, _, _, 0, _, _, 0, _, _, _}},
             Case{"10.0.0.", {_, 1, 0, _, _, 0, _, _, 0, _, _, _}},
             Case{"10", {_, 1, 0, _, _, _, _, _, _, _, _, _}},
             Case{"1..2.3", {_, _, 1, _, _, 0, _, _, 2, _, _, 3}},
             Case{"192.168.1.1 up", {1, 9, 2, 1, 6, 8, _, _, 1, _, _, 1}},
         }) {
        // Starting from zeros rather than 255 exposes any slot the function leaves unwritten.
        std::array<uint8_t, 12> got{};
        address_digits(c.value, got);
        EXPECT_EQ(got, c.digits) << (c.value != nullptr ? c.value : "(null)");
    }
}
