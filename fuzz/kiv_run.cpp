#include "kiv_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "in_process.h"
#include "link.h"

// kiv-i2c's main.cpp, built here with its main renamed.
int kiv_i2c_main(int argc, char** argv);

extern "C" {
void mcusim_restart(const char* scenario);
int mcusim_line_held();
int __real_system(const char* command);

// kiv-i2c makes its lock file with the shell; a shell per input would slow
// the fuzzer a hundredfold, so the file is made here. Other commands go to
// the shell (-Wl,--wrap=system).
int __wrap_system(const char* command) {
    if (command != nullptr && std::strcmp(command, "touch /tmp/kiv-i2c.lock") == 0) {
        const int fd = open("/tmp/kiv-i2c.lock", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
        }
        return 0;
    }
    return __real_system(command);
}
}

namespace {

constexpr const char* scenarios[] = {
    "",  // a healthy MCU on a free line
    "silent",
    "fail read *",
    "fail write 1",
    "fail read 1\nfail write 3",
    "line 0*20 1",
    "fail level *",
    "missing gpio",
    "missing i2c",
    "fail addr *",
    "fail claim 1",
    // Odd answers: unknown charger and firmware variants, extreme readings.
    ("reply 7 03\nreply 5 09 ff 64\nreply 1 ff ff\nreply 10 00 80\nreply 20 ff ff\n"
     "reply 4 ff ff ff ff ff ff ff ff ff ff ff\nreply 3 ff\nreply raw ff ff ff ff"),
    // Replies shorter than asked: the idle bus reads 0xFF.
    "reply 7\nreply 5 02\nreply 1 10\nreply 4 01\nreply 3\nreply raw",
};

struct kiv_call {
    int argc;
    char** argv;
};

int call_main(void* ctx) {
    const auto* c = static_cast<const kiv_call*>(ctx);
    return kiv_i2c_main(c->argc, c->argv);
}

}  // namespace

const char* kiv_scenario(uint8_t pick) {
    return scenarios[pick % (sizeof scenarios / sizeof scenarios[0])];
}

int run_kiv(const char* scenario, int count, char** words) {
    char name[] = "kiv-i2c";
    char* argv[64];
    int argc = 0;
    argv[argc++] = name;
    for (int i = 0; i < count && argc < 63; ++i) {
        argv[argc++] = words[i];
    }
    argv[argc] = nullptr;

    // What a new process would start with. The bus log would grow by some
    // fifty lines an input: none is kept.
    static const bool quiet = setenv("MCUSIM_BUS_LOG", "off", 1) == 0;
    (void)quiet;
    mcusim_restart(scenario);
    i2c_fd = -1;
    gpio_fd = -1;
    i2c_addr = 0;
    i2c_write_req = 0;
    i2c_read_req = 0;
    result = 0;

    const fd_snapshot before;
    kiv_call call{argc, argv};
    const int status = run_trapping_exit(call_main, &call);
    if (mcusim_line_held() != 0) {
        fuzz_fail("kiv-i2c left the arbitration line held");
    }
    if (gpio_fd != -1) {
        fuzz_fail("kiv-i2c left the GPIO device open (gpio_fd %d)", gpio_fd);
    }
    before.close_new();
    return status & 0xFF;
}

int split_words(const uint8_t* data, size_t size, char* store, char** words, int max) {
    std::memcpy(store, data, size);
    store[size] = '\0';
    int count = 0;
    for (size_t start = 0; start <= size && count < max;) {
        words[count++] = store + start;
        start += std::strlen(store + start) + 1;
    }
    return count;
}
