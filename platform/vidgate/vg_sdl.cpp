// The SDL2 backend: a real window (or the whole desktop) that shows the frame
// buffer through a streaming texture of the window's size, the frame scaled
// into it with the aspect kept; flushed rectangles are collected and shown
// together, at most once a display refresh.
// Every SDL event becomes one queue event in order, so the core can hand on a
// quick press and release in two polls.
#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include "vg_internal.h"

namespace vg {

static bool g_videoUp = false;
static SDL_Window* g_window = nullptr;
static SDL_Renderer* g_renderer = nullptr;
static SDL_Texture* g_texture = nullptr;
static int32_t g_fbW = 0, g_fbH = 0, g_bpp = 0;
static int32_t g_sdlButtons = 0;        // buttons as queued
static int32_t g_sdlMods = 0;           // modifier bits as queued
static int32_t g_lastX = -1, g_lastY = -1;  // pointer position as queued
static bool g_dropText = false;         // the text of a Ctrl or Alt chord is no character
static bool g_captured = false;

// ---- geometry: the frame fills the renderer's output as far as its aspect allows ----

// Nearest-neighbour placement of the frame in the output, worked out here rather
// than left to the renderer's sampling, so that the pixel a pointer position maps
// to is the very pixel shown there. Output column k of the frame's place shows
// frame column ((2k + 1) fbW) div 2w, the one under the output pixel's centre.
struct Placement {
    int outW = 0, outH = 0;                // renderer output, pixels
    int x = 0, y = 0, w = 0, h = 0;        // the frame's place in it
    std::vector<int32_t> colOf, rowOf;     // place column / row -> frame column / row
    std::vector<int32_t> firstCol, firstRow; // frame column / row -> first place column / row at or after it
    bool unscaled = false;
};

static Placement g_place;
static bool g_placeStale = true;        // the frame or the texture changed: place again

static void NearestTable(int32_t frame, int32_t shown, std::vector<int32_t>& of, std::vector<int32_t>& first) {
    of.resize(size_t(shown));
    first.assign(size_t(frame) + 1, shown);
    for (int32_t k = shown - 1; k >= 0; --k) {
        of[size_t(k)] = int32_t((int64_t(2 * k + 1) * frame) / (int64_t(2) * shown));
        for (int32_t f = of[size_t(k)]; f >= 0 && first[size_t(f)] > k; --f) first[size_t(f)] = k;
    }
}

static void PlaceFrame(int outW, int outH) {
    Placement& p = g_place;
    p.outW = outW;
    p.outH = outH;
    const double scale = std::min(double(outW) / g_fbW, double(outH) / g_fbH);
    p.w = std::clamp(int(std::lround(g_fbW * scale)), 1, outW);
    p.h = std::clamp(int(std::lround(g_fbH * scale)), 1, outH);
    p.x = (outW - p.w) / 2;
    p.y = (outH - p.h) / 2;
    p.unscaled = p.w == g_fbW && p.h == g_fbH;
    NearestTable(g_fbW, p.w, p.colOf, p.firstCol);
    NearestTable(g_fbH, p.h, p.rowOf, p.firstRow);
}

static void OutputSize(int& w, int& h) {
    w = h = 0;
    if (!g_renderer || SDL_GetRendererOutputSize(g_renderer, &w, &h) != 0) {
        if (g_window) SDL_GetWindowSize(g_window, &w, &h);
    }
}

// Window coordinates (what pointer events give) in output pixels and back; they
// differ only where the system scales windows.
static void WindowScale(int& ww, int& wh) {
    ww = wh = 0;
    if (g_window) SDL_GetWindowSize(g_window, &ww, &wh);
    if (ww <= 0 || wh <= 0) ww = g_place.outW, wh = g_place.outH;
}

static bool EnsurePlaced();

// Window coordinates to frame-buffer pixels, kept on the screen.
static void WindowToFrame(int wx, int wy, int32_t& fx, int32_t& fy) {
    fx = fy = 0;
    if (!EnsurePlaced()) return;
    const Placement& p = g_place;
    int ww, wh;
    WindowScale(ww, wh);
    const int64_t ox = p.outW == ww ? wx : int64_t(std::floor((wx + 0.5) * p.outW / ww));
    const int64_t oy = p.outH == wh ? wy : int64_t(std::floor((wy + 0.5) * p.outH / wh));
    fx = p.colOf[size_t(std::clamp<int64_t>(ox - p.x, 0, p.w - 1))];
    fy = p.rowOf[size_t(std::clamp<int64_t>(oy - p.y, 0, p.h - 1))];
}

// The middle of the output run that shows frame pixel (fx, fy), in window coordinates.
static void FrameToWindow(int32_t fx, int32_t fy, int& wx, int& wy) {
    wx = wy = 0;
    if (!EnsurePlaced()) return;
    const Placement& p = g_place;
    fx = std::clamp(fx, 0, g_fbW - 1);
    fy = std::clamp(fy, 0, g_fbH - 1);
    auto middle = [](const std::vector<int32_t>& first, int32_t f, int32_t shown) {
        const int32_t a = first[size_t(f)], b = first[size_t(f) + 1];
        return std::min(b > a ? (a + b - 1) / 2 : a, shown - 1);
    };
    const int ox = p.x + middle(p.firstCol, fx, p.w), oy = p.y + middle(p.firstRow, fy, p.h);
    int ww, wh;
    WindowScale(ww, wh);
    wx = p.outW == ww ? ox : int(std::floor((ox + 0.5) * ww / p.outW));
    wy = p.outH == wh ? oy : int(std::floor((oy + 0.5) * wh / p.outH));
}

// ---- showing ----

// What the screen shows, at frame size, 0x00RRGGBB: the rectangles flushed so far.
// The rectangles flushed since the last showing are collected in one dirty box and
// shown together, at most once a display refresh: a lasso outline flushed pixel by
// pixel then costs one present, not one a pixel. Polls show what waits once a
// refresh has passed; a wait that does not poll (VgShowPending, the refresh wait)
// and a whole-screen present show it at once.
static std::vector<uint32_t> g_shown;
static std::vector<uint8_t> g_shown8;   // 8-bit: palette indexes as flushed
static bool g_dirty = false;
static int32_t g_dirtyX1 = 0, g_dirtyY1 = 0, g_dirtyX2 = -1, g_dirtyY2 = -1;
static int64_t g_lastShowUs = 0;        // when the screen was last presented
static int64_t g_periodUs = 16667;      // one refresh of the display
static bool g_refreshBegun = false;     // a refresh wait just ended: the next flush shows at once

static int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

static void MarkDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!g_dirty) {
        g_dirty = true;
        g_dirtyX1 = x1, g_dirtyY1 = y1, g_dirtyX2 = x2, g_dirtyY2 = y2;
        return;
    }
    g_dirtyX1 = std::min(g_dirtyX1, x1), g_dirtyY1 = std::min(g_dirtyY1, y1);
    g_dirtyX2 = std::max(g_dirtyX2, x2), g_dirtyY2 = std::max(g_dirtyY2, y2);
}

