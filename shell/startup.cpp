// The program body: module start values, the start-up sequence with the
// display bring-up, the exit sequence, fatal errors and the exit procedure.
#include "shell/startup.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include "gui/click.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/ini.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "effects/effectrun.h"
#include "effects/liveeffects.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "effects/texture.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/clipboard.h"
#include "image/compose.h"
#include "image/animation.h"
#include "image/quickzoom.h"
#include "image/layers.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/colour.h"
#include "paint/brushwin.h"
#include "paint/layerwin.h"
#include "paint/colourwin.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/texttool.h"
#include "paint/toolpal.h"
#include "paint/toolwin.h"
#include "image/view.h"
#include "shell/config.h"
#include "shell/fileio.h"
#include "shell/info.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "shell/recent.h"
#include "shell/tips.h"
#include "win32/win32.h"

PStr<10> BuildDate;
PStr<10> BuildTime;
int32_t VideoSpeed = 0;
uint8_t Exiting = 0;
ShortString DisplayDriverName;
LongString ProgramDirectory;
int CommandLineArguments = 0;
uint16_t RunErrorCode = 0;
uintptr_t RunErrorAddress = 0;

namespace {

bool g_exitProcedureInstalled = false;
bool g_exitProcedureRan = false;
volatile sig_atomic_t g_reporting = 0;   // the exit procedure or a fault report is running

// ---- text building that is safe inside a signal handler (no allocation) ----

struct FixedText {
    char text[1024];
    size_t length = 0;
    void Add(const char* s) {
        while (*s && length + 1 < sizeof text) text[length++] = *s++;
        text[length] = 0;
    }
    void AddDecimal(uint32_t v) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        char out[12];
        for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
        out[n] = 0;
        Add(out);
    }
    // Plain hexadecimal digits, as many as the value needs.
    void AddHex(uint64_t v) {
        static const char hex[] = "0123456789ABCDEF";
        char out[17];
        int n = 0;
        do {
            out[n++] = hex[v & 15];
            v >>= 4;
        } while (v != 0);
        char reversed[17];
        for (int i = 0; i < n; ++i) reversed[i] = out[n - 1 - i];
        reversed[n] = 0;
        Add(reversed);
    }
    // Eight hexadecimal digits as the message has always shown them; an address
    // beyond 32 bits is shown whole rather than cut.
    void AddAddress(uintptr_t v) {
        static const char hex[] = "0123456789ABCDEF";
        int digits = (uint64_t(v) >> 32) != 0 ? 16 : 8;
        char out[17];
        for (int i = 0; i < digits; ++i) out[i] = hex[(uint64_t(v) >> (4 * (digits - 1 - i))) & 15];
        out[digits] = 0;
        Add(out);
    }
};

void FormatRuntimeError(FixedText& t, uint16_t code, uintptr_t address) {
    switch (code) {
    case 200: t.Add("Division by zero."); break;
    case 203: t.Add("Not enough main memory for this program."); break;
    case 204: t.Add("Error while operating with memory."); break;
    case 216:
        t.Add("Segmentation fault at ");
        t.AddAddress(address);
        t.Add("h");
        break;
    default:
        t.Add("System error No.");
        t.AddDecimal(code);
        t.Add(" at address ");
        t.AddAddress(address);
        t.Add("h");
        break;
    }
}

