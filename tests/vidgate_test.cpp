// The display gateway through its ordinals: the memory backend's input rules
// and event scripts, and the SDL backend in a real X server (Xvfb) driven by
// xdotool, run in a child process because the gateway keeps global state.
#include <gtest/gtest.h>
#include <png.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cputime.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"
#include "xvfb_kit.h"
#include "vidgate/vidgate.h"

namespace {

template <typename T>
T Ord(int n) {
    void* p = VidgateOrdinal(n);
    EXPECT_NE(p, nullptr) << "ordinal " << n;
    return reinterpret_cast<T>(p);
}

struct PointerEvent {
    int x, y, flags, poll;
};
std::vector<PointerEvent> g_events;
int g_poll = 0;
void Record(int32_t, int32_t x, int32_t y, int32_t flags) { g_events.push_back({x, y, flags, g_poll}); }

int32_t Poll() {
    ++g_poll;
    return Ord<VgProc17>(17)();
}

using xkit::Png;
using xkit::ReadPng;

std::string TempDir() {
    char tmpl[] = "/tmp/vidgate_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// Polls until done() or the time runs out; reads every waiting key into keys.
bool PollUntil(const std::function<bool()>& done, std::vector<int>& keys, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        while (Poll() & 0xFF) keys.push_back(Ord<VgProc16>(16)());
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// ---------------- memory backend ----------------

class VidgateMemory : public ::testing::Test {
protected:
    void SetUp() override {
        Ord<VgProc36>(36)(2, 1);
        ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0);
        ASSERT_NE(Ord<VgProc11>(11)(160, 120, 32, 0), 0);
        vgmem::Reset();
        g_events.clear();
        g_poll = 0;
        Ord<VgProc34>(34)(1, Record);
    }
    void TearDown() override {
        Ord<VgProc34>(34)(1, nullptr);
        vgmem::Reset();
    }
    static std::vector<int> ReadAllKeys() {
        std::vector<int> keys;
        while (Poll() & 0xFF) keys.push_back(Ord<VgProc16>(16)());
        return keys;
    }
};

TEST_F(VidgateMemory, EachButtonChangeReachesTheHandlerInItsOwnPoll) {
    // A press and release queued together, as a quick click arrives.
    vgmem::Click(vgmem::ButtonLeft, 10, 20);
    vgmem::Press(vgmem::ButtonRight);
    vgmem::Press(vgmem::ButtonLeft);
    vgmem::Release(vgmem::ButtonRight);
    vgmem::Move(12, 22);
    vgmem::Release(vgmem::ButtonLeft);
    while (vgmem::Pending()) Poll();
    const std::vector<PointerEvent> want = {
        {10, 20, 0, 1}, {10, 20, 1, 1}, {10, 20, 0, 2}, {10, 20, 2, 3},
        {10, 20, 3, 4}, {10, 20, 1, 5}, {12, 22, 1, 6}, {12, 22, 0, 6},
    };
    ASSERT_EQ(g_events.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g_events[i].x, want[i].x) << i;
        EXPECT_EQ(g_events[i].y, want[i].y) << i;
        EXPECT_EQ(g_events[i].flags, want[i].flags) << i;
        EXPECT_EQ(g_events[i].poll, want[i].poll) << i;
    }
}

TEST_F(VidgateMemory, KeysComeAsThePcKeyboardGivesThem) {
    struct Case {
        const char* name;
        std::vector<int> bytes;
        int mods;
    };
    const Case cases[] = {
        {"a", {97}, 0},          {"shift+a", {65}, 8},      {"enter", {13}, 0},
        {"escape", {27}, 0},     {"backspace", {8}, 0},     {"tab", {9}, 0},
        {"space", {32}, 0},      {"ctrl+a", {1}, 1},        {"ctrl+z", {26}, 1},
        {"alt+x", {0, 45}, 2},   {"alt+f", {0, 33}, 2},     {"alt+1", {0, 120}, 2},
        {"up", {0, 72}, 0},      {"left", {0, 75}, 0},      {"right", {0, 77}, 0},
        {"down", {0, 80}, 0},    {"home", {0, 71}, 0},      {"end", {0, 79}, 0},
        {"pgup", {0, 73}, 0},    {"pgdn", {0, 81}, 0},      {"insert", {0, 82}, 0},
        {"delete", {0, 83}, 0},  {"f1", {0, 59}, 0},        {"f10", {0, 68}, 0},
        {"f12", {0, 134}, 0},    {"shift+f2", {0, 85}, 8},  {"alt+f4", {0, 107}, 2},
        {"ctrl+left", {0, 115}, 1}, {"shift+tab", {0, 15}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vgmem::KeyByName(c.name));
        ASSERT_NE(Poll() & 0xFF, 0);
        EXPECT_EQ(Ord<VgProc21>(21)(), c.mods);  // read after the poll that brought the key
        std::vector<int> got;
        got.push_back(Ord<VgProc16>(16)());
        if (got[0] == 0) got.push_back(Ord<VgProc16>(16)());
        EXPECT_EQ(got, c.bytes);
        EXPECT_EQ(Poll() & 0xFF, 0);
        EXPECT_EQ(Ord<VgProc21>(21)(), 0);  // released after the key
    }
    EXPECT_FALSE(vgmem::KeyByName("nosuchkey"));
    EXPECT_EQ(Ord<VgProc16>(16)(), 0);  // nothing waiting
}

TEST_F(VidgateMemory, ModifierBitsFollowTheKeys) {
    vgmem::Modifiers(vgmem::ModLeftShift | vgmem::ModCtrl);
    Poll();
    EXPECT_EQ(Ord<VgProc21>(21)(), 9);
    vgmem::Modifiers(vgmem::ModRightShift | vgmem::ModAlt);
    Poll();
    EXPECT_EQ(Ord<VgProc21>(21)(), 18);
    vgmem::Modifiers(0);
    Poll();
    EXPECT_EQ(Ord<VgProc21>(21)(), 0);
}

TEST_F(VidgateMemory, CloseButtonActsAsAltX) {
    EXPECT_FALSE(VgCloseRequested());
    vgmem::Close();
    EXPECT_EQ(ReadAllKeys(), (std::vector<int>{0, 45}));
    EXPECT_TRUE(VgCloseRequested());
}

TEST_F(VidgateMemory, PointerRangeHoldsThePointer) {
    VgConfinePointer(50, 40, 20, 10);  // corners in either order
    vgmem::Move(5, 100);
    vgmem::Move(30, 20);
    vgmem::Press(vgmem::ButtonLeft);
    while (vgmem::Pending()) Poll();
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].x, 20);
    EXPECT_EQ(g_events[0].y, 40);
    EXPECT_EQ(g_events[1].x, 30);
    EXPECT_EQ(g_events[1].y, 20);
    // A new mode lifts the range.
    ASSERT_NE(Ord<VgProc11>(11)(160, 120, 32, 0), 0);
    g_events.clear();
    vgmem::Move(150, 110);
    Poll();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].x, 150);
    EXPECT_EQ(g_events[0].y, 110);
}