// 15- and 16-bit pixels as 0x00RRGGBB, the low bits filled from the high ones
// so that full intensity is 255.
static std::vector<uint32_t> g_lut;

static void MakeLut() {
    g_lut.clear();
    if (g_bpp != 15 && g_bpp != 16) return;
    g_lut.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
        uint32_t r, g, b;
        if (g_bpp == 15) {
            r = (v >> 10) & 31; g = (v >> 5) & 31; b = v & 31;
            g = (g << 3) | (g >> 2);
        } else {
            r = (v >> 11) & 31; g = (v >> 5) & 63; b = v & 31;
            g = (g << 2) | (g >> 4);
        }
        r = (r << 3) | (r >> 2);
        b = (b << 3) | (b >> 2);
        g_lut[v] = (r << 16) | (g << 8) | b;
    }
}

static uint32_t PaletteRgb(uint8_t index) {
    const uint8_t* e = S().palette[index];
    return (uint32_t(e[0]) << 16) | (uint32_t(e[1]) << 8) | e[2];
}

// Takes a flushed rectangle of the frame buffer into the shown picture:
// 8-bit pixels through the palette, 15 and 16 bits through the table, 32 bits
// as they are (the texture reads no fourth byte).
static void TakeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const State& s = S();
    const size_t n = size_t(x2 - x1 + 1);
    for (int32_t y = y1; y <= y2; ++y) {
        uint32_t* out = g_shown.data() + size_t(y) * g_fbW + x1;
        if (g_bpp == 32) {
            const uint8_t* src = s.frame.data() + (size_t(y) * s.rowLength + x1) * 4;
            if (n == 1) std::memcpy(out, src, 4);   // a lone pixel without the call
            else std::memcpy(out, src, n * 4);
        } else if (g_bpp == 8) {
            uint8_t* idx = g_shown8.data() + size_t(y) * g_fbW + x1;
            std::memcpy(idx, s.frame.data() + size_t(y) * s.rowLength + x1, n);
            for (size_t i = 0; i < n; ++i) out[i] = PaletteRgb(idx[i]);
        } else {
            const uint8_t* src = s.frame.data() + (size_t(y) * s.rowLength + x1) * 2;
            for (size_t i = 0; i < n; ++i) {
                uint16_t v;
                std::memcpy(&v, src + i * 2, 2);
                out[i] = g_lut[v];
            }
        }
    }
    MarkDirty(x1, y1, x2, y2);
}

