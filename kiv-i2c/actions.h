// The actions behind kiv-i2c's command words, one unit per group.
//
// Actions started from the front end's own word tree take the whole command
// line (argc, argv with argv[0] the program's name). Table handlers take the
// words after their own word (count, words). Each action stores its outcome
// in `result`.
#pragma once
#include <cstdint>

// gauge.cpp: battery gauge readings
int gauge_voltage(int argc, char** argv);
int gauge_percentage(int argc, char** argv);
int gauge_current(int argc, char** argv);
int gauge_state(int argc, char** argv);
int gauge_fw(int argc, char** argv);
int gauge_temp(int count, char** words);
int gauge_temp_offset(int count, char** words);

// host.cpp: host state, indicators and display power
int gauge_host(int argc, char** argv);
int gauge_client(int argc, char** argv);
int gauge_led(int argc, char** argv);  // green_led, red_led, wm_led, pm_led
int gauge_led_resume(int argc, char** argv);
int gauge_oled(int count, char** words);
int gauge_upgrade(int count, char** words);

// charger.cpp: charger, MCU firmware and raw bus access
int charger_info(int argc, char** argv);  // type, or status for "charger status"
int mcu_fw_version(int argc, char** argv);
int gauge_read(int argc, char** argv);
int gauge_write(int argc, char** argv);
int normal_read(int argc, char** argv);
int normal_write(int argc, char** argv);

// network.cpp: network and Wi-Fi status for the display
int lan_ip_info(int count, char** words);
int wan_ip_info(int count, char** words);
int internet_on_info(int count, char** words);
int internet_off_info(int count, char** words);
int wifi_ssid(int count, char** words);
int wifi_user_count(int count, char** words);

// storage.cpp: storage status for the display
int usb_storage_info(int count, char** words);
int mirro_storage_info(int count, char** words);
int sd_storage_info(int count, char** words);
int total_storage_info(int count, char** words);