TEST_F(VidgateMemory, GatewayChosenSizeFollowsVidgateSize) {
    struct Case {
        const char* value;
        int w, h;
    };
    const Case cases[] = {{"120x90", 120, 90}, {"garbage", 800, 600}, {"0x50", 800, 600}, {"99999x10", 800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("VIDGATE_SIZE", c.value, 1);
        ASSERT_NE(Ord<VgProc11>(11)(-1, -1, 16, 0), 0);
        int32_t w = 0, h = 0, row = 0;
        ASSERT_NE(Ord<VgProc4>(4)(&w, &h, &row), nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(row, c.w);
    }
    unsetenv("VIDGATE_SIZE");
    EXPECT_EQ(Ord<VgProc11>(11)(-1, 5, 32, 0), 0);  // only both -1 lets the gateway choose
    EXPECT_NE(Ord<VgProc11>(11)(64, 48, 24, 0), 0);  // 24 bits are taken as 32
}

TEST_F(VidgateMemory, EventScriptDrivesTheOrdinalsAndTakesShots) {
    const std::string dir = TempDir();
    const std::string shot = dir + "/shot.png", script = dir + "/events.txt";
    {
        std::ofstream f(script);
        f << "# a session\n"
             "move 10 12\n"
             "click left 30 20\n"
             "\n"
             "key alt+x\n"
             "type Hi\n"
             "wait 60\n"
             "shot " << shot << "\n"
             "click right 5 6\r\n"
             "key f2\n";
    }
    Ord<VgProc2>(2)();
    setenv("VIDGATE_SCRIPT", script.c_str(), 1);
    setenv("VIDGATE_SIZE", "96x72", 1);
    ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0);
    ASSERT_NE(Ord<VgProc11>(11)(-1, -1, 32, 0), 0);
    unsetenv("VIDGATE_SIZE");
    int32_t w = 0, h = 0, row = 0;
    auto* fb = static_cast<uint32_t*>(Ord<VgProc4>(4)(&w, &h, &row));
    ASSERT_NE(fb, nullptr);
    ASSERT_EQ(w, 96);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb[y * row + x] = x < 48 ? 0x00FF8000 : 0x000020C0;
    Ord<VgProc7>(7)();
    g_events.clear();

    const auto start = std::chrono::steady_clock::now();
    std::vector<int> keys;
    double msAtShot = -1, msAtF2 = -1;
    ASSERT_TRUE(PollUntil(
        [&] {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (msAtShot < 0 && std::filesystem::exists(shot)) msAtShot = ms;
            if (msAtF2 < 0 && keys.size() >= 6) msAtF2 = ms;
            return msAtShot >= 0 && msAtF2 >= 0 && vgmem::Pending() == 0;
        },
        keys)) << "shot at " << msAtShot << " ms, keys " << keys.size() << ", pending " << vgmem::Pending();
    EXPECT_EQ(keys, (std::vector<int>{0, 45, 'H', 'i', 0, 60}));
    EXPECT_GE(msAtShot, 55.0);  // the wait held back what follows it
    EXPECT_GE(msAtF2, 55.0);

    std::vector<std::tuple<int, int, int>> seen;
    for (const PointerEvent& e : g_events) seen.emplace_back(e.x, e.y, e.flags);
    const std::vector<std::tuple<int, int, int>> want = {
        {10, 12, 0}, {30, 20, 0}, {30, 20, 1}, {30, 20, 0}, {5, 6, 0}, {5, 6, 2}, {5, 6, 0}};
    EXPECT_EQ(seen, want);

    Png png;
    ASSERT_TRUE(ReadPng(shot, png));
    EXPECT_EQ(png.w, 96);
    EXPECT_EQ(png.h, 72);
    EXPECT_EQ(png.At(0, 0), 0x00FF8000u);
    EXPECT_EQ(png.At(47, 71), 0x00FF8000u);
    EXPECT_EQ(png.At(48, 0), 0x000020C0u);

    // Without the variable a new start runs no script.
    Ord<VgProc2>(2)();
    unsetenv("VIDGATE_SCRIPT");
    ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0);
    EXPECT_EQ(vgmem::Pending(), 0u);
    std::filesystem::remove_all(dir);
}

