// The simulated router's MCU and arbitration line, preloaded into kiv-i2c.
//
// Takes the place of the two kernel drivers behind "/dev/i2c" and
// "/dev/gpio" (opens, closes and ioctl requests on those two paths only) and
// of the sleeps, which it records without waiting: time here is virtual.
// Everything else passes through to the C library untouched, and commands
// that the tool starts run without the simulator (LD_PRELOAD is dropped).
//
// Scenario ($MCUSIM_DIR/scenario, one directive a line, '#' comments):
//   reply CODE B1 B2 ... [| B1 ...]...   reply bytes for MCU command CODE,
//                                         one list per read; the last repeats
//   reply raw B1 B2 ...  [| ...]          bytes for normal-mode reads (21)
//   line V[*N] ...                        levels read back from the line, poll
//                                         by poll; the last repeats (default 1)
//   fail KIND N ... | fail KIND *         fail the Nth request of KIND in the
//                                         process (1-based), or every one:
//                                         write, read, addr, release, level, claim
//   missing i2c|gpio [N|*]                the device cannot be opened (the first
//                                         N opens, or always)
//   silent                                the MCU never answers (fail write/read *)
//   shared                                reply lists run on from one process to
//                                         the next ($MCUSIM_DIR/replies), as a
//                                         real MCU's readings change between runs
//
// Bus log ($MCUSIM_DIR/bus.log), one line per event:
//   PID VTIME_US open i2c|gpio FD         (FD -1: the open failed)
//   PID VTIME_US close i2c|gpio FD [held]
//   PID VTIME_US i2c REQ 0xADDR RESULT [frame bytes: count, data...]
//   PID VTIME_US gpio 0xREQ ARG RESULT    (level polls: ARG is the level read)
//   PID VTIME_US sleep USEC               (VTIME_US: virtual time it starts at)
//   PID VTIME_US exit line=free|held
// MCUSIM_BUS_LOG=off writes no bus log (for long in-process runs).
//
// In-process drivers (the fuzzers link the simulator in) start each run
// afresh with mcusim_restart and ask whether the line was left held with
// mcusim_line_held.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "mcusim.h"

