// Windows services: the program window, pointer shapes, drives, plug-in libraries,
// system error texts and message boxes, the clipboard and the millisecond clock.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"
#include "win32/win32.h"

extern ShortString WindowsDirectory;          // the Windows directory, read at start
extern HCURSOR PenPointer;                    // "\Cursors\pen_1.cur" under it, else the cross
extern ShortString ExplorerPath;              // WindowsDirectory + "\explorer.exe"

void InitWindowsServices();                   // reads the Windows directory, loads the pen, forms ExplorerPath

HWND GetVidgateWindow();                      // the program window (gateway query 1)
uint32_t QueryWindowsPlus();                  // non-zero when Windows Plus! is there (query 6)
void SetMainWindowTitle(std::string_view text); // the window caption
void SetMainWindowIcon();                     // the program icon as the window's class icon
void MinimizeGatewayWindow();                 // minimises the program window
int GetDesktopDepth();                        // bits per pixel of the desktop

// 1 arrow, 2 I-beam, 3 hourglass, 4 cross, 5 diagonal size, 6 arrow with hourglass,
// 7 four-way size, 8 forbidden, 9 help, 10 PenPointer, 11 horizontal size, 12 vertical size.
void SetPointerShape(int shape);              // other numbers do nothing

uint32_t GetLogicalDrivesMask();              // bit 0 = A:
int64_t DriveSize(int drive);                 // total bytes of drive 1 = A..., 0 = current; -1 when unknown
ShortString GetVolumeLabel(int driveIndex);   // label of drive 0 = A..., empty when none

// Whole reads and writes of an open file: false unless every byte went.
bool ReadExactly(HANDLE file, void* buffer, DWORD count);
bool WriteExactly(HANDLE file, const void* buffer, DWORD count);
int64_t FileSize64(HANDLE file);              // bytes of an open file, all 64 bits; -1 when unknown

HMODULE LoadPluginLibrary(const char* fileName); // nullptr on failure
void FreePluginLibrary(HMODULE module);
void* GetPluginProc(HMODULE module, std::string_view name); // exported address, nullptr when missing
ShortString GetLastErrorText();               // the system text of GetLastError, its line end kept

void ShowErrorBox(std::string_view text);     // system box "Error", warning icon
void ShowInfoMessage(std::string_view text);  // system box "Message", information icon

bool OpenSystemClipboard();
HANDLE GetClipboardDib();                     // nullptr when the clipboard holds no bitmap
void CloseSystemClipboard();

uint32_t GetTickCountMs();                    // milliseconds, the base of the ticks
