// The memory backend: no window; the frame buffer lives in memory, input comes
// from a queue filled by tests (vgmem.h) or by an event script (VIDGATE_SCRIPT).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <png.h>
#include <thread>
#include "vg_internal.h"
#include "vgmem.h"

namespace vg {

// Keeps a copy of the screen's pixels that, while a mode is open, changes only where MemPresent is
// called, so drawn and shown pixels can be compared. Input takes one path: script lines and the
// vgmem calls both append events to the queue in State, and MemPump adds script lines until a wait
// holds it back. MemOpenMode has to size the copy before MemPresent writes rows into it; MemClose
// empties it again.
static std::vector<uint32_t> g_shown;   // what the screen shows, 0x00RRGGBB
static int g_shownW = 0, g_shownH = 0;
// Counts MemPresent calls since the last vgmem::Reset; opening or closing a mode leaves it as it
// is.
static int g_presents = 0;
static std::vector<std::string> g_script;  // event-script lines not yet queued
static size_t g_scriptPos = 0;
static bool g_scriptLoaded = false;

void MemoryShownPixels(std::vector<uint32_t>& out) {
    // Replaces whatever the caller had in out; after MemClose both sizes are zero and out comes
    // back empty.
    out.assign(size_t(g_shownW) * g_shownH, 0);
    std::copy(g_shown.begin(), g_shown.end(), out.begin());
}

// Reads the script that VIDGATE_SCRIPT names, once per file: opening the
// gateway again with the same script does not replay it.
static void LoadScript() {
    static std::string loadedName;
    const char* file = std::getenv("VIDGATE_SCRIPT");
    const std::string name = file ? file : "";
    // The position outlives a close, so a half-read script goes on where it stopped. A changed
    // name, or the variable being unset, drops the old lines.
    if (g_scriptLoaded && name == loadedName) return;
    g_scriptLoaded = true;
    loadedName = name;
    g_script.clear();
    g_scriptPos = 0;
    if (name.empty()) return;
    // A file that cannot be opened gives no lines, and MemInit still succeeds.
    std::ifstream in(name);
    std::string line;
    // A script is a short list of lines; a runaway file is cut off.
    while (g_script.size() < 100000 && std::getline(in, line)) g_script.push_back(line);
}

static bool MemInit() {
    LoadScript();
    return true;
}

// Only when both sizes are -1 is one chosen here and handed back through the references. Depth and
// full screen are ignored, because the shown copy has one pixel format.
static bool MemOpenMode(int32_t& w, int32_t& h, int32_t, bool) {
    if (w == -1 && h == -1) {
        w = 800;
        h = 600;
        if (const char* size = std::getenv("VIDGATE_SIZE")) {
            int sw = 0, sh = 0;
            // Both numbers must parse and lie in 1 to 16384, so "1024x768" is taken while "0x600"
            // leaves 800 by 600.
            if (std::sscanf(size, "%dx%d", &sw, &sh) == 2 && sw >= 1 && sh >= 1 && sw <= 16384 && sh <= 16384) {
                w = sw;
                h = sh;
            }
        }
    }
    g_shownW = w;
    g_shownH = h;
    g_shown.assign(size_t(w) * h, 0);
    return true;
}

// The corners are inclusive: x1 = 0 and x2 = 9 copy ten pixels. The rectangle has to lie inside
// the open mode, since it is not clipped to the shown copy.
static void MemPresent(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ++g_presents;
    const State& s = S();
    for (int y = y1; y <= y2; ++y) {
        uint32_t* shown = g_shown.data() + size_t(y) * g_shownW;
        int x = x1;
        // 32-bit rows inside the frame are copied without the colour mapping of each pixel.
        if (s.modeOpen && s.bpp == 32 && y >= 0 && y < s.height && x1 >= 0 && x2 < s.width) {
            // Rows are rowLength pixels apart, whatever the width: with a row length of 10, pixel
            // (3, 2) starts at byte (20 + 3) * 4 = 92.
            const uint8_t* p = s.frame.data() + (size_t(y) * s.rowLength + size_t(x1)) * 4;
            for (; x <= x2; ++x, p += 4) {
                uint32_t v;
                // The copy needs no alignment of the frame bytes; the mask then drops the top
                // byte, so 0xFF102030 is stored as 0x102030.
                std::memcpy(&v, p, 4);
                shown[x] = v & 0xFFFFFF;
            }
        }
        // After the fast path x is already x2 + 1 and nothing is left to do; otherwise the whole
        // row is mapped here.
        for (; x <= x2; ++x) shown[x] = FramePixelRgb(x, y);
    }
}

static void MemClose() {
    g_shown.clear();
    g_shownW = g_shownH = 0;
}

// Queues script lines until one that waits; the core holds back later events
// while a wait runs.
static void MemPump() {
    State& s = S();
    while (g_scriptPos < g_script.size()) {
        // A wait just read from the script is the newest event, so looking at the back is enough
        // to stop there.
        if (!s.queue.empty() && s.queue.back().kind == EvKind::Wait) break;
        if (s.waitUntil) {
            // The signed 32-bit difference survives a clock wrap: at 0xFFFFFFFB with the end at 5
            // it is -10, still waiting. Zero in waitUntil means no wait.
            if (int32_t(NowMs() - s.waitUntil) < 0) break;
            s.waitUntil = 0;  // the wait is over: read on
        }
        // The result is ignored, so a line that does not parse is passed over and the script goes
        // on.
        vgmem::RunScriptLine(g_script[g_scriptPos++]);
    }
}

static void MemWarp(int32_t, int32_t) {}
static void MemCaption(const char*) {}
static void* MemWindow() { return nullptr; }

static int MemDesktopDepth() {
    if (const char* d = std::getenv("VIDGATE_DEPTH")) {
        int v = std::atoi(d);
        if (v == 8 || v == 15 || v == 16 || v == 24 || v == 32) return v;
    }
    return 32;
}

static void MemWaitRefresh() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Entries are matched by position. The last three, which SdlBackend fills for palette changes,
// pending shows and input waits, stay null here.
const Backend MemoryBackend = {
    "memory", MemInit, MemOpenMode, MemPresent, MemClose, MemPump, MemWarp, MemCaption,
    // Only the script brings input, and the core knows when its wait ends.
    MemWindow, MemDesktopDepth, MemWaitRefresh, nullptr, nullptr, nullptr, nullptr,
};

// ---- keys ----

void QueueKey(int ascii, int scan, int mods) {
    State& s = S();
    Event e; e.kind = EvKind::Key;
    e.a = ascii;
    e.b = scan;
    e.mods = mods;
    s.queue.push_back(e);
    // The second event releases the modifiers after the key: Ctrl+A queues key 1 with mods 1, then
    // modifiers 0. A plain key queues one event.
    Event up; up.kind = EvKind::Modifiers;
    up.a = 0;
    if (mods) s.queue.push_back(up);
}

// Queues no release: the SDL backend reports modifiers by their own events, and clearing them here
// would let go of a Ctrl still held down.
void QueueKeyHeld(int ascii, int scan, int mods) {
    Event e; e.kind = EvKind::Key;
    e.a = ascii;
    e.b = scan;
    e.mods = mods;
    S().queue.push_back(e);
}


// Key names and prefixes ignore case, but a single character keeps it: "a" gives 97, "A" gives 65.
// When the result is false, mods may still hold the prefixes read.
bool ParseKeyName(const std::string& spec, int& ascii, int& scan, int& mods) {
    ascii = scan = mods = 0;
    std::string name = spec;
    for (;;) {
        std::string low = name;
        for (auto& c : low) c = char(std::tolower(uint8_t(c)));
        // The size tests leave at least one character behind a prefix, so "shift++" is Shift with
        // the key "+". Prefixes may come in any order.
        if (low.size() > 5 && low.compare(0, 5, "ctrl+") == 0) { mods |= 1; name = name.substr(5); continue; }
        if (low.size() > 4 && low.compare(0, 4, "alt+") == 0) { mods |= 2; name = name.substr(4); continue; }
        if (low.size() > 6 && low.compare(0, 6, "shift+") == 0) { mods |= 8; name = name.substr(6); continue; }
        break;
    }
    std::string low = name;
    for (auto& c : low) c = char(std::tolower(uint8_t(c)));
    struct Named { const char* n; int ascii, scan; };
    static const Named kNamed[] = {
        {"enter", 13, 0}, {"return", 13, 0}, {"escape", 27, 0}, {"esc", 27, 0},
        {"backspace", 8, 0}, {"tab", 9, 0}, {"space", 32, 0},
        {"up", 0, 72}, {"down", 0, 80}, {"left", 0, 75}, {"right", 0, 77},
        {"home", 0, 71}, {"end", 0, 79}, {"pageup", 0, 73}, {"pgup", 0, 73},
        {"pagedown", 0, 81}, {"pgdn", 0, 81}, {"insert", 0, 82}, {"delete", 0, 83},
        {"f1", 0, 59}, {"f2", 0, 60}, {"f3", 0, 61}, {"f4", 0, 62}, {"f5", 0, 63},
        {"f6", 0, 64}, {"f7", 0, 65}, {"f8", 0, 66}, {"f9", 0, 67}, {"f10", 0, 68},
        {"f11", 0, 133}, {"f12", 0, 134},
    };
    for (const Named& n : kNamed) {
        if (low == n.n) {
            ascii = n.ascii;
            scan = n.scan;
            // This comes before the next test so that Shift+Tab, now a scan code, goes through
            // ModifiedScan too.
            if (ascii == 9 && (mods & 8)) { ascii = 0; scan = 15; }  // Shift+Tab
            if (ascii == 0) scan = ModifiedScan(scan, mods);
            return true;
        }
    }
    if (name.size() != 1) return false;
    unsigned char c = uint8_t(name[0]);
    // Alt is tested before Ctrl, so a letter with both counts as an Alt chord.
    if (mods & 2) {  // Alt+key: 0 and the key's scan code
        if (std::isalpha(c)) { ascii = 0; scan = LetterScan(char(std::tolower(c))); return true; }
        // Zero follows nine: Alt+1 gives 120, Alt+9 gives 128 and Alt+0 gives 129, the codes
        // KeyDown in the SDL backend uses.
        if (std::isdigit(c)) { ascii = 0; scan = 120 + (c == '0' ? 9 : c - '1'); return true; }
        return false;
    }
    if (mods & 1) {
        // Letters become control characters: "ctrl+c" gives 99 - 97 + 1 = 3.
        if (std::isalpha(c)) { ascii = std::tolower(c) - 'a' + 1; return true; }
        return false;
    }
    // Only letters change with Shift; "shift+1" still gives 49.
    if ((mods & 8) && std::isalpha(c)) c = uint8_t(std::toupper(c));
    ascii = c;
    return true;
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int w, int h) {
    if (w <= 0 || h <= 0 || rgb.size() < size_t(w) * h) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failed write below also cleans up
    // here. The null tests come first because png_jmpbuf needs a valid struct.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t v = rgb[size_t(y) * w + x];
            row[x * 3] = uint8_t(v >> 16);
            row[x * 3 + 1] = uint8_t(v >> 8);
            row[x * 3 + 2] = uint8_t(v);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only now.
    return std::fclose(f) == 0;
}

}  // namespace vg

