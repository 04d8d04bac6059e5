// fwupgrade: takes a firmware image in its encrypted form, has the flash
// tool verify the decrypted image, and only then writes it to the flash
// partition "linux" (or to a named file). No decrypted copy is kept: the
// image is decrypted once into the verify command and once more into the
// write.
//
//   fwupgrade infile [outfile]
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "decode.h"
#include "fail.h"

namespace {

// The flash tool prints its verdict on standard output; the shell puts it
// in this file, replacing the last one.
constexpr char verdict_file[] = "/tmp/mtd.verify";
// The flash tool's two command lines: the verdict goes to verdict_file, the
// image to the partition "linux".
constexpr char verify_cmd[] = "mtd verify - > /tmp/mtd.verify";
constexpr char write_cmd[] = "mtd write - linux";
// Exactly these 9 bytes: no line end, nothing after them.
constexpr char verdict_ok[] = "verify:ok";
// Plain images shorter than this are rejected before they reach the flash.
constexpr unsigned min_image_len = 4200;
constexpr size_t verdict_capacity = 128;

constexpr char input_failed[] = "Can't open input for reading";
constexpr char too_small[] = "Firmware too small.\n";

[[noreturn]] void usage(const char* prog) {
    std::fprintf(stderr, "usage: %s infile ", prog);
    std::exit(1);
}

bool verdict_is_ok() {
    FILE* f = std::fopen(verdict_file, "r");
    if (f == nullptr) {
        fail_errno("Can't open the result file for reading");
    }
    char line[verdict_capacity];
    // An empty file gives no line: a rejection.
    const bool ok =
        std::fgets(line, sizeof line, f) != nullptr && std::strcmp(line, verdict_ok) == 0;
    std::fclose(f);
    return ok;
}

// The upgrade is done only when the image is known to be written: the
// write tool's exit status, or the file's last flush, decides.
void close_output(FILE* out, bool to_flash) {
    if (!to_flash) {
        if (std::fclose(out) != 0) {
            fail_errno("Error writing output file");
        }
        return;
    }
    const int status = pclose(out);
    if (status == -1) {
        fail_errno("pclose");
    }
    if (WIFSIGNALED(status)) {
        fail("Flash write failed: the flash tool was ended by signal %d\n", WTERMSIG(status));
    }
    if (WEXITSTATUS(status) != 0) {
        fail("Flash write failed: the flash tool exited with status %d\n", WEXITSTATUS(status));
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_algs();
    if (argc < 2) {
        usage(argv[0]);
    }

    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        fail_errno(input_failed);
    }
    // Through the shell, the tool's standard input a pipe from us.
    FILE* verify = popen(verify_cmd, "w");
    if (verify == nullptr) {
        fail_errno("popen");
    }
    if (static_cast<unsigned>(decode(in, verify)) < min_image_len) {
        fail(too_small);
    }
    // The verdict is the file; the tool's exit status says nothing more.
    pclose(verify);
    if (!verdict_is_ok()) {
        std::puts("Image file verify fail");
        std::exit(upgrade_failed);
    }

    // The second pass reads the same open file again, not the path: an image
    // swapped in under that name meanwhile would reach the flash unverified.
    if (std::fseek(in, 0, SEEK_SET) != 0) {
        fail_errno(input_failed);
    }
    const bool to_flash = argc == 2;
    FILE* out = to_flash ? popen(write_cmd, "w") : std::fopen(argv[2], "w");
    if (out == nullptr) {
        const int open_errno = errno;
        std::fputs("Cannot open pipe to upgrade firmware\n", stderr);
        errno = open_errno;
        fail_errno("popen");
    }
    const auto written = static_cast<unsigned>(decode(in, out));
    close_output(out, to_flash);
    std::fclose(in);
    if (written < min_image_len) {
        fail(too_small);
    }
    return 0;
}
