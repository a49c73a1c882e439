// Shared pieces of the tests that run a real X server (Xvfb) or read PNG
// screenshots: starting a private server, shell helpers, reading a PNG.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xkit {

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

// Any PNG as 8-bit RGB; false when it cannot be read.
inline bool ReadPng(const std::string& path, Png& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    out.w = int(png_get_image_width(png, info));
    out.h = int(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != size_t(out.w) * 3) longjmp(png_jmpbuf(png), 1);
    out.rgb.assign(size_t(out.w) * out.h * 3, 0);
    std::vector<png_bytep> rows(size_t(out.h));
    for (int y = 0; y < out.h; ++y) rows[size_t(y)] = &out.rgb[size_t(y) * out.w * 3];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

inline bool ToolExists(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a shell command, true when it exits 0.
inline bool Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The first line a shell command prints ("" when it fails).
inline std::string ShOut(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return "";
    char buf[256] = {};
    std::string line = std::fgets(buf, sizeof buf, p) ? buf : "";
    pclose(p);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Gives window the keyboard focus; a busy server can refuse the first tries.
inline bool Focus(const std::string& display, const std::string& window) {
    for (int i = 0; i < 20; ++i) {
        if (Sh("DISPLAY=" + display + " xdotool windowfocus --sync " + window)) return true;
        usleep(100 * 1000);
    }
    return false;
}

// The built editor started from the program folder copy dir on an X display,
// its output in dir/out.txt. SDL unloads the X libraries and the GL driver
// when it closes; they are kept loaded so that what they leak is still named
// after them and matched by the leak suppressions.
inline pid_t StartEditor(const std::string& dir, const std::string& display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VIDGATE_BACKEND", "sdl", 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("VIDGATE_SCRIPT");
    std::string preload;
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                            "libXrandr.so.2", "libXss.so.1", "libXxf86vm.so.1", "libXinerama.so.1",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        if (lib[0] == '/' ? std::filesystem::exists(lib)
                          : Sh(std::string("/sbin/ldconfig -p | grep -q '") + lib + "'"))
            preload += std::string(preload.empty() ? "" : ":") + lib;
    }
    const std::string asan = ShOut("ldd ./vexalon | awk '/libasan/ {print $3}'");
    if (!asan.empty()) setenv("LD_PRELOAD", (asan + ":" + preload).c_str(), 1);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    execl("./vexalon", "vexalon", static_cast<char*>(nullptr));
    _exit(127);
}

// Alt+X to window on display. The editor may end on the press and destroy its
// window before xdotool sends the release, so xdotool then reports a bad
// window; whether the program ended is the caller's test, not xdotool's word.
inline void PressAltX(const std::string& display, const std::string& window) {
    Sh("DISPLAY=" + display + " xdotool key --window " + window + " alt+x");
}

// The exit code of process pid once it ends (-1 for a signal), or -2 when it
// is still running after the given seconds; pid is set to -1 once it ended.
inline int WaitForExit(pid_t& pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -2;
}

// A drawing child's mark that a step is on the screen, made whole at once
// (written aside, then renamed) so a waiting parent never reads half of it.
inline void Mark(const std::string& path, const std::string& text) {
    std::ofstream(path + ".part") << text;
    std::filesystem::rename(path + ".part", path);
}

// Waits until a file exists (a child's mark that a step was drawn).
inline bool WaitForFile(const std::string& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Runs the disabled test `filter` of this binary in a child on the SDL backend of
// the display, with envName set to dir (where the child leaves its marks); -1 when
// no child could be made. The gateway keeps global state, so each such run is a
// process of its own.
inline pid_t StartTestChild(const std::string& display, const char* filter, const char* envName,
                            const std::string& dir) {
    const pid_t child = fork();
    if (child != 0) return child;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("VIDGATE_BACKEND", "sdl", 1);
    setenv(envName, dir.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    const std::string arg = std::string("--gtest_filter=") + filter;
    execl("/proc/self/exe", "vxtests", arg.c_str(), "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    _exit(127);
}

// Ends a child started by StartTestChild when the test leaves, however it leaves.
struct ChildReaper {
    pid_t pid;
    ~ChildReaper() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A private X server; the server picks a free display number.
struct Xvfb {
    pid_t pid = -1;
    int display = -1;
    bool Start(const char* screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (poll(&p, 1, 100) > 0) {
                char buf[32];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                text.append(buf, size_t(n));
            }
        }
        close(fds[0]);
        if (text.find('\n') == std::string::npos) return false;
        display = std::atoi(text.c_str());
        return true;
    }
    std::string Name() const { return ":" + std::to_string(display); }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Where the X server tests keep their screenshots, beside the test tree.
inline const std::string kArtifacts = VX_BIN_DIR "/../artifacts";

// Skips the calling test when one of the X tools is missing or the server will not start.
#define XKIT_START_OR_SKIP(server, ...)                                                     \
    do {                                                                                    \
        for (const char* tool_ : {"Xvfb", __VA_ARGS__})                                     \
            if (!xkit::ToolExists(tool_)) GTEST_SKIP() << tool_ << " is not installed";     \
        if (!(server).Start()) GTEST_SKIP() << "Xvfb could not start";                      \
    } while (0)

// A new private temporary folder named after prefix; "" when none could be made.
inline std::string MakeTempDir(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

// Gives key the value in the text of an INI file, keeping its line ends; false
// when no line starts with the key.
inline bool SetIniKey(std::string& ini, const std::string& key, const std::string& value) {
    const std::string head = key + "=";
    for (size_t at = ini.find(head); at != std::string::npos; at = ini.find(head, at + 1)) {
        if (at != 0 && ini[at - 1] != '\n') continue;
        const size_t end = ini.find_first_of("\r\n", at);
        ini.replace(at, (end == std::string::npos ? ini.size() : end) - at, head + value);
        return true;
    }
    return false;
}

// A copy of the built program folder in a new temporary folder ("" on failure),
// its VEXAL.INI with each key's value replaced (a key it lacks is left out).
// ShowTipsOnStartup is FALSE unless keys set it: the tip window would take the keys.
inline std::string CopyProgramFolder(const std::string& prefix,
                                     std::initializer_list<std::pair<const char*, std::string>> keys = {}) {
    const std::string dir = MakeTempDir(prefix);
    if (dir.empty() || !Sh("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'")) return "";
    std::string ini;
    {
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        ini.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    SetIniKey(ini, "ShowTipsOnStartup", "FALSE");
    for (const auto& [key, value] : keys) SetIniKey(ini, key, value);
    std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
    return dir;
}

// The editor's main window on display, waited for up to limit ("" when it never came).
inline std::string WaitForEditorWindow(const std::string& display, std::chrono::seconds limit) {
    std::string window;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (window.empty() && std::chrono::steady_clock::now() < end) {
        window = ShOut("DISPLAY=" + display + " xdotool search --name '^Orvenstad Vexalon$'");
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window;
}

// The editor of dir started on display into editor, its main window (found, then
// focused once start-up has measured the display) into window; a fatal failure
// when it never came, so call it inside ASSERT_NO_FATAL_FAILURE.
inline void OpenEditor(const std::string& dir, const std::string& display, ChildReaper& editor,
                       std::string& window) {
    editor.pid = StartEditor(dir, display);
    ASSERT_GE(editor.pid, 0);
    window = WaitForEditorWindow(display, std::chrono::seconds(40));
    ASSERT_FALSE(window.empty()) << ShOut("tail -c 300 '" + dir + "/out.txt'");
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ASSERT_TRUE(Focus(display, window));
}

// A screenshot of window into path, read back; with an artifact name a copy is kept
// among the artifacts. False when it could not be taken or read.
inline bool Screenshot(const std::string& display, const std::string& window, const std::string& path, Png& out,
                       const std::string& artifact = "") {
    if (!Sh("DISPLAY=" + display + " import -window " + window + " png:" + path)) return false;
    if (!artifact.empty()) {
        std::filesystem::create_directories(kArtifacts);
        std::filesystem::copy_file(path, kArtifacts + "/" + artifact,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return ReadPng(path, out);
}

// A screenshot of window into dir/name, read back; with an artifact name a copy is kept.
inline bool Shot(const std::string& display, const std::string& window, const std::string& dir,
                 const std::string& name, Png& out, const std::string& artifact = "") {
    return Screenshot(display, window, dir + "/" + name, out, artifact);
}

// Screenshots of window into dir/name every quarter second until done(shot) holds or
// limit has passed (a loaded machine may take a while to draw); false when it never held.
template <class Done>
bool ShotUntil(const std::string& display, const std::string& window, const std::string& dir,
               const std::string& name, Png& out, Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (Shot(display, window, dir, name, out) && done(out)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// xdotool as a hand drives the editor: each step then rests for its pause, so
// that the editor has drawn what it answers before the next one.
// The pointer to (x, y) in window.
inline bool MoveTo(const std::string& display, const std::string& window, int x, int y,
                   std::chrono::milliseconds pause) {
    const bool ok = Sh("DISPLAY=" + display + " xdotool mousemove --window " + window + " " + std::to_string(x) +
                       " " + std::to_string(y));
    std::this_thread::sleep_for(pause);
    return ok;
}
// The pointer to (x, y), resting there for rest, then a click of the left button.
inline bool ClickAt(const std::string& display, const std::string& window, int x, int y,
                    std::chrono::milliseconds rest, std::chrono::milliseconds pause) {
    if (!MoveTo(display, window, x, y, rest)) return false;
    const bool ok = Sh("DISPLAY=" + display + " xdotool click --window " + window + " 1");
    std::this_thread::sleep_for(pause);
    return ok;
}
// Keys to window in xdotool's names ("ctrl+n", "Return").
inline bool Key(const std::string& display, const std::string& window, const std::string& keys,
                std::chrono::milliseconds pause) {
    const bool ok = Sh("DISPLAY=" + display + " xdotool key --window " + window + " " + keys);
    std::this_thread::sleep_for(pause);
    return ok;
}

// Where the X server has window on display ("" for the DISPLAY of the
// environment): its upper-left corner on the screen and its size; false when
// xwininfo cannot tell.
struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};
inline bool WindowGeometry(const std::string& display, const std::string& window, Geometry& g) {
    const std::string text =
        ShOut((display.empty() ? "" : "DISPLAY=" + display + " ") + "xwininfo -id " + window +
              " | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} "
              "/Height:/{h=$2} END{print x, y, w, h}'");
    return std::sscanf(text.c_str(), "%d %d %d %d", &g.x, &g.y, &g.w, &g.h) == 4 && g.w > 0 && g.h > 0;
}

// The frame pixel that the output pixel o of a frame of size frame, scaled to
// size shown, lies over: the one under the output pixel's centre.
inline int NearestSource(int o, int frame, int shown) { return int((int64_t(2 * o + 1) * frame) / (int64_t(2) * shown)); }
// The first output pixel that frame pixel f shows on (the inverse of NearestSource).
inline int FirstShown(int f, int frame, int shown) {
    int o = int(int64_t(f) * shown / frame);
    while (o > 0 && NearestSource(o - 1, frame, shown) >= f) --o;
    while (NearestSource(o, frame, shown) < f) ++o;
    return o;
}

// Pixels of a rectangle of a screenshot that are (CountColor) or are not (CountNot) one colour.
inline int CountColor(const Png& png, int x1, int y1, int x2, int y2, uint32_t color) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += png.At(x, y) == color;
    return n;
}
inline int CountNot(const Png& png, int x1, int y1, int x2, int y2, uint32_t color) {
    return (x2 - x1 + 1) * (y2 - y1 + 1) - CountColor(png, x1, y1, x2, y2, color);
}

// The box around the pixels that differ between two screenshots in rows y1..y2,
// leaving out those inside skip, with their count.
struct Box {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
};
inline Box Difference(const Png& a, const Png& b, int y1 = 0, int y2 = 1 << 30, const Box& skip = {}) {
    Box r;
    for (int y = y1 < 0 ? 0 : y1; y <= y2 && y < a.h && y < b.h; ++y)
        for (int x = 0; x < a.w && x < b.w; ++x) {
            if (a.At(x, y) == b.At(x, y)) continue;
            if (!skip.Empty() && x >= skip.x1 && x <= skip.x2 && y >= skip.y1 && y <= skip.y2) continue;
            r.x1 = x < r.x1 ? x : r.x1, r.y1 = y < r.y1 ? y : r.y1;
            r.x2 = x > r.x2 ? x : r.x2, r.y2 = y > r.y2 ? y : r.y2;
            ++r.count;
        }
    return r;
}

// Pixels that differ between two screenshots inside a rectangle.
inline int Changed(const Png& a, const Png& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2 && y < a.h && y < b.h; ++y)
        for (int x = x1; x <= x2 && x < a.w && x < b.w; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

}  // namespace xkit