// Copies the dirty box of the shown picture into the texture, scaled to the
// frame's place in the output.
static void UploadDirty() {
    if (!g_dirty) return;
    g_dirty = false;
    const Placement& p = g_place;
    const int32_t kx1 = p.firstCol[size_t(g_dirtyX1)], kx2 = p.firstCol[size_t(g_dirtyX2) + 1] - 1;
    const int32_t ky1 = p.firstRow[size_t(g_dirtyY1)], ky2 = p.firstRow[size_t(g_dirtyY2) + 1] - 1;
    if (kx1 > kx2 || ky1 > ky2) return;   // a shrunk frame shows none of these pixels
    const SDL_Rect r{p.x + kx1, p.y + ky1, kx2 - kx1 + 1, ky2 - ky1 + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_texture, &r, &pixels, &pitch) != 0) return;
    for (int32_t ky = ky1; ky <= ky2; ++ky) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(ky - ky1) * pitch);
        const uint32_t* src = g_shown.data() + size_t(p.rowOf[size_t(ky)]) * g_fbW;
        if (p.unscaled) {
            std::memcpy(row, src + kx1, size_t(r.w) * 4);
        } else {
            const int32_t* col = p.colOf.data() + kx1;
            for (int i = 0; i < r.w; ++i) row[i] = src[col[i]];
        }
    }
    SDL_UnlockTexture(g_texture);
}

static bool MakeTexture(int w, int h) {
    if (g_texture) SDL_DestroyTexture(g_texture);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!g_texture) return false;
    // Black around the frame's place.
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_texture, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, size_t(pitch) * h);
        SDL_UnlockTexture(g_texture);
    }
    return true;
}

// The frame placed for the current output, with a texture of the output's size;
// a new placement shows the whole picture again. False when no texture can be had.
static bool EnsurePlaced() {
    if (!g_renderer || g_fbW <= 0 || g_fbH <= 0) return false;
    int ow, oh;
    OutputSize(ow, oh);
    if (ow <= 0 || oh <= 0) ow = g_fbW, oh = g_fbH;
    if (!g_placeStale && g_texture && ow == g_place.outW && oh == g_place.outH) return true;
    if (!MakeTexture(ow, oh)) {
        g_placeStale = true;
        return false;
    }
    PlaceFrame(ow, oh);
    g_placeStale = false;
    MarkDirty(0, 0, g_fbW - 1, g_fbH - 1);
    return true;
}

