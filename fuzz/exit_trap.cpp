// The exit trap of in_process.h, apart so that harnesses that need no trap
// link without -Wl,--wrap=exit.
#include <csetjmp>

#include "in_process.h"

namespace {

std::jmp_buf trap;
bool armed;
int trapped_status;

}  // namespace

extern "C" [[noreturn]] void __real_exit(int status);

// Every exit() of the code under test lands here (-Wl,--wrap=exit); the
// fuzzer's own exits pass through.
extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (armed) {
        armed = false;
        trapped_status = status;
        std::longjmp(trap, 1);
    }
    __real_exit(status);
}

int run_trapping_exit(int (*body)(void*), void* ctx) {
    if (setjmp(trap) != 0) {
        return trapped_status;
    }
    armed = true;
    const int status = body(ctx);
    armed = false;
    return status;
}
