#include <gtest/gtest.h>

#include <string>
#include "shell/startup.h"
#include "win32/win32.h"

TEST(Startup, RuntimeErrorTexts) {
    struct Case { uint16_t code; uintptr_t address; const char* text; };
    const Case cases[] = {
        {200, 0x1234, "Division by zero."},
        {203, 0, "Not enough main memory for this program."},
        {204, 0, "Error while operating with memory."},
        {216, 0x10, "Segmentation fault at 00000010h"},
        {216, 0xDEADBEEF, "Segmentation fault at DEADBEEFh"},
        {7, 0xABCD, "System error No.7 at address 0000ABCDh"},
        {0, 0, "System error No.0 at address 00000000h"},
        // An address beyond 32 bits is shown whole.
        {216, uintptr_t(0x00007F0012345678ull), "Segmentation fault at 00007F0012345678h"},
    };
    for (const Case& c : cases) EXPECT_EQ(RuntimeErrorText(c.code, c.address, 0), c.text);

    // A pending system error adds its text on a line of its own.
    EXPECT_EQ(RuntimeErrorText(0, 0, ERROR_FILE_NOT_FOUND),
              "System error No.0 at address 00000000h\r\nWindows: " + W32ErrorText(ERROR_FILE_NOT_FOUND));
}

TEST(Startup, DisplayAndPointerQueries) {
    // The memory backend can always open a display and has a pointer.
    EXPECT_TRUE(IsDisplayPresent());
    EXPECT_TRUE(MousePresent());
}