// Presents the shown picture with whatever was flushed since the last time.
static void Show() {
    if (!EnsurePlaced()) return;
    UploadDirty();
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
    g_lastShowUs = NowUs();
    g_refreshBegun = false;
}

// The clock is read for the first flush after a showing and then for every
// 64th: a burst of single pixels should cost what writing them costs, and the
// clock is dearer than that on some machines.
static void SdlPresent(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    static uint32_t sinceClock = 0;
    if (g_shown.empty()) return;
    const bool first = !g_dirty;
    TakeRect(x1, y1, x2, y2);
    if (!first && !g_refreshBegun && ++sinceClock < 64) return;
    sinceClock = 0;
    if (g_refreshBegun || NowUs() - g_lastShowUs >= g_periodUs) Show();
}

static void SdlShowPending(bool now) {
    if (!g_dirty || g_shown.empty()) return;
    if (now || NowUs() - g_lastShowUs >= g_periodUs) Show();
}

// A palette change shows at once on the whole screen, as on a palette display.
static void SdlPaletteChanged() {
    if (g_bpp != 8 || g_shown.empty()) return;
    for (size_t i = 0; i < g_shown.size(); ++i) g_shown[i] = PaletteRgb(g_shown8[i]);
    MarkDirty(0, 0, g_fbW - 1, g_fbH - 1);
    Show();
}

// The refresh period of the display the window is on (60 Hz when it does not say).
static int64_t RefreshPeriodUs() {
    int rate = 60;
    SDL_DisplayMode m;
    const int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &m) == 0 && m.refresh_rate > 0)
        rate = std::clamp(m.refresh_rate, 24, 500);
    return 1000000 / rate;
}

// ---- life cycle ----

static bool SdlInit() {
    if (g_videoUp) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only a display the user can see counts: SDL would fall back to an
    // invisible off-screen driver, which callers must hear about as no display.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool userChose = asked && *asked;
    if (!userChose) {
        std::string drivers;
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (x11 && *x11) drivers += "x11,";
        if (wayland && *wayland) drivers += "wayland,";
        drivers += "KMSDRM";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // A display that answered a moment ago may refuse one connection while
    // its server is busy: a few more tries before the display counts as absent.
    const char* x11Display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const bool displayNamed = (x11Display && *x11Display) || (waylandDisplay && *waylandDisplay);
    int tries = 0;
    while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (userChose || !displayNamed || ++tries == 5) {
            std::fprintf(stderr, "vidgate: video: %s\n", SDL_GetError());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * tries));
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!userChose && (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                       std::strcmp(driver, "evdev") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_videoUp = true;
    return true;
}

static void ForgetInput() {
    g_sdlButtons = 0;
    g_sdlMods = 0;
    g_lastX = g_lastY = -1;
    g_dropText = false;
}

// Forgets the picture of a mode: nothing flushed, nothing waiting to be shown.
static void ForgetPicture() {
    g_shown.clear();
    g_shown.shrink_to_fit();
    g_shown8.clear();
    g_shown8.shrink_to_fit();
    g_lut.clear();
    g_dirty = false;
    g_placeStale = true;
    g_place = Placement{};
    g_fbW = g_fbH = g_bpp = 0;
}

static void SdlClose() {
    if (g_captured) SDL_CaptureMouse(SDL_FALSE);
    g_captured = false;
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    if (g_window) SDL_DestroyWindow(g_window);
    g_texture = nullptr;
    g_renderer = nullptr;
    g_window = nullptr;
    ForgetPicture();
    ForgetInput();
    if (g_videoUp) {
        SDL_StopTextInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_videoUp = false;
}

// The size for a window the caller leaves to us: 1024 by 768 when the desktop
// has room for it with its frame, otherwise what the usable area holds.
static void ChooseSize(int32_t& w, int32_t& h, bool fullScreen) {
    if (const char* size = std::getenv("VIDGATE_SIZE")) {
        int sw = 0, sh = 0;
        if (std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw >= 1 && sh >= 1 && sw <= 16384 && sh <= 16384) {
            w = sw;
            h = sh;
            return;
        }
    }
    if (fullScreen) {
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
            w = m.w;
            h = m.h;
            return;
        }
    }
    w = 1024;
    h = 768;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const int roomW = usable.w - 16, roomH = usable.h - 40;  // window frame and title bar
        if (roomW < w || roomH < h) {
            w = std::max(roomW, 320);
            h = std::max(roomH, 200);
        }
    }
}

