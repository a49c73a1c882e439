// Message boxes, beeps, the program window (icon, minimise, depth), the Windows
// directory and the clipboard.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "vidgate/vidgate.h"
#include "win32/w32_internal.h"

namespace {

unsigned g_beeps = 0;
bool g_clipboardOpen = false;
HWND g_clipboardOwner = nullptr;
uintptr_t g_classIcon = 0;
uint8_t g_screenDc = 0;   // the one device context handed out

constexpr int IconSide = 32;
struct Icon {
    uint8_t rgba[IconSide * IconSide * 4];
};
Icon g_programIcon;
bool g_iconDrawn = false;

void Put(Icon& icon, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    if (x < 0 || y < 0 || x >= IconSide || y >= IconSide) return;
    uint8_t* p = &icon.rgba[(y * IconSide + x) * 4];
    p[0] = r; p[1] = g; p[2] = b; p[3] = a;
}

// The program's icon: a rounded tile shading from deep blue to violet, a white V
// and three paint dots.
void DrawProgramIcon(Icon& icon) {
    std::memset(icon.rgba, 0, sizeof icon.rgba);
    for (int y = 0; y < IconSide; ++y) {
        for (int x = 0; x < IconSide; ++x) {
            int dx = x < 4 ? 4 - x : x > 27 ? x - 27 : 0;
            int dy = y < 4 ? 4 - y : y > 27 ? y - 27 : 0;
            if (dx * dx + dy * dy > 17) continue;   // rounded corners
            bool edge = x == 0 || y == 0 || x == 31 || y == 31 || dx * dx + dy * dy > 10;
            int t = x + y;
            uint8_t r = uint8_t(30 + t * 2), g = uint8_t(40 + t), b = uint8_t(150 + t);
            if (edge) Put(icon, x, y, uint8_t(r / 2), uint8_t(g / 2), uint8_t(b / 2));
            else Put(icon, x, y, r, g, b);
        }
    }
    for (int y = 6; y <= 24; ++y) {
        // Two strokes meeting at the bottom: x = 7 + (y - 6) / 2 and its mirror.
        int off = (y - 6) * 9 / 18;
        for (int w = 0; w < 4; ++w) {
            Put(icon, 6 + off + w, y, 255, 255, 255);
            Put(icon, 25 - off - w, y, 255, 255, 255);
        }
    }
    const uint8_t dots[3][3] = {{230, 40, 40}, {250, 200, 30}, {40, 190, 80}};
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                Put(icon, 9 + i * 6 + x, 26 + y, dots[i][0], dots[i][1], dots[i][2]);
}

bool IsProgramWindow(HWND window) {
    return window != nullptr && window == VgSdlWindow();
}

// Asks the owner of the X clipboard, on the display the program window lives on,
// which formats it offers, and whether one of them is a picture. The answer comes
// as an event on our own window; a quarter of a second without one is a "no".
bool ClipboardHoldsImage(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Window own = info.info.x11.window;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom property = XInternAtom(display, "VEXALON_CLIPBOARD_TARGETS", False);
    if (XGetSelectionOwner(display, clipboard) == None) return false;
    XDeleteProperty(display, own, property);
    XConvertSelection(display, clipboard, targets, property, own, CurrentTime);
    XFlush(display);
    XEvent event;
    bool answered = false;
    for (int waited = 0; waited < 250 && !answered; ++waited) {
        if (XCheckTypedWindowEvent(display, own, SelectionNotify, &event) &&
            event.xselection.selection == clipboard) {
            answered = true;
            break;
        }
        usleep(1000);
    }
    if (!answered || event.xselection.property == None) return false;
    Atom type = None;
    int bits = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool image = false;
    if (XGetWindowProperty(display, own, property, 0, 1024, True, AnyPropertyType, &type, &bits, &count, &after,
                           &data) == Success &&
        data && bits == 32) {
        const Atom* list = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !image; ++i) {
            char* name = XGetAtomName(display, list[i]);
            if (name) {
                image = std::strncmp(name, "image/", 6) == 0 || std::strcmp(name, "PIXMAP") == 0 ||
                        std::strcmp(name, "BITMAP") == 0;
                XFree(name);
            }
        }
    }
    if (data) XFree(data);
    return image;
}

