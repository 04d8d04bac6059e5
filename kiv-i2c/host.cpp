// Placeholder until these words are built.
#include "actions.h"
#include "link.h"

int gauge_host(int, char**) {
    return 0;
}

int gauge_client(int, char**) {
    return 0;
}

int gauge_led(int, char**) {
    return 0;
}

int gauge_led_resume(int, char**) {
    return 0;
}

int gauge_oled(int, char**) {
    return 0;
}

int gauge_upgrade(int, char**) {
    return 0;
}