static const char* WindowTitle() {
    const std::string& c = S().caption;
    return c.empty() ? "Vexalon" : c.c_str();
}

// A mode the system refused: its reason goes to the standard error, where a
// user (or a test's log) can read what the program's own message leaves out.
static void ReportSdlRefusal(const char* step) {
    std::fprintf(stderr, "vidgate: %s: %s\n", step, SDL_GetError());
}

// Where the window goes: full screen covers the display the window is on (the
// frame is scaled into it, its aspect kept), a window is centred at the frame's
// size. The window is put there by us: without a window manager nobody else
// would move or size a full-screen window, and SDL would draw for a size the
// window never got.
static SDL_Rect WindowPlace(int32_t w, int32_t h, bool fullScreen) {
    SDL_Rect r{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), w, h};
    if (!fullScreen) return r;
    const int display = g_window ? std::max(SDL_GetWindowDisplayIndex(g_window), 0) : 0;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) r = bounds;
    return r;
}

static bool SdlOpen(int32_t& w, int32_t& h, int32_t bpp, bool fullScreen) {
    if (!g_videoUp) return false;
    if (w == -1 && h == -1) ChooseSize(w, h, fullScreen);
    // The last mode's picture goes, shown or not: the new mode starts black.
    ForgetPicture();
    const uint32_t fsFlag = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    const SDL_Rect place = WindowPlace(w, h, fullScreen);
    if (!g_window) {
        g_window = SDL_CreateWindow(WindowTitle(), place.x, place.y, place.w, place.h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | fsFlag);
        if (!g_window) {
            ReportSdlRefusal("window");
            return false;
        }
    } else if (fullScreen) {
        SDL_SetWindowPosition(g_window, place.x, place.y);
        SDL_SetWindowSize(g_window, place.w, place.h);
        SDL_SetWindowFullscreen(g_window, fsFlag);
    } else {
        SDL_SetWindowFullscreen(g_window, 0);
        SDL_SetWindowSize(g_window, w, h);
        SDL_SetWindowPosition(g_window, place.x, place.y);
    }
    if (!g_renderer) {
        g_renderer = SDL_CreateRenderer(g_window, -1, 0);
        if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
        if (!g_renderer) {
            ReportSdlRefusal("renderer");
            SDL_DestroyWindow(g_window);
            g_window = nullptr;
            return false;
        }
    }
    g_fbW = w;
    g_fbH = h;
    g_bpp = bpp;
    bool pictureMade = true;
    try {
        g_shown.assign(size_t(w) * h, 0);
        g_shown8.assign(bpp == 8 ? size_t(w) * h : 0, 0);
    } catch (const std::bad_alloc&) {
        pictureMade = false;
    }
    if (!pictureMade || !EnsurePlaced()) {
        ReportSdlRefusal(pictureMade ? "texture" : "picture memory");
        if (g_texture) SDL_DestroyTexture(g_texture);
        SDL_DestroyRenderer(g_renderer);
        SDL_DestroyWindow(g_window);
        g_texture = nullptr;
        g_renderer = nullptr;
        g_window = nullptr;
        ForgetPicture();
        return false;
    }
    MakeLut();
    g_periodUs = RefreshPeriodUs();
    SDL_ShowWindow(g_window);
    SDL_RaiseWindow(g_window);
    SDL_StartTextInput();
    ForgetInput();
    Show();
    return true;
}

