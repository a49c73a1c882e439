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

// Pixels of the dialog's rectangle (70, 50)-(290, 270) that differ between two shots.
int DialogDiffers(const xkit::Png& a, const xkit::Png& b) {
    int n = 0;
    for (int y = 52; y < 268; y += 2)
        for (int x = 72; x < 288; x += 2) n += a.At(x, y) != b.At(x, y);
    return n;
}

TEST(FileDialogXvfb, F3OpensTheDialogAndAPamFileOpensFromIt) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string display = server.Name();
    const std::string x = "DISPLAY=" + display + " ";
    // The dialog starts in a folder holding one PAM file.
    const std::string dir = xkit::CopyProgramFolder("vxdialogx", {{"BrowserDirectory", "PICS"}});
    ASSERT_FALSE(dir.empty());
    fs::copy_file(fs::path(VX_TEST_PLUGIN_DIR) / "tstpam.so", fs::path(dir) / "PLUGINS" / "tstpam.so",
                  fs::copy_options::overwrite_existing);
    fs::create_directories(dir + "/PICS");
    {
        std::string pam = "P7\nWIDTH 30\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        pam += std::string(30 * 4 * 4, '\x7f');
        std::ofstream(dir + "/PICS/Tile.PAM", std::ios::binary) << pam;
    }
    xkit::ChildReaper editor{-1};
    std::string window;
    ASSERT_NO_FATAL_FAILURE(xkit::OpenEditor(dir, display, editor, window));
    auto shot = [&](const std::string& name, const std::string& artifact = "") {
        xkit::Png png;
        EXPECT_TRUE(xkit::Shot(display, window, dir, name, png, artifact));
        return png;
    };
    const xkit::Png before = shot("before.png");
    ASSERT_GT(before.w, 300);

    ASSERT_TRUE(xkit::Key(display, window, "F3", 1500ms));
    const xkit::Png open = shot("dialog.png", "file-dialog.png");
    ASSERT_EQ(open.w, before.w);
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
    const xkit::Png after = shot("after.png", "file-opened.png");
    ASSERT_EQ(after.w, before.w) << xkit::ShOut("tail -c 600 '" + dir + "/out.txt'");
    EXPECT_NE(DialogDiffers(open, after), 0) << "the dialog has gone";
    // The file opened into an image window: somewhere the desktop changed beyond the dialog.
    int changed = 0;
    for (int y = 30; y < before.h - 30; y += 3)
        for (int x2 = 300; x2 < before.w - 10; x2 += 3) changed += before.At(x2, y) != after.At(x2, y);
    EXPECT_GT(changed, 50) << "an image window shows the opened file";

    xkit::PressAltX(display, window);
    const int status = xkit::WaitForExit(editor.pid, 15);
    EXPECT_EQ(status, 0) << xkit::ShOut("tail -5 '" + dir + "/out.txt'");
    fs::remove_all(dir);
}

}  // namespace
