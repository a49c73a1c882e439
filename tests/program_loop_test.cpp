// The built editor running its main loop on the memory backend with event
// scripts: keys and clicks through a whole session, the bottom strip, the
// exit writing VEXAL.INI, and the processor time an idle editor takes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "program_kit.h"

namespace {

using pkit::ReadText;

class ProgramLoop : public pkit::ProgramTest {
protected:
    void SetUp() override {
        MakeFolder("vxloop");
        Age();
    }
    // An old VEXAL.INI: the exit must write it again.
    void Age() const {
        utimbuf old{1000000000, 1000000000};
        utime((dir + "/VEXAL.INI").c_str(), &old);
    }
    // No tip window at start: its focused "Close" would take the keys.
    void TipsOff() const {
        WriteIni(pkit::IniWith(pkit::DefaultIni(), {{"ShowTipsOnStartup", "FALSE"}}));
        Age();
    }
    void ExpectCleanExit() const {
        ExpectNoLog();
        struct stat st{};
        ASSERT_EQ(stat((dir + "/VEXAL.INI").c_str(), &st), 0);
        EXPECT_GT(st.st_mtime, 1000000000) << "VEXAL.INI was written on exit";
        EXPECT_EQ(ReadText(dir + "/VEXAL.INI").rfind("[Screen]", 0), 0u);
    }
};

// A session of keys and clicks that the built commands answer, then Alt+X.
// The bottom strip shows the task bar only while the pointer is on it.
TEST_F(ProgramLoop, SessionThroughKeysAndClicks) {
    TipsOff();   // the Enter below would close the tip
    const std::string script =
        "wait 100\n"
        "move 400 300\nwait 700\nshot status.png\n"
        "move 400 595\nwait 300\nshot taskbar.png\n"
        "move 400 300\nwait 300\nshot back.png\n"
        // Window shortcuts, dialog keys, tool letters, menus not in the program yet:
        // none of them may disturb the session (the New file dialog of Ctrl+N closes with Escape).
        "key f10\nwait 100\nkey f11\nwait 100\nkey f11\nwait 100\nkey enter\nkey escape\n"
        // F3 and the double click on the desktop open the file dialog; Escape cancels it.
        "type bzq+-[]\nkey ctrl+z\nkey ctrl+n\nwait 200\nkey escape\nkey alt+f\nkey f3\nwait 300\nkey escape\nwait 100\n"
        // F12 makes a screenshot image; Alt+F4 closes it again without saving.
        "key f12\nwait 300\nkey alt+f4\nwait 300\nkey n\nwait 300\n"
        "key alt+1\nkey tab\nwait 300\n"
        // Clicks on the desktop (twice on one spot), the menu bar, the task bar and the corner box.
        "click left 300 300\nwait 300\nclick left 300 300\nwait 300\nkey escape\nwait 100\n"
        "click left 20 8\nwait 300\n"
        "click left 150 592\nwait 300\nclick right 150 592\nwait 300\nclick left 790 592\nwait 300\n"
        "move 400 300\nwait 300\nkey f7\nwait 700\nshot f7.png\n"
        "key alt+x\n";
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectCleanExit();

    const xkit::Png status = Shot("status.png"), taskbar = Shot("taskbar.png"), back = Shot("back.png"),
                    f7 = Shot("f7.png");
    ASSERT_EQ(status.w, 800);
    int differ = 0;
    for (int y = 584; y < 600; ++y)
        for (int x = 106; x < 300; ++x) differ += status.At(x, y) != taskbar.At(x, y);
    EXPECT_GT(differ, 10) << "\"Ready.\" gives way to the (empty) task bar";
    // The clock and the free-memory figure may change between pictures; the tool
    // the letters chose is pressed in the Tools window at (4, 24)-(61, 382) and
    // its help has become the status line's text.
    auto varies = [](int x, int y) {
        return (y < 19 && x >= 748) || y >= 583 || (x >= 4 && x <= 61 && y >= 24 && y <= 382);
    };
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (varies(x, y)) continue;
            ASSERT_EQ(back.At(x, y), status.At(x, y)) << x << "," << y;
            ASSERT_EQ(f7.At(x, y), status.At(x, y)) << "F7 repaints the same screen at " << x << "," << y;
        }
}

// The File menu's Exit ends the program as Alt+X does: settings written, status 0.
TEST_F(ProgramLoop, FileMenuExitEndsTheProgram) {
    TipsOff();
    // Exit is the twelfth item: 15 pixels a row below the list's 9-pixel top.
    ASSERT_EQ(Run("wait 100\nkey alt+f\nwait 300\nmove 30 191\nwait 300\nkey enter\nwait 3000\n"), 0) << Output();
    ExpectCleanExit();
}

// Ctrl+P opens the Print dialog for the active image (a 317 x 232 box in the
// middle of the screen); without an image it does nothing.
TEST_F(ProgramLoop, CtrlPOpensThePrintDialogOnAnImage) {
    TipsOff();
    ASSERT_EQ(Run("wait 100\nmove 790 300\nwait 300\nshot bare.png\nkey ctrl+p\nwait 300\nshot none.png\n"
                  "key ctrl+n\nwait 200\nkey enter\nwait 500\nshot image.png\n"
                  "key ctrl+p\nwait 500\nshot print.png\nkey escape\nwait 300\nkey alt+x\n"),
              0)
        << Output();
    const xkit::Png bare = Shot("bare.png"), none = Shot("none.png"), image = Shot("image.png"),
                    print = Shot("print.png");
    // The middle of the screen, away from the clock and the status line.
    EXPECT_EQ(xkit::Changed(bare, none, 250, 200, 550, 400), 0) << "no image, no dialog";
    EXPECT_GT(xkit::Changed(image, print, 250, 200, 550, 400), 20000) << "the Print dialog";
}

// An idle editor gives the processor back: four seconds of rest cost less
// than half a second of processor time. The time is read from the running
// process over the rest alone, since start-up measures the display speed
// busily by design and its share depends on the machine's load.
TEST_F(ProgramLoop, IdleEditorTakesLittleProcessorTime) {
    const pid_t child = pkit::StartEditor(dir, "wait 300\nshot rest.png\nwait 6000\nkey alt+x\n");
    ASSERT_GE(child, 0);
    // User and system time of the child so far, in seconds.
    auto cpu = [child]() {
        std::ifstream in("/proc/" + std::to_string(child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!std::filesystem::exists(dir + "/rest.png") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(dir + "/rest.png")) << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // the picture is written
    const double before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double rested = cpu() - before;
    ASSERT_EQ(pkit::WaitForEditor(child), 0) << Output();
    EXPECT_LT(rested, 0.5) << "four seconds of rest took " << rested << " s";
    ExpectCleanExit();
}

}  // namespace
