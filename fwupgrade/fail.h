// How an upgrade gives up: one line on standard error and exit status 255.
// Nothing is retried and nothing already written is undone: the firmware's
// upgrade procedure learns the outcome from the exit status.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

inline constexpr int upgrade_failed = 255;

[[noreturn, gnu::format(printf, 1, 2)]] inline void fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    // exit, not _exit: what is buffered for the flash tool is flushed, so the
    // tool meets the end of its input and finishes on its own.
    std::exit(upgrade_failed);
}

// For failed system calls: "what: <the system's text for errno>".
[[noreturn]] inline void fail_errno(const char* what) {
    std::perror(what);
    std::exit(upgrade_failed);
}