TEST_F(VidgateMemory, BadScriptLinesAreRefused) {
    for (const char* line : {"move 1", "click left", "key nosuch", "jump 3 4"}) EXPECT_FALSE(vgmem::RunScriptLine(line)) << line;
    EXPECT_TRUE(vgmem::RunScriptLine("   # only a comment"));
    EXPECT_EQ(vgmem::Pending(), 0u);
}

// ---------------- SDL backend under Xvfb ----------------

using xkit::Sh;
using xkit::ToolExists;
using xkit::Xvfb;

// Runs the tests of one VidgateSdlChild case in a fresh copy of this binary with
// the given display; the status of that process.
int RunChild(const std::string& test, const char* display, const std::string& dir) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (display) setenv("DISPLAY", display, 1);
        else unsetenv("DISPLAY");
        setenv("VIDGATE_BACKEND", "sdl", 1);
        setenv("VX_SDL_WORKDIR", dir.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        const std::string filter = "--gtest_filter=VidgateSdlChild.DISABLED_" + test;
        execl("/proc/self/exe", "vxtests", filter.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -2;
    }
    return status;
}

void ExpectChildPassed(int status) {
    ASSERT_NE(status, -2) << "the SDL session did not finish";
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << "the SDL session crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the SDL session failed (its output is above)";
}

TEST(VidgateSdl, RealWindowUnderXvfb) {
    if (!ToolExists("Xvfb") || !ToolExists("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string display = ":" + std::to_string(server.display);
    if (!Sh("DISPLAY=" + display + " xdotool getmouselocation")) GTEST_SKIP() << "xdotool cannot reach Xvfb";
    const std::string dir = TempDir();
    const int status = RunChild("KeysClicksAndPicture", display.c_str(), dir);
    std::filesystem::remove_all(dir);
    ExpectChildPassed(status);
}

TEST(VidgateSdl, NoDisplayMeansNoGateway) {
    const std::string dir = TempDir();
    const int status = RunChild("NoDisplay", nullptr, dir);
    std::filesystem::remove_all(dir);
    ExpectChildPassed(status);
}

// Flushed rectangles are collected and shown together: many flushed pixels
// cost less than a few whole presents, and whatever was flushed shows by the
// next poll, during a wait that does not poll, and after a refresh wait.
TEST(VidgateSdl, FlushesAreShownTogetherAndNeverLeftHidden) {
    if (!ToolExists("Xvfb") || !ToolExists("import")) GTEST_SKIP() << "Xvfb or import is not installed";
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    const std::string dir = TempDir();
    const int status = RunChild("CollectedFlushes", server.Name().c_str(), dir);
    std::filesystem::remove_all(dir);
    ExpectChildPassed(status);
}

// A full-screen mode smaller than the desktop (no window manager to size the
// window) covers the desktop with the whole frame scaled into it, and pointer
// positions come back as the frame pixel shown under them.
TEST(VidgateSdl, FullScreenShowsTheWholeFrameAndPointsExactly) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "xwininfo"})
        if (!ToolExists(tool)) GTEST_SKIP() << tool << " is not installed";
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "Xvfb could not start";
    if (!Sh("DISPLAY=" + server.Name() + " xdotool getmouselocation")) GTEST_SKIP() << "xdotool cannot reach Xvfb";
    const std::string dir = TempDir();
    const int status = RunChild("FullScreen", server.Name().c_str(), dir);
    std::filesystem::remove_all(dir);
    ExpectChildPassed(status);
}

