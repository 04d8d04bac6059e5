#include "decode.h"

#include <tomcrypt.h>

#include <array>

#include "fail.h"
#include "image_key_phrase.h"

namespace {

constexpr char cipher_name[] = "3des";
constexpr char hash_name[] = "sha256";
// Three-key triple DES: K1, K2, K3 are the first 24 bytes of the digest.
constexpr int key_len = 24;
// The image is streamed in chunks of this size, never held whole: the
// router has little memory and images are several MiB.
constexpr size_t chunk_len = 2048;
constexpr size_t digest_capacity = 128;

}  // namespace

int register_algs() {
    // Only triple DES and SHA-256 decrypt images; RC6, Yarrow and the system
    // random source are registered too, and stay unused.
    register_cipher(&rc6_desc);
    register_cipher(&des3_desc);
    int slot = register_hash(&sha256_desc);
    if (slot == -1) {
        fail("Error registering SHA256\n");
    }
    slot = register_prng(&yarrow_desc);
    if (slot == -1) {
        fail("Error registering yarrow PRNG\n");
    }
    slot = register_prng(&sprng_desc);
    if (slot == -1) {
        fail("Error registering sprng PRNG\n");
    }
    return slot;
}

int decode(FILE* in, FILE* out) {
    const int cipher = find_cipher(cipher_name);
    if (cipher == -1) {
        fail("Invalid cipher(%s)\n", cipher_name);
    }
    const int hash = find_hash(hash_name);
    if (hash == -1) {
        fail("SHA256 not found...?\n");
    }

    const auto ctr_len = static_cast<size_t>(cipher_descriptor[cipher].block_length);
    int keysize = static_cast<int>(hash_descriptor[hash].hashsize);
    // Triple DES lowers 32 to 24. Any other answer would be a different
    // keying (the library also knows two-key triple DES) and could not
    // decrypt our images.
    if (cipher_descriptor[cipher].keysize(&keysize) != CRYPT_OK || keysize != key_len) {
        fail("Invalid keysize???\n");
    }

    // The build guarantees 16 bytes, none of them zero, then the zero.
    static_assert(sizeof image_key_phrase == 17);
    std::array<unsigned char, digest_capacity> digest;
    unsigned long digest_len = digest.size();
    int err = hash_memory(hash, image_key_phrase, sizeof image_key_phrase - 1, digest.data(),
                          &digest_len);
    if (err != CRYPT_OK) {
        fail("Error hashing key: %s\n", error_to_string(err));
    }

    std::array<unsigned char, MAXBLOCKSIZE> counter;
    if (std::fread(counter.data(), 1, ctr_len, in) != ctr_len) {
        fail("Error reading IV from input.\n");
    }
    // The counter is the whole block read as a little-endian number (byte 0
    // is stepped first; counter length 0 means the whole block), and the
    // first keystream block enciphers the stored block itself: no RFC 3686
    // flag, which would step it once before the first block.
    symmetric_CTR ctr;
    err = ctr_start(cipher, counter.data(), digest.data(), key_len, 0, CTR_COUNTER_LITTLE_ENDIAN,
                    &ctr);
    if (err != CRYPT_OK) {
        fail("ctr_start error: %s\n", error_to_string(err));
    }

    std::array<unsigned char, chunk_len> ct;
    std::array<unsigned char, chunk_len> pt;
    unsigned long total = 0;
    for (;;) {
        const size_t got = std::fread(ct.data(), 1, ct.size(), in);
        // A short read is the end of the image only if it is the end of the
        // file: a truncated image must never reach the flash as a whole one.
        if (got < ct.size() && std::ferror(in)) {
            fail_errno("Error reading input");
        }
        err = ctr_decrypt(ct.data(), pt.data(), got, &ctr);
        if (err != CRYPT_OK) {
            fail("ctr_decrypt error: %s\n", error_to_string(err));
        }
        const size_t put = std::fwrite(pt.data(), 1, got, out);
        if (put != got) {
            fail("Error writing to file.\n");
        }
        total += put;
        if (got != chunk_len) {
            return static_cast<int>(total);
        }
    }
}
