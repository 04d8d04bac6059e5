// fwpack: turns a plain firmware image into the encrypted form that
// fwupgrade accepts. For the machines that build firmware; never installed
// on the router.
//
//   fwpack (-p PHRASE | -x HEX) [-c COUNTER] plainfile imagefile
//
// The encrypted image is the 8-byte counter block followed by the plain
// image enciphered with three-key triple DES in counter mode (little-endian
// counter over the whole block, starting at the block itself) under the
// first 24 bytes of SHA-256 of the key phrase. Counter mode is its own
// inverse, so this is the router's decryption run forwards.
#include <sys/random.h>
#include <tomcrypt.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

// The phrase is hashed as exactly these 16 bytes with no terminator, the same count decode hashes
// (its 17-byte array minus the zero).
constexpr size_t phrase_len = 16;
// Written unenciphered at the head of the image; decode reads triple DES's block length, 8 bytes,
// back as its counter block.
constexpr size_t counter_len = 8;
// Three-key triple DES takes the first 24 of SHA-256's 32 digest bytes; the remaining 8 are
// unused.
constexpr int key_len = 24;
// The counter state carries the keystream position across calls, so this chunk size, larger than
// decode's 2048, does not change the image.
constexpr size_t chunk_len = 64 * 1024;

// Filled by parse_args; the have_ flags record which options were seen, and have_counter decides
// in main whether a random counter block is drawn.
struct pack_request {
    std::array<unsigned char, phrase_len> phrase{};
    std::array<unsigned char, counter_len> counter{};
    bool have_phrase = false;
    bool have_counter = false;
    const char* plain_path = nullptr;
    const char* image_path = nullptr;
};

// Reached on any failed parse, after error() may already have printed the specific reason; status
// 2 keeps bad arguments apart from a failed pack (status 1).
[[noreturn]] void usage() {
    std::fputs(
        "usage: fwpack (-p PHRASE | -x HEX | -f FILE) [-c COUNTER] plainfile imagefile\n"
        "  -p PHRASE   the image key phrase: 16 bytes of text\n"
        "  -x HEX      the image key phrase as 32 hexadecimal digits (no 00 byte)\n"
        "  -f FILE     the key phrase from the first line of FILE (- for standard\n"
        "              input), as text or as 32 hexadecimal digits; keeps it off\n"
        "              the command line, where other users of the machine see it\n"
        "  -c COUNTER  the initial counter block as 16 hexadecimal digits, byte 0 first\n"
        "              (default: random, from the system's random source)\n",
        stderr);
    std::exit(2);
}

// Returns -1 so callers can report and fail in one statement: return error(...).
[[gnu::format(printf, 1, 2)]] int error(const char* fmt, ...) {
    std::fputs("fwpack: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    return -1;
}

// Either case is accepted; any other character, the terminator included, gives -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Exactly two hex digits per byte of `bytes`, nothing more.
int parse_hex(const char* text, std::span<unsigned char> bytes) {
    // Checking the length first keeps the loop from reading past the terminator; an 8-byte counter
    // needs exactly 16 digits.
    if (std::strlen(text) != 2 * bytes.size()) {
        return -1;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            return -1;
        }
        // For example "a5" gives 10 << 4 | 5 = 0xA5.
        bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return 0;
}

int parse_phrase(const char* text, bool hex, pack_request& req) {
    if (hex) {
        // A failed parse may leave req.phrase partly written, but have_phrase stays false, so the
        // request is refused.
        if (parse_hex(text, req.phrase) != 0) {
            return error("the key phrase must be 32 hexadecimal digits\n");
        }
        // decode's phrase holds no zero byte, so a phrase with one is refused here.
        for (const unsigned char b : req.phrase) {
            if (b == 0) {
                return error("the key phrase must not contain a zero byte\n");
            }
        }
    } else {
        // A text argument cannot contain a zero byte, so only its length needs checking.
        if (std::strlen(text) != phrase_len) {
            return error("the key phrase must be exactly 16 bytes long\n");
        }
        std::memcpy(req.phrase.data(), text, phrase_len);
    }
    req.have_phrase = true;
    return 0;
}

// The phrase from a file's first line: 32 characters are hexadecimal
// digits, anything else is the text itself.
int read_phrase(const char* path, pack_request& req) {
    // "-" reads standard input, which is then left open.
    FILE* f = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "r");
    if (f == nullptr) {
        return error("%s: %s\n", path, std::strerror(errno));
    }
    // Room for 32 digits, a CR LF ending and the terminator; a longer line is cut at 34 characters
    // and then fails both length checks.
    char line[2 * phrase_len + 3] = {};
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    if (f != stdin) {
        std::fclose(f);
    }
    if (!got) {
        return error("%s: no key phrase\n", path);
    }
    line[std::strcspn(line, "\r\n")] = '\0';
    // After the line ending is stripped, exactly 32 characters are read as hex and exactly 16 as
    // text; parse_phrase refuses every other length.
    return parse_phrase(line, std::strlen(line) == 2 * phrase_len, req);
}

