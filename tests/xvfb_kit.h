// Shared pieces of the tests that run a real X server (Xvfb) or read PNG
// screenshots: starting a private server, shell helpers, reading a PNG.
#pragma once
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
#include <string>
#include <thread>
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
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X libraries' own allocations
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

}  // namespace xkit