// ---- test interface ----
namespace vgmem {
using namespace vg;

static void Push(EvKind k, int a = 0, int b = 0) {
    Event e;
    e.kind = k;
    e.a = a;
    e.b = b;
    S().queue.push_back(e);
}

// The buttons as they will be once the queue is handed on.
static int QueuedButtons() {
    int b = S().buttons;
    // Each Buttons event holds the whole mask, so the last one wins. Without this scan, pressing
    // right while the left press is still queued would drop left.
    for (const Event& e : S().queue)
        if (e.kind == EvKind::Buttons) b = e.a;
    return b;
}

// Leaves the open mode, the shown pixels and the script position alone, so script lines not yet
// run still count in Pending.
void Reset() {
    State& s = S();
    s.queue.clear();
    s.keys.clear();
    s.buttons = 0;
    s.modifiers = 0;
    s.pointerX = s.pointerY = 0;
    s.waitUntil = 0;
    s.closeRequested = false;
    s.rangeX1 = s.rangeY1 = 0;
    s.rangeX2 = s.rangeY2 = -1;
    g_presents = 0;
}
void Move(int x, int y) { Push(EvKind::Move, x, y); }
void Press(int button) { Push(EvKind::Buttons, QueuedButtons() | button); }
void Release(int button) { Push(EvKind::Buttons, QueuedButtons() & ~button); }
void Click(int button, int x, int y) {
    Move(x, y);
    Press(button);
    // Release works out its mask from the press just queued, so the order matters.
    Release(button);
}
void Key(int ascii, int scan, int mods) { QueueKey(ascii, scan, mods); }
bool KeyByName(const std::string& name) {
    int a, sc, m;
    if (!ParseKeyName(name, a, sc, m)) return false;
    QueueKey(a, sc, m);
    return true;
}
void Type(const std::string& text) {
    // One key for each byte, with no decoding: a two-byte UTF-8 character becomes two keys.
    for (unsigned char c : text) QueueKey(c, 0, 0);
}
void Modifiers(int mods) { Push(EvKind::Modifiers, mods); }
// Script lines count as they stand, blank lines and comments included, until MemPump has passed
// them.
size_t Pending() { return S().queue.size() + (g_scriptPos < g_script.size() ? g_script.size() - g_scriptPos : 0); }
void Close() { Push(EvKind::Close); }

uint32_t ShownPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= g_shownW || y >= g_shownH) return 0;
    return g_shown[size_t(y) * g_shownW + x];
}
uint32_t FramePixel(int x, int y) { return FramePixelRgb(x, y); }
int Width() { return S().modeOpen ? S().width : 0; }
int Height() { return S().modeOpen ? S().height : 0; }
int Depth() { return S().modeOpen ? S().bpp : 0; }
int PresentCount() { return g_presents; }