int parse_args(int argc, char** argv, pack_request& req) {
    int opt = 0;
    // A second phrase option fails on have_phrase; a repeated -c simply overwrites the counter.
    while ((opt = getopt(argc, argv, "p:x:f:c:")) != -1) {
        switch (opt) {
            case 'f':
                if (req.have_phrase || read_phrase(optarg, req) != 0) {
                    return -1;
                }
                break;
            case 'p':
            case 'x':
                if (req.have_phrase || parse_phrase(optarg, opt == 'x', req) != 0) {
                    return -1;
                }
                break;
            case 'c':
                if (parse_hex(optarg, req.counter) != 0) {
                    return error("the counter block must be 16 hexadecimal digits\n");
                }
                req.have_counter = true;
                break;
            default:
                return -1;
        }
    }
    // Exactly two operands must follow the options: the plain file, then the image file.
    if (!req.have_phrase || argc - optind != 2) {
        return -1;
    }
    req.plain_path = argv[optind];
    req.image_path = argv[optind + 1];
    return 0;
}

int start_cipher(const pack_request& req, symmetric_CTR& ctr) {
    if (register_cipher(&des3_desc) == -1 || register_hash(&sha256_desc) == -1) {
        return error("cannot register triple DES and SHA-256\n");
    }
    std::array<unsigned char, 32> digest{};
    unsigned long digest_len = digest.size();
    int err = hash_memory(find_hash("sha256"), req.phrase.data(), req.phrase.size(), digest.data(),
                          &digest_len);
    if (err == CRYPT_OK) {
        // The same call as decode's: little-endian counter over the whole block, with no RFC 3686
        // step, so the first keystream block enciphers the stored counter block itself.
        err = ctr_start(find_cipher("3des"), req.counter.data(), digest.data(), key_len, 0,
                        CTR_COUNTER_LITTLE_ENDIAN, &ctr);
    }
    if (err != CRYPT_OK) {
        return error("%s\n", error_to_string(err));
    }
    return 0;
}

int encrypt_stream(FILE* in, FILE* out, const pack_request& req, symmetric_CTR& ctr) {
    if (std::fwrite(req.counter.data(), 1, req.counter.size(), out) != req.counter.size()) {
        return error("%s: %s\n", req.image_path, std::strerror(errno));
    }
    // Static so that 64 KiB does not sit on the stack.
    static std::array<unsigned char, chunk_len> buf;
    size_t got = 0;
    // fread returns 0 both at end of file and on error; the ferror check below tells them apart.
    // An empty plain file gives an 8-byte image.
    while ((got = std::fread(buf.data(), 1, buf.size(), in)) > 0) {
        const int err = ctr_encrypt(buf.data(), buf.data(), got, &ctr);
        if (err != CRYPT_OK) {
            return error("%s\n", error_to_string(err));
        }
        if (std::fwrite(buf.data(), 1, got, out) != got) {
            return error("%s: %s\n", req.image_path, std::strerror(errno));
        }
    }
    if (std::ferror(in)) {
        return error("%s: %s\n", req.plain_path, std::strerror(errno));
    }
    return 0;
}

int pack(const pack_request& req) {
    symmetric_CTR ctr;
    if (start_cipher(req, ctr) != 0) {
        return -1;
    }
    FILE* in = std::fopen(req.plain_path, "rb");
    if (in == nullptr) {
        return error("%s: %s\n", req.plain_path, std::strerror(errno));
    }
    FILE* out = std::fopen(req.image_path, "wb");
    if (out == nullptr) {
        error("%s: %s\n", req.image_path, std::strerror(errno));
        std::fclose(in);
        return -1;
    }
    int rc = encrypt_stream(in, out, req, ctr);
    std::fclose(in);
    // Buffered writes may fail only when flushed here, so a failing close also fails the pack.
    if (std::fclose(out) != 0 && rc == 0) {
        rc = error("%s: %s\n", req.image_path, std::strerror(errno));
    }
    if (rc != 0) {
        // Half an image must not be mistaken for one.
        std::remove(req.image_path);
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    pack_request req;
    if (parse_args(argc, argv, req) != 0) {
        usage();
    }
    // A counter block used twice under one key would give two images the
    // same keystream.
    if (!req.have_counter &&
        getrandom(req.counter.data(), req.counter.size(), 0) != ssize_t(req.counter.size())) {
        error("no random counter block: %s\n", std::strerror(errno));
        return 1;
    }
    // Arguments are parsed and the counter block is settled before pack runs; a failed pack exits
    // with 1.
    return pack(req) == 0 ? 0 : 1;
}