// The error box's text on the standard error and a line of the log, by
// async-signal-safe calls only.
void WritePlainReport(const FixedText& t) {
    const char caption[] = "Error: ";
    ssize_t ignored = write(2, caption, sizeof caption - 1);
    ignored = write(2, t.text, t.length);
    ignored = write(2, "\n", 1);
    int log = open("$debug.log", O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (log >= 0) {
        ignored = write(log, t.text, t.length);
        ignored = write(log, "\r\n", 2);
        close(log);
    }
    (void)ignored;
}

// The variable that hands a fault to a fresh image of the program:
// "code,address,system error", each in hexadecimal.
constexpr char FaultReportVariable[] = "VEXALON_FAULT_REPORT";

// Storage for the fresh image's environment, filled inside the signal handler.
constexpr size_t MaxFaultEnvironment = 4096;
char* g_faultEnvironment[MaxFaultEnvironment + 2];
char g_faultVariable[128];
char g_programPath[4096] = "/proc/self/exe";   // the program file, read while all is well

// A fault the program cannot go on from. Nothing of the faulted process can
// be trusted to show the error box, so the handler replaces the process with
// a fresh image of the program (execve is async-signal-safe; the display goes
// with the old image), which reports the error as every other run-time error
// is reported. Only when that cannot start is the text written here, by hand,
// to the standard error and the log.
extern "C" void FaultHandler(int sig, siginfo_t* info, void*) {
    if (g_reporting) _exit(sig == SIGFPE ? 200 : 216);
    g_reporting = 1;
    uint16_t code = sig == SIGFPE ? 200 : 216;
    const uintptr_t address = info ? uintptr_t(info->si_addr) : 0;
    DWORD systemError = GetLastError();

    FixedText v;
    v.Add(FaultReportVariable);
    v.Add("=");
    v.AddHex(code);
    v.Add(",");
    v.AddHex(address);
    v.Add(",");
    v.AddHex(systemError);
    size_t n = 0;
    std::memcpy(g_faultVariable, v.text, std::min(v.length + 1, sizeof g_faultVariable));
    g_faultVariable[sizeof g_faultVariable - 1] = 0;
    g_faultEnvironment[n++] = g_faultVariable;
    const size_t nameLength = sizeof FaultReportVariable - 1;
    for (char** e = environ; e && *e && n < MaxFaultEnvironment; ++e)
        if (std::strncmp(*e, FaultReportVariable, nameLength) != 0 || (*e)[nameLength] != '=')
            g_faultEnvironment[n++] = *e;
    g_faultEnvironment[n] = nullptr;
    char name[] = "vexalon";
    char* arguments[] = {name, nullptr};
    execve(g_programPath, arguments, g_faultEnvironment);

    FixedText t;
    FormatRuntimeError(t, code, address);
    if (systemError != 0) {
        // The system's text cannot be fetched safely here; its code stands in.
        t.Add("\r\nWindows: error ");
        t.AddDecimal(systemError);
    }
    WritePlainReport(t);
    _exit(code);
}

// The exit procedure for an exit that bypassed EndProgram: the program's
// static objects may already be gone, so the report only goes to the
// standard error and the log, by plain system calls.
void LateExitProcedure() {
    if (!g_exitProcedureInstalled || g_exitProcedureRan) return;
    g_exitProcedureRan = true;
    DWORD systemError = GetLastError();
    if (RunErrorCode == 0 && RunErrorAddress == 0 && systemError == 0) return;
    FixedText t;
    FormatRuntimeError(t, RunErrorCode, RunErrorAddress);
    if (systemError != 0) {
        t.Add("\r\nWindows: error ");
        t.AddDecimal(systemError);
    }
    WritePlainReport(t);
}

void NewHandler() { RunError(203); }

alignas(16) char g_signalStack[1 << 16];

void TestFault();

}  // namespace

// ---------------------------------------------------------------- run-time errors

std::string RuntimeErrorText(uint16_t code, uintptr_t address, uint32_t systemError) {
    FixedText t;
    FormatRuntimeError(t, code, address);
    std::string text(t.text, t.length);
    if (systemError != 0) {
        std::string system = W32ErrorText(systemError);
        if (system.size() > 255) system.resize(255);
        text += "\r\nWindows: " + system;
    }
    return text;
}

void RunError(int code) {
    RunErrorCode = uint16_t(code);
    RunErrorAddress = uintptr_t(__builtin_return_address(0));
    if (g_reporting) _exit(code & 255);
    EndProgram(code & 255);
}

void EndProgram(int exitCode) {
    // The exit procedure runs here, while every module still stands; a plain
    // exit handler would run after the static objects it needs are destroyed.
    if (g_exitProcedureInstalled && !g_exitProcedureRan) {
        g_exitProcedureRan = true;
        ReportRuntimeError();
    }
    std::exit(exitCode);
}

