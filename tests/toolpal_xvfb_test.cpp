// The built editor in a real X server: a click of the real pointer on the
// Brush cell of the Tools window presses the cell and turns the open Tool
// options window to the Brush page. Both windows are kept as screenshots
// under the build's artifacts folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Ends the editor if the test stops early.
struct EditorRun {
    pid_t pid = -1;
    ~EditorRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(ToolPalXvfb, PointerClickOnACellTurnsTheToolOptionsPage) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";
    const std::string dir = xkit::CopyProgramFolder("vxtoolpal", {{"ToolSetupWindow", "1,300,200"}});
    ASSERT_FALSE(dir.empty());

    EditorRun editor;
    editor.pid = xkit::StartEditor(dir, display);
    ASSERT_GE(editor.pid, 0);
    const std::string window = xkit::WaitForEditorWindow(display, 40s);
    ASSERT_FALSE(window.empty()) << xkit::ShOut("tail -c 300 '" + dir + "/out.txt'");
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(xkit::Focus(display, window));
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 400 450"));
    std::this_thread::sleep_for(500ms);
    xkit::Png before, after;
    ASSERT_TRUE(xkit::Screenshot(display, window, dir + "/start.png", before, "tool-windows-start.png"));
    // The Tools window stands at (4, 24): the Brush cell (6) spans (33, 94)-(56, 117).
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 45 106"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xkit::Sh(x + "xdotool click --window " + window + " 1"));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 400 450"));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(xkit::Screenshot(display, window, dir + "/brush.png", after, "tool-windows-brush.png"));
    EXPECT_GT(xkit::Changed(before, after, 33, 94, 56, 117), 20) << "the Brush cell is pressed";
    EXPECT_EQ(xkit::Changed(before, after, 9, 46, 32, 69), 0) << "the Open cell is not";
    // The Tool options window at (300, 200)-(500, 317) shows the Brush page's controls.
    EXPECT_GT(xkit::Changed(before, after, 303, 225, 497, 314), 500) << "the Brush page is shown";

    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("\r\nToolSetupWindow=1,300,200\r\n"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
