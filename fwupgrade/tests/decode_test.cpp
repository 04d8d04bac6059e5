// The image decryption, built with the phrase of tests/kat/.
#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "decode.h"

namespace {

using bytes = std::vector<unsigned char>;

// Known answers made with an implementation that is not ours, Python's
// pycryptodome, for the phrase of tests/kat/: key = SHA-256(phrase)[0:24],
// DES3.new(key, MODE_CTR, counter=Counter.new(64, little_endian=True,
// initial_value=<counter block read little-endian>)); the carry rows also
// as DES3 ECB of the listed counter blocks.
struct known_answer {
    const char* what;
    bytes counter;
    bytes ciphertext;
    bytes plain;
};

bytes text(std::string_view s) {
    return bytes(s.begin(), s.end());
}

const bytes fox_plain = text("The quick brown fox jumps over the lazy dog");

const known_answer known_answers[] = {
    {"43 bytes, the last block partial",
     {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
     {0x43, 0xd0, 0x4d, 0x02, 0xf3, 0x83, 0x08, 0xae, 0xdf, 0x6e, 0x13, 0xc6, 0x33, 0xc6, 0xee,
      0x22, 0xa6, 0x4c, 0x92, 0x62, 0x71, 0xfb, 0x5b, 0x4a, 0x72, 0x4e, 0x02, 0xac, 0xe3, 0xa6,
      0x6c, 0x95, 0x31, 0xd6, 0x6d, 0x9b, 0x5b, 0xc3, 0x0b, 0x04, 0x83, 0x6e, 0xac},
     fox_plain},
    // Keystream of FE FF FF 00.., FF FF FF 00.., 00 00 00 01.., 01 00 00 01..
    {"carries from byte 0 up to byte 3",
     {0xfe, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00},
     bytes(32, 0),
     {0xa1, 0xe5, 0x57, 0x01, 0xf9, 0x49, 0x33, 0x6e, 0x5f, 0xa4, 0x06,
      0x72, 0x49, 0x24, 0xa7, 0x9d, 0x5b, 0xfa, 0x76, 0x0f, 0xa6, 0xd5,
      0x0e, 0x72, 0x45, 0x8f, 0x5c, 0x1f, 0x07, 0x96, 0xa6, 0x9d}},
    // Keystream of eight FF bytes, then eight 00 bytes: the carry out of byte 7 is dropped.
    {"the counter wraps to zero",
     bytes(8, 0xff),
     bytes(16, 0),
     {0x5f, 0x77, 0x34, 0x11, 0xa1, 0x6f, 0x25, 0xd9, 0x7f, 0x55, 0xe4, 0x8d, 0x32, 0x7b, 0xc6,
      0x2d}},
};

// An in-memory stdio stream standing for the image file (which can be made
// to fail with EIO once `limit` bytes are read) or for the output (which
// then refuses bytes past `limit`).
struct mem_stream {
    bytes data;
    size_t pos = 0;
    size_t limit = SIZE_MAX;
};

ssize_t mem_read(void* cookie, char* buf, size_t len) {
    auto* s = static_cast<mem_stream*>(cookie);
    if (s->pos >= s->limit) {
        errno = EIO;
        return -1;
    }
    len = std::min({len, s->data.size() - s->pos, s->limit - s->pos});
    std::copy_n(s->data.begin() + static_cast<ptrdiff_t>(s->pos), len, buf);
    s->pos += len;
    return static_cast<ssize_t>(len);
}

ssize_t mem_write(void* cookie, const char* buf, size_t len) {
    auto* s = static_cast<mem_stream*>(cookie);
    len = std::min(len, s->limit - s->data.size());
    s->data.insert(s->data.end(), buf, buf + len);
    return static_cast<ssize_t>(len);
}

int mem_seek(void* cookie, off64_t* offset, int whence) {
    auto* s = static_cast<mem_stream*>(cookie);
    if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    s->pos = static_cast<size_t>(*offset);
    return 0;
}

using stream = std::unique_ptr<FILE, int (*)(FILE*)>;

stream open_image(mem_stream& s) {
    return stream(fopencookie(&s, "r", {mem_read, nullptr, mem_seek, nullptr}), std::fclose);
}

stream open_output(mem_stream& s) {
    stream f(fopencookie(&s, "w", {nullptr, mem_write, nullptr, nullptr}), std::fclose);
    // Unbuffered, so that a refused byte shows in the fwrite that gave it.
    std::setvbuf(f.get(), nullptr, _IONBF, 0);
    return f;
}

bytes image_of(const bytes& counter, const bytes& ciphertext) {
    bytes image = counter;
    image.insert(image.end(), ciphertext.begin(), ciphertext.end());
    return image;
}

class Decode : public ::testing::Test {
  protected:
    void SetUp() override { register_algs(); }

    // Decrypts `image`; the plain bytes land in `plain`.
    int run(const bytes& image) {
        src.data = image;
        src.pos = 0;
        auto in = open_image(src);
        auto out = open_output(plain);
        return decode(in.get(), out.get());
    }

    mem_stream src;
    mem_stream plain;
};

TEST_F(Decode, KnownAnswersOfAnIndependentImplementation) {
    for (const auto& ka : known_answers) {
        SCOPED_TRACE(ka.what);
        plain = {};
        EXPECT_EQ(run(image_of(ka.counter, ka.ciphertext)), static_cast<int>(ka.plain.size()));
        EXPECT_EQ(plain.data, ka.plain);
    }
}

TEST_F(Decode, CountsPlainBytesOverChunks) {
    for (const size_t len : {0, 1, 7, 8, 2047, 2048, 2049, 3 * 2048 + 5}) {
        SCOPED_TRACE(len);
        plain = {};
        EXPECT_EQ(run(image_of(bytes(8, 0x5a), bytes(len, 0x33))), static_cast<int>(len));
        EXPECT_EQ(plain.data.size(), len);
        EXPECT_EQ(src.pos, len + 8);
    }
}

TEST_F(Decode, SameStreamTwiceGivesSameBytes) {
    src.data = image_of(known_answers[0].counter, known_answers[0].ciphertext);
    auto in = open_image(src);
    auto out = open_output(plain);
    ASSERT_EQ(decode(in.get(), out.get()), 43);
    ASSERT_EQ(std::fseek(in.get(), 0, SEEK_SET), 0);
    ASSERT_EQ(decode(in.get(), out.get()), 43);
    bytes twice = fox_plain;
    twice.insert(twice.end(), fox_plain.begin(), fox_plain.end());
    EXPECT_EQ(plain.data, twice);
}

TEST_F(Decode, ShortCounterBlockEndsTheProcess) {
    for (const size_t len : {0, 1, 7}) {
        SCOPED_TRACE(len);
        EXPECT_EXIT(run(bytes(len, 0xee)), ::testing::ExitedWithCode(255),
                    "^Error reading IV from input\\.\n$");
    }
}

TEST_F(Decode, ReadErrorIsNotTakenForTheEnd) {
    src.limit = 8 + 2048 + 100;
    EXPECT_EXIT(run(bytes(8 + 3 * 2048, 0)), ::testing::ExitedWithCode(255),
                "^Error reading input: Input/output error\n$");
}

TEST_F(Decode, ShortWriteEndsTheProcess) {
    plain.limit = 2048 + 10;
    EXPECT_EXIT(run(bytes(8 + 3 * 2048, 0)), ::testing::ExitedWithCode(255),
                "^Error writing to file\\.\n$");
}

// Run in a fresh process each, so that no other test has filled the
// registries.
TEST(DecodeUnregistered, NamesTheMissingAlgorithm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mem_stream src{bytes(16, 0)};
    mem_stream out;
    EXPECT_EXIT(decode(open_image(src).get(), open_output(out).get()),
                ::testing::ExitedWithCode(255), "^Invalid cipher\\(3des\\)\n$");
    EXPECT_EXIT(
        {
            register_cipher(&des3_desc);
            decode(open_image(src).get(), open_output(out).get());
        },
        ::testing::ExitedWithCode(255), "^SHA256 not found\\.\\.\\.\\?\n$");
}

}  // namespace
