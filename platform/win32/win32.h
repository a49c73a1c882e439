// win32: the Windows services the editor calls, with their Win32 meaning over
// POSIX. Paths keep the Windows form ("C:\DIR\FILE.EXT", backslashes, a drive
// letter standing for the file-system root); W32HostPath turns them into real
// paths and resolves each component without regard to case, as Windows does.
// The last-error value is kept here and set only by these calls.
#pragma once
#include <cstdint>
#include <string>

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int BOOL;
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HINSTANCE;
typedef void* HWND;
typedef void* HCURSOR;
typedef void* HICON;
typedef void* HDC;
typedef void (*FARPROC)(void);

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define MAX_PATH 260

enum : DWORD {
    ERROR_SUCCESS = 0, ERROR_INVALID_FUNCTION = 1, ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3, ERROR_TOO_MANY_OPEN_FILES = 4, ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6, ERROR_NOT_ENOUGH_MEMORY = 8, ERROR_NOT_READY = 21,
    ERROR_WRITE_FAULT = 29, ERROR_READ_FAULT = 30, ERROR_HANDLE_EOF = 38,
    ERROR_FILE_EXISTS = 80, ERROR_INVALID_PARAMETER = 87, ERROR_DISK_FULL = 112,
    ERROR_INVALID_NAME = 123, ERROR_MOD_NOT_FOUND = 126, ERROR_PROC_NOT_FOUND = 127,
    ERROR_DIR_NOT_EMPTY = 145, ERROR_ALREADY_EXISTS = 183, ERROR_BAD_EXE_FORMAT = 193,
    ERROR_NO_MORE_FILES = 18,
    ERROR_INVALID_DATA = 13, ERROR_OUTOFMEMORY = 14, ERROR_INVALID_DRIVE = 15, ERROR_NOT_SAME_DEVICE = 17,
    ERROR_WRITE_PROTECT = 19, ERROR_BAD_LENGTH = 24, ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32, ERROR_INSUFFICIENT_BUFFER = 122, ERROR_NEGATIVE_SEEK = 131,
    ERROR_FILENAME_EXCED_RANGE = 206, ERROR_DIRECTORY = 267, ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_INVALID_INDEX = 1413, ERROR_CLIPBOARD_NOT_OPEN = 1418,
    ERROR_RESOURCE_NAME_NOT_FOUND = 1814, ERROR_CANT_RESOLVE_FILENAME = 1921,
};

// ---- errors ----
DWORD GetLastError();
void SetLastError(DWORD code);
// The system's text for an error code, ending in "\r\n" (FormatMessageA from the system).
// The Windows wording for the Windows codes; for a library that failed to load, the
// loader's own text; for other system errors the C library's text.
std::string W32ErrorText(DWORD code);

// ---- clock ----
DWORD GetTickCount();                     // milliseconds, monotonic
struct SYSTEMTIME { uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds; };
void GetLocalTime(SYSTEMTIME* t);         // local wall-clock time
#define INFINITE ((DWORD)-1)
void Sleep(DWORD ms);                     // gives the processor back

// ---- libraries ----
HMODULE LoadLibraryA(const char* fileName);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
// The directory of the running program, Windows form, with a trailing backslash.
std::string W32ProgramDirectory();

