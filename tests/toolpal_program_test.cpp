// The built editor with its Tools and Tool options windows on the memory
// backend: the Tool options window reopened at its saved place and written
// back on exit, a tool letter pressing its cell, the Open cell running the Open
// dialog and handing the tool chosen before back (refused over a modal
// dialog), and a letter opening a sub-tool popup at the pointer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xvfb_kit.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ToolPalProgram : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char templ[] = "/tmp/vxtoolpal-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_EQ(std::system(("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'").c_str()), 0);
        std::filesystem::remove(dir + "/$debug.log");
        std::string ini = ReadText(std::string(VX_SOURCE_DIR) + "/data/VEXAL.INI");
        for (auto [from, to] : {std::pair{"ShowTipsOnStartup=TRUE", "ShowTipsOnStartup=FALSE"},
                                {"ToolSetupWindow=0,0,0", "ToolSetupWindow=1,300,200"}}) {
            const size_t at = ini.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            ini.replace(at, std::string(from).size(), to);
        }
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    int Run(const std::string& script) const {
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = "cd '" + dir + "' && env VIDGATE_BACKEND=memory VIDGATE_SCRIPT='" + dir +
                                "/script.txt' timeout 60 ./vexalon > out.txt 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    xkit::Png Shot(const std::string& name) const {
        xkit::Png png;
        EXPECT_TRUE(xkit::ReadPng(dir + "/" + name, png)) << name;
        return png;
    }
    // Pixels that differ between two pictures inside a rectangle.
    static int Differ(const xkit::Png& a, const xkit::Png& b, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += a.At(x, y) != b.At(x, y);
        return n;
    }
};

TEST_F(ToolPalProgram, CellsLettersAndTheOptionsWindowInASession) {
    // The Tools window stands at its saved (4, 24): cell 1 at (9, 46), Brush (6) at (33, 94).
    const std::string script =
        "wait 100\nmove 400 300\nwait 300\nshot before.png\n"
        "key b\nwait 200\nmove 401 300\nwait 200\nshot brush.png\n"
        "click left 21 58\nwait 500\nshot dialog.png\nkey escape\nwait 300\n"
        "move 400 300\nwait 300\nshot after.png\n"
        "move 500 150\nwait 100\nkey s\nwait 500\nshot popup.png\nkey escape\nwait 300\n"
        // Over the modal New file dialog the Open cell is refused.
        "key ctrl+n\nwait 300\nmove 400 450\nwait 200\nshot modal.png\n"
        "click left 21 58\nwait 500\nmove 400 450\nwait 200\nshot refused.png\nkey escape\nwait 300\n"
        "key alt+x\n";
    ASSERT_EQ(Run(script), 0) << ReadText(dir + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir + "/$debug.log")) << ReadText(dir + "/$debug.log");
    const xkit::Png before = Shot("before.png"), brush = Shot("brush.png"), dialog = Shot("dialog.png"),
                    after = Shot("after.png"), popup = Shot("popup.png"), modal = Shot("modal.png"),
                    refused = Shot("refused.png");
    ASSERT_EQ(before.w, 800);
    EXPECT_GT(Differ(before, brush, 33, 94, 56, 117), 20) << "B presses the Brush cell";
    EXPECT_EQ(Differ(before, brush, 9, 46, 32, 69), 0) << "the Open cell is left alone";
    EXPECT_GT(Differ(brush, dialog, 200, 150, 600, 450), 1000) << "the Open cell opens the Open dialog";
    EXPECT_EQ(Differ(brush, after, 4, 24, 61, 382), 0) << "after the dialog the Brush is the tool again";
    EXPECT_GT(Differ(after, popup, 500, 150, 620, 200), 500) << "S opens the selection popup at the pointer";
    EXPECT_GT(Differ(after, modal, 200, 150, 600, 450), 1000) << "Ctrl+N opens the New file dialog";
    EXPECT_EQ(Differ(modal, refused, 0, 19, 799, 582), 0) << "no Open dialog over the modal one, no tool change";
    // The Tool options window was open at its saved place and is written back so.
    const std::string ini = ReadText(dir + "/VEXAL.INI");
    EXPECT_NE(ini.find("\r\nToolSetupWindow=1,300,200\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nToolWindow=1,4,24\r\n"), std::string::npos);
}

}  // namespace
