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
#include <string>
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