namespace {

constexpr uint8_t mcu_addr = 0x58;
constexpr int max_alts = 16;
constexpr int max_reply = 40;
constexpr int raw_code = 256;  // replies for normal-mode reads

struct Replies {
    int count;  // number of alternatives given
    uint8_t len[max_alts];
    uint8_t bytes[max_alts][max_reply];
    int next;
};

enum Kind { k_write, k_read, k_addr, k_release, k_level, k_claim, k_gpio_open, k_i2c_open, k_n };
constexpr const char* kind_names[k_n] = {"write", "read",  "addr", "release",
                                         "level", "claim", "gpio", "i2c"};

struct Failures {
    bool all;
    uint64_t first64;  // bit n-1: the nth request fails
};

struct Sim {
    bool ready;
    char dir[512];
    int log_fd;
    Replies replies[257];
    int levels[128];
    int level_repeat[128];
    int level_count;
    int level_pos;
    int level_used;
    Failures fail[k_n];
    unsigned seen[k_n];
    int i2c_fd;  // the descriptors we stand behind, -1 when closed
    int gpio_fd;
    uint8_t addr;
    uint8_t last_code;
    bool line_held;
    bool shared_replies;
    unsigned long long vtime_us;
};

Sim sim;

// Internal I/O goes straight to the kernel, never through our interposers.
int raw_open(const char* path, int flags, int mode = 0) {
    return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
void raw_close(int fd) {
    syscall(SYS_close, fd);
}

template <typename F>
F next_fn(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

[[gnu::format(printf, 1, 2)]] void log_event(const char* fmt, ...) {
    if (sim.log_fd < 0) {
        return;
    }
    char line[512];
    int n = std::snprintf(line, sizeof line, "%d %llu ", static_cast<int>(getpid()), sim.vtime_us);
    va_list ap;
    va_start(ap, fmt);
    n += std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n) - 1, fmt, ap);
    va_end(ap);
    if (n > static_cast<int>(sizeof line) - 2) {
        n = sizeof line - 2;
    }
    line[n++] = '\n';
    // One write per line on an O_APPEND descriptor: runs never tear lines.
    syscall(SYS_write, sim.log_fd, line, static_cast<size_t>(n));
}

bool fails(Kind k) {
    const unsigned n = ++sim.seen[k];
    const Failures& f = sim.fail[k];
    return f.all || (n <= 64 && (f.first64 >> (n - 1)) & 1u);
}

void set_default_reply(int code, std::initializer_list<uint8_t> bytes) {
    Replies& r = sim.replies[code];
    r.count = 1;
    r.len[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(r.bytes[0], bytes.begin(), bytes.size());
}

// A plausible healthy MCU: 3.9 V, 80 %, -350 mA, 24.95 'C, a DCP charger,
// firmware A05.
void set_defaults() {
    set_default_reply(1, {0x3C, 0x0F});
    set_default_reply(3, {0x01});
    set_default_reply(4, {0x80, 0x01, 0x24, 0x50, 0x00, 0x0F, 0x3C, 0x00, 0x00, 0x00, 0x00});
    set_default_reply(5, {0x01, 0x05, 0x00});
    set_default_reply(6, {80});
    set_default_reply(7, {0x04});
    set_default_reply(10, {0xA2, 0xFE});
    set_default_reply(17, {0x12});
    set_default_reply(20, {0xA5, 0x0B});
    set_default_reply(raw_code, {0x00});
    sim.levels[0] = 1;
    sim.level_repeat[0] = 1;
    sim.level_count = 1;
}

long parse_num(const char* s, int base, bool* ok) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, base);
    *ok = end != s && *end == '\0';
    return v;
}

void parse_reply(char** tok, int ntok) {
    bool ok = false;
    const int code =
        std::strcmp(tok[1], "raw") == 0 ? raw_code : static_cast<int>(parse_num(tok[1], 0, &ok));
    if (code != raw_code && (!ok || code < 0 || code > 255)) {
        return;
    }
    Replies& r = sim.replies[code];
    r.count = 1;
    r.len[0] = 0;
    for (int i = 2; i < ntok; ++i) {
        if (std::strcmp(tok[i], "|") == 0) {
            if (r.count < max_alts) {
                r.len[r.count++] = 0;
            }
            continue;
        }
        const long b = parse_num(tok[i], 16, &ok);
        if (ok && r.len[r.count - 1] < max_reply) {
            r.bytes[r.count - 1][r.len[r.count - 1]++] = static_cast<uint8_t>(b);
        }
    }
}

void parse_line_levels(char** tok, int ntok) {
    sim.level_count = 0;
    for (int i = 1; i < ntok && sim.level_count < 128; ++i) {
        char* star = std::strchr(tok[i], '*');
        int repeat = 1;
        if (star != nullptr) {
            *star = '\0';
            repeat = std::atoi(star + 1);
        }
        sim.levels[sim.level_count] = std::atoi(tok[i]);
        sim.level_repeat[sim.level_count++] = repeat > 0 ? repeat : 1;
    }
}

void parse_fail(Kind k, char** tok, int ntok, int first) {
    if (ntok <= first) {
        sim.fail[k].all = true;
    }
    for (int i = first; i < ntok; ++i) {
        if (std::strcmp(tok[i], "*") == 0) {
            sim.fail[k].all = true;
        } else {
            const int n = std::atoi(tok[i]);
            if (n >= 1 && n <= 64) {
                sim.fail[k].first64 |= uint64_t{1} << (n - 1);
            }
        }
    }
}

