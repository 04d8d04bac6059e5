// Test only, preloaded: malloc fails for the one size given in
// FAILALLOC_SIZE, so that a test can run out of memory at a chosen
// allocation and nowhere else.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);

extern "C" void* malloc(size_t size) {
    static const size_t fail_size = [] {
        const char* text = std::getenv("FAILALLOC_SIZE");
        return text != nullptr ? std::strtoul(text, nullptr, 10) : 0;
    }();
    if (fail_size != 0 && size == fail_size) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