void ReportRuntimeError() {
    if (g_reporting) return;
    DWORD systemError = GetLastError();
    if (RunErrorCode == 0 && RunErrorAddress == 0 && systemError == 0) return;
    g_reporting = 1;
    std::string text = RuntimeErrorText(RunErrorCode, RunErrorAddress, systemError);
    RunErrorAddress = 0;
    FreeAllBlocks();
    CloseDisplay();
    ShowErrorBox(text);
    WriteDebugLog(text);
    g_reporting = 0;
}

void InstallExitProcedure() {
    if (!g_exitProcedureInstalled) {
        g_exitProcedureInstalled = true;
        std::atexit(LateExitProcedure);
    }
    std::set_new_handler(NewHandler);
    MemoryErrorHandler = RunError;
    char path[sizeof g_programPath];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        path[length] = 0;
        std::memcpy(g_programPath, path, size_t(length) + 1);
    }
    stack_t stack{};
    stack.ss_sp = g_signalStack;
    stack.ss_size = sizeof g_signalStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = FaultHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

void ReportHandedOverFault() {
    const char* report = std::getenv(FaultReportVariable);
    if (!report) return;
    unsigned long long code = 0, address = 0, systemError = 0;
    if (std::sscanf(report, "%llx,%llx,%llx", &code, &address, &systemError) != 3 || code > 0xFFFF ||
        systemError > 0xFFFFFFFFull)
        return;
    unsetenv(FaultReportVariable);
    RunErrorCode = uint16_t(code);
    RunErrorAddress = uintptr_t(address);
    SetLastError(DWORD(systemError));
    g_exitProcedureInstalled = true;
    EndProgram(int(code & 255));
}

void FatalError(std::string_view text) {
    ShortString t(text);
    CloseDisplay();
    ShowErrorBox(t.View());
    WriteDebugLog(t.View());
    EndProgram(1);
}

// ---------------------------------------------------------------- start values

void InitProgramDirectory() {
    std::string dir = W32ProgramDirectory();
    if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
    ProgramDirectory.Set(dir);
}

void InitApplicationState() {
    Exiting = 0;
    RenderHook = nullptr;
    PendingRedrawProc = RedrawPendingImage;
    // The other start values of the application module come with the Parts
    // that own them: the clock minute 60, no tool, message or text-viewer
    // window open, ActiveImage, ActiveLayer, CurrentTool, the Tool options page
    // and ActiveBrushFX 0, ImageStateChanged and the message queue empty, the
    // settings and Quick Zoom pages 1, the grid settings, the gradient type 2,
    // the percentage slider 100, no busy marker, no synchronous preview, no
    // image waiting for its redraw after a popup.
}

bool IsDisplayPresent() { return VgDisplayAvailable(); }
bool MousePresent() { return VgHasPointer(); }

// ---------------------------------------------------------------- configuration and bring-up

