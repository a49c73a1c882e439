// Runs of the built display test program on the memory backend: the console
// dialogue, its refusals, and the picture with the measured rate.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/font.h"
#include "vidgate/vgmem.h"
#include "xvfb_kit.h"

namespace {

const std::string kProgram = VX_BIN_DIR "/modetest";
const std::string kDialogue =
    "Video Testing Program v2.0 for Vexalon\n\nSelect mode to test...\n"
    "X Resolution: Y Resolution: BitsPerPixel: \n";

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One run of the program in a fresh folder: answers on standard input, an
// optional event script; started in the background so whole runs overlap.
struct ProgramRun {
    std::string dir;
    pid_t pid = -1;
    int exitCode = -1;

    void Start(const std::string& answers, const std::string& script) {
        char templ[] = "/tmp/vxmodetest-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        std::ofstream(dir + "/in.txt", std::ios::binary) << answers;
        std::ofstream(dir + "/script.txt") << script;
        const std::string cmd = "cd '" + dir + "' && VIDGATE_BACKEND=memory VIDGATE_SCRIPT='" + dir +
                                "/script.txt' timeout 60 '" + kProgram + "' < in.txt > out.txt 2> err.txt";
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void Finish() {
        if (pid <= 0) return;
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
        pid = -1;
    }
    std::string Out() const { return ReadText(dir + "/out.txt"); }
    std::string Err() const { return ReadText(dir + "/err.txt"); }
    ~ProgramRun() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

bool ProgramBuilt() {
    struct stat st;
    return stat(kProgram.c_str(), &st) == 0;
}

// Where a text drawn at (x, y) puts white pixels, compared with the white
// pixels of a screenshot over the rest of that text row up to the right
// border. The text is drawn here, on a black screen of the same mode.
bool WhiteTextMatches(const xkit::Png& shot, int x0, int y0, const std::string& text) {
    ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
    ClearScreen(0);
    SelectFont(1);
    DrawString(int16_t(x0), int16_t(y0), text, WhiteColor);
    SelectFont(1);
    for (int y = y0; y < y0 + TextLineHeight; ++y)
        for (int x = x0; x < shot.w - 1; ++x)
            if ((vgmem::FramePixel(x, y) == 0xFFFFFF) != (shot.At(x, y) == 0xFFFFFF)) return false;
    return true;
}

// Reads the bold number of the rate line back from the screenshot, digit by
// digit, by drawing each candidate and comparing; -1 when no digit fits.
long ReadDrawnRate(const xkit::Png& shot) {
    std::string digits;
    for (;;) {
        bool found = false;
        for (char d = '0'; d <= '9' && !found; ++d) {
            const std::string probe = "\x07" + digits + d;
            SelectFont(1);
            const int width = TextWidth(probe);
            ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
            ClearScreen(0);
            DrawString(350, 415, probe, WhiteColor);
            SelectFont(1);
            bool same = true;
            for (int y = 415; y < 415 + TextLineHeight && same; ++y)
                for (int x = 350; x < 350 + width && same; ++x)
                    same = (vgmem::FramePixel(x, y) == 0xFFFFFF) == (shot.At(x, y) == 0xFFFFFF);
            if (same) {
                digits.push_back(d);
                found = true;
            }
        }
        if (!found || digits.size() > 9) break;
    }
    return digits.empty() ? -1 : std::atol(digits.c_str());
}

}  // namespace

// Answers that end the program at the dialogue or at the mode set, each with
// its text and exit code, and nothing after it.
TEST(Modetest, RefusalsAndFailuresEndWithTheirText) {
    ASSERT_TRUE(ProgramBuilt()) << kProgram;
    const std::string depth = "\r\nFor now only 8,15,16,32bit modes supported...\n";
    const std::string mode = "\r\nFailed to set mode...\n";
    const std::string number = "\r\nPlease enter a whole number from 0 to 65535...\n";
    const std::string head = "Video Testing Program v2.0 for Vexalon\n\nSelect mode to test...\n";
    struct Case {
        const char* name;
        std::string answers, out;
        int code;
    };
    const Case cases[] = {
        {"24 bits", "640\n480\n24\n", kDialogue + depth, 0},
        {"0 bits", "640\n480\n0\n", kDialogue + depth, 0},
        {"zero width", "0\n480\n16\n", kDialogue + mode, 0},
        {"too high for the gateway", "640\n60000\n8\n", kDialogue + mode, 0},
        {"not a number", "wide\n", head + "X Resolution: " + number, 1},
        {"negative", "640\n-480\n", head + "X Resolution: Y Resolution: " + number, 1},
        {"two numbers on a line", "640 480\n", head + "X Resolution: " + number, 1},
        {"over 16 bits", "640\n480\n65568\n", kDialogue.substr(0, kDialogue.size() - 1) + number, 1},
        {"end of input", "640\n480\n", head + "X Resolution: Y Resolution: BitsPerPixel: " + number, 1},
        {"nothing at all", "", head + "X Resolution: " + number, 1},
        {"endless line", std::string(1 << 20, '7'), head + "X Resolution: " + number, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run;
        run.Start(c.answers, "");
        run.Finish();
        EXPECT_EQ(run.exitCode, c.code) << run.Err();
        EXPECT_EQ(run.Out(), c.out);
    }
}

// Two whole runs side by side (each presents for about five seconds): a full
// 640 x 480 picture at 32 bits and a small 16-bit screen that clips it. Each
// shows the picture with the rate and ends only on the key.
TEST(Modetest, WholeRunsShowThePictureAndTheRateThenEndOnAKey) {
    ASSERT_TRUE(ProgramBuilt()) << kProgram;
    const std::string script = "wait 100\nshot shot.png\nkey enter\n";
    ProgramRun full, small;
    full.Start(" 640 \r\n480\r\n32\r\n", script);   // blanks and Windows line ends are accepted
    small.Start("320\n200\n16\n", script);
    full.Finish();
    small.Finish();

    {
        SCOPED_TRACE("640x480x32");
        EXPECT_EQ(full.exitCode, 0) << full.Err();
        EXPECT_EQ(full.Out(), kDialogue);   // nothing more on the console after a good run
        xkit::Png shot;
        ASSERT_TRUE(xkit::ReadPng(full.dir + "/shot.png", shot));
        ASSERT_EQ(shot.w, 640);
        ASSERT_EQ(shot.h, 480);
        EXPECT_EQ(shot.At(0, 0), 0xFFFFFFu);
        EXPECT_EQ(shot.At(639, 479), 0xFFFFFFu);
        EXPECT_EQ(shot.At(100, 5), 0xBFBFBFu);        // 127 for x mod 10, then 191 for x mod 100
        EXPECT_EQ(shot.At(630, 5), 0x7F7F7Fu);        // a plain 10-pixel line
        EXPECT_EQ(shot.At(25, 3), 0x000000u);         // between the lines
        EXPECT_EQ(shot.At(10 + 200, 10 + 40), 0xC82887u);  // plain square: red x, green y, blue 255 - (x + y) / 2
        EXPECT_EQ(shot.At(10, 290), 0xFF0000u);       // the red ramp is bright on the left
        EXPECT_EQ(shot.At(541, 11), 0x000000u);       // odd rows of the horizontal lines stay dark
        EXPECT_EQ(shot.At(541, 10), 0xFFFFFFu);

        ASSERT_TRUE(SetVideoMode(640, 480, 32, true));
        MapFrameBuffer();
        EXPECT_TRUE(WhiteTextMatches(shot, 280, 380, "Resolution: 640x480, 32bit"));
        EXPECT_TRUE(WhiteTextMatches(shot, 280, 395, "Framebuffer: 1200kB"));
        const long rate = ReadDrawnRate(shot);
        EXPECT_GT(rate, 0);
        EXPECT_TRUE(WhiteTextMatches(shot, 350, 415, "\x07" + std::to_string(rate) + "\x06 frames per second"));
        CloseDisplay();
    }
    {
        SCOPED_TRACE("320x200x16");
        EXPECT_EQ(small.exitCode, 0) << small.Err();
        EXPECT_EQ(small.Out(), kDialogue);
        xkit::Png shot;
        ASSERT_TRUE(xkit::ReadPng(small.dir + "/shot.png", shot));
        ASSERT_EQ(shot.w, 320);
        ASSERT_EQ(shot.h, 200);
        // The border is whole although the squares and texts run past it.
        const uint32_t white = shot.At(0, 0);
        EXPECT_GE(white & 0xF0F0F0, 0xF0F0F0u);
        for (int x = 0; x < 320; ++x) {
            EXPECT_EQ(shot.At(x, 0), white) << x;
            EXPECT_EQ(shot.At(x, 199), white) << x;
        }
        for (int y = 0; y < 200; ++y) {
            EXPECT_EQ(shot.At(0, y), white) << y;
            EXPECT_EQ(shot.At(319, y), white) << y;
        }
        EXPECT_NE(shot.At(318, 50), white);           // the dithered square reaches the border
    }
}

// Started by hand in a real X server of 1024 x 768 with no window manager, the
// program's 640 x 480 full-screen mode covers the screen with the whole
// picture scaled into it (each screen pixel shows the picture pixel under its
// centre, the same picture the memory backend shows); it ends on a key with
// exit code 0, and in a sanitizer build nothing the display libraries leaked
// is reported against it, without the tests' preloaded display libraries.
TEST(ModetestXvfb, RunByHandShowsTheWholePictureAndEndsCleanly) {
    ASSERT_TRUE(ProgramBuilt()) << kProgram;
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import"})
        if (!xkit::ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    xkit::Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string display = server.Name();
    // The same picture on the memory backend, run alongside.
    ProgramRun memory;
    memory.Start("640\n480\n32\n", "wait 100\nshot shot.png\nkey enter\n");
    char templ[] = "/tmp/vxmodex-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string dir = templ;
    std::ofstream(dir + "/in.txt") << "640\n480\n32\n";

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("VIDGATE_BACKEND", "sdl", 1);
        for (const char* v : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "VIDGATE_SCRIPT", "LD_PRELOAD"}) unsetenv(v);
        execl("/bin/sh", "sh", "-c", ("exec '" + kProgram + "' < in.txt > out.txt 2> err.txt").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string window;
    for (int i = 0; i < 200 && window.empty(); ++i) {
        window = xkit::ShOut("DISPLAY=" + display + " xdotool search --name '.' | head -1");
        if (window.empty()) usleep(100 * 1000);
    }
    ASSERT_FALSE(window.empty()) << ReadText(dir + "/err.txt");
    // The picture shows from the first present of the speed test; the rate is
    // written over it five seconds later.
    xkit::Png shot;
    xkit::Geometry g;
    for (int i = 0; i < 50; ++i) {
        usleep(200 * 1000);
        if (xkit::WindowGeometry(display, window, g) && g.w == 1024 &&
            xkit::Sh("DISPLAY=" + display + " import -window root png:" + dir + "/screen.png") &&
            xkit::ReadPng(dir + "/screen.png", shot) && shot.w == 1024 && shot.At(1023, 767) == 0xFFFFFFu)
            break;
    }
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.w, 1024);
    EXPECT_EQ(g.h, 768);
    memory.Finish();
    xkit::Png picture;
    ASSERT_TRUE(xkit::ReadPng(memory.dir + "/shot.png", picture));
    ASSERT_EQ(picture.w, 640);
    ASSERT_EQ(shot.w, 1024);
    ASSERT_EQ(shot.h, 768);
    int wrong = 0;
    for (int oy = 0; oy < 768; ++oy)
        for (int ox = 0; ox < 1024; ++ox) {
            const int x = xkit::NearestSource(ox, 640, 1024), y = xkit::NearestSource(oy, 480, 768);
            if (x >= 350 && y >= 415 && y < 415 + TextLineHeight) continue;   // the rate, not written yet
            if (shot.At(ox, oy) != picture.At(x, y) && wrong++ < 5)
                ADD_FAILURE() << "screen " << ox << "," << oy << " shows " << std::hex << shot.At(ox, oy)
                              << " where the picture's " << std::dec << x << "," << y << " is " << std::hex
                              << picture.At(x, y);
        }
    EXPECT_EQ(wrong, 0);

    // The picture stays for about five seconds; a key then ends the program.
    int status = -2;
    for (int i = 0; i < 60 && status == -2; ++i) {
        xkit::Sh("DISPLAY=" + display + " xdotool key --window " + window + " Return");
        status = xkit::WaitForExit(pid, 1);
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0) << ReadText(dir + "/err.txt");
    EXPECT_EQ(ReadText(dir + "/err.txt").find("LeakSanitizer"), std::string::npos) << ReadText(dir + "/err.txt");
    std::system(("rm -rf '" + dir + "'").c_str());
}
