// Placeholder until these words are built.
#include "actions.h"
#include "link.h"

int charger_info(int, char**) {
    return 0;
}

int mcu_fw_version(int, char**) {
    return 0;
}

int gauge_read(int, char**) {
    return 0;
}

int gauge_write(int, char**) {
    return 0;
}

int normal_read(int, char**) {
    return 0;
}

int normal_write(int, char**) {
    return 0;
}
