// Opening and saving images through the file-format plug-ins: the file types made
// from FilterTable, the filter chosen by extension, the prepared slot and the checks
// of what a filter built, numbered files loaded as one animation, the save checks,
// and the filter options dialog. Each image remembers the file it came from or was
// saved to; a plain Save writes there and nowhere else. A filter saves into a file
// of its own beside the target, which replaces the target once the filter succeeds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// ---- where later modules plug in (none installed: the step is skipped) ----
// Enters an opened file into the recent files (display name, full path).
extern void (*RecentFileHook)(std::string_view name, std::string_view path);

extern std::string ImageFilePath[33];         // per slot: the file opened or saved last, empty none
extern bool AutodetectAnimations;             // setting: a numbered file offers its sequence as an animation

void InitFileIO();                            // no paths, installs the close question's save
int FindFilter(std::string_view fileName, uint16_t flag); // last filter with flag for the extension, 0 none
bool OpenImage(bool showDialog);              // the Open steps; true when a window's image was made
bool SaveImage(uint16_t image, bool saveAs);  // true only when the file was written
// Runs filter f (FilterTable index) on PluginTemplate, with its options dialog first when
// hasOptions; true when the filter ran and reported no error.
bool FilterDialog(int f, bool hasOptions);
bool FileExistsIn(std::string_view prefix, std::string_view suffix, std::string_view middle);
bool NumberedFileExists(std::string_view prefix, std::string_view suffix, int n); // n, then 2..4 digits
bool FindFileSequence(std::string_view path, std::string_view extension, int& first, int& last);
void SequenceFileName(std::string& result, std::string_view directory, std::string_view base,
                      std::string_view extension, int n);
