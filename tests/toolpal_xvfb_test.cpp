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

using xkit::Changed;

TEST(ToolPalXvfb, PointerClickOnACellTurnsTheToolOptionsPage) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!xkit::ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";

    char tmpl[] = "/tmp/vxtoolpal-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_TRUE(xkit::Sh("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'"));
    {
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string ini = ss.str();
        for (auto [from, to] : {std::pair{"ShowTipsOnStartup=TRUE", "ShowTipsOnStartup=FALSE"},
                                {"ToolSetupWindow=0,0,0", "ToolSetupWindow=1,300,200"}}) {
            const size_t at = ini.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            ini.replace(at, std::string(from).size(), to);
        }
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
    }

    EditorRun editor;
    editor.pid = xkit::StartEditor(dir, display);
    ASSERT_GE(editor.pid, 0);
    std::string window;
    const auto limit = std::chrono::steady_clock::now() + 40s;
    while (window.empty() && std::chrono::steady_clock::now() < limit) {
        window = xkit::ShOut(x + "xdotool search --name '^Orvenstad Vexalon$'");
        if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window.empty()) << xkit::ShOut("tail -c 300 '" + dir + "/out.txt'");
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(xkit::Focus(display, window));
    auto shot = [&](const std::string& name, xkit::Png& png) {
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + path));
        fs::create_directories(VX_BIN_DIR "/../artifacts");
        fs::copy_file(path, std::string(VX_BIN_DIR "/../artifacts/") + name, fs::copy_options::overwrite_existing);
        ASSERT_TRUE(xkit::ReadPng(path, png));
    };
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 400 450"));
    std::this_thread::sleep_for(500ms);
    xkit::Png before, after;
    shot("tool-windows-start.png", before);
    // The Tools window stands at (4, 24): the Brush cell (6) spans (33, 94)-(56, 117).
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 45 106"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xkit::Sh(x + "xdotool click --window " + window + " 1"));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " 400 450"));
    std::this_thread::sleep_for(700ms);
    shot("tool-windows-brush.png", after);
    EXPECT_GT(Changed(before, after, 33, 94, 56, 117), 20) << "the Brush cell is pressed";
    EXPECT_EQ(Changed(before, after, 9, 46, 32, 69), 0) << "the Open cell is not";
    // The Tool options window at (300, 200)-(500, 317) shows the Brush page's controls.
    EXPECT_GT(Changed(before, after, 303, 225, 497, 314), 500) << "the Brush page is shown";

    xkit::PressAltX(display, window);
    EXPECT_EQ(xkit::WaitForExit(editor.pid, 15), 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("\r\nToolSetupWindow=1,300,200\r\n"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
