#include "base64encode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Vector {
    std::string_view in;
    std::string_view out;
};

// The count it returns and the text; null when there is none.
std::string encode(std::string_view in, uint32_t* count) {
    *count = static_cast<uint32_t>(in.size());
    char* text = base64encode(reinterpret_cast<const uint8_t*>(in.data()), count);
    if (text == nullptr) {
        return "(null)";
    }
    std::string s(text);
    std::free(text);
    return s;
}

TEST(Base64Encode, Rfc4648Vectors) {
    constexpr Vector vectors[] = {
        {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const Vector& v : vectors) {
        uint32_t count = 0;
        EXPECT_EQ(encode(v.in, &count), v.out) << v.in;
        EXPECT_EQ(count, v.out.size()) << v.in;
    }
}

TEST(Base64Encode, WholeAlphabetAndPadding) {
    // 0x00 0x10 0x83 ... spells the alphabet in order; 0xfb 0xff hits "+/".
    constexpr char bytes[] =
        "\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
        "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
        "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf\xfb\xff";
    uint32_t count = 0;
    EXPECT_EQ(encode(std::string_view(bytes, sizeof bytes - 1), &count),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/+/8=");
    EXPECT_EQ(count, 68u);
}

TEST(Base64Encode, NothingToEncodeGivesNullAndLeavesTheCount) {
    const uint8_t byte = 'f';
    uint32_t count = 0;
    // The RFC's empty vector: no text at all, not an empty one.
    EXPECT_EQ(base64encode(&byte, &count), nullptr);
    EXPECT_EQ(count, 0u);
    count = 1;
    EXPECT_EQ(base64encode(nullptr, &count), nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(base64encode(&byte, nullptr), nullptr);
}

TEST(Base64Encode, CountTooLargeForTheTextLengthGivesNull) {
    // 4 characters per started group of 3 bytes would not fit in 32 bits;
    // the data is not read.
    const uint8_t byte = 'f';
    uint32_t count = UINT32_MAX;
    EXPECT_EQ(base64encode(&byte, &count), nullptr);
    EXPECT_EQ(count, UINT32_MAX);
}

}  // namespace