// Runs only inside the children that the VidgateSdl tests start.
class VidgateSdlChild : public ::testing::Test {
public:
    std::string dir;
    unsigned long xid = 0;
    void SetUp() override {
        const char* d = getenv("VX_SDL_WORKDIR");
        if (!d) GTEST_SKIP() << "runs inside the VidgateSdl tests";
        dir = d;
        // SDL and the GL loader unload the X libraries and the Mesa driver when
        // they close; kept loaded, whatever those leak is still named after them
        // and matched by the leak suppressions.
        for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                                "libXrandr.so.2", "libXss.so.1", "libXxf86vm.so.1", "libXinerama.so.1",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                                "/usr/lib/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    }
    bool Xdo(const std::string& args) { return Sh("xdotool " + args); }
    // The window as the X server shows it.
    bool Grab(Png& png) {
        const std::string file = dir + "/grab.png";
        std::filesystem::remove(file);
        if (!Sh("import -window " + std::to_string(xid) + " png:" + file)) return false;
        return ReadPng(file, png);
    }
};

TEST_F(VidgateSdlChild, DISABLED_KeysClicksAndPicture) {
    Ord<VgProc36>(36)(2, 1);
    ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0) << "SDL could not open the X display";
    EXPECT_FALSE(VgIsMemoryBackend());
    EXPECT_EQ(VgDesktopDepth(), 32);
    EXPECT_NE(Ord<VgProc10>(10)(0), 0);
    Ord<VgProc33>(33)("Vidgate Probe");
    ASSERT_NE(Ord<VgProc11>(11)(320, 240, 32, 0), 0);
    Ord<VgProc34>(34)(1, Record);
    int32_t w = 0, h = 0, row = 0;
    auto* fb = static_cast<uint32_t*>(Ord<VgProc4>(4)(&w, &h, &row));
    ASSERT_NE(fb, nullptr);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb[y * row + x] = x < 160 ? 0x00FF0000 : 0x000000FF;
    Ord<VgProc7>(7)();
    fb[0] = 0x0000FF00;  // drawn, not presented
    Ord<VgProc8>(8)(200, 100, 209, 109);

