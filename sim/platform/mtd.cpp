// Stand-in for the device's flash tool, for the simulated router only.
//
//   mtd verify -          read an image from standard input to its end and
//                         print "verify:ok" (no line end) when it is a legacy
//                         U-Boot image whose header and data checksums hold;
//                         otherwise "verify:fail (<reason>)", exit status 1
//   mtd write - NAME      write standard input into the file standing for
//                         partition NAME: $KIV_MTD_DIR/NAME (default /tmp/mtd)
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "uimage.h"

static int verify() {
    // Images are a few MiB; hold the whole one, as the real tool does.
    size_t len = 0;
    unsigned char* buf = read_all(stdin, &len);
    if (buf == nullptr) {
        std::fputs("verify:fail (out of memory)", stdout);
        return 1;
    }
    const char* why = std::ferror(stdin) ? "read error" : uimage_check(buf, len);
    std::free(buf);
    if (why != nullptr) {
        std::printf("verify:fail (%s)", why);
        return 1;
    }
    std::fputs("verify:ok", stdout);
    return 0;
}

static int write_partition(const char* name) {
    if (std::strchr(name, '/') != nullptr || name[0] == '.' || name[0] == '\0') {
        std::fprintf(stderr, "mtd: bad partition name %s\n", name);
        return 1;
    }
    const char* dir = std::getenv("KIV_MTD_DIR");
    if (dir == nullptr || *dir == '\0') {
        dir = "/tmp/mtd";
    }
    mkdir(dir, 0755);
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s", dir, name);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror("mtd: open partition");
        return 1;
    }
    char buf[8192];
    size_t n = 0;
    size_t total = 0;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            break;
        }
        total += n;
    }
    const bool ok = !std::ferror(stdin) && !std::ferror(out);
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "mtd: writing %s failed\n", name);
        return 1;
    }
    std::fprintf(stderr, "mtd: wrote %zu bytes to %s\n", total, name);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "verify") == 0 && std::strcmp(argv[2], "-") == 0) {
        return verify();
    }
    if (argc == 4 && std::strcmp(argv[1], "write") == 0 && std::strcmp(argv[2], "-") == 0) {
        return write_partition(argv[3]);
    }
    std::fputs("usage: mtd verify - | mtd write - NAME\n", stderr);
    return 2;
}