void LoadConfiguration() {
    if (CommandLineArguments > 0) FatalError("For now command line is not supported.");
    if (!LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI")) FatalError("Error loading configuration from VEXAL.INI");
    ReadConfigurationKeys();

    // 1. Resolution.
    if (!(XResolution == -1 && YResolution == -1) && (XResolution < 320 || YResolution < 200))
        FatalError("I will need higher resolution to work with.");
    // 2..4. Display and pointing device.
    if (!IsDisplayPresent()) FatalError("Your videocard probably does not support VESA standard.");
    DisplayDriverName = "Windows native driver";
    if (!MousePresent()) FatalError("This program requires mouse.");
    // 5. Font; pointer speeds and refresh rate are kept only.
    SelectFont(1);
    ReadPointerAndRefreshKeys();
    // 6. The mode.
    if (!SetVideoMode(XResolution, YResolution, BitsPerPixel, FullScreen))
        FatalError("Error while initializing selected video mode. Please edit VEXAL.INI file.");
    // 7.
    SetMainWindowIcon();
    SetMainWindowTitle("Orvenstad Vexalon");
    // 8. Colour conversion for the whole run.
    if (RealTimeDithering) {
        ActiveMakeColor = MakeDitheredColor;
        ActiveRgbRunToScreen = RgbRunToScreenDithered;
    } else {
        ActiveMakeColor = MakeColor;
        ActiveRgbRunToScreen = RgbRunToScreen;
    }
    // 9. The ten pointer pictures.
    LoadPointerPictures();
    // 10. Frame buffer, a black screen, the palette.
    MapFrameBuffer();
    ClearScreen(0);
    FlushScreen();
    LoadPaletteFile();
    // 11. The arrow pictures the pointer; the desktop is 0, 19, ScreenMaxX, ScreenMaxY - 17.
    CurrentPointerSprite = ArrowPointer;
    PointerHotspotX = 0;
    PointerHotspotY = 0;
    SetDesktopArea();
    // 12. Pointer events, over the whole screen.
    VgSetPointerHandler(MouseEventHandler);
    SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
    // 13. The painting colours.
    ReadColorKeys();
    ForegroundColor = {ActiveColor.r, ActiveColor.g, ActiveColor.b};
    BackgroundColor = {ActiveBackgroundColor.r, ActiveBackgroundColor.g, ActiveBackgroundColor.b};
    // 14. Skin colour defaults, until a skin is applied.
    SkinBackgroundColor = MakeColor(63, 63, 63);
    DesktopColor = MakeColor(191, 191, 191);
    Window_Color = Button_Color = Menu_Color = DesktopColor;
    TextColor = MakeColor(0, 0, 63);
    Window_TextColor = Button_TextColor = Menu_TextColor = TextColor;
    // 15.
    ReadImageMoveValue();
    // 16. Shading amounts by depth (80, 40, 20 at 8 bits, else 60, 30, 15).
    SetBevelAmounts(ScreenBitsPerPixel);
    // 17. The desktop colour, the menu-bar picture and the menu bar.
    ClearScreen(SkinBackgroundColor);
    LoadBuiltInSprite(MenuBarPictureData, MenuBarPicture);
    LoadStripPictures();
    DrawMenuBar();
    // 18. The store is empty while the editor runs.
    ClearIniFile();
    // 19. A heap that cannot supply the test amount ends the program (203).
    InitMemoryEngine(MaxMemoryUse);
    // 20. The built-in pictures; the skin textures wait for ApplySkin. (The
    //     icons of windows, tools and menus come with the Parts that draw them.)
    LoadBuiltInSprites();
    BackgroundTexture = Window_Texture = Button_Texture = Menu_Texture = nullptr;
}

// ---------------------------------------------------------------- start-up and exit

void MeasureVideoSpeed() {
    SetStatusText("Initializing...");
    int32_t t0 = GetTicks();
    int32_t count = 0;
    do {
        FlushScreen();
        ++count;
    } while (GetTicks() - t0 <= 46);
    VideoSpeed = int32_t(std::nearbyint(count / 2.5));
    ResetStatusText();
}

void ExitSequence() {
    Exiting = 1;
    // Errors that start-up and the session's own probes left behind (an absent
    // optional file, the end of a directory listing) are not the exit's concern;
    // an error while the exit saves the settings is still reported.
    SetLastError(0);
    CloseAllImages();
    // An image whose save was asked for and failed is still open: the exit stops
    // and the editor goes on with it.
    for (int n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n)) {
            Exiting = 0;
            return;
        }
    ActiveColor = {ColorByte(ForegroundColor.Red), ColorByte(ForegroundColor.Green), ColorByte(ForegroundColor.Blue)};
    ActiveBackgroundColor = {ColorByte(BackgroundColor.Red), ColorByte(BackgroundColor.Green),
                             ColorByte(BackgroundColor.Blue)};
    SaveConfiguration();
    // The resource lists live until here; their records are freed with the
    // rest of the program's memory.
    FreePatterns();
    FreeBrushes();
    FreeGradients();
    FreeFontNames();
    // So are the control lists of the windows still open.
    for (uint16_t n = 1; n <= MaxWindows; ++n) FreeControlList(n);
    CloseDisplay();
    // The windows still open give back their control lists.
    for (uint16_t n = 1; n <= MaxWindows; ++n) FreeControlList(n);
    FreeAllBlocks();
    EndProgram(0);
}