    uintptr_t q[2] = {1, 1};
    Ord<VgProc39>(39)(6, q);
    EXPECT_EQ(q[0], 0u);
    Ord<VgProc39>(39)(1, q);
    auto* window = reinterpret_cast<SDL_Window*>(q[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, VgSdlWindow());
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vidgate Probe");
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    xid = info.info.x11.window;
    std::vector<int> keys;
    PollUntil([] { return false; }, keys, 150);  // let the window map

    // The picture, as the X server has it.
    Png png;
    const bool canGrab = ToolExists("import");
    if (canGrab) {
        ASSERT_TRUE(Grab(png));
        ASSERT_EQ(png.w, 320);
        EXPECT_EQ(png.At(10, 10), 0x00FF0000u);
        EXPECT_EQ(png.At(0, 0), 0x00FF0000u);  // not presented yet
        EXPECT_EQ(png.At(300, 200), 0x000000FFu);
    }

    // A quick click: press and release reach the handler in different polls.
    g_events.clear();
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(xid) + " 40 30 click 1"));
    auto sawRelease = [](int mask) {
        bool pressed = false;
        for (const PointerEvent& e : g_events) {
            if (e.flags & mask) pressed = true;
            else if (pressed) return true;
        }
        return false;
    };
    ASSERT_TRUE(PollUntil([&] { return sawRelease(1); }, keys));
    int pressPoll = -1, releasePoll = -1;
    for (const PointerEvent& e : g_events) {
        if (e.flags == 1 && pressPoll < 0) {
            pressPoll = e.poll;
            EXPECT_EQ(e.x, 40);
            EXPECT_EQ(e.y, 30);
        }
        if (e.flags == 0 && pressPoll >= 0) releasePoll = e.poll;
    }
    EXPECT_LT(pressPoll, releasePoll);
    g_events.clear();
    ASSERT_TRUE(Xdo("click 3"));
    ASSERT_TRUE(PollUntil([&] { return sawRelease(2); }, keys));

    // Keys, with the PC codes for the extended ones and text for the characters.
    ASSERT_TRUE(Xdo("windowfocus --sync " + std::to_string(xid)));
    keys.clear();
    ASSERT_TRUE(Xdo("key a Up ctrl+b alt+x shift+F2 Return Escape BackSpace Tab Delete F10"));
    ASSERT_TRUE(Xdo("type 'Hi!'"));
    const std::vector<int> wantKeys = {97, 0, 72, 2, 0, 45, 0, 85, 13, 27, 8, 9, 0, 83, 0, 68, 'H', 'i', '!'};
    PollUntil([&] { return keys.size() >= wantKeys.size(); }, keys);
    EXPECT_EQ(keys, wantKeys);

    // Modifier bits while the keys are held.
    struct Mod {
        const char* key;
        int bit;
    };
    for (const Mod& m : {Mod{"ctrl", 1}, Mod{"alt", 2}, Mod{"Shift_L", 8}, Mod{"Shift_R", 16}}) {
        SCOPED_TRACE(m.key);
        ASSERT_TRUE(Xdo(std::string("keydown ") + m.key));
        // (xdotool may press the other Shift key along with a right-hand one)
        EXPECT_TRUE(PollUntil([&] { return (Ord<VgProc21>(21)() & m.bit) != 0; }, keys));
        ASSERT_TRUE(Xdo(std::string("keyup ") + m.key));
        EXPECT_TRUE(PollUntil([&] { return Ord<VgProc21>(21)() == 0; }, keys));
    }

    // A larger window scales the picture; pointer positions stay frame pixels.
    SDL_SetWindowSize(window, 640, 480);
    PollUntil([&] {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        return ww == 640 && wh == 480;
    }, keys, 2000);
    g_events.clear();
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(xid) + " 201 101"));
    EXPECT_TRUE(PollUntil([&] { return !g_events.empty() && g_events.back().x == 100 && g_events.back().y == 50; }, keys));
    if (canGrab) {
        ASSERT_TRUE(Grab(png));
        ASSERT_EQ(png.w, 640);
        EXPECT_EQ(png.At(318, 200), 0x00FF0000u);
        EXPECT_EQ(png.At(322, 200), 0x000000FFu);
    }

    // The pointer range holds the real pointer too.
    VgConfinePointer(0, 0, 99, 79);
    g_events.clear();
    ASSERT_TRUE(Xdo("mousemove --window " + std::to_string(xid) + " 500 400"));
    PollUntil([&] { return !g_events.empty() && g_events.back().x == 99 && g_events.back().y == 79; }, keys);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().x, 99);
    EXPECT_EQ(g_events.back().y, 79);
    for (const PointerEvent& e : g_events) EXPECT_TRUE(e.x <= 99 && e.y <= 79) << e.x << "," << e.y;
    int mx = 0, my = 0;
    PollUntil([&] {
        SDL_GetMouseState(&mx, &my);
        return mx <= 200 && my <= 160;
    }, keys, 1000);
    EXPECT_LE(mx, 200);  // frame pixel (99, 79) at twice the size
    EXPECT_LE(my, 160);

    // Closing the window asks as Alt+X does.
    keys.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    PollUntil([&] { return keys.size() >= 2; }, keys, 1000);
    EXPECT_EQ(keys, (std::vector<int>{0, 45}));
    EXPECT_TRUE(VgCloseRequested());

    const auto t0 = std::chrono::steady_clock::now();
    VgWaitRefresh();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));

    // The other depths show through their own formats; 8 bits through the palette,
    // whose change shows at once.
    if (canGrab) {
        SDL_SetWindowSize(window, 320, 240);
        struct Depth {
            int bpp;
            uint32_t value;
        };
        for (const Depth& d : {Depth{15, 0x7C00}, Depth{16, 0x07E0}, Depth{8, 5}}) {
            SCOPED_TRACE(d.bpp);
            ASSERT_NE(Ord<VgProc11>(11)(160, 120, d.bpp, 0), 0);
            uint8_t palette[256][4] = {};
            palette[5][0] = 255;
            palette[5][2] = 255;
            Ord<VgProc6>(6)(256, &palette[0][0]);
            void* p = Ord<VgProc4>(4)(&w, &h, &row);
            ASSERT_NE(p, nullptr);
            for (int i = 0; i < w * h; ++i) {
                if (d.bpp == 8) static_cast<uint8_t*>(p)[i] = uint8_t(d.value);
                else static_cast<uint16_t*>(p)[i] = uint16_t(d.value);
            }
            Ord<VgProc7>(7)();
            PollUntil([] { return false; }, keys, 100);
            ASSERT_TRUE(Grab(png));
            const uint32_t want = d.bpp == 15 ? 0x00FF0000u : d.bpp == 16 ? 0x0000FF00u : 0x00FF00FFu;
            EXPECT_EQ(png.At(png.w / 2, png.h / 2), want);
            if (d.bpp == 8) {
                palette[5][0] = 0;
                Ord<VgProc6>(6)(256, &palette[0][0]);
                ASSERT_TRUE(Grab(png));
                EXPECT_EQ(png.At(png.w / 2, png.h / 2), 0x000000FFu);
            }
        }
    }

    // Sizes the gateway chooses: a window that fits the desktop, or the desktop itself.
    ASSERT_NE(Ord<VgProc11>(11)(-1, -1, 32, 0), 0);
    ASSERT_NE(Ord<VgProc4>(4)(&w, &h, &row), nullptr);
    EXPECT_TRUE(w >= 640 && w <= 1024 && h >= 480 && h <= 768) << w << "x" << h;
    ASSERT_NE(Ord<VgProc11>(11)(-1, -1, 32, 1), 0);
    ASSERT_NE(Ord<VgProc4>(4)(&w, &h, &row), nullptr);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    Ord<VgProc7>(7)();
    Ord<VgProc2>(2)();
    EXPECT_EQ(VgSdlWindow(), nullptr);
}

