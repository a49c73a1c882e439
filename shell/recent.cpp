// The recent-files list: entries 1..k in use without gaps, entry 1 the oldest.
#include "shell/recent.h"

#include <string>

#include "gui/filedlg.h"
#include "gui/ini.h"
#include "shell/fileio.h"
#include "shell/startup.h"

// Remembers the images opened last and reopens one on request. InitRecentFiles installs
// AddRecentFile as the open hook; a new entry goes behind the last used one, after a full list has
// shifted down by one, and SaveRecentFiles then writes the settings. Index 0 of both arrays stays
// unused, and names and paths must move together.
ShortString RecentName[5], RecentPath[5];

namespace {

bool HasControlCharacter(std::string_view s) {
    for (char c : s)
        if (uint8_t(c) < 32 || uint8_t(c) == 127) return true;
    return false;
}

}  // namespace

void SaveRecentFiles() {
    // When the load reports failure nothing is written, and the list lives on in memory alone.
    if (!LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI")) return;
    for (int n = 1; n <= 4; ++n) {
        const std::string k = "Recent" + std::to_string(n);
        SetIniString(k, RecentName[n].View());
        SetIniString(k + "path", RecentPath[n].View());
    }
    SaveIniFile();
}

void AddRecentFile(std::string_view name, std::string_view path) {
    if (name.empty() || HasControlCharacter(name) || HasControlCharacter(path)) return;
    // A path the entry cannot hold whole would open another file later.
    if (path.size() > 255 || name.size() > 255) return;
    int used = 0;
    for (int n = 1; n <= 4; ++n) {
        if (RecentName[n].View() == name) return;
        if (RecentName[n].Length() > 0) used = n;
    }
    if (used == 4) {
        for (int n = 1; n <= 3; ++n) {
            RecentName[n] = RecentName[n + 1];
            RecentPath[n] = RecentPath[n + 1];
        }
        used = 3;
    }
    RecentName[used + 1] = name;
    RecentPath[used + 1] = path;
    SaveRecentFiles();
}

void OpenRecentFile(int n) {
    if (n < 1 || n > 4 || RecentPath[n].Length() == 0) return;
    const std::string path(RecentPath[n].View());
    // The last backslash before the final character splits folder and name.
    const size_t cut = path.size() > 1 ? path.rfind('\\', path.size() - 2) : std::string::npos;
    // C:\PICS\A.BMP splits into C:\PICS and A.BMP; a path without a usable backslash leaves the
    // browser's folder as it was.
    if (cut == std::string::npos) {
        FileDialogName = path;
    } else {
        BrowserDirectory = path.substr(0, cut);
        FileDialogName = path.substr(cut + 1);
    }
    OpenImage(false);
}

void InitRecentFiles() { RecentFileHook = AddRecentFile; }
