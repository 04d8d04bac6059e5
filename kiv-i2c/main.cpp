#include <cstdio>

int main() {
    std::puts("kiv-i2c [gauge|write|charger|fw] ...");
    return 1;
}