// ---- input ----

static int32_t ModBits(uint16_t m) {
    int32_t bits = 0;
    if (m & KMOD_CTRL) bits |= 1;
    if (m & KMOD_ALT) bits |= 2;
    if (m & KMOD_LSHIFT) bits |= 8;
    if (m & KMOD_RSHIFT) bits |= 16;
    return bits;
}

static void PushEvent(EvKind kind, int32_t a, int32_t b = 0) {
    Event e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    S().queue.push_back(e);
}

static void UpdateMods(uint16_t m) {
    const int32_t bits = ModBits(m);
    if (bits == g_sdlMods) return;
    g_sdlMods = bits;
    PushEvent(EvKind::Modifiers, bits);
}

static void Capture(bool on) {
    if (on == g_captured) return;
    g_captured = on;
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

// A pointer position from the window: into frame pixels, then into the range
// the editor set; a pointer that left the range is put back on the screen.
static void PointerAt(int wx, int wy) {
    int32_t fx, fy;
    WindowToFrame(wx, wy, fx, fy);
    if (ClampToRange(fx, fy)) {
        int bx, by;
        FrameToWindow(fx, fy, bx, by);
        SDL_WarpMouseInWindow(g_window, bx, by);
    }
    if (fx == g_lastX && fy == g_lastY) return;
    g_lastX = fx;
    g_lastY = fy;
    PushEvent(EvKind::Move, fx, fy);
}

static void Button(const SDL_MouseButtonEvent& b, bool down) {
    const int32_t mask = b.button == SDL_BUTTON_LEFT ? 1 : b.button == SDL_BUTTON_RIGHT ? 2 : 0;
    if (!mask) return;
    PointerAt(b.x, b.y);
    const int32_t now = down ? (g_sdlButtons | mask) : (g_sdlButtons & ~mask);
    if (now == g_sdlButtons) return;
    g_sdlButtons = now;
    PushEvent(EvKind::Buttons, now);
    // Held buttons keep the pointer ours, so a release outside the window still arrives.
    Capture(now != 0);
}

static void Key(int ascii, int scan) { QueueKeyHeld(ascii, scan, g_sdlMods); }

// The next event, when it is the text that this key press typed.
static bool PeekText(SDL_TextInputEvent& text) {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return false;
    if (next.type != SDL_TEXTINPUT) return false;
    text = next.text;
    return true;
}

// Keys that do not come as text: control keys, editing and cursor keys,
// function keys, and Ctrl or Alt chords, as the PC keyboard numbers them.
static void KeyDown(const SDL_KeyboardEvent& k) {
    UpdateMods(k.keysym.mod);
    const int32_t mods = g_sdlMods;
    const bool ctrl = mods & 1, alt = mods & 2, shift = mods & 24;
    const bool numLock = k.keysym.mod & KMOD_NUM;
    SDL_Keycode sym = k.keysym.sym;
    g_dropText = false;

    // The keypad without Num Lock acts as the cursor block.
    if (!numLock) {
        switch (sym) {
        case SDLK_KP_7: sym = SDLK_HOME; break;
        case SDLK_KP_8: sym = SDLK_UP; break;
        case SDLK_KP_9: sym = SDLK_PAGEUP; break;
        case SDLK_KP_4: sym = SDLK_LEFT; break;
        case SDLK_KP_6: sym = SDLK_RIGHT; break;
        case SDLK_KP_1: sym = SDLK_END; break;
        case SDLK_KP_2: sym = SDLK_DOWN; break;
        case SDLK_KP_3: sym = SDLK_PAGEDOWN; break;
        case SDLK_KP_0: sym = SDLK_INSERT; break;
        case SDLK_KP_PERIOD: sym = SDLK_DELETE; break;
        default: break;
        }
    }

    int scan = 0;
    switch (sym) {
    case SDLK_HOME: scan = 71; break;
    case SDLK_UP: scan = 72; break;
    case SDLK_PAGEUP: scan = 73; break;
    case SDLK_LEFT: scan = 75; break;
    case SDLK_RIGHT: scan = 77; break;
    case SDLK_END: scan = 79; break;
    case SDLK_DOWN: scan = 80; break;
    case SDLK_PAGEDOWN: scan = 81; break;
    case SDLK_INSERT: scan = 82; break;
    case SDLK_DELETE: scan = 83; break;
    case SDLK_F11: scan = 133; break;
    case SDLK_F12: scan = 134; break;
    default:
        if (sym >= SDLK_F1 && sym <= SDLK_F10) scan = 59 + int(sym - SDLK_F1);
        break;
    }
    if (scan) {
        Key(0, ModifiedScan(scan, mods));
        g_dropText = true;
        return;
    }

    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (alt) Key(0, 28); else Key(ctrl ? 10 : 13, 0);
        g_dropText = true;
        return;
    case SDLK_ESCAPE:
        if (alt) Key(0, 1); else Key(27, 0);
        g_dropText = true;
        return;
    case SDLK_BACKSPACE:
        if (alt) Key(0, 14); else Key(ctrl ? 127 : 8, 0);
        g_dropText = true;
        return;
    case SDLK_TAB:
        if (alt || ctrl || shift) Key(0, ModifiedScan(15, mods)); else Key(9, 0);
        g_dropText = true;
        return;
    default:
        break;
    }
    if (!ctrl && !alt) return;  // the character follows as text

    if (alt && !ctrl && sym >= 32 && sym < 127) {
        // Alt Gr on many layouts reports Alt: when the key typed a character
        // other than its own, the user typed that character.
        SDL_TextInputEvent text;
        if (PeekText(text) && text.text[0]) {
            const char own = char(sym);
            const char typed = text.text[0];
            if (typed != own && typed != char(std::toupper(uint8_t(own)))) return;
        }
    }
    g_dropText = true;
    if (alt) {
        if (sym >= SDLK_a && sym <= SDLK_z) Key(0, LetterScan(char(sym)));
        else if (sym >= SDLK_1 && sym <= SDLK_9) Key(0, 120 + int(sym - SDLK_1));
        else if (sym == SDLK_0) Key(0, 129);
        else if (sym == SDLK_MINUS) Key(0, 130);
        else if (sym == SDLK_EQUALS) Key(0, 131);
        return;
    }
    // Ctrl chords give the control characters.
    if (sym >= SDLK_a && sym <= SDLK_z) Key(int(sym - SDLK_a) + 1, 0);
    else if (sym == SDLK_LEFTBRACKET) Key(27, 0);
    else if (sym == SDLK_BACKSLASH) Key(28, 0);
    else if (sym == SDLK_RIGHTBRACKET) Key(29, 0);
    else if (sym == SDLK_SPACE) Key(32, 0);
}

