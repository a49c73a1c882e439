// modetest: the console display test program.
#include "modetest/modetest.h"

int main() {
    RunDisplayTest();
    return 0;
}