// With shown set, the picture holds only what was presented; otherwise it comes from the frame
// buffer, with drawing not yet presented.
bool SavePng(const std::string& path, bool shown) {
    State& s = S();
    if (!s.modeOpen) return false;
    std::vector<uint32_t> px(size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            px[size_t(y) * s.width + x] = shown ? ShownPixel(x, y) : FramePixelRgb(x, y);
    return WritePng(path, px, s.width, s.height);
}

// One line of an event script: move X Y, down|up left|right, click left|right X Y,
// key NAME, type TEXT, wait MS, shot FILE.png. Blank lines and # comments are skipped.
bool RunScriptLine(const std::string& raw) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') return true;
    line = line.substr(start);
    // Only the first space separates: "type  a" types a space and then "a", while trailing spaces
    // are already gone.
    size_t sp = line.find(' ');
    std::string cmd = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    // Any word that does not begin with "right" means the left button, even a missing one.
    auto button = [](const std::string& w) { return w.rfind("right", 0) == 0 ? ButtonRight : ButtonLeft; };
    if (cmd == "move") {
        int x, y;
        if (std::sscanf(rest.c_str(), "%d %d", &x, &y) != 2) return false;
        Move(x, y);
    } else if (cmd == "down") {
        Press(button(rest));
    } else if (cmd == "up") {
        Release(button(rest));
    } else if (cmd == "click") {
        char which[16] = {};
        int x, y;
        // The width 15 leaves room for the closing zero in which. Nothing is queued unless all
        // three values parse.
        if (std::sscanf(rest.c_str(), "%15s %d %d", which, &x, &y) != 3) return false;
        Click(button(which), x, y);
    } else if (cmd == "key") {
        return KeyByName(rest);
    } else if (cmd == "type") {
        Type(rest);
    } else if (cmd == "wait") {
        // Nothing sleeps here; the wait is queued behind earlier events. Text that is no number
        // gives 0.
        Push(EvKind::Wait, std::atoi(rest.c_str()));
    } else if (cmd == "shot") {
        // The shot travels through the queue to keep its place among the input events; the file
        // name may contain spaces.
        Event e; e.kind = EvKind::Shot;
        e.text = rest;
        S().queue.push_back(e);
    } else {
        return false;
    }
    return true;
}

}  // namespace vgmem
