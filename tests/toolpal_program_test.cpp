// The built editor with its Tools and Tool options windows on the memory
// backend: the Tool options window reopened at its saved place and written
// back on exit, a tool letter pressing its cell, the Open cell running the Open
// dialog and handing the tool chosen before back (refused over a modal
// dialog), and a letter opening a sub-tool popup at the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_kit.h"

namespace {

class ToolPalProgram : public pkit::ProgramTest {
protected:
    void SetUp() override {
        MakeFolder("vxtoolpal", {{"ShowTipsOnStartup", "FALSE"}, {"ToolSetupWindow", "1,300,200"}});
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
    ASSERT_EQ(Run(script), 0) << Output();
    ExpectNoLog();
    const xkit::Png before = Shot("before.png"), brush = Shot("brush.png"), dialog = Shot("dialog.png"),
                    after = Shot("after.png"), popup = Shot("popup.png"), modal = Shot("modal.png"),
                    refused = Shot("refused.png");
    ASSERT_EQ(before.w, 800);
    EXPECT_GT(xkit::Changed(before, brush, 33, 94, 56, 117), 20) << "B presses the Brush cell";
    EXPECT_EQ(xkit::Changed(before, brush, 9, 46, 32, 69), 0) << "the Open cell is left alone";
    EXPECT_GT(xkit::Changed(brush, dialog, 200, 150, 600, 450), 1000) << "the Open cell opens the Open dialog";
    EXPECT_EQ(xkit::Changed(brush, after, 4, 24, 61, 382), 0) << "after the dialog the Brush is the tool again";
    EXPECT_GT(xkit::Changed(after, popup, 500, 150, 620, 200), 500) << "S opens the selection popup at the pointer";
    EXPECT_GT(xkit::Changed(after, modal, 200, 150, 600, 450), 1000) << "Ctrl+N opens the New file dialog";
    EXPECT_EQ(xkit::Changed(modal, refused, 0, 19, 799, 582), 0) << "no Open dialog over the modal one, no tool change";
    // The Tool options window was open at its saved place and is written back so.
    const std::string ini = pkit::ReadText(dir + "/VEXAL.INI");
    EXPECT_NE(ini.find("\r\nToolSetupWindow=1,300,200\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nToolWindow=1,4,24\r\n"), std::string::npos);
}

}  // namespace