// Parses scenario directives in place.
void parse_scenario(char* text) {
    char* save_line = nullptr;
    for (char* line = strtok_r(text, "\n", &save_line); line != nullptr;
         line = strtok_r(nullptr, "\n", &save_line)) {
        *strchrnul(line, '#') = '\0';
        char* tok[200];
        int ntok = 0;
        char* save_tok = nullptr;
        for (char* t = strtok_r(line, " \t\r", &save_tok); t != nullptr && ntok < 200;
             t = strtok_r(nullptr, " \t\r", &save_tok)) {
            tok[ntok++] = t;
        }
        if (ntok == 0) {
            continue;
        }
        if (std::strcmp(tok[0], "reply") == 0 && ntok >= 2) {
            parse_reply(tok, ntok);
        } else if (std::strcmp(tok[0], "line") == 0) {
            parse_line_levels(tok, ntok);
        } else if (std::strcmp(tok[0], "shared") == 0) {
            sim.shared_replies = true;
        } else if (std::strcmp(tok[0], "silent") == 0) {
            sim.fail[k_write].all = true;
            sim.fail[k_read].all = true;
        } else if (std::strcmp(tok[0], "missing") == 0 && ntok >= 2) {
            parse_fail(std::strcmp(tok[1], "i2c") == 0 ? k_i2c_open : k_gpio_open, tok, ntok, 2);
        } else if (std::strcmp(tok[0], "fail") == 0 && ntok >= 2) {
            for (int k = 0; k < k_write + 6; ++k) {
                if (std::strcmp(tok[1], kind_names[k]) == 0) {
                    parse_fail(static_cast<Kind>(k), tok, ntok, 2);
                }
            }
        }
    }
}

void load_scenario() {
    char path[600];
    std::snprintf(path, sizeof path, "%s/scenario", sim.dir);
    const int fd = raw_open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    static char text[65536];
    const ssize_t n = syscall(SYS_read, fd, text, sizeof text - 1);
    raw_close(fd);
    text[n > 0 ? n : 0] = '\0';
    parse_scenario(text);
}

bool bus_log_wanted() {
    const char* v = std::getenv("MCUSIM_BUS_LOG");
    return v == nullptr || std::strcmp(v, "off") != 0;
}

