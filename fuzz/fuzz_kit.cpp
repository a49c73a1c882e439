// The harnesses' shared set-up.
#include "fuzz/fuzz_kit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"

namespace fkit {

namespace fs = std::filesystem;

namespace {

// Path of this process's folder, empty until Base() makes it; that emptiness is also how Base()
// and RemoveBase() tell whether it exists.
std::string g_base;
// Number of blocks in use once Screen() has set everything up; -1 until then, which turns
// EndInput()'s comparison off.
int g_blocksBefore = -1;

// Block handles run from 1 to MaxBlocks, so entry 0 is not counted.
int BlocksInUse() {
    int n = 0;
    for (int h = 1; h <= MaxBlocks; ++h) n += BlockTable[h].inUse;
    return n;
}

// Runs at process exit; the error code keeps a failed removal from throwing there.
void RemoveBase() {
    std::error_code ec;
    if (!g_base.empty()) fs::remove_all(g_base, ec);
}

const std::string& Base() {
    if (g_base.empty()) {
        // In memory when the system has a memory file system: the readers' files are
        // written at every input, and the configuration's saves are flushed.
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/vxfuzzXXXXXX" : "/tmp/vxfuzzXXXXXX";
        // mkdtemp replaces the X's in place, so the string must be writable and holds the real
        // path afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        g_base = pattern;
        fs::create_directories(g_base + "/in");
        fs::create_directories(g_base + "/keep");
        // Registered after g_base was constructed, so it runs before that string is destroyed.
        std::atexit(RemoveBase);
    }
    return g_base;
}

}  // namespace

std::vector<std::string> Parts(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t at = 0;
    // Stops at 15 splits, so the part added after the loop is at most the 16th and keeps further
    // marks as plain data. With "a", the mark and "b", the mark is found at 1, the search goes on
    // at 13, and the result is "a" and "b". An empty input still gives one empty part, so callers
    // may read parts[0] unasked.
    while (parts.size() < 15) {
        const size_t mark = all.find(PartMark, at);
        if (mark == std::string_view::npos) break;
        parts.emplace_back(all.substr(at, mark - at));
        at = mark + PartMark.size();
    }
    parts.emplace_back(all.substr(at));
    return parts;
}

std::string ScratchFolder() { return Base() + "/in"; }
std::string KeptFolder() { return Base() + "/keep"; }

std::string Windows(const std::string& real) { return W32WindowsPath(real); }

void EmptyScratch() {
    std::error_code ec;
    // Removes the entries but not the folder itself, since Base() makes "in" just once.
    for (const fs::directory_entry& e : fs::directory_iterator(ScratchFolder(), ec)) fs::remove_all(e.path(), ec);
}

std::string Put(const std::string& relative, std::string_view bytes) {
    const fs::path path = fs::path(ScratchFolder()) / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // The unnamed stream closes at the end of this statement, so the bytes are flushed before the
    // path is handed out.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return Windows(path.string());
}

std::string OwnName(std::string_view name) {
    const size_t cut = name.find_last_of("\\/:");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    while (!name.empty() && (name.back() == '\0')) name.remove_suffix(1);
    // NULs at the end were padding and are gone by now; one left inside would cut the name short
    // in a C call, so such a name is refused.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) return "";
    return std::string(name);
}

bool KeepCopy(const std::string& source, const std::string& relative) {
    const fs::path target = fs::path(KeptFolder()) / relative;
    std::error_code ec;
    // An existing target is kept without comparing it to the source.
    if (fs::exists(target, ec)) return true;
    fs::create_directories(target.parent_path(), ec);
    return fs::copy_file(source, target, ec);
}

void Screen() {
    static bool made = false;
    if (made) return;
    made = true;
    ::setenv("VIDGATE_BACKEND", "memory", 1);
    vgmem::Reset();
    if (!SetVideoMode(640, 480, 32, true)) std::abort();
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
    VgSetPointerHandler(MouseEventHandler);
    // The bounds are the last pixel of each axis, not the size.
    SetMouseRange(0, 0, 639, 479);
    SetBevelAmounts(32);
    InitWindowManager();
    SetDesktopArea();
    ControlPainter = PaintControlList;
    LoadWidgetPictures();
    LoadBuiltInSprites();
    SelectFont(1);
    InitClickDispatch();
    InitMessageBoxes();
    InitStatusStrip();
    BuildColorTables();
    InitImageUnit();
    InitCompositor();
    InitEffectHost();
    ImageSlotsAddress = ImageSlots;
    RenderHook = RenderPending;
    // Popups open at once: an animated one waits between its steps.
    MenuAnimation = false;
    ClearScreen(0);
    // Taken last, so blocks the modules above hold for good belong to the baseline. A lasting
    // block allocated after this point would count as left over in EndInput().
    g_blocksBefore = BlocksInUse();
    ImageSlotCursor = 0;
    BlockCursor = 0;
}

void Queue(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) vgmem::RunScriptLine(l);
}

namespace {
// With VXFUZZ_TRACE set, what the input made the editor say, to check a seed does
// what it was made for.
void TraceMessages() {
    // Looked up once, at the first input.
    static const bool trace = std::getenv("VXFUZZ_TRACE") != nullptr;
    if (!trace) return;
    // Has to run before EndInput() closes the windows and empties the queue it prints.
    if (MessageWindow && WindowTable[MessageWindow].InUse) {
        std::string t;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) t += std::string(ControlText(c, LabelTextAt)) + ";";
        std::fprintf(stderr, "message: %s\n", t.c_str());
    }
    for (int i = 1; i <= MessageQueueCount; ++i) std::fprintf(stderr, "queued: %s\n", MessageQueue[i].Str().c_str());
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n))
            std::fprintf(stderr, "image %d: %dx%d, %d layers, view block %d, layer 1 block %d\n", n, Img(n).Width,
                         Img(n).Height, Img(n).LayerCount, Img(n).ViewBlock, Img(n).Layer(1).PixelBlock);
}
}  // namespace

void EndInput() {
    TraceMessages();
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        // Cleared before CloseAllImages(), so that no image counts as having unsaved changes.
        Img(n).Changed = 0;
        DiscardUndo(n);
    }
    CloseAllImages();
    // Each window goes as its close box would close it, so its owner forgets it.
    for (int pass = 0; pass < 2; ++pass)
        for (uint16_t n = 1; n <= MaxWindows; ++n) {
            // Tested anew for each window, because an earlier handler may have closed this one
            // too.
            if (!WindowTable[n].InUse) continue;
            void (*close)() = WindowTable[n].CloseHandler;
            // The handler takes no arguments and learns from this global which window is meant.
            ClosingWindow = n;
            if (close && pass == 0) close();
            // The second pass removes what has no handler or survived it.
            if (WindowTable[n].InUse && pass == 1) {
                // A copy, so the call cannot alter the loop counter.
                uint16_t w = n;
                RemoveWindow(w);
            }
        }
    MessageWindow = 0;
    MessageQueueCount = 0;
    vgmem::Reset();
    while (KeyPressed()) ReadKey();
    MouseButtons = 0;
    while (ClipStackIndex > 1) PopClip();
    // Fewer blocks than before stop the run as well: the input then freed one it did not own.
    if (g_blocksBefore >= 0 && BlocksInUse() != g_blocksBefore) {
        std::fprintf(stderr, "vxfuzz: %d memory blocks in use after the input, %d before it\n", BlocksInUse(),
                     g_blocksBefore);
        std::abort();
    }
    // Every input starts from the same slot and handle, so a finding replays alike.
    ImageSlotCursor = 0;
    BlockCursor = 0;
}

}  // namespace fkit