namespace {

// A hidden way for the tests to raise the faults that the exit procedure
// reports: VEXALON_TEST_FAULT=200 divides by zero, 216 touches a bad address;
// a ",N" after either leaves N as the system's last error code first.
__attribute__((no_sanitize("address", "undefined"), noinline)) void TestFault() {
    const char* value = std::getenv("VEXALON_TEST_FAULT");
    if (!value) return;
    std::string fault(value);
    const size_t comma = fault.find(',');
    if (comma != std::string::npos) {
        SetLastError(DWORD(std::strtoul(fault.c_str() + comma + 1, nullptr, 10)));
        fault.resize(comma);
    }
    if (fault == "200") {
        volatile int zero = 0, seven = 7;
        volatile int result = seven / zero;
        (void)result;
    } else if (fault == "216") {
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(uintptr_t(address)) = 1;
    }
}

}  // namespace

void OpenSavedToolWindows() {
    // Brushes, colour, Gradients, Layer, Animation, Tool options, colour picker by
    // their saved visibility; the Tools window always; Quick Zoom, then the tip.
    if (BrushWindowPosition.visible) OpenBrushWindow();
    if (ColorWindowPosition.visible) OpenColorWindow();
    if (GradientWindowPosition.visible) OpenGradientWindow();
    if (LayerWindowPosition.visible) OpenLayerWindow();
    if (AnimationWindowPosition.visible) ShowAnimationWindow();
    if (ToolSetupWindowPosition.visible) ShowToolOptions();
    if (PickerWindowPosition.visible) OpenPickerWindow();
    OpenToolPalette();
    if (ZoomWindowRectangle.visible) ShowQuickZoom();
    if (ShowTipsOnStartup) ShowTipOfTheDay();
}

void MainProgram() {
    // 1.
    InstallExitProcedure();
    // 2. The image table for the plug-in record; the image core reports layer and
    //    selection changes through its hook.
    ImageSlotsAddress = ImageSlots;
    ImageStateHook = [] { ImageStateChanged = 1; };
    ActiveImageHook = [] { return ActiveImage; };
    UndoBytesHook = UndoBytes;
    ClipboardBytesHook = [] {
        return ClipboardBuffer.HasData ? int64_t(ClipboardBuffer.Width) * ClipboardBuffer.Height * 5 : int64_t(0);
    };
    ImageWindowMouse = ImageMousePress;
    TextToolProc = RunTextTool;
    InitBrushWindow();   // with the custom brush's generator, before the brushes load
    PaintForegroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) {
        r = ColorByte(ForegroundColor.Red), g = ColorByte(ForegroundColor.Green), b = ColorByte(ForegroundColor.Blue);
    };
    PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) {
        r = ColorByte(BackgroundColor.Red), g = ColorByte(BackgroundColor.Green), b = ColorByte(BackgroundColor.Blue);
    };
    // 3.
    BuildDate = "1999/09/16";
    BuildTime = "09:28:05";
    // 4. LastDesktopClick := (0, 0): with the main poll loop.
    // 5.
    LoadConfiguration();
    TestFault();
    // 6.
    LayoutMenuBar();
    RedrawScreen();
    // 7.
    MeasureVideoSpeed();
    // 8.
    LoadBrushes();
    LoadGradients();
    LoadPatterns();
    LoadFontNames();
    // 9.
    BuildColorTables();
    // 10.
    ListSkins();
    // 11.
    ScanPlugins();
    InitFileIO();
    InitRecentFiles();
    // 12.
    ApplySkin();
    // 13.
    OpenSavedToolWindows();
    // 14. The idle hook steps running effects, then the compositor renders.
    RenderHook = RenderPending;
    InitEffectHost();
    InitLiveEffects();
    TextureImageHook = [] { return uint16_t(ActiveImage); };
    IdleHook = StepEffects;
    // 15. The arrow.
    SetPointerShape(1);
    // 16.
    MainLoop();
}
