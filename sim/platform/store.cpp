/*
 * Looks a key up in a store file read line by line and takes the first line that starts with the
 * key followed directly by '='. Its value runs to the newline, which is dropped. The directory is
 * $KIV_PLATFORM_STORE, or /tmp/platform when that is unset or empty.
 */
#include "store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool store_lookup(const char* file, const char* key, char* out, size_t size) {
    const char* dir = std::getenv("KIV_PLATFORM_STORE");
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s", dir != nullptr && *dir ? dir : "/tmp/platform", file);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        return false;
    }
    const size_t key_len = std::strlen(key);
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, key_len) != 0 || line[key_len] != '=') {
            continue;
        }
        char* value = line + key_len + 1;
        value[std::strcspn(value, "\n")] = '\0';
        // With size 0 nothing is written, yet the key still counts as found.
        if (size > 0) {
            std::snprintf(out, size, "%s", value);
        }
        found = true;
    }
    std::fclose(f);
    return found;
}