// ---- message boxes and beeps ----
enum : UINT { MB_OK = 0, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
enum : int { IDOK = 1 };
// A system message box when a display can show one, else caption and text on standard error.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
BOOL MessageBeep(UINT type);              // "\a" on a terminal; always counted
unsigned W32BeepCount();                  // beeps since the program started

// ---- pointer shapes, icon, program window ----
// Resource ids as LoadCursorA takes them (MAKEINTRESOURCE values).
#define IDC_ARROW ((const char*)(intptr_t)32512)
#define IDC_IBEAM ((const char*)(intptr_t)32513)
#define IDC_WAIT ((const char*)(intptr_t)32514)
#define IDC_CROSS ((const char*)(intptr_t)32515)
#define IDC_SIZENWSE ((const char*)(intptr_t)32642)
#define IDC_SIZEWE ((const char*)(intptr_t)32644)
#define IDC_SIZENS ((const char*)(intptr_t)32645)
#define IDC_SIZEALL ((const char*)(intptr_t)32646)
#define IDC_NO ((const char*)(intptr_t)32648)
#define IDC_APPSTARTING ((const char*)(intptr_t)32650)
#define IDC_HELP ((const char*)(intptr_t)32651)
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR LoadCursorFromFileA(const char* fileName);   // a .cur file; nullptr when unreadable
HCURSOR SetCursor(HCURSOR cursor);                     // returns the previous one
HCURSOR W32CurrentCursor();                            // the pointer last set
// Size and hotspot of a pointer (0 x 0 for a system shape); false for no pointer of ours.
bool W32CursorInfo(HCURSOR cursor, int& width, int& height, int& hotX, int& hotY);
const uint8_t* W32CursorPixels(HCURSOR cursor);        // a file pointer's R, G, B, A rows, else nullptr
HICON LoadIconA(HINSTANCE instance, const char* name); // "VEXALON_ICON": the program's icon
const uint8_t* W32IconPixels(HICON icon);              // 32 x 32 R, G, B, A of a loaded icon
enum : int { GCL_HICON = -14 };
uintptr_t SetClassLongA(HWND window, int index, uintptr_t value);
enum : int { SW_MINIMIZE = 6, SW_RESTORE = 9 };
BOOL ShowWindow(HWND window, int command);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
enum : int { BITSPIXEL = 12 };
int GetDeviceCaps(HDC dc, int index);
// The Windows directory in Windows form: the real directory named by the environment
// variable VEXALON_WINDIR, else /usr/share/vexalon/windows ("C:\usr\share\vexalon\windows").
// Returns the length, or the size needed (terminating zero included) when it does not fit.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// ---- clipboard ----
enum : UINT { CF_DIB = 8 };
BOOL OpenClipboard(HWND owner);
HANDLE GetClipboardData(UINT format);      // never finds a device-independent bitmap here
BOOL CloseClipboard();

// ---- drives ----
DWORD GetLogicalDrives();                  // bit 2 (C:) stands for the file-system root
BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters);
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serial, DWORD* maxComponent, DWORD* flags,
                           char* fsName, DWORD fsNameSize);

// ---- paths ----
// Windows path (absolute with drive, or relative to the current directory) -> real path.
// Components that do not exist as written are matched without regard to case.
std::string W32HostPath(const std::string& winPath);
// Real absolute path -> Windows form ("C:\..." with backslashes).
std::string W32WindowsPath(const std::string& hostPath);
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);

// ---- files ----
enum : DWORD { GENERIC_READ = 0x80000000u, GENERIC_WRITE = 0x40000000u };
enum : DWORD { FILE_SHARE_READ = 1, FILE_SHARE_WRITE = 2 };
enum : DWORD { CREATE_NEW = 1, CREATE_ALWAYS = 2, OPEN_EXISTING = 3, OPEN_ALWAYS = 4, TRUNCATE_EXISTING = 5 };
enum : DWORD { FILE_ATTRIBUTE_READONLY = 1, FILE_ATTRIBUTE_HIDDEN = 2, FILE_ATTRIBUTE_DIRECTORY = 0x10,
               FILE_ATTRIBUTE_ARCHIVE = 0x20, FILE_ATTRIBUTE_NORMAL = 0x80 };
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)-1)
enum : DWORD { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };
enum : DWORD { MOVEFILE_REPLACE_EXISTING = 1 };
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security,
                   DWORD disposition, DWORD flags, HANDLE templ);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* high);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE handle);
BOOL DeleteFileA(const char* name);
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL CreateDirectoryA(const char* name, void* security);
BOOL RemoveDirectoryA(const char* name);
DWORD GetFileAttributesA(const char* name);
enum : DWORD { FILE_TYPE_UNKNOWN = 0, FILE_TYPE_DISK = 1, FILE_TYPE_CHAR = 2, FILE_TYPE_PIPE = 3 };
DWORD GetFileType(HANDLE file);          // a regular file is DISK, a device CHAR, a pipe or socket PIPE
// Puts replacement in the place of replaced, which must exist: the new file takes the
// old one's permissions (and, where allowed, its owner), and a link named replaced keeps
// pointing at the file it named. No backup is made (backup must be null).
BOOL ReplaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD flags,
                  void* exclude, void* reserved);
// The Windows path of the file an open handle stands for, links resolved and every
// component in its real case; empty when it is not known.
std::string W32FinalPath(HANDLE file);

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh, nFileSizeLow;
    int64_t modified;                     // seconds since 1970
    char cFileName[MAX_PATH];
};
// Patterns: the last component may hold * and ?; matched without regard to case.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// ---- processes ----
DWORD GetCurrentProcessId();
// Starts a program (Windows path) with a command line and waits until it ends. The
// program is argument 0; the command line is split into the following arguments by the
// Windows rules (blanks, double quotes, backslashes before quotes); no shell sees it.
// A program ended by a signal gives 128 + the signal number.
BOOL W32RunAndWait(const char* program, const char* commandLine, DWORD* exitCode);