// Typed text: each character that the code page holds is one key.
static void TextInput(const char* text) {
    if (g_dropText) {
        g_dropText = false;
        return;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        uint32_t u = *p;
        int extra = u < 0x80 ? 0 : (u & 0xE0) == 0xC0 ? 1 : (u & 0xF0) == 0xE0 ? 2 : (u & 0xF8) == 0xF0 ? 3 : -1;
        ++p;
        if (extra < 0) continue;
        if (extra) u &= 0x3F >> extra;
        bool bad = false;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) { bad = true; break; }
            u = (u << 6) | (*p & 0x3F);
        }
        if (bad) continue;
        const int c = UnicodeToCp1252(u);
        if (c >= 32 && c != 127) Key(c, 0);
    }
}

static void SdlPump() {
    if (!g_videoUp) return;
    bool closeQueued = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            if (!closeQueued) PushEvent(EvKind::Close, 0);
            closeQueued = true;
            break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                if (!closeQueued) PushEvent(EvKind::Close, 0);
                closeQueued = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
                Show();   // placed again for a new size
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Keys released elsewhere never reach us.
                UpdateMods(0);
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture is gone: the screen comes back from the shown picture.
            g_placeStale = true;
            Show();
            break;
        case SDL_MOUSEMOTION:
            if (g_window && ev.motion.windowID == SDL_GetWindowID(g_window)) PointerAt(ev.motion.x, ev.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (g_window && ev.button.windowID == SDL_GetWindowID(g_window))
                Button(ev.button, ev.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_KEYDOWN:
            KeyDown(ev.key);
            break;
        case SDL_KEYUP:
            UpdateMods(ev.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            TextInput(ev.text.text);
            break;
        default:
            break;
        }
    }
}

static void SdlWarp(int32_t x, int32_t y) {
    if (!g_window) return;
    // Only a window the user is working in takes the pointer.
    if (SDL_GetMouseFocus() != g_window && SDL_GetKeyboardFocus() != g_window) return;
    int wx, wy;
    FrameToWindow(std::clamp(x, 0, std::max(g_fbW - 1, 0)), std::clamp(y, 0, std::max(g_fbH - 1, 0)), wx, wy);
    SDL_WarpMouseInWindow(g_window, wx, wy);
}

// Captions are Windows-1252 text; SDL wants UTF-8.
static void SdlCaption(const char* text) {
    if (!g_window) return;
    std::string utf8;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
        const uint32_t u = Cp1252ToUnicode(*p);
        if (u < 0x80) {
            utf8 += char(u);
        } else if (u < 0x800) {
            utf8 += char(0xC0 | (u >> 6));
            utf8 += char(0x80 | (u & 0x3F));
        } else {
            utf8 += char(0xE0 | (u >> 12));
            utf8 += char(0x80 | ((u >> 6) & 0x3F));
            utf8 += char(0x80 | (u & 0x3F));
        }
    }
    SDL_SetWindowTitle(g_window, utf8.empty() ? "Vexalon" : utf8.c_str());
}

