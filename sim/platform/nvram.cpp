// Stand-in for the device's libnvram: nvram_get over the text store.
#include <cstring>

#include "store.h"

extern "C" char* nvram_get(const char* name) {
    // Values stay valid until the process exits, as on the device.
    static char values[8][1024];
    static unsigned next;
    char* slot = values[next++ % 8];
    if (name == nullptr || !store_lookup("nvram", name, slot, sizeof values[0])) {
        return nullptr;
    }
    return slot;
}
