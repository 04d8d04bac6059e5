// Stand-in for the device's libshared: kivlib_get_attr_val over the text store.
#include <cstdio>

#include "store.h"

extern "C" int kivlib_get_attr_val(const char* rule, int index, const char* attr, char* buf,
                                   int size, int flags) {
    (void)flags;
    if (rule == nullptr || attr == nullptr || buf == nullptr || size <= 0) {
        return -1;
    }
    char key[512];
    std::snprintf(key, sizeof key, "%s %d %s", rule, index, attr);
    // A value that is not in the store leaves the buffer as it was.
    char value[4096];
    if (!store_lookup("attrs", key, value, sizeof value)) {
        return -1;
    }
    std::snprintf(buf, static_cast<size_t>(size), "%s", value);
    return 0;
}
