// Running a program's own code inside the fuzzer's process, one input after
// the other, as if each were a run of its own.
#pragma once

// Runs body(ctx) and returns what it returns, or the status it passes to
// exit(): the programs end themselves with exit() (the usage text, a failed
// upgrade), which here comes back to the caller instead. Needs the harness
// linked with -Wl,--wrap=exit.
int run_trapping_exit(int (*body)(void*), void* ctx);

// Where the descriptors stand now; close_new() closes those opened since, as
// the end of a real run would (kiv-i2c keeps its lock file open until exit).
// New descriptors take the lowest free numbers, so only those from the
// lowest free one on are looked at.
class fd_snapshot {
  public:
    fd_snapshot();
    void close_new() const;

  private:
    int lowest_free_;
};

// Reports a broken promise of the code under test and stops the fuzzer
// with a crash, so that the input is kept.
[[noreturn, gnu::format(printf, 1, 2)]] void fuzz_fail(const char* fmt, ...);
