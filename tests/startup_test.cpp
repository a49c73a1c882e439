#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include "gui/memblock.h"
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

// With every handle taken, the next block request ends the program through the
// exit procedure as run-time error 203: the box text and one line of the log.
TEST(StartupDeathTest, AllHandlesInUseIsRunTimeError203) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it takes the folder the
    // parent made from the environment.
    std::string dir;
    if (const char* made = std::getenv("VX_RTE_DIR")) {
        dir = made;
    } else {
        char templ[] = "/tmp/vxrte-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        setenv("VX_RTE_DIR", templ, 1);
    }
    EXPECT_EXIT(
        {
            setenv("VIDGATE_BACKEND", "memory", 1);   // the box goes to standard error
            if (chdir(dir.c_str()) != 0) _exit(99);
            InstallExitProcedure();
            InitMemoryEngine(0);
            SetLastError(0);
            BlockHandle h;
            for (int i = 0; i <= MaxBlocks; ++i) AllocBlock(h, 16);
            std::fprintf(stderr, "went on\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(203), "Error: Not enough main memory for this program.\n");
    std::ifstream in(dir + "/$debug.log", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_EQ(log.str(), "Not enough main memory for this program.\r\n");
    unsetenv("VX_RTE_DIR");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}
