// qemu-preload: runs a target program under qemu-user with the libraries
// named in LD_PRELOAD preloaded into the emulated program, not into qemu.
//
//   qemu-preload QEMU [QEMU-OPTIONS...] PROGRAM [ARGS...]
//
// The end-to-end tests preload the MCU simulator through LD_PRELOAD. Under
// qemu-user the host's dynamic loader would meet that variable first and
// complain that it cannot load a target library; this moves it into qemu's
// -E option, which sets it for the emulated program alone. The simulator
// drops it again, so the commands the program starts run without it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    constexpr int max_args = 500;
    if (argc < 2 || argc > max_args) {
        std::fprintf(stderr, "usage: qemu-preload QEMU [QEMU-OPTIONS...] PROGRAM [ARGS...]\n");
        return 127;
    }
    static char* args[max_args + 3];
    static char setting[8192];
    int n = 0;
    args[n++] = argv[1];
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && *preload != '\0') {
        const int len = std::snprintf(setting, sizeof setting, "LD_PRELOAD=%s", preload);
        if (len < 0 || len >= static_cast<int>(sizeof setting)) {
            std::fprintf(stderr, "qemu-preload: LD_PRELOAD too long\n");
            return 127;
        }
        args[n++] = const_cast<char*>("-E");
        args[n++] = setting;
    }
    unsetenv("LD_PRELOAD");
    for (int i = 2; i < argc; ++i) {
        args[n++] = argv[i];
    }
    args[n] = nullptr;
    execvp(args[0], args);
    std::fprintf(stderr, "qemu-preload: %s: %s\n", args[0], std::strerror(errno));
    return 127;
}