void FillRect(uint32_t* fb, int32_t row, int x1, int y1, int x2, int y2, uint32_t colour) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) fb[y * row + x] = colour;
}

TEST_F(VidgateSdlChild, DISABLED_CollectedFlushes) {
    Ord<VgProc36>(36)(2, 1);
    ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0) << "SDL could not open the X display";
    ASSERT_NE(Ord<VgProc11>(11)(320, 240, 32, 0), 0);
    int32_t w = 0, h = 0, row = 0;
    auto* fb = static_cast<uint32_t*>(Ord<VgProc4>(4)(&w, &h, &row));
    ASSERT_NE(fb, nullptr);
    uintptr_t q[2] = {0, 0};
    Ord<VgProc39>(39)(1, q);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(reinterpret_cast<SDL_Window*>(q[0]), &info));
    xid = info.info.x11.window;
    const uint32_t red = 0x00FF0000, blue = 0x000000FF, green = 0x0000FF00;
    FillRect(fb, row, 0, 0, w - 1, h - 1, red);
    Ord<VgProc7>(7)();
    std::vector<int> keys;
    PollUntil([] { return false; }, keys, 200);  // let the window map

    // Each whole present is shown at once; 2,000 flushed pixels together cost
    // less than 20 of those.
    double t0 = ProcessCpuSeconds();
    for (int i = 0; i < 20; ++i) Ord<VgProc7>(7)();
    const double presents = ProcessCpuSeconds() - t0;
    t0 = ProcessCpuSeconds();
    for (int i = 0; i < 2000; ++i) {
        const int x = (i * 7) % w, y = (i * 3) % h;
        fb[y * row + x] = blue;
        Ord<VgProc8>(8)(x, y, x, y);
    }
    const double pixels = ProcessCpuSeconds() - t0;
    EXPECT_LT(pixels, presents) << "2000 flushed pixels took " << pixels << " s of CPU, 20 presents " << presents;

    // Flushes right after a present wait; a wait that does not poll shows them,
    // and a pixel drawn inside their bounds but not flushed stays hidden.
    FillRect(fb, row, 0, 0, w - 1, h - 1, red);
    Ord<VgProc7>(7)();
    FillRect(fb, row, 10, 10, 29, 29, blue);
    Ord<VgProc8>(8)(10, 10, 29, 29);
    FillRect(fb, row, 100, 10, 119, 29, green);   // drawn, never flushed
    FillRect(fb, row, 200, 200, 219, 219, blue);
    Ord<VgProc8>(8)(200, 200, 219, 219);
    const std::string during = dir + "/during.png";
    ASSERT_TRUE(Sh("(sleep 0.4; import -window " + std::to_string(xid) + " png:" + during + ") &"));
    Sleep(1500);
    Png png;
    ASSERT_TRUE(ReadPng(during, png)) << "no screenshot was taken during the wait";
    EXPECT_EQ(png.At(15, 15), blue);
    EXPECT_EQ(png.At(210, 210), blue);
    EXPECT_EQ(png.At(110, 20), red);

    // The next poll once a refresh has passed.
    Ord<VgProc7>(7)();
    FillRect(fb, row, 10, 100, 29, 119, blue);
    Ord<VgProc8>(8)(10, 100, 29, 119);
    PollUntil([] { return false; }, keys, 60);
    ASSERT_TRUE(Grab(png));
    EXPECT_EQ(png.At(20, 110), blue);

    // A refresh wait shows what waits, and the first flush after it at once.
    Ord<VgProc7>(7)();
    FillRect(fb, row, 250, 10, 269, 29, blue);
    Ord<VgProc8>(8)(250, 10, 269, 29);
    VgWaitRefresh();
    FillRect(fb, row, 250, 100, 269, 119, blue);
    Ord<VgProc8>(8)(250, 100, 269, 119);
    ASSERT_TRUE(Grab(png));
    EXPECT_EQ(png.At(260, 20), blue);
    EXPECT_EQ(png.At(260, 110), blue);

    // A mode change drops what a larger mode left waiting.
    ASSERT_NE(Ord<VgProc11>(11)(640, 480, 32, 0), 0);
    fb = static_cast<uint32_t*>(Ord<VgProc4>(4)(&w, &h, &row));
    ASSERT_NE(fb, nullptr);
    Ord<VgProc7>(7)();
    FillRect(fb, row, 600, 400, 639, 479, blue);
    Ord<VgProc8>(8)(600, 400, 639, 479);
    ASSERT_NE(Ord<VgProc11>(11)(160, 120, 32, 0), 0);
    PollUntil([] { return false; }, keys, 60);
    Ord<VgProc2>(2)();
}

