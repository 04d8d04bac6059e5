// The router firmware's attribute store, as its libraries export it:
// libnvram for the firmware variables, libshared for the rule sets.
#pragma once

extern "C" {

// The value of a firmware variable, or null when it is not set. The string
// belongs to the library; callers only read it.
char* nvram_get(const char* name);

// Writes attribute `attr` of entry `index` of rule set `rule` into `buf`
// (at most `size` bytes, NUL included). `flags` is always 0.
int kivlib_get_attr_val(const char* rule, int index, const char* attr, char* buf, int size,
                        int flags);
}
