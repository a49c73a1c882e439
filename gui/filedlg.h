// The program's own file dialog: directories, drives, file types, a typed or
// picked name, deleting a file, and a thumbnail preview of native image
// files. It runs a modal loop of its own and never changes the process's
// current directory; callers join CurrentDirectory + "\" + FileDialogName.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/pstring.h"

constexpr int MaxFileEntries = 512;       // entries the list holds, directories first
constexpr int FileListRows = 9;           // rows the list shows
constexpr int FileTypeListSize = 4096;    // bytes of FileTypeList
constexpr int DriveListSize = 2048;       // bytes of DriveList
constexpr int MaxDrives = 16;             // letters A..P

#pragma pack(push, 1)
struct FileEntry {
    PStr<65> Name;          // as listed (at most 64 characters used)
    PStr<65> DisplayName;   // accents converted for the bitmap fonts
    int32_t Size;           // bytes; -1 marks a directory
};
#pragma pack(pop)
static_assert(sizeof(FileEntry) == 136);

// ---- inputs and results ----
extern ShortString FileDialogName;        // typed or chosen name; empty after the call: cancelled
// The directory the dialog shows and leaves behind (no trailing "\" but for a
// drive root).
extern ShortString CurrentDirectory;
// The setting where the dialog starts: CurrentDirectory under its configuration
// name, so that both stay one value.
inline ShortString& BrowserDirectory = CurrentDirectory;
extern uint8_t FileTypeList[FileTypeListSize]; // MenuItemList: mask, tab, "#", description
extern int16_t FileTypeIndex;             // chosen item of FileTypeList
extern uint16_t FileDialogWindow;         // the dialog while it runs, 0 otherwise

// ---- the list (kept between calls) ----
extern FileEntry FileList[MaxFileEntries + 1]; // 1-based
extern ShortString FileRealName[MaxFileEntries + 1]; // each entry's name as the file system has it
extern int16_t FileCount, FileListTop, FileListSelected, FileScrollMaximum;
extern uint8_t OpenRequested;             // a selected file clicked again: the dialog ends as OK

// ---- the drive list (built at every call) ----
// MenuItemList: letter and ":", the size at 16 pixels ("1.44Mb" for A and B), the
// label in parentheses in a column of its own ("(Disk)" without a size).
extern uint8_t DriveList[DriveListSize];
struct DriveFacts {
    char letter = 'C';
    int64_t bytes = -1;                   // total size; -1 unknown (not read for A and B)
    ShortString label;                    // volume label
};

// ---- procedures ----
void ClearFileTypes();                    // FileTypeList empty
bool AddFileType(std::string_view mask, std::string_view description); // mask, tab, "#", description
ShortString FileTypeMask(int index);      // item index's text up to the tab, empty when none
void RunFileDialog(std::string_view title); // shows the dialog until OK or cancel
void BuildDriveList();                    // DriveList of the present drives, as the system reports them
// DriveList of these drives: the labels at 65 pixels, or further right when a
// size text would reach them; "C:" alone when there are none.
void LayoutDriveList(const DriveFacts* drives, int count);
void ReadFileList();                      // lists CurrentDirectory: directories, then matching files
void SortFileList(int first, int last);   // entries first..last by name, byte order
std::string FileDialogPath();             // CurrentDirectory + "\" + FileDialogName
std::string InDialogDirectory(std::string_view name); // CurrentDirectory + "\" + name