static void* SdlWindow() { return g_window; }

static int DepthOf(uint32_t format) {
    const int bits = SDL_BITSPERPIXEL(format);
    return (bits == 8 || bits == 15 || bits == 16) ? bits : 32;
}

static int SdlDepth() {
    const bool wasUp = g_videoUp;
    if (!wasUp && !SdlInit()) return 32;
    SDL_DisplayMode m;
    const int depth = SDL_GetDesktopDisplayMode(0, &m) == 0 ? DepthOf(m.format) : 32;
    if (!wasUp) SdlClose();
    return depth;
}

// Shows what waits, then sleeps to the next frame boundary of the display's
// refresh; the first flush after it is shown at once, in the new refresh.
static void SdlWaitRefresh() {
    SdlShowPending(true);
    using namespace std::chrono;
    const int64_t period = g_window ? g_periodUs : RefreshPeriodUs();
    const int64_t now = NowUs();
    const int64_t next = (now / period + 1) * period;
    std::this_thread::sleep_for(microseconds(next - now));
    g_refreshBegun = true;
}

// SDL keeps the event it waited for in its queue (no event record is given),
// so the next pump takes it in order.
static void SdlWaitInput(int32_t ms) {
    if (!g_videoUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    SDL_WaitEventTimeout(nullptr, ms);
}

const Backend SdlBackend = {
    "sdl", SdlInit, SdlOpen, SdlPresent, SdlClose, SdlPump, SdlWarp, SdlCaption,
    SdlWindow, SdlDepth, SdlWaitRefresh, nullptr, SdlPaletteChanged, SdlShowPending, SdlWaitInput,
};

}  // namespace vg
