#include "in_process.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int fd_limit = 1024;

// The descriptors the fuzzer itself holds, taken once: a run never closes them.
struct fd_baseline {
    bool open[fd_limit];
    fd_baseline() {
        for (int fd = 0; fd < fd_limit; ++fd) {
            open[fd] = fcntl(fd, F_GETFD) != -1;
        }
    }
};

const fd_baseline& baseline() {
    static const fd_baseline b;
    return b;
}

}  // namespace

fd_snapshot::fd_snapshot() {
    baseline();
    lowest_free_ = dup(0);
    close(lowest_free_);
}

void fd_snapshot::close_new() const {
    // Past eight closed numbers in a row nothing the run opened is left.
    for (int fd = lowest_free_, closed = 0; fd >= 0 && fd < fd_limit && closed < 8; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            ++closed;
            continue;
        }
        closed = 0;
        if (!baseline().open[fd]) {
            close(fd);
        }
    }
}

void fuzz_fail(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Through the sanitizer's report stream: the fuzzer runs with the
    // program's own stdout and stderr closed.
    __sanitizer_report_error_summary(text);
    std::abort();
}
