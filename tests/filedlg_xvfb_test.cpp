// The file dialog in the built editor under a real X server: F3 from the real
// keyboard opens it over the desktop, two real clicks on a PAM file's row open
// the file through the PAM library copied into the program folder into an image
// window, and Alt+X still ends the editor cleanly. The screenshots are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct EditorRun {
    pid_t pid = -1;
    ~EditorRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Pixels of the dialog's rectangle (70, 50)-(290, 270) that differ between two shots.
int DialogDiffers(const xkit::Png& a, const xkit::Png& b) {
    int n = 0;
    for (int y = 52; y < 268; y += 2)
        for (int x = 72; x < 288; x += 2) n += a.At(x, y) != b.At(x, y);
    return n;
}

TEST(FileDialogXvfb, F3OpensTheDialogAndAPamFileOpensFromIt) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!xkit::ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";

    char tmpl[] = "/tmp/vxdialogx-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    ASSERT_TRUE(xkit::Sh("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'"));
    fs::copy_file(fs::path(VX_TEST_PLUGIN_DIR) / "tstpam.so", fs::path(dir) / "PLUGINS" / "tstpam.so",
                  fs::copy_options::overwrite_existing);
    {
        // No tip window, and the dialog starts in a folder holding one PAM file.
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = ini.find("ShowTipsOnStartup=TRUE");
        if (at != std::string::npos) ini.replace(at, 22, "ShowTipsOnStartup=FALSE");
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
        fs::create_directories(dir + "/PICS");
        std::string pam = "P7\nWIDTH 30\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        pam += std::string(30 * 4 * 4, '\x7f');
        std::ofstream(dir + "/PICS/Tile.PAM", std::ios::binary) << pam;
        std::string text((std::istreambuf_iterator<char>(std::ifstream(dir + "/VEXAL.INI", std::ios::binary).rdbuf())),
                         std::istreambuf_iterator<char>());
        const size_t b = text.find("BrowserDirectory=");
        ASSERT_NE(b, std::string::npos);
        const size_t e = text.find("\r\n", b);
        text.replace(b, e - b, "BrowserDirectory=PICS");
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << text;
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
    auto shot = [&](const std::string& name) {
        xkit::Png png;
        EXPECT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + dir + "/" + name));
        EXPECT_TRUE(xkit::ReadPng(dir + "/" + name, png));
        return png;
    };
    const xkit::Png before = shot("before.png");
    ASSERT_GT(before.w, 300);

    ASSERT_TRUE(xkit::Sh(x + "xdotool key --window " + window + " F3"));
    std::this_thread::sleep_for(1500ms);
    const xkit::Png open = shot("dialog.png");
    ASSERT_EQ(open.w, before.w);
    fs::create_directories(VX_BIN_DIR "/../artifacts");
    fs::copy_file(dir + "/dialog.png", VX_BIN_DIR "/../artifacts/file-dialog.png", fs::copy_options::overwrite_existing);
    EXPECT_GT(DialogDiffers(before, open), 2000) << "the dialog is drawn where it belongs";

    // Rows: "..", then tile.pam; the list's client corner is (5, 25) in a window at
    // (70, 50) whose client area starts 3, 19 in. Two clicks on the row open the file.
    const int rowX = 70 + 3 + 5 + 40, rowY = 50 + 19 + 25 + 4 + 12 + 4;
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(xkit::Sh(x + "xdotool mousemove --window " + window + " " + std::to_string(rowX) + " " +
                             std::to_string(rowY) + " click 1"));
        std::this_thread::sleep_for(600ms);
    }
    std::this_thread::sleep_for(1000ms);
    const xkit::Png after = shot("after.png");
    ASSERT_EQ(after.w, before.w) << xkit::ShOut("tail -c 600 '" + dir + "/out.txt'");
    EXPECT_NE(DialogDiffers(open, after), 0) << "the dialog has gone";
    // The file opened into an image window: somewhere the desktop changed beyond the dialog.
    int changed = 0;
    for (int y = 30; y < before.h - 30; y += 3)
        for (int x2 = 300; x2 < before.w - 10; x2 += 3) changed += before.At(x2, y) != after.At(x2, y);
    EXPECT_GT(changed, 50) << "an image window shows the opened file";
    fs::copy_file(dir + "/after.png", VX_BIN_DIR "/../artifacts/file-opened.png", fs::copy_options::overwrite_existing);

    xkit::PressAltX(display, window);
    const int status = xkit::WaitForExit(editor.pid, 15);
    EXPECT_EQ(status, 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
