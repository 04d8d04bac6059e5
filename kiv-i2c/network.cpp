// Placeholder until these words are built.
#include "actions.h"
#include "link.h"

int lan_ip_info(int, char**) {
    return 0;
}

int wan_ip_info(int, char**) {
    return 0;
}

int internet_on_info(int, char**) {
    return 0;
}

int internet_off_info(int, char**) {
    return 0;
}

int wifi_ssid(int, char**) {
    return 0;
}

int wifi_user_count(int, char**) {
    return 0;
}
