// privtmp: run one command with a private /tmp.
//
//   privtmp [--bind DIR] [--env NAME=VALUE]... [--] COMMAND [ARG]...
//
// The command runs in a mount namespace of its own, with a fresh tmpfs on
// /tmp, or with DIR bind-mounted on /tmp so that a test can prepare and
// inspect the files the command sees. Nothing reaches the machine's /tmp.
// Variables given with --env are set just before the command starts, so
// that an LD_PRELOAD given this way applies to the command and not to us.
// Needs root (CAP_SYS_ADMIN).
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static void usage() {
    std::fputs("usage: privtmp [--bind DIR] [--env NAME=VALUE]... [--] COMMAND [ARG]...\n", stderr);
    std::exit(125);
}

int main(int argc, char** argv) {
    const char* bind_dir = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bind") == 0 && i + 1 < argc) {
            bind_dir = argv[++i];
        } else if (std::strcmp(argv[i], "--env") == 0 && i + 1 < argc) {
            ++i;
            if (std::strchr(argv[i], '=') == nullptr || putenv(argv[i]) != 0) {
                usage();
            }
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            usage();
        } else {
            break;
        }
    }
    if (i >= argc) {
        usage();
    }

    if (unshare(CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "privtmp: unshare: %s\n", std::strerror(errno));
        return 125;
    }
    // Keep our mounts out of the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "privtmp: make / private: %s\n", std::strerror(errno));
        return 125;
    }
    const int rc = bind_dir != nullptr
                       ? mount(bind_dir, "/tmp", nullptr, MS_BIND, nullptr)
                       : mount("privtmp", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777");
    if (rc != 0) {
        std::fprintf(stderr, "privtmp: mount /tmp: %s\n", std::strerror(errno));
        return 125;
    }
    execvp(argv[i], argv + i);
    std::fprintf(stderr, "privtmp: %s: %s\n", argv[i], std::strerror(errno));
    return 127;
}
