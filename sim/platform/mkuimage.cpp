// mkuimage IN OUT [NAME]: wraps IN in a legacy U-Boot header that the flash
// tool stand-in accepts. For making test and tour images on the host.
#include <cstdio>
#include <cstdlib>

#include "uimage.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: mkuimage IN OUT [NAME]\n", stderr);
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    size_t len = 0;
    unsigned char* buf = read_all(in, &len);
    std::fclose(in);
    if (buf == nullptr) {
        std::fputs("mkuimage: out of memory\n", stderr);
        return 1;
    }
    unsigned char hdr[uimage_header_len];
    uimage_make_header(hdr, static_cast<uint32_t>(len), crc32_update(0, buf, len),
                       argc > 3 ? argv[3] : "kiv router firmware");
    FILE* out = std::fopen(argv[2], "wb");
    const bool ok = out != nullptr && std::fwrite(hdr, 1, sizeof hdr, out) == sizeof hdr &&
                    std::fwrite(buf, 1, len, out) == len;
    std::free(buf);
    if (out == nullptr || std::fclose(out) != 0 || !ok) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
