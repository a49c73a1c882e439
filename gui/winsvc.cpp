// Windows services: thin wrappers over the Win32 layer and the gateway's queries.
#include "gui/winsvc.h"
#include <cstring>
#include <string>
#include "gui/vg.h"

// Wraps single Win32 calls and the gateway's VgQuery so that the rest of the program sees short
// strings, plain numbers and handles. InitWindowsServices runs first: it fills the three globals
// below, and SetPointerShape later uses PenPointer. Calls that need the program window ask
// GetVidgateWindow each time instead of keeping the handle. Failures come back as -1, false, null
// or an empty string.
ShortString WindowsDirectory;
HCURSOR PenPointer = nullptr;
ShortString ExplorerPath;

namespace {
// Texts handed to Win32 are zero-terminated copies of at most a short string.
std::string Zero(std::string_view text) {
    // A 300-character text keeps its first 255; c_str() of the result then supplies the closing
    // zero that a string_view need not have.
    return std::string(text.substr(0, 255));
}
}  // namespace

// The directory comes first because both the pen file and ExplorerPath are formed from it.
void InitWindowsServices() {
    char buf[256] = {};
    GetWindowsDirectoryA(buf, sizeof buf);
    // Forces an end inside buf, so strlen cannot run past it even when the path did not fit.
    buf[sizeof buf - 1] = 0;
    WindowsDirectory.Set(std::string_view(buf, std::strlen(buf)));
    std::string pen = WindowsDirectory.Str() + "\\Cursors\\pen_1.cur";
    PenPointer = LoadCursorFromFileA(pen.c_str());
    if (!PenPointer) PenPointer = LoadCursorA(nullptr, IDC_CROSS);
    ExplorerPath.Set(WindowsDirectory.Str() + "\\explorer.exe");
}

HWND GetVidgateWindow() { return reinterpret_cast<HWND>(VgQuery(1)); }

uint32_t QueryWindowsPlus() { return uint32_t(VgQuery(6)); }

void SetMainWindowTitle(std::string_view text) { VgSetCaption(Zero(text).c_str()); }

void SetMainWindowIcon() {
    // A gateway without a window (the memory backend) has nothing to take an
    // icon; asking anyway would leave an error code for the exit procedure.
    HWND window = GetVidgateWindow();
    if (!window) return;
    HICON icon = LoadIconA(nullptr, "VEXALON_ICON");
    SetClassLongA(window, GCL_HICON, reinterpret_cast<uintptr_t>(icon));
}

void MinimizeGatewayWindow() { ShowWindow(GetVidgateWindow(), SW_MINIMIZE); }

int GetDesktopDepth() {
    HWND window = GetVidgateWindow();
    // GetDC of a null window gives the whole screen, so a depth comes back without a program
    // window too.
    HDC dc = GetDC(window);
    int depth = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window, dc);
    return depth;
}

void SetPointerShape(int shape) {
    static const char* const Shapes[] = {
        IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZENWSE, IDC_APPSTARTING,
        IDC_SIZEALL, IDC_NO, IDC_HELP, nullptr, IDC_SIZEWE, IDC_SIZENS,
    };
    if (shape < 1 || shape > 12) return;
    // Shape 10 has no stock cursor: its table entry is null and must not reach LoadCursorA.
    if (shape == 10) SetCursor(PenPointer);
    else SetCursor(LoadCursorA(nullptr, Shapes[shape - 1]));
}

uint32_t GetLogicalDrivesMask() { return GetLogicalDrives(); }

int64_t DriveSize(int drive) {
    if (drive < 0 || drive > 26) return -1;
    DWORD perCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    std::string root;
    // Drive 3 becomes "C:\"; drive 0 leaves root empty and passes null, which means the current
    // drive.
    if (drive > 0) root = std::string(1, char('A' + drive - 1)) + ":\\";
    if (!GetDiskFreeSpaceA(drive > 0 ? root.c_str() : nullptr, &perCluster, &bytesPerSector, &freeClusters,
                           &totalClusters))
        return -1;
    // Widened before multiplying: 1048576 clusters of 8 sectors of 512 bytes make 4294967296, one
    // more than 32 bits hold.
    return int64_t(totalClusters) * int64_t(perCluster) * int64_t(bytesPerSector);
}

// Counts from 0, unlike DriveSize: C: is 2 here and 3 there.
ShortString GetVolumeLabel(int driveIndex) {
    ShortString label;
    if (driveIndex < 0 || driveIndex > 25) return label;
    std::string root = std::string(1, char('A' + driveIndex)) + ":\\";
    char name[256] = {};
    DWORD serial = 0, maxComponent = 0, flags = 0;
    if (GetVolumeInformationA(root.c_str(), name, sizeof name, &serial, &maxComponent, &flags, nullptr, 0)) {
        name[sizeof name - 1] = 0;
        label.Set(std::string_view(name, std::strlen(name)));
    }
    return label;
}

HMODULE LoadPluginLibrary(const char* fileName) { return LoadLibraryA(fileName); }

bool ReadExactly(HANDLE file, void* buffer, DWORD count) {
    DWORD done = 0;
    // ReadFile also succeeds at the end of the file with fewer bytes, so the count is compared as
    // well.
    return ReadFile(file, buffer, count, &done, nullptr) && done == count;
}

int64_t FileSize64(HANDLE file) {
    DWORD high = 0;
    // A size whose low word is all ones is told from a failure by the error code.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return -1;
    return int64_t(uint64_t(high) << 32 | low);
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD count) {
    DWORD done = 0;
    return WriteFile(file, buffer, count, &done, nullptr) && done == count;
}

void FreePluginLibrary(HMODULE module) { FreeLibrary(module); }

void* GetPluginProc(HMODULE module, std::string_view name) {
    std::string z = Zero(name);
    return reinterpret_cast<void*>(GetProcAddress(module, z.c_str()));
}

ShortString GetLastErrorText() {
    // The error code is fetched before anything else; another Win32 call between the failure and
    // this one may replace it.
    std::string text = W32ErrorText(GetLastError());
    size_t end = text.find('\0');
    return ShortString(std::string_view(text).substr(0, end == std::string::npos ? text.size() : end));
}

void ShowErrorBox(std::string_view text) { MessageBoxA(nullptr, Zero(text).c_str(), "Error", MB_ICONWARNING); }

void ShowInfoMessage(std::string_view text) {
    MessageBoxA(nullptr, Zero(text).c_str(), "Message", MB_ICONINFORMATION);
}

bool OpenSystemClipboard() { return OpenClipboard(GetVidgateWindow()) != 0; }

// Works only between OpenSystemClipboard and CloseSystemClipboard; the handle stays the
// clipboard's, so the caller must not free it.
HANDLE GetClipboardDib() { return GetClipboardData(CF_DIB); }

void CloseSystemClipboard() { CloseClipboard(); }

// Wraps to 0 after about 49.7 days; unsigned differences between two readings stay right across
// one wrap.
uint32_t GetTickCountMs() { return GetTickCount(); }