// The frame's own coordinates as its colour: x in bits 10 to 19, y in bits 0 to 9.
uint32_t CoordColour(int x, int y) { return (uint32_t(x) << 10) | uint32_t(y); }
int CoordX(uint32_t c) { return int(c >> 10); }
int CoordY(uint32_t c) { return int(c & 1023); }

// A full-screen mode of w x h on the 1024 x 768 desktop: the window covers the
// desktop, and the screenshot shows every frame pixel where nearest scaling
// with the aspect kept puts it (black around); none is lost.
void ExpectWholeFrameScaled(VidgateSdlChild& t, int w, int h, Png& png) {
    ASSERT_NE(Ord<VgProc11>(11)(w, h, 32, 1), 0);
    int32_t fw = 0, fh = 0, row = 0;
    auto* fb = static_cast<uint32_t*>(Ord<VgProc4>(4)(&fw, &fh, &row));
    ASSERT_NE(fb, nullptr);
    ASSERT_EQ(fw, w);
    ASSERT_EQ(fh, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb[y * row + x] = CoordColour(x, y);
    Ord<VgProc7>(7)();
    std::vector<int> keys;
    xkit::Geometry g;
    PollUntil([&] { return xkit::WindowGeometry("", std::to_string(t.xid), g) && g.w == 1024 && g.h == 768; },
              keys, 3000);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    ASSERT_EQ(g.w, 1024);
    ASSERT_EQ(g.h, 768);
    Ord<VgProc7>(7)();
    PollUntil([] { return false; }, keys, 100);
    ASSERT_TRUE(t.Grab(png));
    ASSERT_EQ(png.w, 1024);
    ASSERT_EQ(png.h, 768);
    const double scale = std::min(1024.0 / w, 768.0 / h);
    const int sw = int(std::lround(w * scale)), sh = int(std::lround(h * scale));
    const int ox0 = (1024 - sw) / 2, oy0 = (768 - sh) / 2;
    int wrong = 0;
    std::vector<bool> seen(size_t(w) * h, false);
    for (int oy = 0; oy < 768; ++oy)
        for (int ox = 0; ox < 1024; ++ox) {
            const uint32_t c = png.At(ox, oy);
            uint32_t want = 0;
            if (ox >= ox0 && ox < ox0 + sw && oy >= oy0 && oy < oy0 + sh) {
                want = CoordColour(xkit::NearestSource(ox - ox0, w, sw), xkit::NearestSource(oy - oy0, h, sh));
                seen[size_t(CoordY(want)) * w + CoordX(want)] = true;
            }
            if (c != want && wrong++ < 5)
                ADD_FAILURE() << "at " << ox << "," << oy << " frame pixel " << CoordX(c) << "," << CoordY(c)
                              << " instead of " << CoordX(want) << "," << CoordY(want);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0) << "frame pixels not on the screen";
}

TEST_F(VidgateSdlChild, DISABLED_FullScreen) {
    Ord<VgProc36>(36)(2, 1);
    ASSERT_NE(Ord<VgProc1>(1)(nullptr), 0) << "SDL could not open the X display";
    Ord<VgProc34>(34)(1, Record);
    ASSERT_NE(Ord<VgProc11>(11)(320, 240, 32, 0), 0);
    uintptr_t q[2] = {0, 0};
    Ord<VgProc39>(39)(1, q);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(reinterpret_cast<SDL_Window*>(q[0]), &info));
    xid = info.info.x11.window;
    const std::string window = std::to_string(xid);

    Png png;
    ASSERT_NO_FATAL_FAILURE(ExpectWholeFrameScaled(*this, 640, 480, png));

    // The pointer over an output pixel gives the frame pixel the screenshot
    // shows there, across the run boundaries of the scaling too; each target is
    // reached from a far point, so that every move reports a new position.
    struct Spot {
        int x, y;
    };
    const Spot spots[] = {{0, 0},     {1, 1},     {2, 2},     {3, 3},     {4, 4},     {5, 5},    {6, 6},
                          {7, 7},     {8, 8},     {511, 383}, {512, 384}, {513, 385}, {1021, 765},
                          {1022, 766}, {1023, 767}, {801, 3},  {3, 601}};
    std::vector<int> keys;
    int32_t fx = -1, fy = -1;
    auto at = [&](int x, int y) {
        return [&fx, &fy, x, y] {
            for (const PointerEvent& e : g_events) fx = e.x, fy = e.y;
            g_events.clear();
            return fx == x && fy == y;
        };
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(std::to_string(spot.x) + "," + std::to_string(spot.y));
        const uint32_t shown = png.At(spot.x, spot.y);
        ASSERT_TRUE(Xdo("mousemove --window " + window + " 700 300"));
        PollUntil(at(437, 187), keys, 2000);
        ASSERT_TRUE(Xdo("mousemove --window " + window + " " + std::to_string(spot.x) + " " + std::to_string(spot.y)));
        EXPECT_TRUE(PollUntil(at(CoordX(shown), CoordY(shown)), keys, 2000))
            << "frame pixel " << fx << "," << fy << " where " << CoordX(shown) << "," << CoordY(shown) << " shows";
    }
    // A click there as well.
    g_events.clear();
    ASSERT_TRUE(Xdo("mousemove --window " + window + " 6 13 click 1"));
    const uint32_t under = png.At(6, 13);
    EXPECT_TRUE(PollUntil([&] {
        for (const PointerEvent& e : g_events)
            if (e.flags == 1) return e.x == CoordX(under) && e.y == CoordY(under);
        return false;
    }, keys));

    // Back to a window of the frame's own size, then full screen again at
    // another size and at another aspect (black bars above and below).
    ASSERT_NE(Ord<VgProc11>(11)(320, 240, 32, 0), 0);
    xkit::Geometry g;
    PollUntil([&] { return xkit::WindowGeometry("", window, g) && g.w == 320 && g.h == 240; }, keys, 3000);
    EXPECT_EQ(g.w, 320);
    EXPECT_EQ(g.h, 240);
    ASSERT_NO_FATAL_FAILURE(ExpectWholeFrameScaled(*this, 800, 600, png));
    ASSERT_NO_FATAL_FAILURE(ExpectWholeFrameScaled(*this, 640, 400, png));
    ASSERT_TRUE(Xdo("mousemove --window " + window + " 700 10"));   // over the bar: the top row
    EXPECT_TRUE(PollUntil([&] {
        for (const PointerEvent& e : g_events) fx = e.x, fy = e.y;
        return fx == xkit::NearestSource(700, 640, 1024) && fy == 0;
    }, keys));
    Ord<VgProc2>(2)();
}

TEST_F(VidgateSdlChild, DISABLED_NoDisplay) {
    EXPECT_FALSE(VgDisplayAvailable());
    Ord<VgProc36>(36)(2, 1);
    EXPECT_EQ(Ord<VgProc1>(1)(nullptr), 0);
    EXPECT_EQ(Ord<VgProc11>(11)(640, 480, 32, 0), 0);
    int32_t w = 1, h = 1, row = 1;
    EXPECT_EQ(Ord<VgProc4>(4)(&w, &h, &row), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(Ord<VgProc17>(17)(), 0);
    Ord<VgProc7>(7)();  // harmless without a display
    Ord<VgProc2>(2)();
}

}  // namespace
