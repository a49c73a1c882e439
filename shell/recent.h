// The recent-files list: the last four files that opened, for the File menu
// and Alt+1 to Alt+4, written to VEXAL.INI whenever it changes.
#pragma once
#include <string_view>
#include "gui/pstring.h"

// Settings Recent1..4 and Recent1path..4path (index 1..4).
extern ShortString RecentName[5], RecentPath[5];

// Enters an opened file (display name, full path): an existing display name
// changes nothing; with four entries the oldest leaves; then the file is written.
// A name or path holding a control character is refused: it would break the
// file's lines apart.
void AddRecentFile(std::string_view name, std::string_view path);
void SaveRecentFiles();                 // Recent1..4 and their paths into VEXAL.INI
void OpenRecentFile(int n);             // entry n through OpenImage without the dialog; an empty entry does nothing
void InitRecentFiles();                 // installs AddRecentFile as the open's recent-file hook
