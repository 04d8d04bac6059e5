// Placeholder until these words are built.
#include "actions.h"
#include "link.h"

int usb_storage_info(int, char**) {
    return 0;
}

int mirro_storage_info(int, char**) {
    return 0;
}

int sd_storage_info(int, char**) {
    return 0;
}

int total_storage_info(int, char**) {
    return 0;
}