// Brings the simulated router up with the scenario file, or with the given
// directives when there are any.
void start(const char* scenario) {
    sim.ready = true;
    sim.log_fd = -1;
    sim.i2c_fd = -1;
    sim.gpio_fd = -1;
    // The driver comes up addressing the MCU; a failed select keeps the
    // address it had.
    sim.addr = mcu_addr;
    std::snprintf(sim.dir, sizeof sim.dir, "%s", mcusim_dir());
    mkdir(sim.dir, 0755);
    if (bus_log_wanted()) {
        char path[600];
        std::snprintf(path, sizeof path, "%s/bus.log", sim.dir);
        sim.log_fd = raw_open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    set_defaults();
    if (scenario == nullptr) {
        load_scenario();
    } else {
        static char text[65536];
        std::snprintf(text, sizeof text, "%s", scenario);
        parse_scenario(text);
    }
    // The shell, mtd, mount and df that the tool starts talk to no MCU.
    unsetenv("LD_PRELOAD");
}

void init() {
    if (!sim.ready) {
        start(nullptr);
    }
}

[[gnu::constructor]] void sim_start() {
    init();
}

[[gnu::destructor]] void sim_end() {
    log_event("exit line=%s", sim.line_held ? "held" : "free");
}

// The MCU remembers what it was told, across runs, in $MCUSIM_DIR/state.
void remember(const uint8_t* frame) {
    const int key = mcu_memory_key(frame);
    if (key < 0) {
        return;
    }
    char path[600];
    std::snprintf(path, sizeof path, "%s/state", sim.dir);
    const int fd = raw_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    syscall(SYS_flock, fd, LOCK_EX);
    static McuMemory mem;
    mcu_memory_load(fd, &mem);
    const unsigned len = frame[0] + 1u < sizeof mem.frame[0] ? frame[0] + 1u : sizeof mem.frame[0];
    std::memcpy(mem.frame[key], frame, len);
    mem.len[key] = static_cast<uint8_t>(len);
    const int code = frame[1];
    if (code >= 12 && code <= 15) {
        // An empty-storage frame clears the sizes shown, and sizes clear it.
        if (key == code * 10) {
            mem.len[key + 1] = mem.len[key + 2] = 0;
        } else {
            mem.len[code * 10] = 0;
        }
    }
    static char text[16384];
    mcu_memory_format(&mem, text, sizeof text);
    syscall(SYS_ftruncate, fd, 0);
    // Through the C library: on 32-bit MIPS the raw system call wants its
    // 64-bit offset in an aligned register pair.
    if (pwrite(fd, text, std::strlen(text), 0) < 0) {
        log_event("state write failed");
    }
    raw_close(fd);
}

// Which of a code's reply lists the next read gets: the next one, the last
// one repeating; -1 when none was given.
int next_reply(int code) {
    Replies& r = sim.replies[code];
    if (r.count == 0) {
        return -1;
    }
    if (!sim.shared_replies) {
        return r.next < r.count ? r.next++ : r.count - 1;
    }
    char path[600];
    std::snprintf(path, sizeof path, "%s/replies", sim.dir);
    const int fd = raw_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
    syscall(SYS_flock, fd, LOCK_EX);
    uint8_t next[raw_code + 1] = {};
    syscall(SYS_pread64, fd, next, sizeof next, 0);
    const int alt = next[code] < r.count ? next[code] : r.count - 1;
    next[code] = static_cast<uint8_t>(alt + 1);
    syscall(SYS_pwrite64, fd, next, sizeof next, 0);
    raw_close(fd);
    return alt;
}

void format_frame(const uint8_t* frame, unsigned n, char* out, size_t size) {
    size_t used = 0;
    out[0] = '\0';
    for (unsigned i = 0; i <= n && used + 4 < size; ++i) {
        used += std::snprintf(out + used, size - used, " %02x", frame[i]);
    }
}

int i2c_request(unsigned long req, void* arg) {
    if (req == 7) {
        const auto a = reinterpret_cast<unsigned long>(arg);
        int res = 0;
        if (fails(k_addr)) {
            errno = EIO;
            res = -1;
        } else {
            sim.addr = static_cast<uint8_t>(a);
        }
        log_event("i2c 7 0x%02lx %d", a, res);
        return res;
    }
    const bool is_write = req == 10 || req == 31;
    const bool is_read = req == 11 || req == 21;
    if (!is_write && !is_read) {
        log_event("i2c %lu 0x%02x -1", req, sim.addr);
        errno = EINVAL;
        return -1;
    }
    auto* frame = static_cast<uint8_t*>(arg);
    const unsigned n = frame[0];
    int res = static_cast<int>(n);
    if (fails(is_write ? k_write : k_read)) {
        errno = EIO;
        res = -1;
    } else if (sim.addr != mcu_addr) {
        errno = ENXIO;  // nobody acknowledges that address
        res = -1;
    } else if (is_write) {
        if (req == 10 && n > 0) {
            sim.last_code = frame[1];
            remember(frame);
        }
    } else {
        const int code = req == 21 ? raw_code : sim.last_code;
        const int alt = next_reply(code);
        const Replies& r = sim.replies[code];
        for (unsigned i = 0; i < n; ++i) {
            // Bytes the MCU does not send read as an idle (high) bus.
            frame[1 + i] = alt >= 0 && i < r.len[alt] ? r.bytes[alt][i] : 0xFF;
        }
    }
    char bytes[200];
    format_frame(frame, n, bytes, sizeof bytes);
    log_event("i2c %lu 0x%02x %d%s", req, sim.addr, res, bytes);
    return res;
}

int next_level() {
    if (sim.level_count == 0) {
        return 1;
    }
    const int v = sim.levels[sim.level_pos];
    if (++sim.level_used >= sim.level_repeat[sim.level_pos] &&
        sim.level_pos + 1 < sim.level_count) {
        ++sim.level_pos;
        sim.level_used = 0;
    }
    return v;
}

int gpio_request(unsigned long req, void* arg) {
    int res = 0;
    if (req == 0x2a001004) {
        int level = -1;
        if (fails(k_level)) {
            errno = EIO;
            res = -1;
        } else {
            level = next_level();
            *static_cast<int*>(arg) = level;
        }
        log_event("gpio 0x%lx %d %d", req, level, res);
        return res;
    }
    const auto pin = reinterpret_cast<unsigned long>(arg);
    if ((req != 0x1011 && req != 0x1012 && req != 0x1031) || pin != 42) {
        errno = EINVAL;
        res = -1;
    } else if (req == 0x1011) {
        if (fails(k_release)) {
            errno = EIO;
            res = -1;
        } else {
            sim.line_held = false;
        }
    } else if (req == 0x1031) {
        if (fails(k_claim)) {
            errno = EIO;
            res = -1;
        } else {
            sim.line_held = true;
        }
    }
    log_event("gpio 0x%lx %lu %d", req, pin, res);
    return res;
}

enum class Dev { other, i2c, gpio };

Dev device_of(const char* path) {
    if (path == nullptr) {
        return Dev::other;
    }
    if (std::strcmp(path, "/dev/i2c") == 0) {
        return Dev::i2c;
    }
    if (std::strcmp(path, "/dev/gpio") == 0) {
        return Dev::gpio;
    }
    return Dev::other;
}

// Opens one of our two devices: a real descriptor (on /dev/null) that the
// tool can close like any other.
int open_device(Dev dev) {
    init();
    const bool is_i2c = dev == Dev::i2c;
    int fd = -1;
    if (fails(is_i2c ? k_i2c_open : k_gpio_open)) {
        errno = ENOENT;
    } else {
        fd = raw_open("/dev/null", O_RDWR | O_CLOEXEC);
        (is_i2c ? sim.i2c_fd : sim.gpio_fd) = fd;
    }
    log_event("open %s %d", is_i2c ? "i2c" : "gpio", fd);
    return fd;
}

int mode_arg(int flags, va_list ap) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, int) : 0;
}