bool DisplayPresent() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::string HostWindowsDirectory() {
    const char* env = std::getenv("VEXALON_WINDIR");
    if (env && *env) {
        std::string v = env;
        // Either a real path or one in Windows form.
        bool windowsForm = (v.size() >= 2 && v[1] == ':') || v.find('\\') != std::string::npos;
        return windowsForm ? W32HostPath(v) : v;
    }
    return "/usr/share/vexalon/windows";
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "Error";
    if (!VgIsMemoryBackend() && DisplayPresent()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        UINT icon = type & 0xF0;
        if (icon == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        else if (icon == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        SDL_Window* parent = IsProgramWindow(owner) ? static_cast<SDL_Window*>(owner) : nullptr;
        VgShowPending();   // the box waits for the user: the program's screen is whole behind it
        if (SDL_ShowSimpleMessageBox(flags, c, t, parent) == 0) return IDOK;
    }
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    return IDOK;
}

BOOL MessageBeep(UINT) {
    ++g_beeps;
    if (isatty(STDERR_FILENO)) {
        ssize_t r = write(STDERR_FILENO, "\a", 1);
        (void)r;
    }
    return 1;
}

unsigned W32BeepCount() { return g_beeps; }

HICON LoadIconA(HINSTANCE, const char* name) {
    if (reinterpret_cast<uintptr_t>(name) >= 0x10000 && std::strcmp(name, "VEXALON_ICON") == 0) {
        if (!g_iconDrawn) {
            DrawProgramIcon(g_programIcon);
            g_iconDrawn = true;
        }
        return &g_programIcon;
    }
    w32::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

uintptr_t SetClassLongA(HWND window, int index, uintptr_t value) {
    if (!IsProgramWindow(window)) {
        w32::SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (index != GCL_HICON) {
        w32::SetError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (value != 0 && value != reinterpret_cast<uintptr_t>(&g_programIcon)) {
        w32::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    uintptr_t previous = g_classIcon;
    g_classIcon = value;
    if (value && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(g_programIcon.rgba, IconSide, IconSide, 32,
                                                               IconSide * 4, SDL_PIXELFORMAT_RGBA32);
        if (surf) {
            SDL_SetWindowIcon(static_cast<SDL_Window*>(window), surf);
            SDL_FreeSurface(surf);
        }
    }
    if (previous == 0) w32::SetError(ERROR_SUCCESS);   // 0 is also a real previous value
    return previous;
}

const uint8_t* W32IconPixels(HICON icon) {
    return icon == &g_programIcon && g_iconDrawn ? g_programIcon.rgba : nullptr;
}

BOOL ShowWindow(HWND window, int command) {
    if (!IsProgramWindow(window) || !SDL_WasInit(SDL_INIT_VIDEO)) {
        w32::SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SDL_Window* w = static_cast<SDL_Window*>(window);
    BOOL wasVisible = (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) ? 1 : 0;
    if (command == SW_MINIMIZE) SDL_MinimizeWindow(w);
    else if (command == SW_RESTORE) SDL_RestoreWindow(w);
    return wasVisible;
}

HDC GetDC(HWND) { return &g_screenDc; }

int ReleaseDC(HWND, HDC dc) { return dc == &g_screenDc ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (dc != &g_screenDc) return 0;
    return index == BITSPIXEL ? VgDesktopDepth() : 0;
}

UINT GetWindowsDirectoryA(char* buffer, UINT size) {
    std::string w = W32WindowsPath(HostWindowsDirectory());
    if (!buffer || size <= w.size()) return UINT(w.size() + 1);
    std::memcpy(buffer, w.c_str(), w.size() + 1);
    return UINT(w.size());
}

BOOL OpenClipboard(HWND owner) {
    g_clipboardOpen = true;
    g_clipboardOwner = owner;
    return 1;
}

HANDLE GetClipboardData(UINT format) {
    if (!g_clipboardOpen) {
        w32::SetError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Only the question is answered: whether the X clipboard of the program window's
    // display offers a picture. No data is taken over, so the handle refers to nothing
    // that can be read; it only says "there is one".
    if (format != CF_DIB || !IsProgramWindow(g_clipboardOwner)) return nullptr;
    static uint8_t g_present = 0;
    return ClipboardHoldsImage(static_cast<SDL_Window*>(g_clipboardOwner)) ? &g_present : nullptr;
}

BOOL CloseClipboard() {
    g_clipboardOpen = false;
    g_clipboardOwner = nullptr;
    return 1;
}