void log_sleep(unsigned long long us) {
    init();
    log_event("sleep %llu", us);
    sim.vtime_us += us;
}

unsigned long long timespec_us(const struct timespec* ts) {
    if (ts == nullptr || ts->tv_sec < 0 || ts->tv_nsec < 0) {
        return 0;
    }
    return static_cast<unsigned long long>(ts->tv_sec) * 1000000ull +
           static_cast<unsigned long long>(ts->tv_nsec) / 1000ull;
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using open2_fn = int (*)(const char*, int);
using openat2_fn = int (*)(int, const char*, int);

}  // namespace

extern "C" {

// Starts the simulated router afresh in this process: a new MCU and line,
// nothing failed or seen yet, with the scenario given as text (null: the
// scenario file). Descriptors the tool still holds are forgotten.
void mcusim_restart(const char* scenario) {
    if (sim.log_fd >= 0) {
        raw_close(sim.log_fd);
    }
    sim = Sim{};
    start(scenario);
}

// Whether the line is claimed right now: a finished command must have let it go.
int mcusim_line_held() {
    return sim.line_held ? 1 : 0;
}

#define KIV_SIM_OPEN(name)                                \
    int name(const char* path, int flags, ...) {          \
        va_list ap;                                       \
        va_start(ap, flags);                              \
        const int mode = mode_arg(flags, ap);             \
        va_end(ap);                                       \
        const Dev dev = device_of(path);                  \
        if (dev != Dev::other) {                          \
            return open_device(dev);                      \
        }                                                 \
        static const auto real = next_fn<open_fn>(#name); \
        return real(path, flags, mode);                   \
    }

#define KIV_SIM_OPENAT(name)                                \
    int name(int dirfd, const char* path, int flags, ...) { \
        va_list ap;                                         \
        va_start(ap, flags);                                \
        const int mode = mode_arg(flags, ap);               \
        va_end(ap);                                         \
        const Dev dev = device_of(path);                    \
        if (dev != Dev::other) {                            \
            return open_device(dev);                        \
        }                                                   \
        static const auto real = next_fn<openat_fn>(#name); \
        return real(dirfd, path, flags, mode);              \
    }

KIV_SIM_OPEN(open)
KIV_SIM_OPEN(open64)
KIV_SIM_OPENAT(openat)
KIV_SIM_OPENAT(openat64)

// The fortified entry points (_FORTIFY_SOURCE) take no mode.
#define KIV_SIM_OPEN2(name)                                \
    int name(const char* path, int flags) {                \
        const Dev dev = device_of(path);                   \
        if (dev != Dev::other) {                           \
            return open_device(dev);                       \
        }                                                  \
        static const auto real = next_fn<open2_fn>(#name); \
        return real(path, flags);                          \
    }

#define KIV_SIM_OPENAT2(name)                                \
    int name(int dirfd, const char* path, int flags) {       \
        const Dev dev = device_of(path);                     \
        if (dev != Dev::other) {                             \
            return open_device(dev);                         \
        }                                                    \
        static const auto real = next_fn<openat2_fn>(#name); \
        return real(dirfd, path, flags);                     \
    }

KIV_SIM_OPEN2(__open_2)
KIV_SIM_OPEN2(__open64_2)
KIV_SIM_OPENAT2(__openat_2)
KIV_SIM_OPENAT2(__openat64_2)

int close(int fd) {
    init();
    if (fd >= 0 && (fd == sim.i2c_fd || fd == sim.gpio_fd)) {
        const bool is_i2c = fd == sim.i2c_fd;
        log_event("close %s %d%s", is_i2c ? "i2c" : "gpio", fd,
                  !is_i2c && sim.line_held ? " held" : "");
        (is_i2c ? sim.i2c_fd : sim.gpio_fd) = -1;
    }
    static const auto real = next_fn<int (*)(int)>("close");
    return real(fd);
}

#ifdef __GLIBC__
int ioctl(int fd, unsigned long req, ...) {
    va_list ap;
    va_start(ap, req);
#else
int ioctl(int fd, int req_arg, ...) {  // uClibc and musl take the request as int
    va_list ap;
    va_start(ap, req_arg);
    const unsigned long req = static_cast<unsigned int>(req_arg);
#endif
    void* arg = va_arg(ap, void*);
    va_end(ap);
    init();
    if (fd >= 0 && fd == sim.i2c_fd) {
        return i2c_request(req, arg);
    }
    if (fd >= 0 && fd == sim.gpio_fd) {
        return gpio_request(req, arg);
    }
#ifdef __GLIBC__
    static const auto real = next_fn<int (*)(int, unsigned long, ...)>("ioctl");
#else
    static const auto real = next_fn<int (*)(int, int, ...)>("ioctl");
#endif
    return real(fd, req, arg);
}

int usleep(useconds_t us) {
    log_sleep(us);
    return 0;
}

unsigned int sleep(unsigned int s) {
    log_sleep(s * 1000000ull);
    return 0;
}

int nanosleep(const struct timespec* req, struct timespec* rem) {
    log_sleep(timespec_us(req));
    if (rem != nullptr) {
        rem->tv_sec = 0;
        rem->tv_nsec = 0;
    }
    return 0;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* req, struct timespec* rem) {
    unsigned long long us = timespec_us(req);
    if ((flags & TIMER_ABSTIME) != 0) {
        struct timespec now {};
        clock_gettime(clock, &now);
        const unsigned long long now_us = timespec_us(&now);
        us = us > now_us ? us - now_us : 0;
    }
    log_sleep(us);
    if (rem != nullptr) {
        rem->tv_sec = 0;
        rem->tv_nsec = 0;
    }
    return 0;
}

}  // extern "C"
